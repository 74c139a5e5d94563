/*
 * Follows an OpenAI API key from an older plain defaults entry into the credential store, through
 * quick successive writes, and past the places where it must not appear. The first and last tests
 * drive a whole ContentView over TestPlatform fakes; the middle one runs an OpenAIKeyStore
 * directly over a store with delays, so that further calls arrive while a write is still pending.
 * Results come back through QCoro::waitFor, or through waitUntil polling for a visible effect
 * where the call's own result is not used.
 */
#include "app/ContentView.h"
#include "app/FloppyDumpCodec.h"
#include "app/OpenAIKeyStore.h"
#include "support/TestPlatform.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Tests plant an older key under this defaults name and then check whether the entry is still
// there.
const QString legacyEntry = QStringLiteral("settings.openai.apiKey");
const QString secret = QStringLiteral("sk-test-5f0c2e9a71d4-QmFzZTY0");

// Answers each call a moment later, as a real store over the session bus does, and remembers what it was asked.
class SlowCredentialStore final : public CredentialStore {
public:
    // Looks the account up after the wait, so the answer reflects the store 10 ms after the call
    // and not at the call. The coroutine keeps only a reference to the account string, which
    // therefore has to outlive the task.
    QCoro::Task<CredentialRead> read(const QString& account) override {
        co_await QCoro::sleepFor(10ms);
        CredentialRead result;
        result.status = secrets.contains(account) ? CredentialRead::Status::found : CredentialRead::Status::notFound;
        result.secret = secrets.value(account);
        co_return result;
    }
    QCoro::Task<bool> write(const QString& account, const QString& value) override {
        // Recorded before the wait while the secret is stored after it, so a test can tell a
        // request that was sent from one that has finished.
        requests.append(value);
        co_await QCoro::sleepFor(30ms);
        secrets.insert(account, value);
        co_return true;
    }
    QCoro::Task<bool> remove(const QString& account) override {
        // A marker in the same list as the written values keeps the order of writes and removals
        // visible.
        requests.append(QStringLiteral("<remove>"));
        co_await QCoro::sleepFor(30ms);
        secrets.remove(account);
        co_return true;
    }

    QHash<QString, QString> secrets;
    QStringList requests;
};

} // namespace

TEST(OpenAIKey, AnOlderKeyInTheDefaultsMovesOnlyOnceTheStoreHoldsAKey) {
    enum class Store { empty, holdsAnother, refusesWrites, unavailable };
    const struct {
        Store store;
        QString expectedStored; // empty: nothing stored
        bool entryKept;
        QString expectedRead;
    } cases[] = {
        {Store::empty, secret, false, secret},
        {Store::holdsAnother, QStringLiteral("sk-newer"), false, QStringLiteral("sk-newer")},
        // The store did not take it: the older entry stays, and the key still works.
        {Store::refusesWrites, QString(), true, secret},
        {Store::unavailable, QString(), true, secret},
    };
    for (const auto& c : cases) {
        TestPlatform fakes;
        // The older entry and the state of the store must be set before the record is built,
        // because the checks right after construction expect the move to be decided already.
        fakes.defaults->setValue(legacyEntry, secret);
        if (c.store == Store::holdsAnother)
            fakes.credentials->secrets.insert(OpenAIKeyStore::account(), QStringLiteral("sk-newer"));
        fakes.credentials->refusesWrites = c.store == Store::refusesWrites;
        fakes.credentials->unavailable = c.store == Store::unavailable;
        ContentView record(fakes.platform());
        EXPECT_EQ(fakes.credentials->secrets.value(OpenAIKeyStore::account()), c.expectedStored) << int(c.store);
        EXPECT_EQ(fakes.defaults->entries.contains(legacyEntry), c.entryKept) << int(c.store);
        // In the two failing cases the store holds nothing, so the expected answer is still the
        // older key.
        EXPECT_EQ(QCoro::waitFor(record.openAIAPIKey()), c.expectedRead) << int(c.store);
    }

    // With no older entry there is nothing to move: the store stays empty and the key reads as
    // empty.
    TestPlatform untouched;
    ContentView record(untouched.platform());
    EXPECT_TRUE(untouched.credentials->secrets.isEmpty());
    EXPECT_EQ(QCoro::waitFor(record.openAIAPIKey()), QString());
}

TEST(OpenAIKey, WritesWhileTypingAreCoalescedAndTheLastValueWins) {
    auto store = std::make_shared<SlowCredentialStore>();
    auto defaults = std::make_shared<MemoryDefaultsStore>();
    OpenAIKeyStore key(store, defaults);

    // Starts empty, so a callback that never ran cannot pass for a successful write.
    std::optional<bool> firstOutcome;
    QCoro::connect(key.write(QStringLiteral("s")), QCoreApplication::instance(),
                   [&](std::optional<bool> stored) { firstOutcome = stored; });
    // The write of "s" is already waiting in the store for 30 ms when these two arrive. Only the
    // newest value is sent after it, so "sk" never reaches the store.
    key.write(QStringLiteral("sk"));
    key.write(QStringLiteral("sk-9"));
    // Has to come before any waiting, since waitFor can run the event loop and let the pending
    // write go on.
    EXPECT_EQ(store->requests, QStringList{QStringLiteral("s")});
    EXPECT_EQ(QCoro::waitFor(key.read()), QStringLiteral("sk-9")); // what was typed, before the store settles

    ASSERT_TRUE(waitUntil([&] { return !key.isBusy(); }));
    EXPECT_EQ(store->requests, (QStringList{QStringLiteral("s"), QStringLiteral("sk-9")}));
    EXPECT_EQ(store->secrets.value(OpenAIKeyStore::account()), QStringLiteral("sk-9"));
    EXPECT_EQ(firstOutcome, std::optional<bool>(true)); // the call that wrote reports the last value's outcome
    EXPECT_EQ(QCoro::waitFor(key.read()), QStringLiteral("sk-9"));

    // An empty key is turned into a removal; no empty secret is written.
    QCoro::waitFor(key.write(QString()));
    EXPECT_EQ(store->requests.last(), QStringLiteral("<remove>"));
    EXPECT_FALSE(store->secrets.contains(OpenAIKeyStore::account()));
    EXPECT_EQ(QCoro::waitFor(key.read()), QString());
}

TEST(OpenAIKey, ARefusedWriteIsReportedAndTheKeyLandsInNoFileLogOrDump) {
    QTemporaryDir dir;
    const QString settingsFile = dir.filePath(QStringLiteral("Tidewright.ini"));
    TestPlatform fakes;
    // The same passphrase opens the exported dump further down, so the search runs over its plain
    // text.
    fakes.layout.floppyDumpPassphrase = QStringLiteral("0123456789abcdef0123456789ABCDEF");
    Platform platform = fakes.platform();
    // A file-backed store takes the place of the in-memory one so that the text on disk can be
    // searched.
    platform.defaults = std::make_shared<SettingsDefaultsStore>(settingsFile);
    platform.defaults->setValue(legacyEntry, QStringLiteral("sk-older"));
    fakes.credentials->refusesWrites = true;
    ContentView record(platform);
    EXPECT_TRUE(platform.defaults->contains(legacyEntry)); // the store refused: nothing is lost

    record.setOpenAIAPIKey(secret);
    // Waits for the prefix only and compares the full text afterwards, so a wrong ending shows up
    // as a readable difference instead of a timeout.
    ASSERT_TRUE(waitUntil([&] { return record.settingsState().settingsStatus.startsWith(QStringLiteral("Clé API")); }));
    EXPECT_EQ(record.settingsState().settingsStatus,
              QStringLiteral("Clé API non enregistrée : trousseau système indisponible"));

    fakes.credentials->refusesWrites = false;
    record.setOpenAIAPIKey(secret);
    ASSERT_TRUE(waitUntil([&] { return fakes.credentials->secrets.value(OpenAIKeyStore::account()) == secret; }));
    EXPECT_FALSE(platform.defaults->contains(legacyEntry)); // the typed key replaced the older one
    // Both calls run while the key is stored, which gives the settings and the dump a chance to
    // pick it up.
    record.toggleElizaChatGPT();
    record.exportFloppyDump();

    QFile file(settingsFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray settingsText = file.readAll();
    const QString dump = record.settingsState().floppyDumpExportText;
    // An empty dump would contain no key either, so the search below proves something only if
    // there is text.
    ASSERT_FALSE(dump.isEmpty());
    const auto sealed = FloppyDumpCodec::decodeStrictBase64(FloppyDumpCodec::extractFloppyBase64(dump));
    const QByteArray plain =
        FloppyDumpCodec::decryptFloppyPayload(sealed.value(), fakes.layout.floppyDumpPassphrase).value();
    // Both keys passed through the record, so both are searched for. The Base64 form counts as
    // well: a key encoded on its own in the settings file would be a leak.
    for (const QString& text : {secret, QStringLiteral("sk-older")}) {
        EXPECT_FALSE(settingsText.contains(text.toUtf8()));
        EXPECT_FALSE(settingsText.contains(text.toUtf8().toBase64()));
        EXPECT_FALSE(plain.contains(text.toUtf8()));
        EXPECT_FALSE(record.systemLogs().join(QLatin1Char('\n')).contains(text));
        EXPECT_FALSE(record.settingsState().settingsStatus.contains(text));
        for (const MissionEvent& event : record.missionEvents())
            EXPECT_FALSE(event.title.contains(text) || event.detail.contains(text));
    }
}
