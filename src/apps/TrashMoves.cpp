// Moves of the uninstaller to the Trash: the trash itself, then the administrator route, then the recycle.
#include "app/ContentView.h"

#include "apps/UninstallPaths.h"
#include "platform/Trash.h"

#include <QDir>

std::optional<TrashMoveError> ContentView::moveItemToTrash(const QString& path) {
    const QString refusal = UninstallPaths::trashRefusal(path, m_platform.layout);
    if (!refusal.isEmpty())
        return TrashMoveError{false, refusal};
    if (!m_platform.trash)
        return TrashMoveError{false, QStringLiteral("Corbeille indisponible")};
    Trash& trash = *m_platform.trash;
    const QString item = QDir::cleanPath(path);

    const TrashOutcome first = trash.moveToTrash(item);
    if (first.moved)
        return std::nullopt;
    // Only a permission error opens the administrator route, and only while the session is on; its own error is
    // not kept.
    if (first.permissionDenied && m_startup.adminSession.sessionActive &&
        !AdminSessionManager::moveItemToTrashAsAdmin(item, m_platform.layout, trash))
        return std::nullopt;

    const TrashOutcome recycled = trash.recycle(item, m_platform.layout.recycleWait);
    if (recycled.moved)
        return std::nullopt;
    if (recycled.timedOut)
        return TrashMoveError{first.permissionDenied, first.error};
    return TrashMoveError{recycled.permissionDenied, recycled.error};
}
