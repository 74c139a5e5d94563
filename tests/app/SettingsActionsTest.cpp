/*
 * Exercises the actions behind the settings rows and checks for each the stored value, the French
 * status line and the effect on the system. The SettingsRows fixture builds a ContentView over
 * TestPlatform fakes with a fake tray, and a test can call make again to rebuild it with a
 * different window system or login item. Some effects are visible as soon as the action returns,
 * while others, such as the taskbar policy, arrive through the event loop and are awaited with
 * waitUntil. Failing operations are included, since the stored flag must then match what really
 * happened.
 */
#include "app/ContentView.h"
#include "platform/XdgAutostartLoginItem.h"
#include "support/FakeTray.h"
#include "support/TestPlatform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

// Remembers the taskbar policies the keeper applies.
struct FakeWindowSystem final : WindowSystem {
    // No windows are reported, so an applied policy cannot be the result of an open window in
    // these tests.
    QList<WindowHost*> windows() const override { return {}; }
    void openNewMainWindow() override {}
    void activateApplication() override {}
    void applyActivationPolicy(ActivationPolicy policy) override { policies.append(policy); }
    // Kept in the order applied, so the last element is the policy in force.
    QList<ActivationPolicy> policies;
};

// The fakes are declared before the record and so outlive it: members are destroyed in reverse
// order.
struct SettingsRows : ::testing::Test {
    TestPlatform fakes;
    std::unique_ptr<ContentView> record;

    void SetUp() override { make(fakes.platform()); }
    // Can be called again in the middle of a test: the new record replaces the earlier one. The
    // tray factory is overwritten here whatever the caller put there, so a test that wants no tray
    // has to change the factory afterwards.
    void make(Platform platform) {
        platform.tray = [](TrayActions) { return std::make_unique<FakeTray>(); };
        record = std::make_unique<ContentView>(std::move(platform));
    }
    // Read afresh at each call, so it shows the message of the latest action.
    QString status() const { return record->settingsState().settingsStatus; }
};

} // namespace

TEST(IntervalSteps, CycleAndLabels) {
    // The six known steps form a ring from 30 up to 1440 and back to 30. A value outside the ring,
    // such as 45, 2880 or a negative one, goes to 120 and not to its nearest neighbour.
    const struct {
        qint64 stored;
        qint64 next;
    } cycle[] = {{30, 60},  {60, 120}, {120, 240},  {240, 720}, {720, 1440}, {1440, 30},
                 {45, 120}, {7, 120},  {2880, 120}, {1, 120},   {0, 120},    {-30, 120}};
    for (const auto& c : cycle)
        EXPECT_EQ(ContentView::nextAutoUpdateScanInterval(c.stored), c.next) << c.stored;

    // Minutes are first held between 1 and 1440, which is why 2880 reads as 24H and -5 as 1MIN.
    // Known steps from an hour up are shown in hours; 90 is not a whole number of hours and stays
    // in minutes.
    const struct {
        qint64 minutes;
        const char* label;
    } labels[] = {{30, "30MIN"}, {60, "1H"},    {90, "90MIN"}, {120, "2H"}, {240, "4H"},  {720, "12H"},
                  {1440, "24H"}, {2880, "24H"}, {1, "1MIN"},   {0, "1MIN"}, {-5, "1MIN"}, {7, "7MIN"}};
    for (const auto& c : labels)
        EXPECT_EQ(ContentView::autoUpdateScanIntervalLabel(c.minutes), QString::fromLatin1(c.label)) << c.minutes;
}

TEST_F(SettingsRows, IntervalRowStepsTheStoredValueAndReplacesARunningLoopOnly) {
    // 45 is not one of the steps, so the first press leads to 120.
    fakes.defaults->setValue(QStringLiteral("settings.autoUpdateScanIntervalMinutes"), 45);
    record->cycleAutoUpdateScanInterval();
    EXPECT_EQ(record->setting(Settings::autoUpdateScanIntervalMinutes), 120);
    EXPECT_EQ(status(), QStringLiteral("Intervalle scan auto: 2H"));
    EXPECT_FALSE(record->autoUpdateScanTask()); // the scan is off: only the value changes

    record->toggleAutoUpdateScan();
    EXPECT_EQ(status(), QStringLiteral("Scan auto MàJ activé"));
    // Holding the handle here lets the test ask about cancellation after the record has moved on
    // to another task.
    const TaskHandlePtr first = record->autoUpdateScanTask();
    ASSERT_TRUE(first);
    // With the scan on, the step from 120 to 240 must also end the loop that was started with the
    // old interval and start a new one.
    record->cycleAutoUpdateScanInterval();
    EXPECT_EQ(status(), QStringLiteral("Intervalle scan auto: 4H"));
    EXPECT_TRUE(first->isCancelled());
    ASSERT_TRUE(record->autoUpdateScanTask());
    EXPECT_NE(record->autoUpdateScanTask(), first);

    const TaskHandlePtr second = record->autoUpdateScanTask();
    // Switching off cancels the task and also drops it, so an empty handle means that no scan loop
    // is running.
    record->toggleAutoUpdateScan();
    EXPECT_EQ(status(), QStringLiteral("Scan auto MàJ désactivé"));
    EXPECT_TRUE(second->isCancelled());
    EXPECT_FALSE(record->autoUpdateScanTask());
    EXPECT_TRUE(fakes.sound->played.isEmpty()); // the rows play nothing
}

TEST_F(SettingsRows, DockMenuBarNotificationAndChatRowsApplyAtOnce) {
    // One pending update is stored before the menu bar is shown, to see later at which point it is
    // handed over.
    fakes.defaults->setValue(QStringLiteral("menuBar.pendingUpdatesJSON"),
                             QStringLiteral(R"([{"name":"wget","currentVersion":"1.0","latestVersion":"1.1",)"
                                            R"("platform":"Homebrew"}])"));
    // The Dock entry can only be hidden while a tray item is visible, so the item has to be shown
    // first.
    record->menuBar().setVisible(true);
    record->toggleHideDockIcon();
    EXPECT_EQ(status(), QStringLiteral("Dock masqué (mode accessoire)"));
    EXPECT_TRUE(record->setting(Settings::hideDockIcon));
    // The setting and the status change at once, but the policy follows through the event loop and
    // has to be awaited.
    ASSERT_TRUE(waitUntil([&] { return record->windowKeeper().activationPolicy() == ActivationPolicy::accessory; }));
    record->toggleHideDockIcon();
    EXPECT_EQ(status(), QStringLiteral("Dock visible"));
    ASSERT_TRUE(waitUntil([&] { return record->windowKeeper().activationPolicy() == ActivationPolicy::regular; }));

    record->toggleMenuBarIcon();
    EXPECT_EQ(status(), QStringLiteral("Icône barre des menus masquée"));
    EXPECT_FALSE(record->setting(Settings::showMenuBarIcon));
    EXPECT_FALSE(record->menuBar().isVisible());
    EXPECT_TRUE(record->menuBar().pendingUpdates().isEmpty()); // hiding hands nothing over
    record->toggleMenuBarIcon();
    EXPECT_EQ(status(), QStringLiteral("Icône barre des menus affichée"));
    EXPECT_TRUE(record->menuBar().isVisible());
    // Showing the icon again through its row is what passes the stored update on.
    ASSERT_EQ(record->menuBar().pendingUpdates().size(), 1);

    // Notifications start switched on, so this press turns them off. The next one turns them on
    // while the permission is undecided and makes the single request. Once it is denied, another
    // off and on leaves the count at 1.
    fakes.notifier->status = NotificationAuthorization::denied;
    record->toggleRetroNotifications();
    EXPECT_EQ(status(), QStringLiteral("Notifications rétro désactivées"));
    fakes.notifier->status = NotificationAuthorization::notDetermined;
    record->toggleRetroNotifications();
    EXPECT_EQ(status(), QStringLiteral("Notifications rétro activées"));
    EXPECT_EQ(fakes.notifier->authorizationRequests, 1);
    fakes.notifier->status = NotificationAuthorization::denied;
    record->toggleRetroNotifications();
    record->toggleRetroNotifications(); // already decided: nothing is asked
    EXPECT_EQ(fakes.notifier->authorizationRequests, 1);

    record->toggleElizaChatGPT();
    EXPECT_EQ(status(), QStringLiteral("ELIZA utilise ChatGPT"));
    EXPECT_TRUE(record->setting(Settings::useChatGPTForEliza));
    record->toggleElizaChatGPT();
    EXPECT_EQ(status(), QStringLiteral("ELIZA locale"));

    record->setOpenAIModel(QString());
    EXPECT_EQ(record->setting(Settings::openAIModel), QString()); // no fallback to the default name
    // Surrounding spaces are kept as typed; the name is not trimmed.
    record->setOpenAIModel(QStringLiteral(" gpt-x "));
    EXPECT_EQ(record->setting(Settings::openAIModel), QStringLiteral(" gpt-x "));
    // One character over the limit: the write is refused, the former name stays and the status
    // gives the reason.
    record->setOpenAIModel(QString(129, QLatin1Char('m')));
    EXPECT_EQ(record->setting(Settings::openAIModel), QStringLiteral(" gpt-x "));
    EXPECT_EQ(status(), QStringLiteral("Nom de modèle trop long (128 caractères max)"));
}

// The taskbar entry goes only while a tray item stands in for it; otherwise the wish is kept and the status says
// nothing was hidden.
TEST_F(SettingsRows, HidingTheDockSaysWhetherTheTaskbarEntryWent) {
    const QString hidden = QStringLiteral("Dock masqué (mode accessoire)");
    const QString kept = QStringLiteral("Dock non masqué (pas d'icône barre des menus)");
    // Hiding needs both a desktop with a tray and an item that is wanted; with either one absent
    // the policy stays regular.
    const struct {
        const char* name;
        bool desktopHasTray;
        bool itemWanted;
        QString status;
        ActivationPolicy applied;
    } cases[] = {
        {"tray item shown", true, true, hidden, ActivationPolicy::accessory},
        {"no tray on this desktop", false, true, kept, ActivationPolicy::regular},
        {"tray item switched off", true, false, kept, ActivationPolicy::regular},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Platform platform = fakes.platform();
        // The test shares ownership of the fake so that it can read the policies while the record
        // uses it.
        auto system = std::make_shared<FakeWindowSystem>();
        platform.windowSystem = system;
        make(platform);
        // Must follow make, which installs the fake tray, and come before setVisible, which needs
        // the factory. The empty pointer stands for a desktop without a tray.
        if (!c.desktopHasTray)
            record->menuBar().setTrayHostFactory([](TrayActions) { return std::unique_ptr<TrayHost>(); });
        record->menuBar().setVisible(c.itemWanted);
        // Drops whatever construction and setVisible applied, so the wait below can only be ended
        // by the toggle.
        system->policies.clear();

        record->toggleHideDockIcon();
        EXPECT_EQ(status(), c.status);
        EXPECT_TRUE(record->setting(Settings::hideDockIcon)); // kept for when a tray item shows
        ASSERT_TRUE(waitUntil([&] { return !system->policies.isEmpty(); }));
        EXPECT_EQ(system->policies.last(), c.applied);

        // Also resets the stored wish: the cases share one defaults store, and a flag left on
        // would make the next case's first toggle show the Dock instead of hiding it.
        record->toggleHideDockIcon();
        EXPECT_EQ(status(), QStringLiteral("Dock visible"));
        ASSERT_TRUE(waitUntil([&] { return system->policies.last() == ActivationPolicy::regular; }));
    }
}

TEST_F(SettingsRows, LaunchAtLoginFollowsTheLoginItemAfterAFailure) {
    record->setLaunchAtLogin(true);
    EXPECT_TRUE(record->setting(Settings::launchAtLogin));
    EXPECT_TRUE(fakes.loginItem->enabled);
    EXPECT_EQ(status(), QStringLiteral("Lancement au démarrage activé"));

    // A refused unregistration while still registered leaves the flag on.
    fakes.loginItem->refuses = true;
    // The wish was off but the item is still registered, so the flag goes back to on: after a
    // failure it copies the item's real state and not the request.
    record->setLaunchAtLogin(false);
    EXPECT_TRUE(record->setting(Settings::launchAtLogin));
    EXPECT_EQ(status(), QStringLiteral("Échec démarrage auto: Opération refusée"));

    // A refused registration while not registered leaves it off, whatever the flag said before.
    fakes.loginItem->enabled = false;
    record->setLaunchAtLogin(true);
    EXPECT_FALSE(record->setting(Settings::launchAtLogin));

    // Once the item accepts changes again, the same call succeeds and reports it, so an earlier
    // failure leaves nothing blocked.
    fakes.loginItem->refuses = false;
    record->setLaunchAtLogin(false);
    EXPECT_EQ(status(), QStringLiteral("Lancement au démarrage désactivé"));
}

TEST_F(SettingsRows, LaunchAtLoginRowReadsTheFlagWhenItsCallRuns) {
    record->launchAtLoginRowAction();
    EXPECT_EQ(fakes.loginItem->changeRequests, 0); // posted, not called
    // Changed between the press and the posted call. The flag was off at the press, which would
    // have asked for registration; by the time the call runs it is on, so the item is switched off
    // instead.
    fakes.defaults->setValue(QStringLiteral("settings.launchAtLogin"), true);
    ASSERT_TRUE(waitUntil([&] { return fakes.loginItem->changeRequests == 1; }));
    EXPECT_FALSE(fakes.loginItem->enabled);
    EXPECT_FALSE(record->setting(Settings::launchAtLogin));
}

TEST_F(SettingsRows, LaunchAtLoginWritesAnAutostartEntryForAnAwkwardPath) {
    // The space, quotes, percent sign and dollar sign each have a special meaning in the Exec line
    // of a desktop entry.
    const QString executable = QStringLiteral("/opt/Tide \"Wright\" 100% $HOME/bin/tidewright");
    Platform platform = fakes.platform();
    auto item = std::make_shared<XdgAutostartLoginItem>(executable);
    platform.loginItem = item;
    make(platform);
    const QString entry = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                          QStringLiteral("/autostart/tidewright.desktop");

    record->setLaunchAtLogin(true);
    EXPECT_EQ(status(), QStringLiteral("Lancement au démarrage activé"));
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Quoting puts a backslash before a quote or a dollar sign, and the file format then doubles
    // that backslash, so each one appears with two. The percent sign is doubled because a single
    // one starts a field code.
    EXPECT_TRUE(file.readAll().contains(R"(Exec="/opt/Tide \\"Wright\\" 100%% \\$HOME/bin/tidewright")"));
    file.close();
    EXPECT_TRUE(item->isEnabled());

    record->setLaunchAtLogin(false);
    EXPECT_FALSE(QFile::exists(entry));
    EXPECT_FALSE(record->setting(Settings::launchAtLogin));

    // A file where the autostart folder should be: the system's reason reaches the status line.
    const QString folder = QFileInfo(entry).absolutePath();
    // Removing a folder works only when it is empty, so the entry must already have been deleted
    // by the step above.
    ASSERT_TRUE(QDir().rmdir(folder));
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    record->setLaunchAtLogin(true);
    EXPECT_FALSE(record->setting(Settings::launchAtLogin));
    EXPECT_TRUE(status().startsWith(QStringLiteral("Échec démarrage auto: ")));
    // The system's wording varies, so the test asks only that some reason follows the prefix.
    EXPECT_GT(status().size(), QStringLiteral("Échec démarrage auto: ").size());
}
