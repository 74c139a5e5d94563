#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>

// One entry of the tray item's menu. Titles are the program's texts as they should read: a host that gives `&`
// a meaning (mnemonics) must escape it, since update names come from tool output.
struct TrayMenuEntry {
    enum class Kind { header, info, separator, open, quit };
    Kind kind = Kind::info;
    QString title;
    QString toolTip; // plain text
    bool bold = false;
    bool enabled = false;

    bool operator==(const TrayMenuEntry&) const = default;
};

// The desktop's status item (a tray icon with a menu). Created once, kept for the process.
class TrayHost {
public:
    virtual ~TrayHost() = default;

    virtual void setMenu(const QList<TrayMenuEntry>& entries) = 0;
    // The count shows as a badge on the icon (0: no badge); the tooltip is plain text.
    virtual void setBadge(int count, const QString& toolTip) = 0;
    virtual void setVisible(bool visible) = 0;
    virtual bool isVisible() const = 0;
};

struct TrayActions {
    std::function<void()> open;
    std::function<void()> quit;
};

// Makes the item, or nothing where the desktop has no tray.
using TrayHostFactory = std::function<std::unique_ptr<TrayHost>(TrayActions actions)>;
