#pragma once

#include "platform/Trash.h"

#include <QDBusConnection>

#include <optional>

// The freedesktop trash. An item on the volume of the home trash ($XDG_DATA_HOME/Trash) is renamed into it under
// a free name, never over anything; an item on another volume goes through QFile::moveToTrash (that volume's own
// trash). The recycle asks the desktop's file manager over the session bus (or the bus given).
class FreedesktopTrash final : public Trash {
public:
    FreedesktopTrash() = default;
    explicit FreedesktopTrash(QDBusConnection bus);

    TrashOutcome moveToTrash(const QString& path) override;
    TrashSlot reserveSlot(const QString& path) override;
    void releaseSlot(const TrashSlot& slot) override;
    TrashOutcome recycle(const QString& path, std::chrono::milliseconds wait) override;

    static QString homeTrashFolder();

private:
    std::optional<QDBusConnection> m_bus;
};
