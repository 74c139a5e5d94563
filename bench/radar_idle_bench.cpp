// Measures what the deep-search radar costs while nothing happens: the process's CPU time per wall time, in per
// cent of one core, for an empty window (the idle baseline), the radar without contacts, and the radar with the
// contacts a search left, all in this one run. Offscreen, so the figures are the program's own drawing.
//
//   radar_idle_bench [CONTACTS] [SECONDS]   (defaults: 320, 10)
#include "app/ContentView.h"
#include "disk/views/MalwareRadarView.h"
#include "platform/DefaultsStore.h"

#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <ctime>

namespace {

double processCpuSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// CPU share of one core while the event loop runs `seconds` with `window` on screen.
double idleShare(QWidget& window, int seconds) {
    window.resize(900, 300);
    window.show();
    QEventLoop warmUp;
    QTimer::singleShot(1000, &warmUp, &QEventLoop::quit);
    warmUp.exec();
    const double before = processCpuSeconds();
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    const double share = (processCpuSeconds() - before) / double(seconds) * 100.0;
    window.hide();
    return share;
}

QList<MalwareFinding> contacts(int count) {
    QList<MalwareFinding> findings;
    for (int i = 0; i < count; ++i) {
        MalwareFinding finding;
        finding.path = QStringLiteral("/home/user/Téléchargements/suspect-%1.pkg").arg(i);
        finding.reason = QStringLiteral("bench");
        findings.append(finding);
    }
    return findings;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const int count = arguments.size() > 1 ? arguments.at(1).toInt() : 320;
    const int seconds = arguments.size() > 2 ? std::max(arguments.at(2).toInt(), 1) : 10;

    Platform platform;
    platform.layout = SystemLayout::fromEnvironment();
    platform.defaults = std::make_shared<SettingsDefaultsStore>();
    ContentView record(platform);

    QWidget empty;
    const double baseline = idleShare(empty, seconds);

    MalwareRadarView none(record);
    const double withoutContacts = idleShare(none, seconds);

    MalwareRadarView full(record);
    // Every contact has pulsed once, a while ago, as after a finished search.
    const QList<MalwareFinding> findings = contacts(count);
    QHash<QUuid, QDateTime> pulses;
    const QDateTime past = QDateTime::currentDateTime().addSecs(-60);
    for (const MalwareFinding& finding : findings)
        pulses.insert(finding.id, past);
    full.setFindings(findings, pulses);
    const double withContacts = idleShare(full, seconds);

    std::printf("empty window        %6.2f %% of a core\n", baseline);
    std::printf("radar, no contact   %6.2f %% of a core\n", withoutContacts);
    std::printf("radar, %4d contacts %6.2f %% of a core\n", count, withContacts);
    std::printf("radar cost over the empty window: %.2f %% (none), %.2f %% (%d contacts)\n", withoutContacts - baseline,
                withContacts - baseline, count);
    return 0;
}
