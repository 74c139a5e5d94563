/*
 * Checks the update scanner by itself, with no view: the platform catalog, the default paths and
 * limits, and the status line and candidates each platform gives. A scan test builds its own
 * FakeToolTree, puts scripts, fixture listings or bare folders at the layout's paths, and calls
 * scan(), whose result is complete on return. Without an argument the scan covers the whole
 * catalog in order; with a platform it covers that one alone. Tools may be replaced between two
 * scans of a test, because each scan runs whatever script is then at the path.
 */
#include "FakeToolTree.h"

#include "updates/UpdateScanner.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The part of a source that a test can predict. Ids are left out because every scan makes new
// ones, and names and icons are compared with the catalog instead.
struct Line {
    UpdatePlatform platform;
    QString detail;
    UpdateStatus status;
};

void expectLines(const QList<UpdateSource>& sources, const QList<Line>& expected) {
    // Stops the helper before the loop could index past the shorter list. ASSERT returns from this
    // function only, so the calling test carries on after a failure.
    ASSERT_EQ(sources.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(sources[i].platform, expected[i].platform) << i;
        EXPECT_EQ(sources[i].detail, expected[i].detail) << i;
        EXPECT_EQ(sources[i].status, expected[i].status) << sources[i].detail.toStdString();
    }
}

// The platform must be in the result, since the iterator is dereferenced without a check for the
// end. The reference points into `result`: given a temporary scan result, it may be used only
// within the same full expression, as the calls below do.
const UpdateSource& lineOf(const UpdateScanResult& result, UpdatePlatform platform) {
    return *std::find_if(result.sources.cbegin(), result.sources.cend(),
                         [platform](const UpdateSource& source) { return source.platform == platform; });
}

} // namespace

TEST(UpdateCatalog, TenEntriesInScanOrderWithStableIds) {
    const QList<UpdateSource>& catalog = UpdateSource::catalog();
    ASSERT_EQ(catalog.size(), 10);
    const QStringList names = {"Mac App Store",        "Homebrew",          "Setapp", "Microsoft AutoUpdate",
                               "Adobe Creative Cloud", "JetBrains Toolbox", "Steam",  "Epic Games",
                               "Système macOS",        "Éditeurs directs"};
    for (qsizetype i = 0; i < 10; ++i) {
        // The catalog and UpdatePlatforms::all must keep the same order, because tests and results
        // find a platform by its index.
        EXPECT_EQ(catalog[i].platform, UpdatePlatforms::all[std::size_t(i)]);
        EXPECT_EQ(catalog[i].name, names[i]);
        EXPECT_EQ(catalog[i].status, UpdateStatus::checking);
        EXPECT_FALSE(catalog[i].icon.isEmpty());
        EXPECT_FALSE(catalog[i].detail.isEmpty());
        // A second call must return the same ids, unlike scan results, whose ids are new each
        // time.
        EXPECT_EQ(catalog[i].id, UpdateSource::catalog()[i].id);
    }
    // The platform's display name is singular, while its catalog entry is called "Éditeurs
    // directs"; the two texts are separate.
    EXPECT_EQ(UpdatePlatforms::displayName(UpdatePlatform::directVendor), "Éditeur direct");
    EXPECT_EQ(UpdatePlatforms::displayName(UpdatePlatform::macOS), "Système macOS");
    EXPECT_EQ(UpdateStatuses::localizedLabel(UpdateStatus::unreachable), "Hors ligne");
}

TEST(UpdateLayoutDefaults, AreTheDesignedMachinePaths) {
    // A default-built layout holds the paths used on an actual Mac, whereas the other tests here
    // work on the layout of a FakeToolTree. A changed default shows up in this test alone.
    const SystemLayout layout;
    EXPECT_EQ(layout.masAppleSilicon, "/opt/homebrew/bin/mas");
    EXPECT_EQ(layout.masIntel, "/usr/local/bin/mas");
    EXPECT_EQ(layout.brewAppleSilicon, "/opt/homebrew/bin/brew");
    EXPECT_EQ(layout.brewIntel, "/usr/local/bin/brew");
    EXPECT_EQ(layout.msupdateInAutoUpdateApp,
              "/Library/Application Support/Microsoft/MAU2.0/Microsoft AutoUpdate.app/Contents/MacOS/msupdate");
    EXPECT_EQ(layout.msupdate, "/usr/local/bin/msupdate");
    EXPECT_EQ(layout.remoteUpdateManager, "/usr/local/bin/RemoteUpdateManager");
    EXPECT_EQ(layout.rum, "/usr/local/bin/rum");
    EXPECT_EQ(layout.softwareupdate, "/usr/sbin/softwareupdate");
    EXPECT_EQ(layout.setappApp, "/Applications/Setapp.app");
    EXPECT_EQ(layout.jetBrainsToolboxApp, "/Applications/JetBrains Toolbox.app");
    EXPECT_EQ(layout.steamApp, "/Applications/Steam.app");
    EXPECT_EQ(layout.epicGamesLauncherApp, "/Applications/Epic Games Launcher.app");
    EXPECT_EQ(layout.microsoftAutoUpdateFolder, "/Library/Application Support/Microsoft/MAU2.0");
    EXPECT_EQ(layout.adobeCreativeCloudFolder, "/Applications/Adobe Creative Cloud");
    // The general limit for a listing tool. softwareupdate has its own, six times as long, and
    // installing mas may take four minutes.
    EXPECT_EQ(layout.updateToolTimeout, 5s);
    EXPECT_EQ(layout.softwareupdateTimeout, 30s);
    EXPECT_EQ(layout.masInstallTimeout, 240s);
    EXPECT_EQ(layout.autoUpdateScanMinute, 60s);
    EXPECT_EQ(layout.updateVersionFileIdleTimeout, 15s);
    EXPECT_EQ(layout.updateDownloadIdleTimeout, 30s);
    EXPECT_EQ(layout.updateVersionFileTimeLimit, 60s);
    EXPECT_EQ(layout.updateDownloadTimeLimit, 1800s);
    // 4 shifted left by 30 is 4,294,967,296 bytes, or 4 GiB. The shift is done in qint64 because
    // the result does not fit in a 32-bit int.
    EXPECT_EQ(layout.updateDownloadSizeLimit, qint64(4) << 30);
}

TEST(UpdateScanner, NothingInstalledGivesTheAbsentLines) {
    FakeToolTree tree;
    // Absence has two meanings. Where a command is needed for the answer (mas, brew,
    // softwareupdate), the platform is unreachable; where an application or suite is simply not
    // there, nothing can be outdated and it counts as up to date. Direct vendors stay at
    // "checking" whatever is installed.
    const UpdateScanResult result = UpdateScanner(tree.layout()).scan();
    expectLines(
        result.sources,
        {{UpdatePlatform::appStore, "Outil mas non installé et Homebrew absent", UpdateStatus::unreachable},
         {UpdatePlatform::homebrew, "Homebrew non installé", UpdateStatus::unreachable},
         {UpdatePlatform::setapp, "Setapp non détecté sur ce Mac", UpdateStatus::upToDate},
         {UpdatePlatform::microsoftAutoUpdate, "Plateforme non détectée sur ce Mac", UpdateStatus::upToDate},
         {UpdatePlatform::adobeCreativeCloud, "Plateforme non détectée sur ce Mac", UpdateStatus::upToDate},
         {UpdatePlatform::jetBrainsToolbox, "JetBrains Toolbox non détecté", UpdateStatus::upToDate},
         {UpdatePlatform::steam, "Steam non détecté", UpdateStatus::upToDate},
         {UpdatePlatform::epicGames, "Epic Games non détecté", UpdateStatus::upToDate},
         {UpdatePlatform::macOS, "Commande softwareupdate indisponible", UpdateStatus::unreachable},
         {UpdatePlatform::directVendor, "Scan universel éditeur direct non standardisé", UpdateStatus::checking}});
    EXPECT_TRUE(result.candidates.isEmpty());
    // Each line takes its name and icon from the catalog entry at the same index, but gets an id
    // of its own.
    for (qsizetype i = 0; i < 10; ++i) {
        EXPECT_EQ(result.sources[i].name, UpdateSource::catalog()[i].name);
        EXPECT_EQ(result.sources[i].icon, UpdateSource::catalog()[i].icon);
        EXPECT_NE(result.sources[i].id, UpdateSource::catalog()[i].id);
    }
    // Ids differ between two scans as well, so an id from one scan cannot be used to find a line
    // in the next.
    EXPECT_NE(UpdateScanner(tree.layout()).scan().sources[0].id, result.sources[0].id);
}

TEST(UpdateScanner, EveryToolListingReachesItsLineAndTheCandidatesInPlatformOrder) {
    FakeToolTree tree;
    const SystemLayout& layout = tree.layout();
    tree.writeFixtureTool(layout.masIntel, "mas/outdated.txt"); // second path only
    // The tools sit at different choices of their path pairs: brew at its first, mas and the Adobe
    // tool at their second, msupdate inside the AutoUpdate application. Each must be found there
    // with the other path empty.
    tree.writeFixtureTool(layout.brewAppleSilicon, "brew/outdated-v2.json");
    tree.writeFixtureTool(layout.msupdateInAutoUpdateApp, "msupdate/list.txt");
    tree.writeFixtureTool(layout.rum, "remoteupdatemanager/list.txt");
    tree.writeFixtureTool(layout.softwareupdate, "softwareupdate/list-updates.txt");
    // An empty folder is enough for these four to count as detected. They give no listing, so they
    // end at "checking" and add no candidates.
    for (const QString& app :
         {layout.setappApp, layout.jetBrainsToolboxApp, layout.steamApp, layout.epicGamesLauncherApp})
        tree.makeFolder(app);

    const UpdateScanResult result = UpdateScanner(layout).scan();
    expectLines(
        result.sources,
        {{UpdatePlatform::appStore, "3 app(s) App Store obsolète(s)", UpdateStatus::updatesAvailable},
         {UpdatePlatform::homebrew, "5 package(s) obsolète(s)", UpdateStatus::updatesAvailable},
         {UpdatePlatform::setapp, "Setapp détecté. API locale de listing updates non publique", UpdateStatus::checking},
         {UpdatePlatform::microsoftAutoUpdate, "3 app(s) Microsoft à mettre à jour", UpdateStatus::updatesAvailable},
         {UpdatePlatform::adobeCreativeCloud, "2 app(s) Adobe à mettre à jour", UpdateStatus::updatesAvailable},
         {UpdatePlatform::jetBrainsToolbox, "JetBrains Toolbox détecté. Pas de CLI stable pour liste updates",
          UpdateStatus::checking},
         {UpdatePlatform::steam, "Steam détecté. Pas d'API locale fiable pour inventaire updates",
          UpdateStatus::checking},
         {UpdatePlatform::epicGames, "Epic détecté. Pas d'API locale fiable pour inventaire updates",
          UpdateStatus::checking},
         {UpdatePlatform::macOS, "3 mise(s) à jour macOS détectée(s)", UpdateStatus::updatesAvailable},
         {UpdatePlatform::directVendor, "Scan universel éditeur direct non standardisé", UpdateStatus::checking}});
    // The line counts add up: 3 + 5 + 3 + 2 + 3 = 16. Candidates follow platform order, so
    // Homebrew starts at index 3, Microsoft at 8, Adobe at 11 and macOS at 13, and the checks
    // below look at the edges of these blocks.
    ASSERT_EQ(result.candidates.size(), 16);
    EXPECT_EQ(result.candidates.first().name, "Xcode");
    EXPECT_EQ(result.candidates[3].name, "openssl@3");
    EXPECT_EQ(result.candidates[8].name, "Microsoft Word");
    EXPECT_EQ(result.candidates[11].name, "PHSP/25.3/osx10-64");
    EXPECT_EQ(result.candidates.last().name, "Command Line Tools for Xcode-15.1");
}

TEST(UpdateScanner, FailuresAndErrorMessagesOnlyChangeTheirOwnLine) {
    FakeToolTree tree;
    const SystemLayout& layout = tree.layout();
    // A silent failure of mas makes the App Store unreachable.
    tree.writeTool(layout.masAppleSilicon, "exit 1");
    // Here brew fails but leaves a message on the error stream. The expected line is "nothing to
    // update"; the same exit code without any text, tried at the end of this test, gives
    // "Impossible d'interroger Brew".
    tree.writeTool(layout.brewIntel, "echo 'Error: Not a JSON listing' >&2; exit 1");
    // For Microsoft and Adobe a failed tool still proves the platform is there, so their status is
    // "checking" and not "unreachable".
    tree.writeTool(layout.msupdate, "exit 3");
    tree.writeTool(layout.remoteUpdateManager, "exit 1");
    // The message goes to the error stream with exit code 0, and must still be read as a system
    // that is up to date.
    tree.writeTool(layout.softwareupdate, "echo 'No new software available.' >&2");
    const UpdateScanResult result = UpdateScanner(layout).scan();
    EXPECT_EQ(lineOf(result, UpdatePlatform::appStore).detail, "Impossible d'interroger l'App Store");
    EXPECT_EQ(lineOf(result, UpdatePlatform::appStore).status, UpdateStatus::unreachable);
    EXPECT_EQ(lineOf(result, UpdatePlatform::homebrew).detail, "Aucune app Brew à mettre à jour");
    EXPECT_EQ(lineOf(result, UpdatePlatform::homebrew).status, UpdateStatus::upToDate);
    EXPECT_EQ(lineOf(result, UpdatePlatform::microsoftAutoUpdate).detail,
              "Microsoft AutoUpdate détecté mais scan impossible");
    EXPECT_EQ(lineOf(result, UpdatePlatform::microsoftAutoUpdate).status, UpdateStatus::checking);
    EXPECT_EQ(lineOf(result, UpdatePlatform::adobeCreativeCloud).detail, "Adobe détecté mais scan impossible");
    EXPECT_EQ(lineOf(result, UpdatePlatform::adobeCreativeCloud).status, UpdateStatus::checking);
    EXPECT_EQ(lineOf(result, UpdatePlatform::macOS).detail, "Système macOS à jour");
    EXPECT_EQ(lineOf(result, UpdatePlatform::macOS).status, UpdateStatus::upToDate);
    EXPECT_EQ(result.sources.size(), 10);
    EXPECT_TRUE(result.candidates.isEmpty());

    // Now a silent failure, where the earlier script explained itself. Only macOS is scanned
    // again, so the other failing tools are not run.
    tree.writeTool(layout.softwareupdate, "exit 1");
    EXPECT_EQ(lineOf(UpdateScanner(layout).scan(UpdatePlatform::macOS), UpdatePlatform::macOS).detail,
              "Impossible d'interroger macOS");
    tree.writeTool(layout.brewIntel, "exit 1");
    EXPECT_EQ(lineOf(UpdateScanner(layout).scan(UpdatePlatform::homebrew), UpdatePlatform::homebrew).detail,
              "Impossible d'interroger Brew");
}

TEST(UpdateScanner, EmptyListingsAndPresenceFallbacks) {
    FakeToolTree tree;
    const SystemLayout& layout = tree.layout();
    // Success without output means that no app is outdated; "exit 1", equally silent, was a
    // failure in the test above.
    tree.writeTool(layout.masAppleSilicon, "exit 0");
    tree.writeFixtureTool(layout.brewAppleSilicon, "brew/outdated-none.json");
    tree.writeFixtureTool(layout.rum, "remoteupdatemanager/list-none.txt");
    tree.writeFixtureTool(layout.softwareupdate, "softwareupdate/list-none.txt");
    // The folder exists but neither msupdate path does, so the platform counts as detected without
    // a way to list its updates.
    tree.makeFolder(layout.microsoftAutoUpdateFolder);
    const UpdateScanResult result = UpdateScanner(layout).scan();
    EXPECT_EQ(lineOf(result, UpdatePlatform::appStore).detail, "Aucune app App Store à mettre à jour");
    EXPECT_EQ(lineOf(result, UpdatePlatform::appStore).status, UpdateStatus::upToDate);
    EXPECT_EQ(lineOf(result, UpdatePlatform::homebrew).detail, "Aucune app Brew à mettre à jour");
    EXPECT_EQ(lineOf(result, UpdatePlatform::microsoftAutoUpdate).detail,
              "Plateforme détectée, scan API dédié non disponible");
    EXPECT_EQ(lineOf(result, UpdatePlatform::microsoftAutoUpdate).status, UpdateStatus::checking);
    EXPECT_EQ(lineOf(result, UpdatePlatform::adobeCreativeCloud).detail, "Suite Adobe à jour");
    EXPECT_EQ(lineOf(result, UpdatePlatform::macOS).detail, "Système macOS à jour");
    EXPECT_TRUE(result.candidates.isEmpty());
}

TEST(UpdateScanner, RealRunsOfTheOfficeAndAdobeToolsCountTheirEntriesOnly) {
    FakeToolTree tree;
    const SystemLayout& layout = tree.layout();
    tree.writeFixtureTool(layout.msupdate, "msupdate/list-mau3.txt");
    tree.writeFixtureTool(layout.rum, "remoteupdatemanager/run-none.txt");
    const UpdateScanResult result = UpdateScanner(layout).scan();
    // The count in the line is the number of update entries found, so other text printed by the
    // tool must not raise it.
    EXPECT_EQ(lineOf(result, UpdatePlatform::microsoftAutoUpdate).detail, "5 app(s) Microsoft à mettre à jour");
    EXPECT_EQ(lineOf(result, UpdatePlatform::adobeCreativeCloud).detail, "Suite Adobe à jour");

    // Replaces the script at the same path. A scan of Adobe alone then reports two entries, with
    // no memory of the earlier empty run.
    tree.writeFixtureTool(layout.rum, "remoteupdatemanager/run-two.txt");
    EXPECT_EQ(lineOf(UpdateScanner(layout).scan(UpdatePlatform::adobeCreativeCloud), UpdatePlatform::adobeCreativeCloud)
                  .detail,
              "2 app(s) Adobe à mettre à jour");
}

TEST(UpdateScanner, SinglePlatformScanReturnsOnlyThatPlatform) {
    FakeToolTree tree;
    tree.writeFixtureTool(tree.layout().brewIntel, "brew/outdated-v2.json");
    // A second tool with updates of its own: had macOS been scanned too, its 3 candidates would
    // bring the total from 5 to 8.
    tree.writeFixtureTool(tree.layout().softwareupdate, "softwareupdate/list-updates.txt");
    const UpdateScanResult result = UpdateScanner(tree.layout()).scan(UpdatePlatform::homebrew);
    ASSERT_EQ(result.sources.size(), 1);
    EXPECT_EQ(result.sources[0].detail, "5 package(s) obsolète(s)");
    EXPECT_EQ(result.candidates.size(), 5);
}

TEST(UpdateScanner, BothBrewPathsRunAndATimeoutOnEitherKeepsTheOtherListing) {
    FakeToolTree tree;
    // Long enough for the listing tool to answer on a busy machine; the slow one never answers in time.
    tree.layout().updateToolTimeout = 2s;
    const SystemLayout& layout = tree.layout();
    // With exec, sleep takes the place of the shell, so the process that the timeout ends is the
    // sleep itself and no child is left running for a minute.
    const QString slow = QStringLiteral("exec sleep 60");

    // The first path hangs and the second answers: the timeout must not stop the scan before the
    // second is tried.
    tree.writeTool(layout.brewAppleSilicon, slow);
    tree.writeFixtureTool(layout.brewIntel, "brew/outdated-v2.json");
    EXPECT_EQ(UpdateScanner(layout).scan(UpdatePlatform::homebrew).candidates.size(), 5);

    // The same case with the paths swapped, so the listing is already known when the second path
    // hangs.
    tree.writeFixtureTool(layout.brewAppleSilicon, "brew/outdated-v2.json");
    tree.writeTool(layout.brewIntel, slow);
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(UpdateScanner(layout).scan(UpdatePlatform::homebrew).candidates.size(), 5);
    // The hanging tool alone takes the full 2 s timeout, so a shorter scan would mean that it was
    // skipped.
    EXPECT_GE(timer.elapsed(), 2000) << "the second path is run even after a listing";

    tree.writeTool(layout.brewIntel, slow);
    tree.writeTool(layout.brewAppleSilicon, slow);
    // With no listing from either path, two timeouts give the same line as a silent failure.
    EXPECT_EQ(UpdateScanner(layout).scan(UpdatePlatform::homebrew).sources[0].detail, "Impossible d'interroger Brew");
}

TEST(UpdateScanner, InstallsMasThroughHomebrewWhenItIsMissing) {
    FakeToolTree tree;
    const SystemLayout& layout = tree.layout();
    // Collects one line of arguments for each call of the fake brew, so the test can see what the
    // scanner asked for.
    const QString calls = tree.root() + QStringLiteral("/brew-calls");
    // The fake brew records its arguments and, on "install mas", puts a mas that lists one app.
    tree.writeTool(
        layout.brewIntel,
        QStringLiteral("echo \"$*\" >> %1\n"
                       "if [ \"$1\" = install ]; then mkdir -p %2 && printf '#!/bin/sh\\necho \"1 Example App "
                       "(1.0 -> 1.1)\"\\n' > %3 && chmod +x %3; echo 'Installed mas'; fi")
            .arg(FakeToolTree::quoted(calls), FakeToolTree::quoted(QFileInfo(layout.masAppleSilicon).path()),
                 FakeToolTree::quoted(layout.masAppleSilicon)));
    // No mas exists when the scan begins. The scanner calls brew, the script creates mas at the
    // Apple Silicon path although brew itself is at the Intel one, and the same scan then runs the
    // new mas and reads its listing.
    const UpdateScanResult result = UpdateScanner(layout).scan(UpdatePlatform::appStore);
    EXPECT_EQ(result.sources[0].detail, "1 app(s) App Store obsolète(s)");
    ASSERT_EQ(result.candidates.size(), 1);
    EXPECT_EQ(result.candidates[0].name, "Example App");
    QFile recorded(calls);
    ASSERT_TRUE(recorded.open(QIODevice::ReadOnly));
    // The whole file is compared: brew was asked to install once and for nothing else, so an App
    // Store scan does not also list Homebrew packages.
    EXPECT_EQ(recorded.readAll(), "install mas\n");
}

TEST(UpdateScanner, MasInstallFailuresSayWhatWentWrong) {
    FakeToolTree tree;
    const SystemLayout& layout = tree.layout();
    // When brew itself fails, the line blames the installation.
    tree.writeTool(layout.brewAppleSilicon, "exit 1");
    EXPECT_EQ(UpdateScanner(layout).scan(UpdatePlatform::appStore).sources[0].detail,
              "Échec de l'installation auto de mas via Homebrew");

    // brew reports success, but no mas appears at either path. The missing file decides the
    // outcome, not brew's message or exit code.
    tree.writeTool(layout.brewAppleSilicon, "echo 'Warning: mas is already installed'");
    // Copied out of the result, which is a temporary and is gone after this statement, so that
    // both fields can be checked.
    const UpdateSource line = UpdateScanner(layout).scan(UpdatePlatform::appStore).sources[0];
    EXPECT_EQ(line.detail, "Installation auto de mas incomplète");
    EXPECT_EQ(line.status, UpdateStatus::unreachable);
}
