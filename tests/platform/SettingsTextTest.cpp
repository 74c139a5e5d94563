#include "platform/SettingsText.h"

#include <gtest/gtest.h>

namespace {

const QByteArray bom = "\xef\xbb\xbf";

} // namespace

// Decoding drops a byte order mark at the start of a line, so a line of a mark and "=..." has no key: like any line
// that carries no key, it is written back as it was, and it does not count as a key line of its section.
TEST(SettingsText, LinesWhoseKeyIsOnlyAByteOrderMarkAreWrittenBackAsTheyWere) {
    struct Case {
        const char* label;
        QByteArray before;
        const char* key;
        const char* value;
        QByteArray after;
    };
    const Case cases[] = {
        {"a mark then \"=\"", "[General]\n" + bom + "=x\na=1\n", "a", "2", "[General]\n" + bom + "=x\na=2\n"},
        {"a mark then \"=\" and nothing", "[General]\n" + bom + "=\na=1\n", "a", "2", "[General]\n" + bom + "=\na=2\n"},
        {"several, one of them a CRLF line", "[General]\n" + bom + "=x\n" + bom + "=y\r\na=1\n" + bom + "=z\n", "a",
         "2", "[General]\n" + bom + "=x\n" + bom + "=y\r\na=2\n" + bom + "=z\n"},
        {"a new key goes after the last real key", "[General]\na=1\n" + bom + "=x\n" + bom + "=x\n[Other]\nk=v\n", "b",
         "1", "[General]\na=1\nb=1\n" + bom + "=x\n" + bom + "=x\n[Other]\nk=v\n"},
        {"a file that opens with a mark and its [General] header",
         bom + "[General]\n" + bom + "=x\nkey=1\n" + bom + "=x\n", "key", "2",
         bom + "[General]\n" + bom + "=x\nkey=2\n" + bom + "=x\n"},
        {"before any section, in a file without a header", bom + "=x\nk=1\n" + bom + "=y", "k", "2",
         "[General]\n" + bom + "=x\nk=2\n" + bom + "=y\n"},
        {"without a key line, a new key goes after the header", "[General]\n" + bom + "=x\n" + bom + "=x\n", "n", "1",
         "[General]\nn=1\n" + bom + "=x\n" + bom + "=x\n"},
    };
    for (const Case& c : cases) {
        SettingsText text(c.before);
        EXPECT_FALSE(text.value(QString())) << c.label;
        EXPECT_FALSE(text.value(QString(QChar(0xfeff)))) << c.label;
        text.setValue(QString::fromLatin1(c.key), QString::fromLatin1(c.value));
        EXPECT_EQ(text.serialized(), c.after) << c.label;
    }
}

// Only the start of the line loses its mark: a value that opens with one keeps it, and a key that opens with one is
// written so that it reads back.
TEST(SettingsText, AKeyOrValueThatOpensWithAByteOrderMarkKeepsIt) {
    const QString marked = QChar(0xfeff) + QStringLiteral("v");
    SettingsText text("[General]\nk=" + bom + "v\nother=1\n" + bom + bom + "=twice\n");
    EXPECT_EQ(text.value(QStringLiteral("k")), marked);
    EXPECT_EQ(text.value(QString(QChar(0xfeff))), QStringLiteral("twice"));
    text.setValue(QStringLiteral("other"), QStringLiteral("2"));
    text.setValue(QStringLiteral("set"), marked);
    text.setValue(marked, QStringLiteral("key"));
    const QByteArray saved = text.serialized();
    EXPECT_TRUE(saved.startsWith("[General]\nk=" + bom + "v\nother=2\n")) << saved.toStdString();

    const SettingsText reread(saved);
    EXPECT_EQ(reread.value(QStringLiteral("k")), marked);
    EXPECT_EQ(reread.value(QStringLiteral("set")), marked);
    EXPECT_EQ(reread.value(marked), QStringLiteral("key"));
    EXPECT_EQ(reread.value(QString(QChar(0xfeff))), QStringLiteral("twice"));
}
