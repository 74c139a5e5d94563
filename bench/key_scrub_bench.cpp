// Times the chat's key scrub over replies of one mebibyte against a plain case-insensitive QString::replace of the
// key over the same text, in the same run. Each shape prints both medians and the ratio scrub/replace.
//
//   key_scrub_bench [RUNS]      (default: 5)
//
// The shapes: copies nested in halves of themselves, random text in several scripts, text full of near misses (the
// key but its last character, its characters split by invisible ones), and Hangul, whose syllables all decompose.
#include "BenchSupport.h"
#include "console/OpenAIResponses.h"

#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

using BenchSupport::median;
using BenchSupport::timed;

namespace {

const QString key = QStringLiteral("sk-proj-Xq7RtB2mWv9LpK4sNc8HdFy3Jg6Ze1Ua");
constexpr qsizetype size = 1024 * 1024;

QString filled(const QString& piece) {
    return piece.repeated(size / piece.size() + 1).left(size);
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

QString hangul() {
    QString text;
    text.reserve(size);
    for (char16_t syllable = 0xAC00; text.size() < size; syllable = syllable == 0xD7A3 ? 0xAC00 : syllable + 1)
        text += QChar(syllable);
    return text;
}

} // namespace

int main(int argc, char** argv) {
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
        {"near misses", filled(key.chopped(1) + QStringLiteral(" "))},
        {"near misses split by fillers", filled(invisible + QStringLiteral(" "))},
        {"Hangul", hangul()},
    };
    std::printf("key of %lld characters, texts of %lld characters\n", static_cast<long long>(key.size()),
                static_cast<long long>(size));
    for (const auto& shape : shapes) {
        std::vector<double> ours;
        std::vector<double> baseline;
        qsizetype left = 0;
        for (int round = 0; round < runs; ++round) {
            ours.push_back(timed([&] { left = OpenAIResponses::withoutKey(shape.text, key).size(); }));
            baseline.push_back(timed([&] { QString(shape.text).replace(key, QString(), Qt::CaseInsensitive); }));
        }
        std::printf("%-30s scrub %.4f s, replace %.4f s, ratio %.1f (%lld characters left)\n", shape.name, median(ours),
                    median(baseline), median(ours) / median(baseline), static_cast<long long>(left));
    }
    return 0;
}
