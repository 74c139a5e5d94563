// Times the chat's key scrub over replies of one mebibyte against a plain case-insensitive QString::replace of the
// key over the same text, in the same run, both for a reply (withoutKey) and for a failure text (displayableError,
// which scrubs again once the text is one line). Each shape prints the medians, the ratios scrub/replace and the
// peak memory of one scrub, measured in a child process of its own (the rise of its resident set over its start).
//
//   key_scrub_bench [RUNS]      (default: 5)
//
// The shapes: copies nested in halves of themselves, random text in several scripts, text full of near misses (the
// key but its last character, its characters split by invisible ones), the key's first character again and again
// (every character may still start a copy), Hangul, whose syllables all decompose, and
// characters whose compatibility forms are long: U+FDFA and U+FDFB (18 and 8 characters), the squared words of the
// U+3300 block, the parenthesized numbers from U+2474 and the Latin ligatures.
#include "BenchSupport.h"
#include "console/OpenAIResponses.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

#include <malloc.h>

using BenchSupport::inChild;
using BenchSupport::median;
using BenchSupport::timedRounds;

namespace {

const QString key = QStringLiteral("sk-proj-Xq7RtB2mWv9LpK4sNc8HdFy3Jg6Ze1Ua");
constexpr qsizetype size = 1024 * 1024;

QString filled(const QString& piece) {
    return piece.repeated(size / piece.size() + 1).left(size);
}

// Code points first to last, again and again.
QString cycled(char32_t first, char32_t last) {
    QString piece;
    for (char32_t c = first; c <= last; ++c)
        piece += QString::fromUcs4(&c, 1);
    return filled(piece);
}

QString nested() {
    const QString first = key.left(key.size() / 2);
    const QString second = key.mid(key.size() / 2);
    const qsizetype depth = size / key.size();
    return first.repeated(depth) + second.repeated(depth);
}

QString randomText() {
    const QString alphabet =
        QStringLiteral("abcdefghijklmnopqrstuvwxyz ABCXYZ0123456789-_.,\n éàçœ жзк αβγ 漢字 ｓｋ\u200B\u0301");
    std::mt19937 random(7);
    QString text;
    text.reserve(size);
    while (text.size() < size)
        text += alphabet.at(random() % alphabet.size());
    return text;
}

} // namespace

int main(int argc, char** argv) {
    // As in the program, where a reply is scrubbed once: large blocks are mapped and given back when freed, so the
    // peaks of one contender do not hide in what an earlier one freed.
    ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    QString invisible;
    for (const QChar c : key.chopped(1))
        invisible += c + QStringLiteral("\u3164");
    const struct {
        const char* name;
        QString text;
    } shapes[] = {
        {"nested copies", nested()},
        {"random text", randomText()},
        {"near misses (ASCII)", filled(key.chopped(1) + QStringLiteral(" "))},
        {"near misses split by fillers", filled(invisible + QStringLiteral(" "))},
        {"the key's first character", filled(key.left(1))},
        {"Hangul", cycled(0xAC00, 0xD7A3)},
        {"U+FDFA", filled(QStringLiteral("\uFDFA"))},
        {"U+FDFB", filled(QStringLiteral("\uFDFB"))},
        {"squared words U+3300", cycled(0x3300, 0x3357)},
        {"parenthesized U+2474", cycled(0x2474, 0x2487)},
        {"ligatures U+FB00", cycled(0xFB00, 0xFB06)},
    };
    std::printf("key of %lld characters, texts of %lld characters; times in s, peaks in MiB\n",
                static_cast<long long>(key.size()), static_cast<long long>(size));
    for (const auto& shape : shapes) {
        qsizetype left = 0;
        const auto scrub = [&] { left = OpenAIResponses::withoutKey(shape.text, key).size(); };
        const auto error = [&] { (void)OpenAIResponses::displayableError(shape.text, key); };
        const auto replace = [&] { QString(shape.text).replace(key, QString(), Qt::CaseInsensitive); };
        const std::vector<std::vector<double>> seconds = timedRounds({scrub, error, replace}, runs);
        const double ours = median(seconds[0]);
        const double failure = median(seconds[1]);
        const double baseline = median(seconds[2]);
        std::printf("%-29s scrub %.4f (peak %5.1f), error %.4f (peak %5.1f), replace %.4f, ratios %.0f and %.0f "
                    "(%lld left)\n",
                    shape.name, ours, inChild([] {}, scrub).megabytes, failure, inChild([] {}, error).megabytes,
                    baseline, ours / baseline, failure / baseline, static_cast<long long>(left));
    }
    return 0;
}
