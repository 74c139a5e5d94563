#include "AppTree.h"

#include "app/ContentView.h"
#include "platform/UrlOpener.h"
#include "support/TestPlatform.h"

#include <QCoreApplication>
#include <QDir>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Answers yes for the addresses it was told to accept, and notes every address it was asked to open.
class ChoosyUrlOpener final : public UrlOpener {
public:
    bool open(const QUrl& url) override {
        asked.append(url.toString());
        return accepted.contains(url.toString());
    }
    QSet<QString> accepted;
    QStringList asked;
};

// A machine whose protected places live in a temporary tree. A path in `refused` reads as unreadable, as it
// would for a program without the grant (the tests run as root, so the mode bits cannot say it).
struct ProbeMachine {
    QTemporaryDir root;
    TestPlatform test;
    QSet<QString> refused;
    bool trusted = false;
    int trustPrompts = 0;
    std::shared_ptr<std::atomic<int>> probes = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<ChoosyUrlOpener> opener = std::make_shared<ChoosyUrlOpener>();
    std::unique_ptr<ContentView> view;

    ProbeMachine() {
        test.layout.home = root.path() + QStringLiteral("/home");
        test.layout.systemTccFolder = root.path() + QStringLiteral("/TCC");
        test.layout.permissionRecheckDelay = 50ms;
        QDir().mkpath(test.layout.home);
        QDir().mkpath(mailFolder());
        Platform platform = test.platform();
        platform.mayRead = [this, probes = probes](const QString& path) {
            ++*probes;
            return !refused.contains(path) && PrivacyAccess::processMayRead(path);
        };
        platform.accessibilityTrust = [this](bool prompt) {
            trustPrompts += prompt ? 1 : 0;
            return trusted;
        };
        platform.urlOpener = opener;
        view = std::make_unique<ContentView>(platform);
    }

    QString mailFolder() const { return test.layout.userPath(test.layout.userMailRelative); }

    PermissionState probed(PermissionKind kind) const {
        for (const PermissionCheck& check : PermissionCheck::initialChecks()) {
            if (check.kind == kind)
                return view->probePermission(check).state;
        }
        return PermissionState::unknown;
    }

    void grantEverything() {
        refused.clear();
        trusted = true;
    }
};

constexpr PermissionState granted = PermissionState::granted;
constexpr PermissionState required = PermissionState::required;

TEST(PermissionProbes, ReadThePlacesOfTheLayout) {
    struct Case {
        const char* name;
        bool mail; // Library/Mail exists
        bool tcc;  // the system database folder exists
        bool refuseMail;
        bool refuseTcc;
        bool refuseHome;
        bool trusted;
        PermissionState fullDisk, filesAndFolders, accessibility;
    };
    const Case cases[] = {
        {"mail readable", true, false, false, false, false, false, granted, granted, required},
        {"only the system database readable", false, true, false, false, false, false, granted, granted, required},
        {"mail unreadable, database readable", true, true, true, false, false, false, granted, granted, required},
        {"mail unreadable, database missing", true, false, true, false, false, false, required, granted, required},
        {"both unreadable", true, true, true, true, false, true, required, granted, granted},
        {"home unreadable", true, false, false, false, true, true, granted, required, granted},
        {"nothing there", false, false, false, false, false, false, required, granted, required},
    };
    for (const Case& c : cases) {
        ProbeMachine machine;
        if (!c.mail)
            QDir(machine.mailFolder()).removeRecursively();
        if (c.tcc)
            QDir().mkpath(machine.test.layout.systemTccFolder);
        if (c.refuseMail)
            machine.refused.insert(machine.mailFolder());
        if (c.refuseTcc)
            machine.refused.insert(machine.test.layout.systemTccFolder);
        if (c.refuseHome)
            machine.refused.insert(machine.test.layout.home);
        machine.trusted = c.trusted;
        EXPECT_EQ(machine.probed(PermissionKind::fullDiskAccess), c.fullDisk) << c.name;
        EXPECT_EQ(machine.probed(PermissionKind::filesAndFolders), c.filesAndFolders) << c.name;
        EXPECT_EQ(machine.probed(PermissionKind::accessibility), c.accessibility) << c.name;
        EXPECT_EQ(machine.trustPrompts, 0) << c.name; // probing never shows the system's request
    }
}

TEST(PermissionProbes, AMissingHomeFolderGrantsNothingOfTheUsers) {
    ProbeMachine machine;
    machine.test.layout.home = machine.root.path() + QStringLiteral("/nobody");
    Platform platform = machine.test.platform();
    ContentView view(platform);
    for (const PermissionCheck& check : PermissionCheck::initialChecks())
        EXPECT_EQ(view.probePermission(check).state, required);

    // Without a home folder at all, nothing is looked for at the root of the disk.
    machine.test.layout.home.clear();
    platform = machine.test.platform();
    QStringList asked;
    platform.mayRead = [&asked](const QString& path) {
        asked.append(path);
        return true;
    };
    ContentView homeless(platform);
    for (const PermissionCheck& check : PermissionCheck::initialChecks())
        homeless.probePermission(check);
    EXPECT_EQ(asked, QStringList{machine.test.layout.systemTccFolder});
}

TEST(PermissionProbes, TheAccessibilityTrustOfThisSystemIsNeverGiven) {
    TestPlatform test;
    ContentView view(test.platform());
    const PermissionCheck accessibility = PermissionCheck::initialChecks().at(2);
    ASSERT_EQ(accessibility.kind, PermissionKind::accessibility);
    EXPECT_EQ(view.probePermission(accessibility).state, required);
}

TEST(PermissionChecks, ARefreshProbesTheCatalogAndKeepsItsIdentity) {
    ProbeMachine machine;
    ContentView& view = *machine.view;
    const QList<PermissionCheck> catalog = PermissionCheck::initialChecks();
    ASSERT_EQ(view.startup().permissionChecks.size(), 3);
    for (const PermissionCheck& check : view.startup().permissionChecks)
        EXPECT_EQ(check.state, PermissionState::unknown);

    machine.refused.insert(machine.mailFolder());
    view.refreshPermissionChecks();
    const QList<PermissionCheck>& checks = view.startup().permissionChecks;
    ASSERT_EQ(checks.size(), 3);
    for (qsizetype i = 0; i < 3; ++i) {
        EXPECT_EQ(checks[i].id, catalog[i].id);
        EXPECT_EQ(checks[i].kind, catalog[i].kind);
        EXPECT_EQ(checks[i].title, catalog[i].title);
        EXPECT_EQ(checks[i].description, catalog[i].description);
    }
    EXPECT_EQ(checks[0].state, required);
    EXPECT_EQ(checks[1].state, granted);
    EXPECT_EQ(checks[2].state, required);
}

TEST(PermissionChecks, StateLabelsComeFromTheStringTable) {
    EXPECT_EQ(ContentView::permissionStateLabel(PermissionState::granted), QStringLiteral("Accordée"));
    EXPECT_EQ(ContentView::permissionStateLabel(PermissionState::required), QStringLiteral("Requise"));
    EXPECT_EQ(ContentView::permissionStateLabel(PermissionState::unknown), QStringLiteral("Inconnue"));
}

const QString accessibilityLog = QStringLiteral("AUTORISATION: demande Accessibilité déclenchée");
const QString paneLog = QStringLiteral("AUTORISATION: ouverture Réglages confidentialité");

QStringList logTexts(const ContentView& view) {
    QStringList texts;
    for (const QString& line : view.systemLogs())
        texts.append(line.mid(line.indexOf(QLatin1String("] ")) + 2));
    return texts;
}

TEST(PermissionRecheck, AsksOnlyForWhatIsMissing) {
    struct Case {
        const char* name;
        bool refuseMail, refuseHome, trusted;
        int prompts;
        bool paneOpened;
        QStringList newestLogsFirst;
    };
    const Case cases[] = {
        {"everything granted", false, false, true, 0, false, {}},
        {"only accessibility missing", false, false, false, 1, false, {accessibilityLog}},
        {"files and folders missing", false, true, true, 0, true, {paneLog}},
        {"accessibility and full disk access missing", true, false, false, 1, true, {paneLog, accessibilityLog}},
    };
    for (const Case& c : cases) {
        ProbeMachine machine;
        if (c.refuseMail)
            machine.refused.insert(machine.mailFolder());
        if (c.refuseHome)
            machine.refused.insert(machine.test.layout.home);
        machine.trusted = c.trusted;
        machine.opener->accepted.insert(PermissionCheck::fullDiskAccessPaneAddresses().first());
        const QStringList before = logTexts(*machine.view);

        machine.view->recheckAndRequestPermissions();
        EXPECT_EQ(machine.trustPrompts, c.prompts) << c.name;
        EXPECT_EQ(machine.opener->asked,
                  c.paneOpened ? QStringList{PermissionCheck::fullDiskAccessPaneAddresses().first()} : QStringList{})
            << c.name;
        const QStringList after = logTexts(*machine.view);
        EXPECT_EQ(after.mid(0, after.size() - before.size()), c.newestLogsFirst) << c.name;
    }
}

TEST(PermissionRecheck, LooksAgainAfterThePause) {
    ProbeMachine machine;
    machine.refused.insert(machine.test.layout.home);
    machine.view->recheckAndRequestPermissions();
    EXPECT_EQ(machine.view->startup().permissionChecks[1].state, required);

    machine.grantEverything(); // the user flips the switch in the pane
    ASSERT_TRUE(waitUntil([&] { return machine.view->startup().permissionChecks[1].state == granted; }));
    EXPECT_EQ(machine.view->startup().permissionChecks[2].state, granted);
    EXPECT_EQ(machine.trustPrompts, 1); // the second look asks for nothing

    // A record gone before its second look is not touched: its second look never runs.
    machine.view->recheckAndRequestPermissions();
    const int probesBeforeTheEnd = *machine.probes;
    machine.view.reset();
    QThread::msleep(10 * machine.test.layout.permissionRecheckDelay.count());
    QCoreApplication::processEvents();
    EXPECT_EQ(*machine.probes, probesBeforeTheEnd);
}

TEST(SettingsPanes, TheFirstAddressThatOpensEndsTheList) {
    struct Case {
        const char* name;
        QStringList addresses;
        QSet<QString> accepted;
        QStringList asked;
    };
    const QStringList fullDisk = PermissionCheck::fullDiskAccessPaneAddresses();
    const QStringList privacy = PermissionCheck::privacyPaneAddresses();
    ASSERT_EQ(fullDisk.size(), 2);
    ASSERT_EQ(privacy.size(), 2);
    const Case cases[] = {
        {"first opens", privacy, {privacy[0], privacy[1]}, {privacy[0]}},
        {"second opens", fullDisk, {fullDisk[1]}, fullDisk},
        {"none opens", privacy, {}, privacy},
        {"not an address",
         {QStringLiteral("::"), QStringLiteral("no scheme"), fullDisk[0]},
         {fullDisk[0]},
         {fullDisk[0]}},
    };
    for (const Case& c : cases) {
        ProbeMachine machine;
        machine.opener->accepted = c.accepted;
        const qsizetype logLines = machine.view->systemLogs().size();
        machine.view->openFirstURL(c.addresses);
        EXPECT_EQ(machine.opener->asked, c.asked) << c.name;
        EXPECT_EQ(machine.view->systemLogs().size(), logLines) << c.name; // opening reports nothing
    }
}

} // namespace
