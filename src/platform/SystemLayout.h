#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>

// Every machine path and tool the program touches. The defaults are the locations the program was designed
// for; tests point a copy at a temporary tree holding fake tools.
struct SystemLayout {
    QString home;            // the user's home folder
    QString userCaches;      // $XDG_CACHE_HOME
    QString trash;           // freedesktop trash of the home volume
    QString temporaryFolder; // the process temp dir

    // Installed applications and their Library folders.
    QString systemApplications = QStringLiteral("/Applications");
    QString userApplicationsRelative = QStringLiteral("Applications"); // under home
    QString userLibraryRelative = QStringLiteral("Library");           // under home
    // Time limits of one residual scan and of each of its Spotlight queries.
    std::chrono::milliseconds residualScanLimit{10000};
    std::chrono::milliseconds spotlightQueryLimit{3000};

    // launchd folders
    QString userLaunchAgentsRelative = QStringLiteral("Library/LaunchAgents"); // under home
    QString systemLaunchAgents = QStringLiteral("/Library/LaunchAgents");
    QString systemLaunchDaemons = QStringLiteral("/Library/LaunchDaemons");

    // System tools
    QString launchctl = QStringLiteral("/bin/launchctl");
    QString mdfind = QStringLiteral("/usr/bin/mdfind");
    QString osascript = QStringLiteral("/usr/bin/osascript");

    // Update sources (tools and presence checks); the updates area owns these fields.
    QString brewAppleSilicon = QStringLiteral("/opt/homebrew/bin/brew");
    QString brewIntel = QStringLiteral("/usr/local/bin/brew");
    QString masAppleSilicon = QStringLiteral("/opt/homebrew/bin/mas");
    QString masIntel = QStringLiteral("/usr/local/bin/mas");
    QString softwareupdate = QStringLiteral("/usr/sbin/softwareupdate");
    QString msupdate = QStringLiteral("/usr/local/bin/msupdate");
    QString remoteUpdateManager = QStringLiteral("/usr/local/bin/RemoteUpdateManager");
    QString rum = QStringLiteral("/usr/local/bin/rum");
    QString msupdateInAutoUpdateApp = QStringLiteral(
        "/Library/Application Support/Microsoft/MAU2.0/Microsoft AutoUpdate.app/Contents/MacOS/msupdate");
    QString microsoftAutoUpdateFolder = QStringLiteral("/Library/Application Support/Microsoft/MAU2.0");
    QString adobeCreativeCloudFolder = QStringLiteral("/Applications/Adobe Creative Cloud");
    QString setappApp = QStringLiteral("/Applications/Setapp.app");
    QString jetBrainsToolboxApp = QStringLiteral("/Applications/JetBrains Toolbox.app");
    QString steamApp = QStringLiteral("/Applications/Steam.app");
    QString epicGamesLauncherApp = QStringLiteral("/Applications/Epic Games Launcher.app");
    // Time limits of the update tools and the length of one minute of the automatic-scan interval.
    std::chrono::milliseconds updateToolTimeout{5000};
    std::chrono::milliseconds softwareupdateTimeout{30000};
    std::chrono::milliseconds masInstallTimeout{240000};
    std::chrono::milliseconds updateToolKillGrace{500};
    std::chrono::milliseconds autoUpdateScanMinute{60000};

    // Probes of the telemetry area.
    QString vmStat = QStringLiteral("/usr/bin/vm_stat");
    QString iostat = QStringLiteral("/usr/sbin/iostat");
    QString pmset = QStringLiteral("/usr/bin/pmset");
    QString ioreg = QStringLiteral("/usr/sbin/ioreg");
    QString ps = QStringLiteral("/bin/ps");
    QString file = QStringLiteral("/usr/bin/file");
    QString loginShell = QStringLiteral("/bin/zsh");
    // Where package managers install smartctl; the first executable one is run directly, never through a shell.
    QStringList smartctlCandidates = {
        QStringLiteral("/opt/homebrew/sbin/smartctl"), QStringLiteral("/opt/homebrew/bin/smartctl"),
        QStringLiteral("/usr/local/sbin/smartctl"), QStringLiteral("/usr/local/bin/smartctl"),
        QStringLiteral("/opt/local/sbin/smartctl")};
    QString systemCaches = QStringLiteral("/Library/Caches");
    // The kernel's reports read by the Linux probes.
    QString procRoot = QStringLiteral("/proc");
    QString sysRoot = QStringLiteral("/sys");
    // Pace of the samplers: a memory sample, a telemetry sample on the dashboard, the idle step elsewhere, and the
    // pauses while the dashboard is dragged.
    std::chrono::milliseconds memorySamplerInterval{2000};
    std::chrono::milliseconds memorySamplerScrollPause{350};
    std::chrono::milliseconds telemetrySamplerInterval{6000};
    std::chrono::milliseconds telemetrySamplerIdleStep{8000};
    // How often a wanted tray item is asked for again while the desktop has no tray.
    std::chrono::milliseconds trayRetryInterval{2000};
    std::chrono::milliseconds telemetrySamplerScrollPause{450};

    // Settings area: configuration of the build. The floppy-dump passphrase is shared by every installation that
    // exchanges dumps (32 characters); the donation page must be an https address.
    QString floppyDumpPassphrase = QString::fromUtf8(QByteArray::fromHex(TIDEWRIGHT_FLOPPY_PASSPHRASE_HEX));
    QString donationPageAddress = QStringLiteral(TIDEWRIGHT_DONATION_URL);

    // Uninstall: the folder nothing is ever taken from, the shredding animation and the pause it plays in, and
    // the longest wait for the file manager's recycle.
    QString protectedSystemFolder = QStringLiteral("/System");
    std::chrono::milliseconds shredAnimation{850};
    std::chrono::milliseconds shredPause{900};
    std::chrono::milliseconds recycleWait{5000};
    // Permission probes of the apps area: places that only a program granted full disk access may read, and the
    // pause before the second look after a recheck.
    QString userMailRelative = QStringLiteral("Library/Mail"); // under home
    QString systemTccFolder = QStringLiteral("/Library/Application Support/com.apple.TCC");
    std::chrono::milliseconds permissionRecheckDelay{1200};
    // Self-update of the updates area: idle and whole-exchange limits of the version file and of the image, and
    // the most the image may weigh.
    std::chrono::milliseconds updateVersionFileIdleTimeout{15000};
    std::chrono::milliseconds updateVersionFileTimeLimit{60000};
    std::chrono::milliseconds updateDownloadIdleTimeout{30000};
    std::chrono::milliseconds updateDownloadTimeLimit{1800000};
    qint64 updateDownloadSizeLimit = qint64(4) << 30;
    // Cleaning zones (the disk area), under home.
    QString userLogsRelative = QStringLiteral("Library/Logs");
    QString safariCachesRelative = QStringLiteral("Library/Caches/com.apple.Safari");
    QString xcodeDerivedDataRelative = QStringLiteral("Library/Developer/Xcode/DerivedData");
    QString xcodeArchivesRelative = QStringLiteral("Library/Developer/Xcode/Archives");
    QString simulatorCachesRelative = QStringLiteral("Library/Developer/CoreSimulator/Caches");
    // Console: the chat model's endpoint and the connectivity page (https; plain http only to a loopback address
    // when a test allows it), their time limits, and the steps of the format prank.
    QString openAIResponsesEndpoint = QStringLiteral("https://api.openai.com/v1/responses");
    QString captivePortalPage = QStringLiteral("https://captive.apple.com/hotspot-detect.html");
    bool consoleAllowsLoopbackHttp = false;
    std::chrono::milliseconds chatRequestTimeout{20000}; // idle
    std::chrono::milliseconds chatRequestTimeLimit{60000};
    std::chrono::milliseconds pingTimeout{4000}; // idle
    std::chrono::milliseconds pingTimeLimit{12000};
    std::chrono::milliseconds formatPanicFlashStep{110};
    std::chrono::milliseconds formatPanicRevealPause{1400};
    // Deep search (the disk area): the trees searched when no volume is given, besides the launchd folders and
    // the applications folder above.
    QString deepSearchApplicationSupportRelative = QStringLiteral("Library/Application Support"); // under home
    QString deepSearchDownloadsRelative = QStringLiteral("Downloads");                            // under home
    QString deepSearchTemporaryFolder = QStringLiteral("/tmp");

    QString userPath(const QString& relative) const { return home + QLatin1Char('/') + relative; }

    // The layout of this machine, from the environment.
    static SystemLayout fromEnvironment();
};
