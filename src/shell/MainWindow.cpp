#include "shell/MainWindow.h"

#include "app/ContentView.h"
#include "app/views/RecordWatch.h"
#include "app/views/RetroCss.h"
#include "app/views/RetroStyle.h"
#include "shell/QtWindowSystem.h"
#include "shell/RootView.h"
#include "shell/TidewrightApp.h"
#include "updates/AppUpdateController.h"
#include "updates/views/AppUpdaterSheet.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QVBoxLayout>

MainWindow::MainWindow(ContentView& record, AppUpdateController& updater, QWidget* parent)
    : QWidget(parent), m_record(record) {
    setWindowTitle(QStringLiteral("Tidewright"));
    resize(1280, 820);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // This desktop has no global application menu: application commands live in the window's menu bar.
    auto* menuBar = new QMenuBar(this);
    menuBar->setFont(RetroStyle::font(16));
    auto* appMenu = menuBar->addMenu(QStringLiteral("Tidewright"));
    appMenu->addAction(QStringLiteral("Rechercher les mises à jour…"), &updater, [&updater] {
        updater.setPresented(true);
        updater.checkForUpdates();
    });
    appMenu->addSeparator();
    appMenu->addAction(QStringLiteral("Quitter Tidewright"), QKeySequence::Quit, qApp, &TidewrightApp::quit);
    layout->setMenuBar(menuBar);
    layout->addWidget(new RootView(record, this));
    // Never so small that the frame's items give up their minimum heights: the left column does not shrink below
    // its content, so the window stays at least as tall as that.
    setMinimumSize(QSize(1100, 720).expandedTo(minimumSizeHint()));
    AppUpdaterSheet::attach(this, updater); // shows itself while the updater is presented

    auto restyleMenuBar = [menuBar, &record, styled = QColor()]() mutable {
        const QColor accent = record.themeColor();
        if (accent == styled)
            return; // re-polishing on every state change would be wasted work
        styled = accent;
        menuBar->setStyleSheet(QStringLiteral("QMenuBar{background:black;color:%1;}"
                                              "QMenuBar::item:selected{background:%1;color:black;}"
                                              "QMenu{background:black;color:%1;border:1px solid %2;}"
                                              "QMenu::item:selected{background:%1;color:black;}")
                                   .arg(RetroCss::rgba(accent, 0.9), RetroCss::rgba(accent, 0.6)));
    };
    restyleMenuBar();
    onAreasChanged(record, menuBar, StateArea::settings, restyleMenuBar);
}

MainWindow::~MainWindow() {
    if (m_appeared)
        m_record.handleDisappear();
}

void MainWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_appeared)
        return;
    m_appeared = true;
    m_record.handleAppear();
    m_record.startInitialRefreshes();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    WindowKeeper& keeper = m_record.windowKeeper();
    if (keeper.windowShouldClose(findChild<WidgetWindowHost*>(QString(), Qt::FindDirectChildrenOnly)) ==
        WindowKeeper::CloseDecision::hide) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
    if (!keeper.didCapture())
        QCoreApplication::exit(0);
}
