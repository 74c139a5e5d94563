// The single-key shortcuts of the window and what each key does.
#include "app/ContentView.h"

#include "app/KeyMonitor.h"

#include <QCoreApplication>

namespace {

std::optional<SidebarSection> sectionForKey(int key) {
    if (key < Qt::Key_1 || key > Qt::Key_9)
        return std::nullopt;
    return SidebarSections::all.at(std::size_t(key - Qt::Key_1));
}

} // namespace

bool ContentView::claimsKey(int key) {
    return key == Qt::Key_F1 || sectionForKey(key) || key == Qt::Key_U || key == Qt::Key_R || key == Qt::Key_Question ||
           key == Qt::Key_S;
}

bool ContentView::handleKeyDown(int key) {
    if (key == Qt::Key_F1 || key == Qt::Key_Question) {
        toggleHelpPanel();
    } else if (const auto section = sectionForKey(key)) {
        selectSection(*section);
    } else if (key == Qt::Key_U) {
        if (!m_updates.isCheckingUpdates)
            performUpdateScan(false);
    } else if (key == Qt::Key_R) {
        runSectionMainAction();
    } else if (key == Qt::Key_S) {
        toggleSoundMuted();
    } else {
        return false;
    }
    return true;
}

void ContentView::toggleHelpPanel() {
    m_shell.showHelpPanel = !m_shell.showHelpPanel;
    appendSystemLog(QStringLiteral("AIDE: ") + (m_shell.showHelpPanel ? QStringLiteral("OUI") : QStringLiteral("NON")));
    markChanged(StateArea::shell);
}

void ContentView::runSectionMainAction() {
    // The tasks run on their own; the key handler does not wait for them.
    switch (m_shell.selectedSection) {
    case SidebarSection::dashboard:
    case SidebarSection::uninstaller:
        refreshInstalledApps();
        break;
    case SidebarSection::updates:
        performUpdateScan(false);
        break;
    case SidebarSection::startup:
        refreshStartupItems();
        break;
    case SidebarSection::storage:
        refreshStorageData();
        break;
    case SidebarSection::malware:
        refreshMalwareData();
        break;
    case SidebarSection::cleaning:
        refreshCleaningTargets();
        break;
    case SidebarSection::permissions:
        refreshPermissionChecks();
        break;
    case SidebarSection::options:
        applyDockIconVisibility(setting(Settings::hideDockIcon));
        break;
    }
}

void ContentView::installKeyMonitor() {
    if (m_keyMonitor || !QCoreApplication::instance())
        return;
    m_keyMonitor =
        std::make_unique<KeyMonitor>(&ContentView::claimsKey, [this](int key) { return handleKeyDown(key); });
    QCoreApplication::instance()->installEventFilter(m_keyMonitor.get());
}

void ContentView::removeKeyMonitor() {
    if (!m_keyMonitor)
        return;
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(m_keyMonitor.get());
    m_keyMonitor.reset();
}
