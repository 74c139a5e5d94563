#pragma once

#include "platform/TrayHost.h"

#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

#include <memory>

// The status item on a desktop with a system tray: an icon with a count badge, a tooltip and the menu.
class QtTrayHost final : public TrayHost {
public:
    explicit QtTrayHost(TrayActions actions);
    ~QtTrayHost() override;

    // Nothing where the desktop has no tray.
    static std::unique_ptr<TrayHost> create(TrayActions actions);

    void setMenu(const QList<TrayMenuEntry>& entries) override;
    void setBadge(int count, const QString& toolTip) override;
    void setVisible(bool visible) override;
    bool isVisible() const override;

    // A left click shows the menu, like the context click.
    void handleActivation(QSystemTrayIcon::ActivationReason reason);
    const QMenu& menu() const;

    // Fills the menu from the entries; open and quit call the actions.
    static void fillMenu(QMenu& menu, const QList<TrayMenuEntry>& entries, const TrayActions& actions);
    // Circling arrows, with the count in a badge when it is above 0.
    static QIcon badgeIcon(int count);

private:
    TrayActions m_actions;
    std::unique_ptr<QMenu> m_menu;
    QSystemTrayIcon m_icon;
};
