/*
 * Exercises a settings store against real files in temporary folders, checking both the values it
 * hands back and the exact bytes it leaves on disk. Most tests write raw bytes first, open a store
 * on them, read or change keys, then compare the file or open a second store to see what
 * persisted. The file is compared while the store that changed it is still alive, so a change has
 * to reach the disk before the call returns. Files the store cannot read, or can neither read nor
 * set aside, are reported through calls that hand over their notice once and are then empty.
 */
#include "platform/DefaultsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <string_view>

#include <malloc.h>
#include <sys/stat.h>

namespace {

// Each test gets its own folder, deleted with the fixture. `path()` only builds a name: no file
// exists there until the test or a store writes one, which the test of absent keys relies on.
struct SettingsFile : ::testing::Test {
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("Tidewright.ini")); }
};

} // namespace

// The absence check comes last so that it covers the constructor, the three typed reads and
// `contains` together: none of them may create the file as a side effect.
TEST_F(SettingsFile, AbsentKeysReadTheirDefaultAndReadingWritesNothing) {
    SettingsDefaultsStore store(path());
    EXPECT_EQ(store.stringValue(QStringLiteral("control.theme"), QStringLiteral("green")), QStringLiteral("green"));
    EXPECT_TRUE(store.boolValue(QStringLiteral("settings.showMenuBarIcon"), true));
    EXPECT_EQ(store.integerValue(QStringLiteral("settings.autoUpdateScanIntervalMinutes"), 120), 120);
    EXPECT_FALSE(store.contains(QStringLiteral("control.theme")));
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(SettingsFile, ValuesSurviveAReopenWithTheirKinds) {
    // The quotes, commas and brackets in this text would matter to a format that splits values
    // into lists or strips quotes; it has to come back as one unchanged string.
    const QString pending = QStringLiteral(R"([{"name":"wget, curl","currentVersion":"1.0","latestVersion":"1.1",)"
                                           R"("platform":"Homebrew"}])");
    {
        // The writing store is destroyed at the end of this scope, so what `reopened` returns can
        // come only from the file and not from values still held in memory.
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
    // The default passed here is the opposite of the stored value, and likewise 120 against 45 and
    // "green" against "Red" below, so a read that fell back to its default would fail the test.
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
    // Asking with both defaults separates "not a boolean, use the default" from a parser that
    // turns unknown text into a fixed true or false.
    EXPECT_TRUE(store.boolValue(QStringLiteral("settings.showMenuBarIcon"), true));
    EXPECT_FALSE(store.boolValue(QStringLiteral("settings.showMenuBarIcon"), false));
    EXPECT_EQ(store.integerValue(QStringLiteral("settings.autoUpdateScanIntervalMinutes"), 120), 120);
}

TEST_F(SettingsFile, AnyTextSurvivesAReopenAndTheFileStaysPlainLines) {
    // Each pair targets one way a line format can break: real line breaks next to a literal
    // backslash and "n", text that resembles a typed value, a header or a comment, "=" or "[" in a
    // key, outer spaces, a final backslash, a NUL, and no text at all. Escaping must keep these
    // distinct, so "\n" as a line feed and as two characters must not read back the same.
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
        // The raw value is fetched because the typed getters take a default, which would hide a
        // missing key. The type check then shows that the "@Variant(" text was kept as a string
        // and not decoded into something else.
        const auto stored = reopened.value(key);
        ASSERT_TRUE(stored) << key.toStdString();
        EXPECT_EQ(stored->typeId(), QMetaType::QString) << key.toStdString();
        EXPECT_EQ(stored->toString(), value) << key.toStdString();
    }
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    EXPECT_EQ(lines.first(), QByteArray("[General]"));
    // With nine values the split gives 11 pieces: the header, nine key lines, and the empty piece
    // after the final line feed. A line break left unescaped in a value would raise the count.
    EXPECT_EQ(lines.size(), values.size() + 2); // the header, one line per key, the final line feed
}

TEST_F(SettingsFile, TypedBlobsAndMalformedLinesReadAsAbsent) {
    // Thousands of nested lists in Qt's typed-value syntax: decoding them would recurse once per level.
    QByteArray blob;
    constexpr int depth = 200000;
    // Writes every byte as a backslash and its octal digits, so 9 becomes "\11" and 0 becomes
    // "\0". The `uchar` cast keeps bytes above 127 from turning into negative numbers.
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
    // The lines end in CR LF, so an exact "Red" also shows that the carriage return is not taken
    // into the value. The number further down shows that the malformed lines in between do not
    // stop the parsing.
    EXPECT_EQ(store.stringValue(QStringLiteral("control.theme"), QString()), QStringLiteral("Red"));
    EXPECT_EQ(store.integerValue(QStringLiteral("settings.autoUpdateScanIntervalMinutes"), 120), 45);
    // The last two names stand for a key found only under "[Other]", which must not leak into the
    // plain keys, and for the empty key of "=no key", which is not a key at all.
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
    // Both stores were opened before the write, so `second` can see it only if a read takes
    // account of what has happened to the file since. The removal checks the same in the other
    // direction.
    EXPECT_TRUE(second.boolValue(QStringLiteral("retro.soundMuted"), false));
    second.remove(QStringLiteral("retro.soundMuted"));
    EXPECT_FALSE(first.contains(QStringLiteral("retro.soundMuted")));

    {
        QFile file(path());
        // The file is rewritten in place without any store taking part, and `first` must give up
        // what it already knew of it.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[General]\ncontrol.theme=Amber-from-outside\n");
    }
    EXPECT_EQ(first.stringValue(QStringLiteral("control.theme"), QString()), QStringLiteral("Amber-from-outside"));
}

namespace {

// A file that cannot be opened gives the same empty result as an empty one, so compare it with
// expected bytes that are not empty. Do not call it on a FIFO, where opening for reading waits for
// a writer.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST_F(SettingsFile, AFileThatCannotBeReadIsMovedAsideUnderAFreeNameAndNeverReplaced) {
    struct Case {
        const char* label;
        std::function<void(const QString&)> make;
    };
    const Case cases[] = {
        {"over the size bound",
         [](const QString& at) {
             QFile file(at);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("[General]\ncontrol.theme=Red\n");
             // `resize` lengthens the file to 17 MiB and leaves its first lines intact. "Red" is
             // therefore still there to be found, and the default "green" returned later shows
             // that the content was not used.
             ASSERT_TRUE(file.resize(17 * 1024 * 1024));
         }},
        {"a FIFO", [](const QString& at) { ASSERT_EQ(::mkfifo(QFile::encodeName(at).constData(), 0600), 0); }},
    };
    for (const Case& c : cases) {
        QTemporaryDir folder;
        const QString at = folder.filePath(QStringLiteral("Tidewright.ini"));
        c.make(at);
        const QFileInfo made(at);
        // Size and kind are taken now because the store is about to move the file; they are
        // compared later with what lies under the set-aside names.
        const qint64 madeSize = made.size();
        const bool madeRegular = made.isFile();
        // Each launch that finds the file unreadable again sets it aside under the next free name and goes on
        // saving; a dangling link on a name counts as taken.
        ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("nowhere")), at + QStringLiteral(".illisible.2")));
        // Indexed by launch: the first takes the bare suffix, the second ".1", and the third must
        // pass over ".2", held by the dangling link, and take ".3".
        const QString asides[] = {at + QStringLiteral(".illisible"), at + QStringLiteral(".illisible.1"),
                                  at + QStringLiteral(".illisible.3")};
        for (int launch = 0; launch < 3; ++launch) {
            if (launch > 0) {
                // The previous launch left a readable file here. Without removing it `mkfifo`
                // would fail on the existing name, and the store would have nothing to set aside.
                ASSERT_TRUE(QFile::remove(at));
                c.make(at);
            }
            SettingsDefaultsStore store(at);
            EXPECT_EQ(store.stringValue(QStringLiteral("control.theme"), QStringLiteral("green")),
                      QStringLiteral("green"))
                << c.label;
            // The value goes false, true, false over the launches, so a file left over from the
            // launch before cannot pass for the one just saved.
            store.setValue(QStringLiteral("retro.soundMuted"), launch == 1);
            EXPECT_EQ(store.takeSetAsideCopy(), asides[launch]) << c.label << launch;
            EXPECT_EQ(store.takeSetAsideCopy(), std::nullopt) << c.label << launch;
            EXPECT_EQ(store.takeUnsavedFile(), std::nullopt) << c.label << launch;
            // Only a written file is opened: a FIFO left in place would block the read.
            ASSERT_TRUE(QFileInfo(at).isFile()) << c.label << launch;
            // The new file holds the header and the changed key alone; nothing from the unreadable
            // file is carried over, not even its valid "control.theme" line.
            EXPECT_EQ(fileBytes(at), "[General]\nretro.soundMuted=" + QByteArray(launch == 1 ? "true" : "false") + "\n")
                << c.label << launch;
        }
        // Checked after all three launches, so a later one that overwrote an earlier copy would
        // show. The size tells for the oversized file, the kind for the FIFO.
        for (const QString& aside : asides) {
            const QFileInfo kept(aside);
            EXPECT_EQ(kept.size(), madeSize) << c.label << aside.toStdString();
            EXPECT_EQ(kept.isFile(), madeRegular) << c.label << aside.toStdString();
        }
        EXPECT_TRUE(QFileInfo(at + QStringLiteral(".illisible.2")).isSymLink()) << c.label;
    }
}

// A name one character short of the longest a folder entry may have: the file is there, but no name it could be set
// aside under can exist, whoever runs the test.
TEST_F(SettingsFile, WhenTheUnreadableFileCannotBeSetAsideTheStoreSaysChangesAreNotSaved) {
    // The name has 250 + 4 = 254 characters. Adding ".illisible" would make 264, past the usual
    // limit of 255 for one entry, so the rename fails even for a user whom permissions would not
    // stop.
    const QString at = dir.filePath(QString(250, QLatin1Char('t')) + QStringLiteral(".ini"));
    {
        QFile file(at);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[General]\ncontrol.theme=Red\n");
        ASSERT_TRUE(file.resize(17 * 1024 * 1024));
    }
    SettingsDefaultsStore store(at);
    store.setValue(QStringLiteral("retro.soundMuted"), true);
    // The reason is `inaccessible` although the file is oversized: what prevents the save is that
    // the file in the way can be neither read nor moved.
    EXPECT_EQ(store.takeUnsavedFile(), (UnsavedSettings{at, UnsavedSettings::Reason::inaccessible}));
    EXPECT_EQ(store.takeUnsavedFile(), std::nullopt);
    EXPECT_EQ(store.takeSetAsideCopy(), std::nullopt);
    // Told once, not at every change; the values are still there for the rest of the run.
    store.setValue(QStringLiteral("control.theme"), QStringLiteral("Blue"));
    EXPECT_EQ(store.takeUnsavedFile(), std::nullopt);
    EXPECT_TRUE(store.boolValue(QStringLiteral("retro.soundMuted"), false));
    EXPECT_EQ(store.stringValue(QStringLiteral("control.theme"), QString()), QStringLiteral("Blue"));
    EXPECT_EQ(QFileInfo(at).size(), 17 * 1024 * 1024);
    // One entry means that no partial copy or temporary file was left behind. `QDir::System` makes
    // the listing include dangling links and FIFOs as well.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size(), 1);
}

TEST_F(SettingsFile, RewritingKeepsEveryLineItDoesNotUnderstandByteForByte) {
    // "\xe9" and "\xff" are Latin-1 bytes that are not valid UTF-8 here, so these lines survive
    // only if they are kept as bytes and never pass through a `QString`.
    const QByteArray original = "; written by hand\n"
                                "#control.theme=Commented\n"
                                "[General]\n"
                                "control.theme=Red\n"
                                "caf\xe9=latin-1 key\n"
                                "name=caf\xe9 \xff\n"
                                "typed=@Variant(\\0\\0\\0\\x7f)\n"
                                "no separator here\n"
                                "[Other]\n"
                                "control.theme=Blue\n";
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(original);
    }
    SettingsDefaultsStore store(path());
    store.setValue(QStringLiteral("retro.soundMuted"), true);

    const QByteArray rewritten = fileBytes(path());
    // The text ends in a line feed, so the last piece of the split is empty and is let through.
    // This loop proves presence only; the order of lines has its own tests.
    for (const QByteArray& line : original.split('\n'))
        EXPECT_TRUE(rewritten.contains(line + '\n') || line.isEmpty()) << line.toStdString();
    EXPECT_TRUE(rewritten.contains("retro.soundMuted=true\n"));
    // These three bytes are the UTF-8 form of U+FFFD, which decoding invalid text and encoding it
    // again would have put in place of the Latin-1 bytes.
    EXPECT_FALSE(rewritten.contains("\xef\xbf\xbd"));
    EXPECT_TRUE(rewritten.endsWith("[Other]\ncontrol.theme=Blue\n"));

    SettingsDefaultsStore reopened(path());
    EXPECT_EQ(reopened.stringValue(QStringLiteral("control.theme"), QString()), QStringLiteral("Red"));
    // A value that is not valid UTF-8 reads as absent, while its line stays in the file.
    EXPECT_EQ(reopened.stringValue(QStringLiteral("name"), QStringLiteral("absent")), QStringLiteral("absent"));
    reopened.remove(QStringLiteral("control.theme"));
    // The leading line feed in the pattern leaves out "#control.theme=Commented", so the count
    // covers real key lines: two before the removal, one after.
    EXPECT_EQ(fileBytes(path()).count("\ncontrol.theme="), 1); // only the other section's line is left
}

// A change rewrites its own line where it is and adds a new key to the end of the keys of "[General]"; every other
// line stays in its section, in its place.
TEST_F(SettingsFile, RewritingKeepsEveryLineInItsSectionAndPlace) {
    struct Case {
        const char* label;
        QByteArray before;
        const char* key;
        const char* value;
        QByteArray after;
    };
    // The cases pin down where a line goes. A new key follows the last readable key of
    // "[General]", ahead of unknown lines after it; a key in a repeated "[General]" changes there;
    // lines before the first header count as "[General]", and that header is then added at the
    // very top. With only "[Other]" present, header and key go in front of it.
    const Case cases[] = {
        {"unknown lines of [General] before another section",
         "[General]\ncontrol.theme=Red\ntyped=@Variant(\\0)\nno separator\n\n[Other]\nk=v\n", "retro.soundMuted",
         "true",
         "[General]\ncontrol.theme=Red\nretro.soundMuted=true\ntyped=@Variant(\\0)\nno separator\n\n[Other]\nk=v\n"},
        {"[General] after another section", "; top\n[Other]\nk=v\n[General]\nno separator\ncontrol.theme=Red\n; end\n",
         "retro.soundMuted", "true",
         "; top\n[Other]\nk=v\n[General]\nno separator\ncontrol.theme=Red\nretro.soundMuted=true\n; end\n"},
        {"a second [General] further down", "[General]\na=1\n[Other]\nk=v\n[General]\nno separator\nb=2\n", "b", "3",
         "[General]\na=1\n[Other]\nk=v\n[General]\nno separator\nb=3\n"},
        {"a changed value stays on its line", "[General]\nx=@Variant(1)\ncontrol.theme=Red\n# note\ny\n",
         "control.theme", "Blue", "[General]\nx=@Variant(1)\ncontrol.theme=Blue\n# note\ny\n"},
        {"no [General] header", "; note\nk=1\n[Other]\nz=2\n", "retro.soundMuted", "false",
         "[General]\n; note\nk=1\nretro.soundMuted=false\n[Other]\nz=2\n"},
        {"only another section", "[Other]\nz=2\n", "a", "1", "[General]\na=1\n[Other]\nz=2\n"},
    };
    for (const Case& c : cases) {
        QTemporaryDir folder;
        const QString at = folder.filePath(QStringLiteral("Tidewright.ini"));
        {
            QFile file(at);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.before);
        }
        SettingsDefaultsStore store(at);
        store.setValue(QString::fromLatin1(c.key), QString::fromLatin1(c.value));
        EXPECT_EQ(fileBytes(at), c.after) << c.label;
    }
}

TEST_F(SettingsFile, AFileBehindALinkIsReadWhereItIsAndNotSetAside) {
    const QString real = dir.filePath(QStringLiteral("dotfiles.ini"));
    {
        QFile file(real);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[General]\ncontrol.theme=Red\n");
    }
    // Unlike the dangling link used as a taken name above, this one leads to a readable regular
    // file, so the store must follow it and not treat the link itself as something unreadable.
    ASSERT_TRUE(QFile::link(real, path()));
    SettingsDefaultsStore store(path());
    EXPECT_EQ(store.stringValue(QStringLiteral("control.theme"), QString()), QStringLiteral("Red"));
    store.setValue(QStringLiteral("retro.soundMuted"), true);
    EXPECT_EQ(store.takeSetAsideCopy(), std::nullopt);
    EXPECT_EQ(store.stringValue(QStringLiteral("control.theme"), QString()), QStringLiteral("Red"));
}

namespace {

// What the process holds from the allocator now.
size_t heapBytes() {
    // glibc counts blocks it maps separately in `hblkhd` and the others in `uordblks`. A large
    // buffer may land in either, so only the sum shows what a store holds.
    const struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
}

} // namespace

// A file of lines that carry nothing, the size of a hostile one but smaller, is held in about its own size.
TEST_F(SettingsFile, LinesThatCarryNothingCostTheStoreNoMoreThanTheirBytes) {
    // The result is 1,600,028 bytes in about 1.3 million lines, so the limit below is some 3.2
    // million bytes. Even 16 bytes of bookkeeping per line would need over 20 million.
    QByteArray text = "[General]\ncontrol.theme=Red\n" + QByteArray(1'000'000, '\n');
    for (int i = 0; i < 300'000; ++i)
        text += i % 2 ? "x\n" : ";\n";
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // Taken once `text` is complete, so the test's own buffer is part of the baseline. The
    // difference is unsigned: freeing such a buffer before the checks could make it wrap to a huge
    // number.
    const size_t before = heapBytes();
    SettingsDefaultsStore store(path());
    EXPECT_EQ(store.stringValue(QStringLiteral("control.theme"), QString()), QStringLiteral("Red"));
    EXPECT_LT(heapBytes() - before, 2 * size_t(text.size()));
    store.setValue(QStringLiteral("control.theme"), QStringLiteral("Blue"));
    // Measured again after a save: a store that kept a second full copy of the text from the
    // rewrite would reach the limit.
    EXPECT_LT(heapBytes() - before, 2 * size_t(text.size()));
    text.replace("control.theme=Red\n", "control.theme=Blue\n");
    EXPECT_EQ(fileBytes(path()), text);
}

// Thousands of lines of every kind: the rewrite has each of them, in order, as it was or as its key now writes it.
TEST_F(SettingsFile, RewritingALargeFileKeepsEveryLineInOrder) {
    QByteArray before = "; head\n[General]\n";
    QByteArray after = before;
    for (int i = 0; i < 5000; ++i) {
        const QByteArray n = QByteArray::number(i);
        // The empty first item gives a blank line and the empty last one ends the block with a
        // line feed, so the key line starts on its own. With the two key lines each round adds
        // nine lines, 45,000 in all.
        const QByteArray kept = QByteArrayList{"",
                                               "x" + n,
                                               "; note " + n,
                                               "caf\xe9" + n + "=latin-1",
                                               "\xc3\xa9t\xc3\xa9" + n + "=\xc3\xa9",
                                               "typed" + n + "=@Variant(\\0)",
                                               "=no key " + n,
                                               ""}
                                    .join('\n');
        // Three outcomes: key 0 is overridden by its duplicate near the end, key 7 is changed
        // through the store, and the rest keep their value. Here "\\n" is the escaped form in the
        // file, which reads back as a real line feed.
        const QByteArray value = i == 0 ? "dup" : i == 7 ? "new" : "v\\n" + n;
        before += kept + "key" + n + "=v\\n" + n + "\r\n" + "\\q" + n + "=" + n + "\n";
        // Readable key lines are written afresh even when unchanged: the CR LF becomes a line
        // feed, and the needless escape in "\q3=3" goes, leaving "q3=3".
        after += kept + "key" + n + "=" + value + "\n" + "q" + n + "=" + n + "\n";
    }
    // A key written twice keeps its first place and its last value; a new key goes after the last key line.
    before += "key0=dup\n[Other]\nkey1=elsewhere\n; last";
    // The second "key0" line is gone, "added" stands right after "q4999", and the last line has
    // gained the line feed it lacked. "key1" under "[Other]" is not the "key1" above and stays as
    // it was.
    after += "added=1\n[Other]\nkey1=elsewhere\n; last\n";
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(before);
    }
    SettingsDefaultsStore store(path());
    store.setValue(QStringLiteral("key7"), QStringLiteral("new"));
    store.setValue(QStringLiteral("added"), QStringLiteral("1"));
    EXPECT_EQ(fileBytes(path()), after);

    SettingsDefaultsStore reopened(path());
    // The literals are split because a hex escape takes every hex digit that follows, so "\xa9"
    // and "12" written together would be read as one oversized escape.
    const std::pair<const char*, const char*> values[] = {{"key0", "dup"},
                                                          {"key1", "v\n1"},
                                                          {"key4999", "v\n4999"},
                                                          {"q3", "3"},
                                                          {"\xc3\xa9t\xc3\xa9"
                                                           "12",
                                                           "\xc3\xa9"}};
    for (const auto& [key, value] : values)
        EXPECT_EQ(reopened.stringValue(QString::fromUtf8(key), QString()), QString::fromUtf8(value)) << key;
    // `fromUtf8` turns the lone "\xe9" into U+FFFD, so that entry also checks that the undecodable
    // key was not stored under its replacement spelling.
    for (const char* absent : {"typed3", "x3",
                               "caf\xe9"
                               "3",
                               "=no key 3"})
        EXPECT_FALSE(reopened.contains(QString::fromUtf8(absent))) << absent;
}

// Keys picked so that the standard hash puts them all on one slot, as a hostile file could: the store goes on
// finding each of them, and their lines stay in place.
TEST_F(SettingsFile, KeysPickedToCollideStillReadAndRewrite) {
    QByteArrayList keys;
    for (int i = 0; keys.size() < 300; ++i) {
        const QByteArray key = "k" + QByteArray::number(i);
        // Keeps the names whose hash has its ten lowest bits at zero, which share a slot in any
        // table of up to 1024 slots indexed by those bits. About one in 1024 qualifies, so finding
        // 300 takes around 300,000 tries.
        if ((std::hash<std::string_view>()(std::string_view(key.constData(), size_t(key.size()))) & 1023) == 0)
            keys.append(key);
    }
    QByteArray text = "[General]\n";
    for (const QByteArray& key : keys)
        text += key + "=" + key + "\n";
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    SettingsDefaultsStore store(path());
    for (const QByteArray& key : keys)
        EXPECT_EQ(store.stringValue(QString::fromLatin1(key), QString()), QString::fromLatin1(key));
    // Every key in the file is "k" and digits, so "k0x" cannot be there; a search among colliding
    // keys must also come to an end when nothing matches.
    EXPECT_FALSE(store.contains(QStringLiteral("k0x")));
    store.setValue(QString::fromLatin1(keys[5]), QStringLiteral("changed"));
    // The line feeds on both sides tie the replacement to one whole line. Without them a short key
    // such as "k12" could also match inside a longer one.
    text.replace("\n" + keys[5] + "=" + keys[5] + "\n", "\n" + keys[5] + "=changed\n");
    EXPECT_EQ(fileBytes(path()), text);
}
