#include "console/OpenAIResponses.h"

#include "console/UnseenCharacters.h"

#include <QList>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

using ordered_json = nlohmann::ordered_json;
using UnseenCharacters::isMark;
using UnseenCharacters::isUnseen;

namespace {

std::string utf8(const QString& text) {
    return text.toStdString();
}

// An optional field: absent or null both mean "not given"; any other type than a string fails the decoding.
std::optional<QString> optionalText(const ordered_json& object, const char* field, bool& failed) {
    const auto found = object.find(field);
    if (found == object.end() || found->is_null())
        return std::nullopt;
    if (!found->is_string()) {
        failed = true;
        return std::nullopt;
    }
    return QString::fromStdString(found->get<std::string>());
}

std::optional<QString> textOfContent(const ordered_json& item, bool& failed) {
    if (!item.is_object()) {
        failed = true;
        return std::nullopt;
    }
    const auto type = item.find("type");
    if (type == item.end() || !type->is_string()) { // required
        failed = true;
        return std::nullopt;
    }
    const std::optional<QString> text = optionalText(item, "text", failed);
    if (failed || type->get<std::string>() != "output_text" || !text || text->isEmpty())
        return std::nullopt;
    return text;
}

// The first reply text of the `output` items; decoding goes on through every item so a malformed one anywhere
// fails the whole body, as a typed decoder would.
std::optional<QString> textOfOutput(const ordered_json& output, bool& failed) {
    if (!output.is_array()) {
        failed = true;
        return std::nullopt;
    }
    std::optional<QString> first;
    for (const ordered_json& item : output) {
        if (!item.is_object()) {
            failed = true;
            return std::nullopt;
        }
        const auto content = item.find("content");
        if (content == item.end() || content->is_null())
            continue;
        if (!content->is_array()) {
            failed = true;
            return std::nullopt;
        }
        for (const ordered_json& part : *content) {
            const std::optional<QString> text = textOfContent(part, failed);
            if (failed)
                return std::nullopt;
            if (text && !first)
                first = text;
        }
    }
    return first;
}

// Removes every copy of the key in one pass over the text. The code points read so far whose visible characters are
// not part of a copy wait on a stack, each with how much of the key the stack ends with once it was read (the state
// of a Knuth-Morris-Pratt matcher); when the stack ends with the whole key, that copy comes off, so the characters
// before it meet the ones after it as they would in the text without the copy, and a copy nested in halves of another
// leaves no key behind. Each removal undoes the key's length of characters, which keeps the matcher's fallbacks
// linear. A code point stays on the stack only with all the characters of its form, so the state after its last one
// is all that a later match needs from it.
class KeyScrub {
public:
    explicit KeyScrub(const QString& key) {
        for (const char32_t c : key.normalized(QString::NormalizationForm_KC).toUcs4())
            if (!isUnseen(c)) // a copy is found without what does not show, so the key is too
                m_key.push_back(QChar::toCaseFolded(c));
        m_fallback.resize(m_key.size());
        for (size_t i = 1, matched = 0; i < m_key.size(); ++i) {
            while (matched > 0 && m_key[i] != m_key[matched])
                matched = m_fallback[matched - 1];
            if (m_key[i] == m_key[matched])
                ++matched;
            m_fallback[i] = uint32_t(matched);
        }
    }

    QString apply(const QString& text) {
        if (m_key.empty())
            return text;
        // Positions and states are 32-bit; a text past that (gigabytes, far beyond any reply) is not shown at all.
        if (size_t(text.size()) >= std::numeric_limits<uint32_t>::max() ||
            m_key.size() >= std::numeric_limits<uint32_t>::max())
            return QString();
        m_text = QStringView(text);
        m_kept.clear();
        // Room for every code point, touched only as far as the stack grows: a stack that grows by copies costs more
        // than the scrub.
        m_kept.reserve(m_text.size());
        m_cuts.clear();
        m_afterCopy = false;
        for (uint32_t at = 0; at < m_text.size();) {
            const uint32_t length = codePointLength(at);
            read(codePointAt(at, length), at, at + length);
            at += length;
        }
        return uncut(text);
    }

private:
    // The form of one code point that copies are looked for in: its compatibility form, taken one code point at a
    // time, without what does not show, case folded. Valid until the next look-up.
    struct Fold {
        std::span<const char32_t> units;
        bool startsWithMark = false;
    };

    // A form kept for the rest of the scrub, in m_foldUnits.
    struct StoredFold {
        uint32_t first = 0;
        uint32_t size = 0;
        bool startsWithMark = false;
    };

    // A code point on the stack, where it starts in the text and how much of the key the stack ends with after it.
    struct Kept {
        uint32_t from;
        uint32_t matched;
    };

    uint32_t codePointLength(uint32_t at) const {
        return m_text[at].isHighSurrogate() && at + 1 < m_text.size() && m_text[at + 1].isLowSurrogate() ? 2 : 1;
    }

    char32_t codePointAt(uint32_t at, uint32_t length) const {
        return length == 2 ? QChar::surrogateToUcs4(m_text[at], m_text[at + 1]) : m_text[at].unicode();
    }

    // Most code points are their own form; the others are normalized once per scrub, as a text that repeats one
    // with a long form (U+FDFA is 18 characters) would otherwise pay for a normalization per character.
    Fold foldOf(char32_t c) {
        if (QChar::decompositionTag(c) == QChar::NoDecomposition) {
            m_ownForm = QChar::toCaseFolded(c);
            return {isUnseen(c) ? std::span<const char32_t>() : std::span(&m_ownForm, 1), isMark(c)};
        }
        const auto [found, added] = m_folds.try_emplace(c);
        StoredFold& stored = found->second;
        if (added) {
            // Compatibility form one code point at a time: folding the text as a whole would compose a letter of
            // the key with a mark put after it into another letter and hide the key.
            const QList<uint> folded = QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_KC).toUcs4();
            stored.first = uint32_t(m_foldUnits.size());
            stored.startsWithMark = !folded.isEmpty() && isMark(folded.front());
            for (const char32_t unit : folded)
                if (!isUnseen(unit))
                    m_foldUnits.push_back(QChar::toCaseFolded(unit));
            stored.size = uint32_t(m_foldUnits.size()) - stored.first;
        }
        return {std::span(m_foldUnits).subspan(stored.first, stored.size), stored.startsWithMark};
    }

    void read(char32_t c, uint32_t from, uint32_t to) {
        const Fold fold = foldOf(c);
        // Marks after the last character go with the copy, or they would land on what precedes it.
        if (std::exchange(m_afterCopy, false) && fold.startsWithMark) {
            cut(from, to);
            m_afterCopy = true;
            return;
        }
        if (fold.units.empty())
            return;
        uint32_t matched = m_kept.empty() ? 0 : m_kept.back().matched;
        for (size_t i = 0; i < fold.units.size(); ++i) {
            matched = advance(matched, fold.units[i]);
            if (matched == m_key.size()) {
                // The rest of a code point the copy ends in goes with it.
                removeCopy(uint32_t(m_key.size() - std::min(m_key.size(), i + 1)), from, to);
                return;
            }
        }
        // A copy is matched from its first character on, so a code point after which the stack ends with none of
        // the key never comes off, nor does anything under it: only the state it leaves matters, which is that of
        // an empty stack.
        if (matched == 0)
            m_kept.clear();
        else
            m_kept.push_back({from, matched});
    }

    uint32_t advance(uint32_t matched, char32_t c) const {
        while (matched > 0 && m_key[matched] != c)
            matched = m_fallback[matched - 1];
        return m_key[matched] == c ? matched + 1 : 0;
    }

    // Takes the copy that ends in the code point at [from, to) with `before` of its characters in code points on the
    // stack. A copy that starts inside the form of one code point takes that whole code point.
    void removeCopy(uint32_t before, uint32_t from, uint32_t to) {
        // The matcher never counts more characters than the stack holds; the check only keeps the loop in bounds.
        while (before > 0 && !m_kept.empty()) {
            from = m_kept.back().from;
            const uint32_t units = uint32_t(foldOf(codePointAt(from, codePointLength(from))).units.size());
            m_kept.pop_back();
            before -= std::min(before, units);
        }
        cut(from, to);
        m_afterCopy = true;
    }

    // The removed spans, sorted and apart: a new span takes in those it covers and joins one it touches.
    void cut(uint32_t from, uint32_t to) {
        while (!m_cuts.empty() && m_cuts.back().first >= from) {
            to = std::max(to, m_cuts.back().second);
            m_cuts.pop_back();
        }
        if (!m_cuts.empty() && m_cuts.back().second >= from)
            m_cuts.back().second = std::max(m_cuts.back().second, to);
        else
            m_cuts.push_back({from, to});
    }

    QString uncut(const QString& text) const {
        if (m_cuts.empty())
            return text;
        qsizetype removed = 0;
        for (const auto& [from, to] : m_cuts)
            removed += to - from;
        QString out;
        out.reserve(m_text.size() - removed);
        uint32_t at = 0;
        for (const auto& [from, to] : m_cuts) {
            out.append(m_text.sliced(at, from - at));
            at = to;
        }
        out.append(m_text.sliced(at));
        return out;
    }

    std::vector<char32_t> m_key;
    std::vector<uint32_t> m_fallback;
    std::unordered_map<char32_t, StoredFold> m_folds;
    std::vector<char32_t> m_foldUnits;
    char32_t m_ownForm = 0;
    QStringView m_text;
    std::vector<Kept> m_kept;
    std::vector<std::pair<uint32_t, uint32_t>> m_cuts;
    bool m_afterCopy = false;
};

} // namespace

QString OpenAIResponses::withoutKey(QString text, const QString& key) {
    if (key.isEmpty())
        return text;
    return KeyScrub(key).apply(text);
}

QString OpenAIResponses::systemInstruction() {
    return QStringLiteral("Tu joues ELIZA en français: concis, empathique, style terminal rétro.\n"
                          "Réponds en 1 à 3 phrases maximum.");
}

QByteArray OpenAIResponses::encodeRequest(const QString& model, const QString& userLine) {
    ordered_json system;
    system["role"] = "system";
    system["content"] = utf8(systemInstruction());
    ordered_json user;
    user["role"] = "user";
    user["content"] = utf8(userLine);
    ordered_json request;
    request["model"] = utf8(model);
    request["input"] = ordered_json::array({system, user});
    // Replacement keeps a lone surrogate typed in the line from throwing.
    return QByteArray::fromStdString(request.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

OpenAIResponses::DecodedReply OpenAIResponses::decodeReply(const QByteArray& body) {
    const ordered_json root = ordered_json::parse(body.constBegin(), body.constEnd(), nullptr, false);
    if (root.is_discarded() || !root.is_object())
        return {std::nullopt, true};
    bool failed = false;
    const std::optional<QString> outputText = optionalText(root, "output_text", failed);
    std::optional<QString> fromItems;
    const auto output = root.find("output");
    if (!failed && output != root.end() && !output->is_null())
        fromItems = textOfOutput(*output, failed);
    if (failed)
        return {std::nullopt, true};
    if (outputText && !outputText->isEmpty())
        return {outputText, false};
    return {fromItems, false};
}

QString OpenAIResponses::errorDescription(int status, const QByteArray& body) {
    const ordered_json root = ordered_json::parse(body.constBegin(), body.constEnd(), nullptr, false);
    if (root.is_object()) {
        const auto error = root.find("error");
        if (error != root.end() && error->is_object()) {
            const auto message = error->find("message");
            if (message != error->end() && message->is_string() && !message->get<std::string>().empty())
                return QString::fromStdString(message->get<std::string>());
        }
    }
    return QStringLiteral("HTTP ") + QString::number(status);
}

QString OpenAIResponses::displayableError(const QString& text, const QString& key) {
    const QString scrubbed = withoutKey(text, key);
    QString line;
    line.reserve(scrubbed.size());
    for (const QChar c : scrubbed)
        line.append(c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator
                        ? QChar(u' ')
                        : c);
    line = withoutKey(line.simplified(), key).simplified();
    if (line.size() > errorTextLimit) {
        qsizetype cut = errorTextLimit;
        if (line.at(cut - 1).isHighSurrogate())
            --cut;
        line.truncate(cut);
    }
    return line;
}
