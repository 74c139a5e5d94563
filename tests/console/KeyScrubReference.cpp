#include "KeyScrubReference.h"

#include "console/UnseenCharacters.h"

#include <QList>

#include <algorithm>
#include <span>
#include <string>
#include <utility>
#include <vector>

// The scrub in its plainest form: one stack entry per visible character, with the code point it came from, a
// normalization per code point that has a compatibility form and a mark per character of the text for the cuts. Slow
// and large, but easy to check by reading. Which characters do not show is the program's own choice, shared.
namespace {

using UnseenCharacters::isMark;
using UnseenCharacters::isUnseen;

// Removes every copy of the key in one pass over the text. The visible characters read so far that are not part of a
// copy wait on a stack, each with how much of the key the stack ends with once it was read (the state of a
// Knuth-Morris-Pratt matcher); when the stack ends with the whole key, that copy comes off, so the characters before
// it meet the ones after it as they would in the text without the copy, and a copy nested in halves of another
// leaves no key behind. Each removal undoes the key's length of pushes, which keeps the matcher's fallbacks linear.
class KeyScrub {
public:
    explicit KeyScrub(const QString& key) {
        for (const char32_t c : key.normalized(QString::NormalizationForm_KC).toUcs4())
            if (!isUnseen(c)) // a copy is found without what does not show, so the key is too
                m_key.append(QChar::toCaseFolded(c));
        m_fallback.resize(m_key.size());
        for (qsizetype i = 1, matched = 0; i < m_key.size(); ++i) {
            while (matched > 0 && m_key[i] != m_key[matched])
                matched = m_fallback[matched - 1];
            if (m_key[i] == m_key[matched])
                ++matched;
            m_fallback[i] = matched;
        }
    }

    QString apply(const QString& text) {
        if (m_key.isEmpty())
            return text;
        m_cuts.assign(text.size() + 1, 0);
        m_stack.clear();
        m_afterCopy = false;
        for (qsizetype at = 0; at < text.size();) {
            const bool pair = text.at(at).isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate();
            const char32_t c = pair ? QChar::surrogateToUcs4(text.at(at), text.at(at + 1)) : text.at(at).unicode();
            const qsizetype length = pair ? 2 : 1;
            if (QChar::decompositionTag(c) == QChar::NoDecomposition) {
                read({&c, 1}, at, at + length);
            } else {
                // Compatibility form one code point at a time: folding the text as a whole would compose a letter
                // of the key with a mark put after it into another letter and hide the key.
                const std::u32string folded =
                    QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_KC).toStdU32String();
                read(folded, at, at + length);
            }
            at += length;
        }
        return uncut(text);
    }

private:
    // One visible character of the text: the code point it came from, and how much of the key the stack ends with.
    struct Read {
        qsizetype from;
        qsizetype to;
        qsizetype matched;
    };

    void read(std::span<const char32_t> folded, qsizetype from, qsizetype to) {
        // Marks after the last character go with the copy, or they would land on what precedes it.
        if (std::exchange(m_afterCopy, false) && !folded.empty() && isMark(folded.front())) {
            cut(from, to);
            m_afterCopy = true;
            return;
        }
        for (const char32_t unit : folded) {
            if (isUnseen(unit))
                continue;
            const char32_t c = QChar::toCaseFolded(unit);
            m_stack.push_back({from, to, advance(m_stack.empty() ? 0 : m_stack.back().matched, c)});
            if (m_stack.back().matched == m_key.size()) {
                removeCopy();
                return; // the rest of a code point the copy ends in goes with it
            }
        }
    }

    qsizetype advance(qsizetype matched, char32_t c) const {
        while (matched > 0 && m_key[matched] != c)
            matched = m_fallback[matched - 1];
        return m_key[matched] == c ? matched + 1 : 0;
    }

    void removeCopy() {
        const qsizetype to = m_stack.back().to;
        const qsizetype from = m_stack[m_stack.size() - m_key.size()].from;
        m_stack.resize(m_stack.size() - m_key.size());
        // A copy that starts inside the fold of one code point takes that whole code point.
        while (!m_stack.empty() && m_stack.back().to > from)
            m_stack.pop_back();
        cut(from, to);
        m_afterCopy = true;
    }

    void cut(qsizetype from, qsizetype to) {
        ++m_cuts[from];
        --m_cuts[to];
    }

    QString uncut(const QString& text) const {
        QString out;
        out.reserve(text.size());
        int depth = 0;
        for (qsizetype at = 0; at < text.size(); ++at) {
            depth += m_cuts[at];
            if (depth == 0)
                out += text.at(at);
        }
        return out;
    }

    QList<char32_t> m_key;
    QList<qsizetype> m_fallback;
    std::vector<Read> m_stack;
    std::vector<int> m_cuts; // +1 where a removed span starts, -1 where it ends, as spans nest
    bool m_afterCopy = false;
};

} // namespace

QString KeyScrubReference::withoutKey(const QString& text, const QString& key) {
    if (key.isEmpty())
        return text;
    return KeyScrub(key).apply(text);
}

QString KeyScrubReference::displayableError(const QString& text, const QString& key) {
    const QString scrubbed = withoutKey(text, key);
    QString line;
    line.reserve(scrubbed.size());
    for (const QChar c : scrubbed)
        line.append(c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator
                        ? QChar(u' ')
                        : c);
    line = withoutKey(line.simplified(), key).simplified();
    if (line.size() > 200) {
        qsizetype cut = 200;
        if (line.at(cut - 1).isHighSurrogate())
            --cut;
        line.truncate(cut);
    }
    return line;
}
