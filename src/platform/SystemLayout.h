#pragma once

#include <QString>

// Every machine path and tool the program touches. The defaults are the locations the program was designed
// for; tests point a copy at a temporary tree holding fake tools.
struct SystemLayout {
    QString home;                 // the user's home folder
    QString userCaches;           // $XDG_CACHE_HOME
    QString trash;                // freedesktop trash of the home volume
    QString temporaryFolder;      // the process temp dir

    // Installed applications and their Library folders.
    QString systemApplications = QStringLiteral("/Applications");
    QString userApplicationsRelative = QStringLiteral("Applications");   // under home
    QString userLibraryRelative = QStringLiteral("Library");             // under home

    // launchd folders
    QString userLaunchAgentsRelative = QStringLiteral("Library/LaunchAgents");  // under home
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

    // Probes of the telemetry area.
    QString vmStat = QStringLiteral("/usr/bin/vm_stat");
    QString iostat = QStringLiteral("/usr/sbin/iostat");
    QString pmset = QStringLiteral("/usr/bin/pmset");
    QString ioreg = QStringLiteral("/usr/sbin/ioreg");
    QString ps = QStringLiteral("/bin/ps");
    QString file = QStringLiteral("/usr/bin/file");
    QString loginShell = QStringLiteral("/bin/zsh");

    QString userPath(const QString& relative) const { return home + QLatin1Char('/') + relative; }

    // The layout of this machine, from the environment.
    static SystemLayout fromEnvironment();
};
