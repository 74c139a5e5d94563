/*
 * Pins down what a ContentView reads from its defaults store and how it announces changes. The
 * tests look at the record through its getters and at the store underneath through raw entries, so
 * a value that is only read differently can be told from one that was stored differently. Bad
 * stored values are planted directly in the store, because setSetting applies its own limits on
 * the way in. One test swaps in a file-backed store and builds two records in turn over the same
 * path to imitate a restart.
 */
#include "app/ContentView.h"
#include "support/QtPrinters.h"
#include "support/TestPlatform.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(RecordDefaults, AFreshAccountReadsTheDefaultsWithoutWritingThem) {
    TestPlatform fakes;
    ContentView record(fakes.platform());
    EXPECT_EQ(record.selectedThemeRaw(), QStringLiteral("green"));
    EXPECT_EQ(record.setting(Settings::startupScanHistory), QStringLiteral("[]"));
    EXPECT_FALSE(record.setting(Settings::launchAtLogin));
    EXPECT_FALSE(record.setting(Settings::hideDockIcon));
    EXPECT_TRUE(record.setting(Settings::showMenuBarIcon));
    EXPECT_FALSE(record.setting(Settings::autoUpdateScanEnabled));
    EXPECT_EQ(record.setting(Settings::autoUpdateScanIntervalMinutes), 120);
    EXPECT_FALSE(record.setting(Settings::useChatGPTForEliza));
    EXPECT_EQ(record.setting(Settings::openAIModel), QStringLiteral("gpt-4o-mini"));
    EXPECT_TRUE(record.setting(Settings::retroNotificationsEnabled));
    EXPECT_EQ(record.setting(Settings::menuBarPendingUpdatesJSON), QStringLiteral("[]"));
    EXPECT_EQ(record.setting(Settings::malwareSignaturesJSON), QString());
    EXPECT_FALSE(record.soundMuted());
    // Checked last because the reads above are what is being tested: falling back to a default
    // must not store that default.
    EXPECT_TRUE(fakes.defaults->entries.isEmpty());
}

TEST(RecordDefaults, InitialViewStateMatchesAFirstLaunch) {
    TestPlatform fakes;
    ContentView record(fakes.platform());
    EXPECT_EQ(record.selectedSection(), SidebarSection::dashboard);
    EXPECT_EQ(record.console().cliHistory, QStringList{QStringLiteral("CLI prête. Tape `help`.")});
    EXPECT_EQ(record.shell().lastErrorText, QStringLiteral("Aucune"));
    EXPECT_EQ(record.telemetry().healthScore, 72);
    // Seven kinds are selected from the start, and the Xcode archives are not among them.
    EXPECT_EQ(record.cleaning().cleaningSelectedKinds.size(), 7u);
    EXPECT_FALSE(record.cleaning().cleaningSelectedKinds.contains(CleaningTargetKind::xcodeArchives));
    // Building a record must not by itself count as a running task or leave a log line.
    EXPECT_EQ(record.activeBackgroundTaskCount(), 0);
    EXPECT_TRUE(record.systemLogs().isEmpty());
}

TEST(RecordDefaults, TheSettingsFileSurvivesARestartAndCorruptValuesFallBack) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tidewright.ini"));
    {
        // The TestPlatform is a temporary that ends with this statement, so the Platform it
        // returns has to stay usable without it. The inner block ends the first record and its
        // store before the second one opens the same file.
        auto platform = TestPlatform{}.platform();
        platform.defaults = std::make_shared<SettingsDefaultsStore>(path);
        ContentView record(platform);
        record.setSelectedThemeRaw(QStringLiteral("cyan"));
        record.setSetting(Settings::autoUpdateScanIntervalMinutes, 45);
        record.setSetting(Settings::soundMuted, true);
        record.setSetting(Settings::showMenuBarIcon, false);
        // Planted past the typed setter: this text is no boolean, so it must read as the default,
        // false. The model name on the next line is planted the same way but is valid, and comes
        // back unchanged.
        platform.defaults->setValue(QStringLiteral("settings.launchAtLogin"), QStringLiteral("peut-être"));
        platform.defaults->setValue(QStringLiteral("settings.openai.model"), QStringLiteral("gpt-x"));
    }
    auto platform = TestPlatform{}.platform();
    platform.defaults = std::make_shared<SettingsDefaultsStore>(path);
    // Replaces the 45 saved by the first record. The expected 120 shows that the leading digits
    // are not accepted as 12: a number must parse as a whole or the default applies.
    platform.defaults->setValue(QStringLiteral("settings.autoUpdateScanIntervalMinutes"), QStringLiteral("12abc"));
    ContentView record(platform);
    EXPECT_EQ(record.selectedThemeRaw(), QStringLiteral("cyan"));
    EXPECT_TRUE(record.soundMuted());
    EXPECT_FALSE(record.setting(Settings::showMenuBarIcon));
    EXPECT_FALSE(record.setting(Settings::launchAtLogin));
    EXPECT_EQ(record.setting(Settings::autoUpdateScanIntervalMinutes), 120);
    EXPECT_EQ(record.setting(Settings::openAIModel), QStringLiteral("gpt-x"));
}

TEST(RecordDefaults, ChangesAreCoalescedIntoOneSignalPerTurn) {
    TestPlatform fakes;
    ContentView record(fakes.platform());
    int signals = 0;
    StateAreas seen;
    // Keeps the areas of the latest signal only, next to a running count, so both the number of
    // signals and their content can be checked.
    QObject::connect(&record, &ContentView::changed, [&](StateAreas areas) {
        ++signals;
        seen = areas;
    });
    record.appendSystemLog(QStringLiteral("a"));
    record.appendSystemLog(QStringLiteral("b"));
    record.selectSection(SidebarSection::storage);
    record.setSetting(Settings::theme, QStringLiteral("amber"));
    // Nothing may be emitted during the calls themselves; the four changes wait for the event
    // loop.
    EXPECT_EQ(signals, 0);
    ASSERT_TRUE(waitUntil([&] { return signals > 0; }));
    // One more round of events gives a surplus second signal the chance to arrive before the count
    // is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(signals, 1);
    EXPECT_EQ(seen, StateArea::shell | StateArea::storage | StateArea::settings);

    record.toggleHelpPanel();
    ASSERT_TRUE(waitUntil([&] { return signals == 2; }));
    EXPECT_EQ(seen, StateAreas(StateArea::shell)) << "each turn names only its own changes";
}

TEST(RecordDefaults, IntegerSettingsReadAndWriteWithinTheirRange) {
    TestPlatform fakes;
    ContentView record(fakes.platform());
    const QString key = QString::fromLatin1(Settings::autoUpdateScanIntervalMinutes.key);
    // Out-of-range numbers are pulled to the nearest bound, 1 or 10080, while text that is no
    // number gives the default of 120. The long value does not fit in 32 bits, so it also shows
    // that it is clamped and does not wrap around.
    const std::pair<QVariant, qint64> stored[] = {{QStringLiteral("0"), 1},
                                                  {QStringLiteral("-30"), 1},
                                                  {QStringLiteral("7"), 7},
                                                  {QStringLiteral("99999999999"), 10080},
                                                  {QStringLiteral("x"), 120}};
    for (const auto& [value, read] : stored) {
        // The record is built once and the store changes underneath it, so each read has to go
        // back to the store and not to a remembered value.
        fakes.defaults->setValue(key, value);
        EXPECT_EQ(record.setting(Settings::autoUpdateScanIntervalMinutes), read) << value.toString().toStdString();
    }
    // The raw entry is checked here: -5 is already stored as 1, so the clamp applies on writing as
    // well as on reading.
    record.setSetting(Settings::autoUpdateScanIntervalMinutes, -5);
    EXPECT_EQ(fakes.defaults->entries.value(key).toLongLong(), 1);
}

TEST(RecordDefaults, BoundedTextsRefuseAnOverlongWriteAndReadOneAsTheDefault) {
    TestPlatform fakes;
    ContentView record(fakes.platform());
    // Length is the only thing checked for these texts: a run of x is neither a theme name nor
    // JSON, yet it is accepted and read back.
    const TextSetting bounded[] = {Settings::theme, Settings::openAIModel, Settings::malwareSignaturesJSON};
    for (const TextSetting& setting : bounded) {
        const QString key = QString::fromLatin1(setting.key);
        // The limit itself is allowed and one more is not. With a maximum of 128, for example, 128
        // characters are stored and 129 are refused.
        const QString longest(setting.maximumLength, QLatin1Char('x'));
        EXPECT_TRUE(record.setSetting(setting, longest)) << setting.key;
        EXPECT_EQ(record.setting(setting), longest) << setting.key;
        EXPECT_FALSE(record.setSetting(setting, longest + QLatin1Char('x'))) << setting.key;
        // A refused write leaves the previous value in place; nothing is cut to fit.
        EXPECT_EQ(fakes.defaults->entries.value(key).toString(), longest) << setting.key;

        fakes.defaults->setValue(key, longest + QLatin1Char('x')); // written by hand or by an older version
        // An overlong entry is not shortened on reading either; the whole text is dropped in
        // favour of the fallback.
        EXPECT_EQ(record.setting(setting), QString::fromUtf8(setting.fallback)) << setting.key;
    }
}

TEST(RecordDefaults, EveryAreaStartsWithItsOwnStatusText) {
    TestPlatform fakes;
    // Const, since the table below only reads from it and nothing may change a status before it is
    // compared.
    const ContentView record(fakes.platform());
    // Each text is read twice, from a new record and from a state struct built by itself. A record
    // that overwrites a status during construction fails the first comparison, and a struct with a
    // wrong initial value fails the second.
    const struct {
        const char* what;
        QString fresh, alone, expected; // the record's, a state struct's of its own
    } cases[] = {
        {"settings", record.settingsState().settingsStatus, SettingsState().settingsStatus, QStringLiteral("Prêt.")},
        {"updates", record.updates().lastUpdateCheckSummary, UpdatesState().lastUpdateCheckSummary,
         QStringLiteral("Aucun scan lancé.")},
        {"apps", record.apps().uninstallStatus, AppsState().uninstallStatus, QStringLiteral("Inventaire non démarré.")},
        {"startup", record.startup().startupStatus, StartupState().startupStatus,
         QStringLiteral("Inventaire non démarré.")},
        {"admin session", record.startup().adminSessionStatus, StartupState().adminSessionStatus,
         QStringLiteral("Session admin inactive.")},
        {"cleaning", record.cleaning().cleaningStatus, CleaningState().cleaningStatus,
         QStringLiteral("Inventaire non démarré.")},
        {"storage", record.storage().storageStatus, StorageState().storageStatus,
         QStringLiteral("En attente de scan.")},
        {"deep search", record.deepSearch().malwareStatus, DeepSearchState().malwareStatus,
         QStringLiteral("Recherche non lancée.")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.fresh, c.expected) << c.what;
        EXPECT_EQ(c.alone, c.expected) << c.what;
    }
}
