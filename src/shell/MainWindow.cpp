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

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

MainWindow::MainWindow(ContentView& record, AppUpdateController& updater, QWidget* parent)
    : QWidget(parent), m_record(record) {
    setWindowTitle(QStringLiteral("Tidewright"));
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
    // Whatever is taller than the smallest window scrolls, in the left column as in the main panel.
    setMinimumSize(smallestSize.expandedTo(minimumSizeHint()));
    // The window manager's frame is not known before the window is mapped; it is taken off once it is.
    const QScreen* const onScreen = screen(); // none while no monitor is connected
    resize(onScreen ? firstSize(onScreen->availableGeometry().size(), QMargins()) : designedSize);
    m_firstSize = size();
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

QSize MainWindow::firstSize(const QSize& available, const QMargins& frame) {
    return designedSize.boundedTo(available.shrunkBy(frame));
}

bool MainWindow::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // The frame comes with the window manager's first placement, which moves or resizes the window.
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
        fitFrameOnScreen();
    return handled;
}

// Once, on the first placement that shows the window manager's frame: a window shown at the first size it took that
// runs past the screen's available area with its frame is shrunk and moved into it. A size a caller chose before the
// first show is left alone, and so is a window the user maximised.
void MainWindow::fitFrameOnScreen() {
    QWindow* handle = windowHandle();
    if (m_frameFitted || !handle || !isVisible())
        return;
    const QMargins frame = handle->frameMargins();
    if (frame.isNull())
        return; // not framed, or not yet
    m_frameFitted = true;
    if (!m_showsFirstSize || (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    if (!handle->screen())
        return;
    const QRect available = handle->screen()->availableGeometry();
    resize(size().boundedTo(firstSize(available.size(), frame)));
    QRect outer = frameGeometry();
    outer.setSize(size().grownBy(frame));
    outer.moveRight(std::min(outer.right(), available.right()));
    outer.moveBottom(std::min(outer.bottom(), available.bottom()));
    outer.moveLeft(std::max(outer.left(), available.left()));
    outer.moveTop(std::max(outer.top(), available.top()));
    if (outer.topLeft() != frameGeometry().topLeft())
        move(outer.topLeft());
}

void MainWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_appeared)
        m_showsFirstSize = size() == m_firstSize; // before the window manager adjusts it to its own steps
    fitFrameOnScreen();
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
