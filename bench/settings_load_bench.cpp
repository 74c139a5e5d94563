// Times the settings store reading and saving a settings file just under the size cap, in several shapes, against
// reading the same file with QFile::readAll and `cat`. Each contender runs in a child process of its own so its peak
// memory (the rise of the resident set over the child's start) is its own.
//
//   settings_load_bench [FOLDER] [RUNS]      (defaults: a temporary folder, 3)
//
// Per shape: the medians of the load (the first read), of one save (a change written back) and of the baselines,
// the peak memory of each, and the ratio load/readAll.
#include "platform/DefaultsStore.h"
#include "platform/SettingsText.h"

#include "BenchSupport.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <malloc.h>

namespace {

using namespace BenchSupport;

// Up to the cap, less the room the timed change needs: a save that would pass the cap is not written.
constexpr qsizetype capBytes = SettingsText::maximumBytes - 1024;

// Lines repeated up to the cap, after a head.
QByteArray filled(const QByteArray& head, const std::function<QByteArray(qsizetype)>& line) {
    QByteArray data = head;
    data.reserve(capBytes);
    for (qsizetype i = 0;; ++i) {
        const QByteArray next = line(i);
        if (data.size() + next.size() > capBytes)
            break;
        data += next;
    }
    return data;
}

struct Shape {
    const char* label;
    std::function<QByteArray()> make;
};

const Shape shapes[] = {
    {"blank lines", [] { return QByteArray(capBytes, '\n'); }},
    {"one-letter lines", [] { return filled("[General]\n", [](qsizetype) { return QByteArray("a\n"); }); }},
    {"long lines",
     [] {
         return filled("[General]\n", [](qsizetype i) {
             return (i % 2 ? QByteArray("long") + QByteArray::number(i) + '=' : QByteArray("; ")) +
                    QByteArray(1024 * 1024 - 32, 'x') + '\n';
         });
     }},
    {"many keys",
     [] {
         return filled("[General]\n", [](qsizetype i) {
             return "key." + QByteArray::number(i) + "=value " + QByteArray::number(i) + '\n';
         });
     }},
    {"short keys",
     [] { return filled("[General]\n", [](qsizetype i) { return "k" + QByteArray::number(i, 16) + "=\n"; }); }},
    {"one key repeated", [] { return filled("[General]\n", [](qsizetype) { return QByteArray("a=b\n"); }); }},
};

} // namespace

int main(int argc, char** argv) {
    // As in a fresh process, where the store is read: large blocks are mapped and given back when freed, so the peaks
    // of one contender do not hide in what an earlier one freed.
    ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    QTemporaryDir temporary;
    const QString folder = argc > 1 && *argv[1] ? QString::fromLocal8Bit(argv[1]) : temporary.path();
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const QString path = folder + QStringLiteral("/Tidewright.ini");
    const QString pristine = folder + QStringLiteral("/pristine.ini");
    const auto restore = [&] {
        QFile::remove(path);
        QFile::copy(pristine, path);
    };
    const auto load = [&] { (void)SettingsDefaultsStore(path).contains(QStringLiteral("control.theme")); };
    std::optional<SettingsDefaultsStore> loaded;
    int change = 0;
    for (const Shape& shape : shapes) {
        {
            QFile::remove(pristine);
            QFile file(pristine);
            if (!file.open(QIODevice::WriteOnly) || file.write(shape.make()) < 0) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(pristine));
                return 1;
            }
        }
        std::vector<double> loadSeconds, saveSeconds, readAllSeconds, catSeconds, ratios;
        double loadMegabytes = 0, saveMegabytes = 0, readAllMegabytes = 0;
        for (int round = 0; round <= runs; ++round) {
            restore();
            const ChildMeasure loading = inChild([] {}, load);
            const ChildMeasure saving = inChild(
                [&] {
                    loaded.emplace(path);
                    load();
                },
                [&] {
                    loaded->setValue(QStringLiteral("control.theme"), QString::number(++change));
                    if (loaded->takeUnsavedFile())
                        std::fprintf(stderr, "%s: the change was not saved\n", shape.label);
                });
            restore();
            const ChildMeasure reading = inChild([] {},
                                                 [&] {
                                                     QFile file(path);
                                                     if (file.open(QIODevice::ReadOnly))
                                                         (void)file.readAll();
                                                 });
            const double cat = timed([&] { runCommand({"cat", path.toStdString()}); });
            if (round == 0) // warms the cache
                continue;
            loadSeconds.push_back(loading.seconds);
            saveSeconds.push_back(saving.seconds);
            readAllSeconds.push_back(reading.seconds);
            catSeconds.push_back(cat);
            ratios.push_back(loading.seconds / reading.seconds);
            loadMegabytes = std::max(loadMegabytes, loading.megabytes);
            saveMegabytes = std::max(saveMegabytes, saving.megabytes);
            readAllMegabytes = std::max(readAllMegabytes, reading.megabytes);
        }
        std::printf("%-17s load %.3f s %6.1f MB | save %.3f s %6.1f MB | readAll %.3f s %5.1f MB | cat %.3f s | "
                    "load/readAll %.0f\n",
                    shape.label, median(loadSeconds), loadMegabytes, median(saveSeconds), saveMegabytes,
                    median(readAllSeconds), readAllMegabytes, median(catSeconds), median(ratios));
    }
    QFile::remove(path);
    QFile::remove(pristine);
    return 0;
}
