#include "platform/DefaultsStore.h"
#include "platform/SettingsText.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

constexpr qsizetype settingsCap = SettingsText::maximumBytes;

// `head`, a comment that fills the text up to `size` bytes, then `tail`.
QByteArray paddedSettings(const QByteArray& head, qsizetype size, const QByteArray& tail) {
    QByteArray text;
    text.reserve(size);
    text += head + "; ";
    text.append(size - head.size() - tail.size() - 3, 'x');
    text += '\n' + tail;
    return text;
}

void writeSettingsFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray bytesOnDisk(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct SettingsFileAtTheCap : ::testing::Test {
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("Tidewright.ini")); }
    qsizetype entries() const {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size();
    }
};

} // namespace

// The bound a save keeps to is the one a start reads with, counted on every byte the save writes: a file the store
// would not read back is never written, and the one there stays as it was, so the next start still reads it.
TEST_F(SettingsFileAtTheCap, ASaveThatWouldPassTheCapLeavesTheFileAsItWas) {
    struct Case {
        const char* label;
        QByteArray before;
        const char* key;
        const char* value;
        std::optional<QByteArray> after; // nothing: the save is refused
    };
    const QByteArray general = "[General]\n";
    const Case cases[] = {
        {"up to the settingsCap", paddedSettings(general, settingsCap - 1, "k=v\n"), "k", "vv",
         paddedSettings(general, settingsCap, "k=vv\n")},
        {"up to the settingsCap with a header it adds", paddedSettings("", settingsCap - 11, "k=v\n"), "k", "vv",
         paddedSettings(general, settingsCap, "k=vv\n")},
        {"a byte past it", paddedSettings(general, settingsCap - 1, "k=v\n"), "k", "vvv", std::nullopt},
        {"past it with a new key", paddedSettings(general, settingsCap - 11, "k=v\n"), "added", "12345", std::nullopt},
        {"past it with the header it adds", paddedSettings("", settingsCap - 9, "k=v\n"), "k", "w", std::nullopt},
        {"past it with the last line feed it adds", paddedSettings(general, settingsCap, "k=v"), "k", "w",
         std::nullopt},
    };
    for (const Case& c : cases) {
        writeSettingsFile(path(), c.before);
        const QString key = QString::fromLatin1(c.key);
        const QString value = QString::fromLatin1(c.value);
        {
            SettingsDefaultsStore store(path());
            ASSERT_EQ(store.stringValue(QStringLiteral("k"), QString()), QStringLiteral("v")) << c.label;
            store.setValue(key, value);
            // Whether saved or not, the change holds for the rest of the run.
            EXPECT_EQ(store.stringValue(key, QString()), value) << c.label;
            const auto unsaved = store.takeUnsavedFile();
            if (c.after) {
                EXPECT_EQ(unsaved, std::nullopt) << c.label;
                EXPECT_TRUE(bytesOnDisk(path()) == *c.after) << c.label;
            } else {
                EXPECT_EQ(unsaved, (UnsavedSettings{path(), UnsavedSettings::Reason::tooLarge})) << c.label;
                EXPECT_TRUE(bytesOnDisk(path()) == c.before) << c.label;
            }
            EXPECT_EQ(store.takeSetAsideCopy(), std::nullopt) << c.label;
        }
        SettingsDefaultsStore next(path());
        const QString expected = c.after && key == QStringLiteral("k") ? value : QStringLiteral("v");
        EXPECT_EQ(next.stringValue(QStringLiteral("k"), QStringLiteral("default")), expected) << c.label;
        EXPECT_EQ(entries(), 1) << c.label;
        ASSERT_TRUE(QFile::remove(path()));
    }
}

// As with a file that cannot be written: the store says so once, goes on for the run, and the first change that
// brings the file under the settingsCap again saves them all.
TEST_F(SettingsFileAtTheCap, ChangesPastTheCapAreToldOnceAndSavedWhenTheFileFitsAgain) {
    const QByteArray general = "[General]\n";
    const qsizetype size = settingsCap - 10;
    const QString overflow(20, QLatin1Char('v'));
    writeSettingsFile(path(), paddedSettings(general, size, "k=v\n"));
    SettingsDefaultsStore store(path());
    store.setValue(QStringLiteral("k"), overflow);
    EXPECT_EQ(store.takeUnsavedFile(), (UnsavedSettings{path(), UnsavedSettings::Reason::tooLarge}));
    store.setValue(QStringLiteral("added"), QStringLiteral("1"));
    EXPECT_EQ(store.takeUnsavedFile(), std::nullopt);
    EXPECT_TRUE(bytesOnDisk(path()) == paddedSettings(general, size, "k=v\n"));

    store.setValue(QStringLiteral("k"), QString());
    EXPECT_EQ(store.takeUnsavedFile(), std::nullopt);
    EXPECT_TRUE(bytesOnDisk(path()) == paddedSettings(general, size + 7, "k=\nadded=1\n"));

    store.setValue(QStringLiteral("k"), overflow);
    EXPECT_EQ(store.takeUnsavedFile(), (UnsavedSettings{path(), UnsavedSettings::Reason::tooLarge}));
    EXPECT_EQ(store.stringValue(QStringLiteral("k"), QString()), overflow);
}
