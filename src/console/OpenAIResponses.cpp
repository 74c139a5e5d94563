#include "console/OpenAIResponses.h"

#include <QRegularExpression>

#include <algorithm>
#include <utility>

#include <nlohmann/json.hpp>

using ordered_json = nlohmann::ordered_json;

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

// A text folded to compatibility form (fullwidth and other look-alikes become the plain character) one code point at
// a time, with the code point each folded unit came from. Folding the text as a whole would compose a letter of
// the key with a mark put after it into another letter and hide the key; the map lets a copy found in the folded
// text be cut from the text as it came, leaving what surrounds it untouched.
struct Folded {
    QString text;
    QList<qsizetype> from; // where the code point of each unit of `text` starts
    QList<qsizetype> to;   // and ends
};

Folded folded(const QString& text) {
    Folded out;
    out.text.reserve(text.size());
    for (qsizetype at = 0; at < text.size();) {
        const bool pair = text.at(at).isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate();
        const qsizetype length = pair ? 2 : 1;
        const QString piece = text.at(at).unicode() < 0x80
                                  ? text.sliced(at, 1)
                                  : text.sliced(at, length).normalized(QString::NormalizationForm_KC);
        for (const QChar unit : piece) {
            out.text += unit;
            out.from.append(at);
            out.to.append(at + length);
        }
        at += length;
    }
    return out;
}

// Unicode's default-ignorable code points, assigned or not, and the Braille blank: characters that draw as nothing
// although some of them are letters or symbols (the Hangul fillers).
const char drawnAsNothing[] = "\\x{00AD}\\x{034F}\\x{061C}\\x{115F}-\\x{1160}\\x{17B4}-\\x{17B5}\\x{180B}-\\x{180F}"
                              "\\x{200B}-\\x{200F}\\x{202A}-\\x{202E}\\x{2060}-\\x{206F}\\x{2800}\\x{3164}"
                              "\\x{FE00}-\\x{FE0F}\\x{FEFF}\\x{FFA0}\\x{FFF0}-\\x{FFF8}\\x{1BCA0}-\\x{1BCA3}"
                              "\\x{1D173}-\\x{1D17A}\\x{E0000}-\\x{E0FFF}";

// The key's characters in order, in any letter case, with any run of what does not show or shows as blank between
// two of them: combining marks, format and control characters, separators, white space and what draws as nothing.
// Marks after the last character go too, or they would land on whatever precedes the copy.
QRegularExpression keyPattern(const QString& key) {
    QStringList characters;
    for (const char32_t c : key.normalized(QString::NormalizationForm_KC).toUcs4())
        characters.append(QRegularExpression::escape(QString::fromUcs4(&c, 1)));
    return QRegularExpression(characters.join(QStringLiteral("[\\p{M}\\p{Cf}\\p{Cc}\\p{Z}\\s") +
                                              QLatin1String(drawnAsNothing) + QStringLiteral("]*")) +
                                  QStringLiteral("\\p{M}*"),
                              QRegularExpression::CaseInsensitiveOption |
                                  QRegularExpression::UseUnicodePropertiesOption);
}

// Where the copies of the key lie in `text`, in order and merged where they touch the same code point.
QList<std::pair<qsizetype, qsizetype>> copiesOfKey(const QString& text, const QRegularExpression& pattern) {
    const Folded fold = folded(text);
    QList<std::pair<qsizetype, qsizetype>> copies;
    QRegularExpressionMatchIterator matches = pattern.globalMatch(fold.text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const qsizetype from = fold.from[match.capturedStart()];
        const qsizetype to = fold.to[match.capturedEnd() - 1];
        if (!copies.isEmpty() && from < copies.last().second)
            copies.last().second = std::max(copies.last().second, to);
        else
            copies.append({from, to});
    }
    return copies;
}

} // namespace

QString OpenAIResponses::withoutKey(QString text, const QString& key) {
    if (key.isEmpty())
        return text;
    const QRegularExpression pattern = keyPattern(key);
    // Removing one copy can join two halves into another: repeat until none is left.
    for (;;) {
        const QList<std::pair<qsizetype, qsizetype>> copies = copiesOfKey(text, pattern);
        if (copies.isEmpty())
            return text;
        for (auto copy = copies.crbegin(); copy != copies.crend(); ++copy)
            text.remove(copy->first, copy->second - copy->first);
    }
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
