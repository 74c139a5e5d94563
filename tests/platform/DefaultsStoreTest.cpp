#include "platform/DefaultsStore.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct SettingsFile : ::testing::Test {
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("Tidewright.ini")); }
};

} // namespace

TEST_F(SettingsFile, AbsentKeysReadTheirDefaultAndReadingWritesNothing) {
    SettingsDefaultsStore store(path());
    EXPECT_EQ(store.stringValue(QStringLiteral("control.theme"), QStringLiteral("green")), QStringLiteral("green"));
    EXPECT_TRUE(store.boolValue(QStringLiteral("settings.showMenuBarIcon"), true));
    EXPECT_EQ(store.integerValue(QStringLiteral("settings.autoUpdateScanIntervalMinutes"), 120), 120);
    EXPECT_FALSE(store.contains(QStringLiteral("control.theme")));
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(SettingsFile, ValuesSurviveAReopenWithTheirKinds) {
    const QString pending = QStringLiteral(R"([{"name":"wget, curl","currentVersion":"1.0","latestVersion":"1.1",)"
                                           R"("platform":"Homebrew"}])");
    {
        SettingsDefaultsStore store(path());
        store.setValue(QStringLiteral("menuBar.pendingUpdatesJSON"), pending);
        store.setValue(QStringLiteral("startup.scanHistory.v1"), QStringLiteral("[]"));
        store.setValue(QStringLiteral("settings.showMenuBarIcon"), false);
        store.setValue(QStringLiteral("settings.autoUpdateScanIntervalMinutes"), qint64(45));
        store.setValue(QStringLiteral("control.theme"), QStringLiteral("Red"));
    }
    SettingsDefaultsStore reopened(path());
    EXPECT_EQ(reopened.stringValue(QStringLiteral("menuBar.pendingUpdatesJSON"), QString()), pending);
    EXPECT_EQ(reopened.stringValue(QStringLiteral("startup.scanHistory.v1"), QString()), QStringLiteral("[]"));
    EXPECT_FALSE(reopened.boolValue(QStringLiteral("settings.showMenuBarIcon"), true));
    EXPECT_EQ(reopened.integerValue(QStringLiteral("settings.autoUpdateScanIntervalMinutes"), 120), 45);
    EXPECT_EQ(reopened.stringValue(QStringLiteral("control.theme"), QStringLiteral("green")), QStringLiteral("Red"));
}

TEST_F(SettingsFile, HandEditedGarbageFallsBackToTheDefault) {
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[General]\nsettings.showMenuBarIcon=peut-etre\nsettings.autoUpdateScanIntervalMinutes=vite\n");
    }
    SettingsDefaultsStore store(path());
    EXPECT_TRUE(store.boolValue(QStringLiteral("settings.showMenuBarIcon"), true));
    EXPECT_FALSE(store.boolValue(QStringLiteral("settings.showMenuBarIcon"), false));
    EXPECT_EQ(store.integerValue(QStringLiteral("settings.autoUpdateScanIntervalMinutes"), 120), 120);
}

TEST_F(SettingsFile, AnyTextSurvivesAReopenAndTheFileStaysPlainLines) {
    const QList<std::pair<QString, QString>> values = {
        {QStringLiteral("multi.line"), QStringLiteral("one\ntwo\r\nthree\\n")},
        {QStringLiteral("looks.typed"), QStringLiteral("@Variant(\\0\\0\\0\\t)")},
        {QStringLiteral("looks.like.lines"), QStringLiteral("x\n[Other]\nlooks.typed=hijacked\n;c")},
        {QStringLiteral("with=sign"), QStringLiteral("a=b")},
        {QStringLiteral("[section.like"), QStringLiteral("  padded  ")},
        {QStringLiteral("trailing.backslash"), QStringLiteral("C:\\")},
        {QStringLiteral("nul"), QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b")},
        {QStringLiteral("unicode"), QStringLiteral("déjà vu \u2603")},
        {QStringLiteral("empty"), QString()},
    };
    {
        SettingsDefaultsStore store(path());
        for (const auto& [key, value] : values)
            store.setValue(key, value);
    }
    SettingsDefaultsStore reopened(path());
    for (const auto& [key, value] : values) {
        const auto stored = reopened.value(key);
        ASSERT_TRUE(stored) << key.toStdString();
        EXPECT_EQ(stored->typeId(), QMetaType::QString) << key.toStdString();
        EXPECT_EQ(stored->toString(), value) << key.toStdString();
    }
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    EXPECT_EQ(lines.first(), QByteArray("[General]"));
    EXPECT_EQ(lines.size(), values.size() + 2); // the header, one line per key, the final line feed
}

TEST_F(SettingsFile, TypedBlobsAndMalformedLinesReadAsAbsent) {
    // Thousands of nested lists in Qt's typed-value syntax: decoding them would recurse once per level.
    QByteArray blob;
    constexpr int depth = 200000;
    const auto appendOctal = [&blob](const QByteArray& bytes) {
        for (const char byte : bytes)
            blob += '\\' + QByteArray::number(uchar(byte), 8);
    };
    for (int i = 0; i < depth; ++i)
        appendOctal(QByteArray("\0\0\0\x09\0\0\0\x01", 8));
    appendOctal(QByteArray("\0\0\0\x09\0\0\0\0", 8));
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("; a comment\r\n"
                   "[General]\r\n"
                   "control.theme=Red\r\n"
                   "deep=@Variant(" +
                   blob +
                   ")\r\n"
                   "bytes=@ByteArray(abc)\r\n"
                   "no separator here\r\n"
                   "=no key\r\n"
                   "dangling=ends with \\\r\n"
                   "settings.autoUpdateScanIntervalMinutes=45\r\n"
                   "[Other]\r\n"
                   "elsewhere=1\r\n");
    }
    SettingsDefaultsStore store(path());
    EXPECT_EQ(store.stringValue(QStringLiteral("control.theme"), QString()), QStringLiteral("Red"));
    EXPECT_EQ(store.integerValue(QStringLiteral("settings.autoUpdateScanIntervalMinutes"), 120), 45);
    for (const char* absent : {"deep", "bytes", "no separator here", "dangling", "elsewhere", ""})
        EXPECT_FALSE(store.contains(QString::fromUtf8(absent))) << absent;

    // Writing keeps what was readable and drops the rest.
    store.setValue(QStringLiteral("control.theme"), QStringLiteral("Blue"));
    SettingsDefaultsStore reopened(path());
    EXPECT_EQ(reopened.stringValue(QStringLiteral("control.theme"), QString()), QStringLiteral("Blue"));
    EXPECT_EQ(reopened.integerValue(QStringLiteral("settings.autoUpdateScanIntervalMinutes"), 120), 45);
    EXPECT_FALSE(reopened.contains(QStringLiteral("deep")));
}

TEST_F(SettingsFile, StoresOfOneFileSeeEachOtherAndOutsideChanges) {
    SettingsDefaultsStore first(path());
    SettingsDefaultsStore second(path());
    first.setValue(QStringLiteral("retro.soundMuted"), true);
    EXPECT_TRUE(second.boolValue(QStringLiteral("retro.soundMuted"), false));
    second.remove(QStringLiteral("retro.soundMuted"));
    EXPECT_FALSE(first.contains(QStringLiteral("retro.soundMuted")));

    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[General]\ncontrol.theme=Amber-from-outside\n");
    }
    EXPECT_EQ(first.stringValue(QStringLiteral("control.theme"), QString()), QStringLiteral("Amber-from-outside"));
}
