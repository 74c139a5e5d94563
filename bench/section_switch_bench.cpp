// Measures what the uninstaller costs the main thread with a large inventory: a switch to the section from
// another one, and one keystroke (then its backspace) in its search field. Times are the main thread's CPU time
// from the event that starts the change until the window has laid out and painted it, offscreen.
//
//   section_switch_bench [APPLICATIONS] [RUNS] [switch|filter]   (defaults: 2000, 15, both)
//
// The record runs with a HOME and XDG folders of its own under a temporary folder, so it reads nothing of the
// user's; its inventory is seeded directly, no scan runs.
#include "BenchSupport.h"

#include "app/ContentView.h"
#include "shell/MainPanel.h"
#include "support/RecordTestAccess.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

#include <time.h>

namespace {

double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Runs everything posted, announces the record's change, lays out and paints the panel.
void settle(ContentView& record, QWidget& panel) {
    QCoreApplication::processEvents();
    RecordTestAccess::deliverPendingChanges(record);
    QCoreApplication::processEvents();
    panel.repaint();
}

// Lets a long list build the rows it left for the turns after the first.
void drain(QWidget& panel) {
    for (int turn = 0; turn < 200; ++turn)
        QCoreApplication::processEvents();
    panel.repaint();
}

double timedTurn(ContentView& record, QWidget& panel, const std::function<void()>& start) {
    const double begin = threadSeconds();
    start();
    settle(record, panel);
    return threadSeconds() - begin;
}

void seedInventory(ContentView& record, int count) {
    AppsState& apps = RecordTestAccess::apps(record);
    apps.installedApps.clear();
    for (int index = 0; index < count; ++index) {
        InstalledApp app;
        app.name = QStringLiteral("Application %1").arg(index, 4, 10, QLatin1Char('0'));
        app.sizeGB = 0.01 * (index % 300);
        app.canRemove = index % 7 != 0;
        app.locationHint = QStringLiteral("/Applications");
        app.path = app.locationHint + QLatin1Char('/') + app.name + QStringLiteral(".app");
        apps.installedApps.append(app);
    }
    for (int index = 0; index < count; index += 50)
        apps.selectedAppIDs.insert(apps.installedApps[index].id);
    apps.uninstallStatus = QStringLiteral("%1 applications détectées").arg(count);
    RecordTestAccess::markChanged(record, StateArea::apps);
}

void sendKey(QWidget* field, int key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(field, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(field, &release);
}

void report(const char* what, const std::vector<double>& seconds) {
    std::printf("%-34s median %8.1f ms   max %8.1f ms\n", what, BenchSupport::median(seconds) * 1000,
                *std::max_element(seconds.begin(), seconds.end()) * 1000);
}

} // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 15;
    const QByteArray only = argc > 3 ? QByteArray(argv[3]) : QByteArray();
    QTemporaryDir sandbox;
    for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
        qputenv(variable, sandbox.path().toUtf8() + '/' + variable);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    ContentView record(Platform::real());
    MainPanel panel(record);
    panel.resize(1000, 800);
    panel.show();
    record.selectSection(SidebarSection::startup);
    settle(record, panel);
    seedInventory(record, count);
    settle(record, panel);

    std::vector<double> switches, firstVisit, firstVisitBuilt;
    for (int run = 0; run < (only == "filter" ? 1 : runs); ++run) {
        const double begin = threadSeconds();
        const double cost = timedTurn(record, panel, [&] { record.selectSection(SidebarSection::uninstaller); });
        (run == 0 ? firstVisit : switches).push_back(cost);
        drain(panel);
        if (run == 0)
            firstVisitBuilt.push_back(threadSeconds() - begin);
        timedTurn(record, panel, [&] { record.selectSection(SidebarSection::startup); });
    }
    timedTurn(record, panel, [&] { record.selectSection(SidebarSection::uninstaller); });
    auto* field = panel.findChild<QLineEdit*>();
    if (!field) {
        std::fprintf(stderr, "no search field in the uninstaller\n");
        return 1;
    }
    std::vector<double> keystrokes, backspaces;
    for (int run = 0; run < (only == "switch" ? 1 : runs); ++run) {
        keystrokes.push_back(timedTurn(record, panel, [&] { sendKey(field, Qt::Key_1, QStringLiteral("1")); }));
        backspaces.push_back(timedTurn(record, panel, [&] { sendKey(field, Qt::Key_Backspace, {}); }));
    }
    std::printf("%d applications, %d runs; main-thread CPU time per change, until laid out and painted\n", count, runs);
    report("first switch to the uninstaller", firstVisit);
    report("  then until every row is built", firstVisitBuilt);
    if (!switches.empty())
        report("later switches to the uninstaller", switches);
    report("filter keystroke", keystrokes);
    report("backspace", backspaces);
    return 0;
}
