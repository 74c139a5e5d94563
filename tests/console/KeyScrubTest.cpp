#include "KeyScrubReference.h"
#include "console/OpenAIResponses.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QString codePoint(char32_t c) {
    return QString::fromUcs4(&c, 1);
}

// Random replies built from the key's characters, halves and copies (nested ones too) mixed with what the scrub has
// to see through or must not be fooled by: invisible characters, marks, line breaks, look-alikes, lone surrogates and
// characters whose compatibility forms are long.
class ReplyMaker {
public:
    ReplyMaker(const QString& key, unsigned seed) : m_key(key), m_random(seed) {}

    QString reply(int pieces) {
        QString text;
        for (int i = 0; i < pieces; ++i)
            text += piece();
        return text;
    }

private:
    QString piece() {
        switch (below(9)) {
        case 0:
            return keyCharacter(below(m_key.size()));
        case 1: {
            QString copy;
            for (qsizetype i = 0; i < m_key.size(); ++i)
                copy += keyCharacter(i) + (below(4) == 0 ? pick(unseen) : QString());
            return copy;
        }
        case 2:
            return below(2) ? m_key.left(below(m_key.size() + 1)) : m_key.right(below(m_key.size() + 1));
        case 3: {
            const qsizetype split = below(m_key.size() + 1);
            const int depth = 1 + below(4);
            return m_key.left(split).repeated(depth) + pick(unseen) + m_key.mid(split).repeated(depth);
        }
        case 4:
            return pick(unseen);
        case 5:
            return pick(marks);
        case 6:
            return pick(longForms).repeated(1 + below(3));
        case 7:
            return pick(others);
        default:
            return QString(QChar(u'a' + below(26)));
        }
    }

    // A character of the key as it is, in the other case, or fullwidth.
    QString keyCharacter(qsizetype at) {
        const QChar c = m_key.at(at);
        switch (below(3)) {
        case 0:
            return QString(c.isUpper() ? c.toLower() : c.toUpper());
        case 1:
            if (c.unicode() > 0x20 && c.unicode() < 0x7F)
                return QString(QChar(c.unicode() + 0xFEE0));
            [[fallthrough]];
        default:
            return QString(c);
        }
    }

    QString pick(const QStringList& list) { return list.at(below(list.size())); }

    int below(qsizetype bound) { return int(m_random() % quint32(bound)); }

    inline static const QStringList unseen = {
        QStringLiteral("\u200B"), QStringLiteral("\u034F"), QStringLiteral("\uFE0F"), QStringLiteral("\u3164"),
        QStringLiteral("\u2800"), QStringLiteral("\u00AD"), codePoint(0xE0041),       codePoint(0xE0100),
        codePoint(0x1D173),       QStringLiteral("\u115F"), QStringLiteral("\r\n"),   QStringLiteral("\t"),
        QStringLiteral(" "),      QStringLiteral("\u3000"), QStringLiteral("\u00A0"), QStringLiteral("\u2028"),
        QStringLiteral("\u0001"), QStringLiteral("  \n "),
    };
    // Some marks decompose, U+0344 into two.
    inline static const QStringList marks = {
        QStringLiteral("\u0301"), QStringLiteral("\u0308"), QStringLiteral("\u20DD"),       QStringLiteral("\u0903"),
        QStringLiteral("\u1AB0"), QStringLiteral("\u0344"), QStringLiteral("\u0301\u0308"), QStringLiteral("\u0341"),
    };
    inline static const QStringList longForms = {
        QStringLiteral("\uFDFA"), QStringLiteral("\uFDFB"), QStringLiteral("\u3300"), QStringLiteral("\u3301"),
        QStringLiteral("\u3315"), QStringLiteral("\u3357"), QStringLiteral("\u2474"), QStringLiteral("\u2475"),
        QStringLiteral("\u2487"), QStringLiteral("\uFB00"), QStringLiteral("\uFB01"), QStringLiteral("\uFB03"),
        QStringLiteral("\uFB04"), QStringLiteral("\u2160"), QStringLiteral("\u216B"), QStringLiteral("\u33FF"),
        QStringLiteral("\u3250"), codePoint(0x1F100),       codePoint(0x1F130),       QStringLiteral("\u2488"),
    };
    inline static const QStringList others = {
        QStringLiteral("\u00E9"), QStringLiteral("e\u0301"), QStringLiteral("\u00DF"), QStringLiteral("\u0130"),
        QStringLiteral("\u212A"), QStringLiteral("\u017F"),  QStringLiteral("\u1E9E"), QStringLiteral("\uAC00"),
        QStringLiteral("\u1100"), QStringLiteral("\u1161"),  QString(QChar(0xD800)),   QString(QChar(0xDC00)),
        codePoint(0x1D400),       codePoint(0x1D41A),        QStringLiteral("-"),      QStringLiteral("42"),
    };

    QString m_key;
    std::mt19937 m_random;
};

// Keys whose characters overlap themselves, come out of ligatures, parenthesized numbers, squared words or the
// Arabic phrases (across two of them), or are written with look-alikes and invisible characters themselves.
const QString keys[] = {
    QStringLiteral("sk-test-SECRET-4242"),
    QStringLiteral("ab"),
    QStringLiteral("aab"),
    QStringLiteral("abab"),
    QStringLiteral("s"),
    QStringLiteral("ffi"),
    QStringLiteral("1)(2"),
    QStringLiteral("\u0648\u0633\u0644\u0645\u0635\u0644\u0649"),
    QStringLiteral("\u0627\u0644\u0644\u0647"),
    QStringLiteral("\u30C8\u30A2\u30D1"),
    QStringLiteral("\uFF53\uFF4B-\u200B1"),
    QStringLiteral("x") + codePoint(0x1D400) + QStringLiteral("y"),
    QStringLiteral("\u00E9e"),
    QStringLiteral("ss"),
};

} // namespace

// The scrub answers exactly what the plain one-entry-per-character scrub answers, on replies short and long.
TEST(KeyScrub, AnswersAsThePlainScrubOnGeneratedReplies) {
    for (const QString& key : keys) {
        ReplyMaker maker(key, 11);
        for (int round = 0; round < 1500; ++round) {
            const QString text = maker.reply(round % 40);
            ASSERT_EQ(OpenAIResponses::withoutKey(text, key), KeyScrubReference::withoutKey(text, key))
                << "key " << key.toStdString() << ", text " << text.toStdString();
            ASSERT_EQ(OpenAIResponses::displayableError(text, key), KeyScrubReference::displayableError(text, key))
                << "key " << key.toStdString() << ", text " << text.toStdString();
        }
        for (int round = 0; round < 3; ++round) {
            const QString text = maker.reply(20'000);
            ASSERT_EQ(OpenAIResponses::withoutKey(text, key), KeyScrubReference::withoutKey(text, key))
                << "key " << key.toStdString();
        }
    }
}

// A copy that starts inside the long form of one code point takes that whole code point, and the rest of the form
// a copy ends in goes with it.
TEST(KeyScrub, ACopyInsideLongFormsTakesTheirWholeCodePoints) {
    const struct {
        const char* name;
        QString key;
        QString text;
        QString left;
    } cases[] = {
        {"across two Arabic phrases", QStringLiteral("\u0648\u0633\u0644\u0645\u0635\u0644\u0649"),
         QStringLiteral("a \uFDFA\uFDFA b"), QStringLiteral("a  b")},
        {"inside one Arabic phrase", QStringLiteral("\u0627\u0644\u0644\u0647"), QStringLiteral("a \uFDFA b"),
         QStringLiteral("a  b")},
        {"across parenthesized numbers", QStringLiteral("1)(2"), QStringLiteral("x\u2474\u2475\u2476y"),
         QStringLiteral("x\u2476y")},
        {"across squared words", QStringLiteral("\u30C8\u30A2\u30D1"), QStringLiteral("\u3300\u3300!"),
         QStringLiteral("!")},
        {"a ligature and a letter", QStringLiteral("ffi"), QStringLiteral("o\uFB00i\uFB03x"), QStringLiteral("ox")},
        {"one short", QStringLiteral("1)(3"), QStringLiteral("x\u2474\u2475y"), QStringLiteral("x\u2474\u2475y")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OpenAIResponses::withoutKey(c.text, c.key), c.left);
    }
}

namespace {

// Runs `work` in a child whose allocations may add at most `budget` bytes to its data; true when it ran to its end.
bool runsWithin(size_t budget, const std::function<void()>& work) {
    const pid_t child = ::fork();
    if (child == 0) {
        // Large blocks mapped and given back when freed, so the data size follows what is held.
        ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
        ::malloc_trim(0);
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        rlimit data{};
        ::getrlimit(RLIMIT_DATA, &data);
        long dataKilobytes = 0;
        if (FILE* status = std::fopen("/proc/self/status", "r")) {
            char line[256];
            while (std::fgets(line, sizeof line, status))
                if (std::sscanf(line, "VmData: %ld kB", &dataKilobytes) == 1)
                    break;
            std::fclose(status);
        }
        data.rlim_cur = std::min(data.rlim_max, rlim_t(dataKilobytes) * 1024 + budget);
        if (dataKilobytes == 0 || ::setrlimit(RLIMIT_DATA, &data) != 0)
            ::_exit(2);
        try {
            work();
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

// A reply at the size cap is scrubbed, also as a failure text, in a few times its own size, whatever its characters
// fold into: U+FDFA alone reads as 18 characters.
TEST(KeyScrub, AReplyAtTheCapIsScrubbedInAFewTimesItsSize) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator maps memory of its own";
#endif
    const QString key = QStringLiteral("sk-proj-Xq7RtB2mWv9LpK4sNc8HdFy3Jg6Ze1Ua");
    const qsizetype size = 1024 * 1024;
    const auto filled = [&](const QString& piece) { return piece.repeated(size / piece.size() + 1).left(size); };
    const struct {
        const char* name;
        QString text;
    } cases[] = {
        {"U+FDFA", filled(QStringLiteral("\uFDFA"))},
        {"squared words", filled(QStringLiteral("\u3300\u3301\u3302\u3303"))},
        {"near misses", filled(key.chopped(1) + QStringLiteral(" "))},
        {"starts of the key", filled(key.left(1))},
        {"nested copies", key.left(20).repeated(size / 40) + key.mid(20).repeated(size / 40)},
    };
    const size_t budget = 8 * size * sizeof(QChar);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(runsWithin(budget, [&] { (void)OpenAIResponses::withoutKey(c.text, key); }));
        EXPECT_TRUE(runsWithin(budget, [&] { (void)OpenAIResponses::displayableError(c.text, key); }));
    }
}
