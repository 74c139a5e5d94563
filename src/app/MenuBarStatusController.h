#pragma once

#include "app/MenuBarPendingUpdate.h"
#include "platform/TrayHost.h"

#include <QList>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

// The tray item: how many updates are pending, which ones, and the way back to the window or out of the program.
// The item is created the first time it is shown and kept from then on; while it does not exist the controller
// still keeps the list, so it shows when the item appears. A desktop whose tray comes up after the program (a start
// at login before the panel) gets the item then: while it is wanted and missing, the controller asks again at the
// retry interval.
class MenuBarStatusController {
public:
    MenuBarStatusController();

    // Handed by the state record from the platform; without a factory (or a tray) there is no item.
    void setTrayHostFactory(TrayHostFactory factory);
    void setActions(TrayActions actions);
    void setRetryInterval(std::chrono::milliseconds interval);
    // Called whenever the item comes on screen or leaves it.
    void setShownChanged(std::function<void()> shownChanged);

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
    void applyVisibility();
    void rebuildMenu();
    void refreshButton();

    TrayHostFactory m_factory;
    TrayActions m_actions;
    std::function<void()> m_shownChanged;
    std::unique_ptr<QTimer> m_retry;
    bool m_wanted = false;
    std::unique_ptr<TrayHost> m_item;
    bool m_hasMenu = false;
    QList<MenuBarPendingUpdate> m_pendingUpdates;
};
