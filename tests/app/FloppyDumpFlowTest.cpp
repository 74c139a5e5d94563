/*
 * Exports, restores and copies settings dumps through ContentView, with the codec used directly to
 * build dumps the program itself would not write. A restore either applies the whole payload to
 * the stored settings, the menu bar, the Dock policy and the scan loop, or changes none of them.
 * The outcome is read from the status text, the sounds played and the entries in the fake
 * defaults. The sound list is emptied by takePlayed, so each check of it covers what happened
 * since the one before.
 */
#include "app/ContentView.h"
#include "app/FloppyDumpCodec.h"
#include "support/FakeTray.h"
#include "support/RecordTestAccess.h"
#include "support/TestPlatform.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// The platform layout and dumpOf share this value, which is what lets the record open dumps sealed
// outside it.
const QString dumpPassphrase = QStringLiteral("0123456789abcdef0123456789ABCDEF");

struct FloppyDump : ::testing::Test {
    TestPlatform fakes;
    // Declared after the fakes, so it is destroyed before them.
    std::unique_ptr<ContentView> record;

    void SetUp() override {
        fakes.layout.floppyDumpPassphrase = dumpPassphrase;
        // Stored before the record exists, so that the menu bar has one pending update to pick up.
        fakes.defaults->setValue(QStringLiteral("menuBar.pendingUpdatesJSON"),
                                 QStringLiteral(R"([{"name":"wget","currentVersion":"1.0","latestVersion":"1.1",)"
                                                R"("platform":"Homebrew"}])"));
        Platform platform = fakes.platform();
        platform.tray = [](TrayActions) { return std::make_unique<FakeTray>(); };
        // A fixed clock gives the same instant to whatever asks the platform for the time.
        platform.now = [] { return QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9), QTimeZone::utc()); };
        record = std::make_unique<ContentView>(platform);
    }

    QString status() const { return record->settingsState().settingsStatus; }
    void paste(const QString& text) { record->setFloppyDumpImportText(text); }

    // A dump of the given payload sealed with the test's dumpPassphrase.
    static QString dumpOf(const FloppySettingsPayload& payload) {
        // Seals the payload without passing through the record's export, so a test can use values
        // that a restore must refuse. An empty optional makes value() throw, which fails the test
        // at once.
        const QByteArray sealed =
            FloppyDumpCodec::encryptFloppyPayload(FloppyDumpCodec::encodePayload(payload).value(), dumpPassphrase)
                .value();
        return FloppyDumpCodec::formatFloppySectorDump(QString::fromLatin1(sealed.toBase64()));
    }
    // Each field set here differs from its default, so a field that a restore forgot would show up
    // as still having its default value.
    static FloppySettingsPayload changedSettings() {
        FloppySettingsPayload payload;
        payload.theme = QStringLiteral("amber"); // no theme of ours: kept as it is, drawn green
        payload.launchAtLogin = true;
        payload.hideDockIcon = true;
        payload.showMenuBarIcon = false;
        payload.autoUpdateScanEnabled = true;
        payload.autoUpdateScanIntervalMinutes = 7;
        payload.soundMuted = true;
        payload.exportedAt = QStringLiteral("2026-01-01T00:00:00Z");
        return payload;
    }
};

} // namespace

TEST_F(FloppyDump, ExportThenRestoreKeepsEverySettingAndRestartsTheScanLoopOnlyWhenOn) {
    record->exportFloppyDump();
    // The reported size is that of the JSON before sealing, not that of the longer text shown in
    // the editor.
    EXPECT_EQ(status(), QStringLiteral("Dump disquette exporté (216 octets)"));
    EXPECT_EQ(fakes.sound->takePlayed(), QList<RetroSound>{RetroSound::diskSave});
    const QString dump = record->settingsState().floppyDumpExportText;
    EXPECT_EQ(dump.split(QLatin1Char('\n')).size(), 10);

    const auto entriesBefore = fakes.defaults->entries;
    // The added lines contain no colon, so extraction skips them. One with a colon would spoil the
    // dump, as a later test shows.
    paste(QStringLiteral("Sauvegarde du 5 mars\n") + dump + QStringLiteral("\n-- fin --"));
    record->restoreFromFloppyDump();
    EXPECT_EQ(status(), QStringLiteral("Configuration restaurée depuis dump"));
    EXPECT_EQ(fakes.sound->takePlayed(), QList<RetroSound>{RetroSound::confirm});
    EXPECT_EQ(record->selectedThemeRaw(), QStringLiteral("green"));
    EXPECT_EQ(record->setting(Settings::autoUpdateScanIntervalMinutes), 120);
    EXPECT_TRUE(record->setting(Settings::showMenuBarIcon));
    EXPECT_TRUE(record->menuBar().isVisible());
    // The entry stored in SetUp reaches the menu bar here although handleAppear is not called.
    EXPECT_EQ(record->menuBar().pendingUpdates().size(), 1);
    EXPECT_FALSE(record->autoUpdateScanTask());
    // Compares the keys that existed before the restore; the restore is free to add others.
    for (auto it = entriesBefore.begin(); it != entriesBefore.end(); ++it)
        EXPECT_EQ(fakes.defaults->entries.value(it.key()), it.value()) << it.key().toStdString();
    EXPECT_FALSE(record->settingsState().floppyDumpImportText.isEmpty()); // kept for another try

    // With the scan on, the running loop is replaced by a new one.
    record->toggleAutoUpdateScan();
    // Holding the handle keeps the old task available after the record has let go of it, so its
    // cancellation can still be checked.
    const TaskHandlePtr running = record->autoUpdateScanTask();
    record->exportFloppyDump();
    EXPECT_NE(record->settingsState().floppyDumpExportText, dump); // fresh nonce and time
    paste(record->settingsState().floppyDumpExportText);
    record->restoreFromFloppyDump();
    EXPECT_TRUE(running->isCancelled());
    ASSERT_TRUE(record->autoUpdateScanTask());
    EXPECT_NE(record->autoUpdateScanTask(), running);
}

TEST_F(FloppyDump, RestoreAppliesTheDumpToTheRunningProgram) {
    paste(dumpOf(changedSettings()));
    record->restoreFromFloppyDump();
    EXPECT_EQ(status(), QStringLiteral("Configuration restaurée depuis dump"));
    EXPECT_EQ(record->selectedThemeRaw(), QStringLiteral("amber"));
    // The unknown name stays in the settings word for word, and only the choice of colour falls
    // back to green.
    EXPECT_EQ(record->themeColor(), ControlThemes::color(ControlTheme::green));
    EXPECT_TRUE(record->setting(Settings::launchAtLogin));
    EXPECT_EQ(fakes.loginItem->changeRequests, 0); // only the stored flag, as documented
    EXPECT_EQ(record->setting(Settings::autoUpdateScanIntervalMinutes), 7);
    EXPECT_TRUE(record->soundMuted());
    EXPECT_FALSE(record->menuBar().isVisible());
    EXPECT_TRUE(record->menuBar().pendingUpdates().isEmpty()); // hidden: its list is not touched
    ASSERT_TRUE(record->autoUpdateScanTask());
    // The activation policy is waited for, as it need not have changed by the time the restore
    // returns.
    ASSERT_TRUE(waitUntil([&] { return record->windowKeeper().activationPolicy() == ActivationPolicy::accessory; }));
}

TEST_F(FloppyDump, AnyFaultInThePastedTextChangesNothing) {
    const QString good = dumpOf(changedSettings());
    QStringList flipped = good.split(QLatin1Char('\n'));
    // The sector prefix is 18 characters long, so index 20 is the third base64 character of the
    // second sector. Swapping it for another valid letter leaves the text decodable and the sealed
    // bytes altered.
    flipped[3][20] = flipped[3][20] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    QStringList shortened = good.split(QLatin1Char('\n'));
    // The line before the footer is the last sector.
    shortened[shortened.size() - 2].chop(1); // one base64 character short
    // These dumps are sealed correctly and decode without error. The codec accepts any whole
    // number, so it is the restore that has to check the range.
    auto withInterval = [](qint64 minutes) {
        FloppySettingsPayload payload = changedSettings();
        payload.autoUpdateScanIntervalMinutes = minutes;
        return dumpOf(payload);
    };
    auto withTheme = [](const QString& theme) {
        FloppySettingsPayload payload = changedSettings();
        payload.theme = theme;
        return dumpOf(payload);
    };
    auto sealedJSON = [](const QByteArray& json) {
        const QByteArray sealed = FloppyDumpCodec::encryptFloppyPayload(json, dumpPassphrase).value();
        return FloppyDumpCodec::formatFloppySectorDump(QString::fromLatin1(sealed.toBase64()));
    };
    // The JSON is altered before sealing, so the dump opens properly and fails when its fields are
    // read: 1 is not accepted for true.
    QByteArray wrongType = FloppyDumpCodec::encodePayload(changedSettings()).value();
    wrongType.replace("\"hideDockIcon\":true", "\"hideDockIcon\":1");
    // The remark in the second entry adds twelve base64 letters, which leaves the length a
    // multiple of four; it is refused because they follow the padding. The entry without a colon
    // yields no data at all. The intervals and the 65-character theme lie just outside the limits
    // that the end of the test confirms.
    const QString pasted[] = {
        flipped.join(QLatin1Char('\n')),
        good + QStringLiteral("\nnote: collé deux fois"),
        shortened.join(QLatin1Char('\n')),
        QString::fromLatin1(QByteArray("no colon anywhere").toBase64()),
        withInterval(0),
        withInterval(-3),
        withInterval(10081),
        withTheme(QString(65, QLatin1Char('t'))),
        withTheme(QString(2 * 1024 * 1024, QLatin1Char('t'))),
        sealedJSON(wrongType),
        QStringLiteral("   \n\t"),
    };
    // One record takes all the texts in turn, so a change let through by one of them would also
    // upset the checks that follow.
    for (const QString& text : pasted) {
        const auto entriesBefore = fakes.defaults->entries;
        paste(text);
        record->restoreFromFloppyDump();
        EXPECT_EQ(status(), QStringLiteral("Dump invalide ou illisible")) << text.toStdString();
        EXPECT_EQ(fakes.sound->takePlayed(), QList<RetroSound>{RetroSound::error});
        // The whole map is compared, so even a newly added key counts as a change.
        EXPECT_EQ(fakes.defaults->entries, entriesBefore) << text.toStdString();
        EXPECT_FALSE(record->autoUpdateScanTask());
        EXPECT_EQ(record->settingsState().floppyDumpImportText, text);
    }
    // 10080 minutes is seven days and the largest interval accepted; 10081 was refused above. In
    // the same way a theme of 64 characters passes and one of 65 does not.
    paste(withInterval(10080));
    record->restoreFromFloppyDump();
    EXPECT_EQ(record->setting(Settings::autoUpdateScanIntervalMinutes), 10080);
    paste(withTheme(QString(64, QLatin1Char('t'))));
    record->restoreFromFloppyDump();
    EXPECT_EQ(record->setting(Settings::theme), QString(64, QLatin1Char('t')));
}

TEST_F(FloppyDump, WithoutAUsablePassphraseNeitherExportNorRestoreWorks) {
    const QString good = dumpOf(changedSettings());
    // No characters, five and 33: each misses the required 32.
    for (const QString& configured : {QString(), QStringLiteral("short"), dumpPassphrase + QLatin1Char('x')}) {
        TestPlatform other;
        other.layout.floppyDumpPassphrase = configured;
        ContentView unconfigured(other.platform());
        // Put there directly, because this record cannot export. A failed export must leave the
        // earlier text in the editor and play no sound.
        RecordTestAccess::settings(unconfigured).floppyDumpExportText = QStringLiteral("previous");
        unconfigured.exportFloppyDump();
        EXPECT_EQ(unconfigured.settingsState().settingsStatus, QStringLiteral("Erreur export dump disquette"));
        EXPECT_EQ(unconfigured.settingsState().floppyDumpExportText, QStringLiteral("previous"));
        EXPECT_TRUE(other.sound->played.isEmpty());

        unconfigured.setFloppyDumpImportText(good);
        unconfigured.restoreFromFloppyDump();
        EXPECT_EQ(unconfigured.settingsState().settingsStatus, QStringLiteral("Dump invalide ou illisible"));
        // The dump holds true for this setting, so false shows that nothing of it was applied.
        EXPECT_FALSE(unconfigured.setting(Settings::launchAtLogin));
    }
}

TEST_F(FloppyDump, CopyPutsTheEditorTextOnTheClipboard) {
    // The clipboard is shared by the whole process, so it gets a known text first instead of being
    // assumed empty.
    QGuiApplication::clipboard()->setText(QStringLiteral("avant"));
    record->copyFloppyDump(); // nothing exported yet: nothing at all happens
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("avant"));
    EXPECT_TRUE(fakes.sound->played.isEmpty());
    EXPECT_NE(status(), QStringLiteral("Dump disquette copié"));

    record->exportFloppyDump();
    // The editor text can be changed after the export, and the copy has to take it as it stands
    // now.
    record->setFloppyDumpExportText(record->settingsState().floppyDumpExportText + QStringLiteral("\nnote: à moi"));
    // Discards the sound of the export, so that the last check sees just the one from copying.
    fakes.sound->takePlayed();
    record->copyFloppyDump();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), record->settingsState().floppyDumpExportText);
    EXPECT_TRUE(QGuiApplication::clipboard()->text().endsWith(QStringLiteral("note: à moi")));
    EXPECT_EQ(status(), QStringLiteral("Dump disquette copié"));
    EXPECT_EQ(fakes.sound->takePlayed(), QList<RetroSound>{RetroSound::blip});
}
