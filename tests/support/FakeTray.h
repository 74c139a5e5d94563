#pragma once

#include "platform/TrayHost.h"

#include <QList>
#include <QString>

// Records what the program asks of its status item.
class FakeTray final : public TrayHost {
public:
    void setMenu(const QList<TrayMenuEntry>& entries) override;
    void setBadge(int count, const QString& text) override;
    void setVisible(bool value) override { visible = value; }
    bool isVisible() const override { return visible; }

    QList<TrayMenuEntry> menu;
    int menuBuilds = 0;
    int badge = -1; // never set
    QString toolTip;
    bool visible = false;
};
