#pragma once

#include "app/MenuBarPendingUpdate.h"
#include "platform/TrayHost.h"

#include <QList>
#include <QString>

#include <memory>

// The tray item: how many updates are pending, which ones, and the way back to the window or out of the program.
// The item is created the first time it is shown and kept from then on; while it does not exist the controller
// still keeps the list, so it shows when the item appears.
class MenuBarStatusController {
public:
    MenuBarStatusController() = default;

    // Handed by the state record from the platform; without a factory (or a tray) there is no item.
    void setTrayHostFactory(TrayHostFactory factory);
    void setActions(TrayActions actions);

    void setVisible(bool visible);
    void updatePendingUpdates(const QString& json);

    const QList<MenuBarPendingUpdate>& pendingUpdates() const { return m_pendingUpdates; }
    bool hasItem() const { return m_item != nullptr; }
    bool isVisible() const { return m_item && m_item->isVisible(); }

    static constexpr int listedUpdatesLimit = 12;
    static QList<TrayMenuEntry> menuEntries(const QList<MenuBarPendingUpdate>& updates);
    static QString buttonTitle(qsizetype count);
    static QString toolTip(qsizetype count);

private:
    void installStatusItem();
    void rebuildMenu();
    void refreshButton();

    TrayHostFactory m_factory;
    TrayActions m_actions;
    std::unique_ptr<TrayHost> m_item;
    bool m_hasMenu = false;
    QList<MenuBarPendingUpdate> m_pendingUpdates;
};
