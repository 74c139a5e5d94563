#pragma once

#include "app/views/RetroStyle.h"

#include <QColor>
#include <QString>

// Colours for style sheets, which the widgets that Qt draws itself (fields, pickers, scroll bars) need.
namespace RetroCss {
inline QString rgba(const QColor& color, double opacity = 1.0) {
    const QColor c = RetroStyle::withOpacity(color, opacity);
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// A thin scroll bar in the theme colour on black.
inline QString scrollBar(const QColor& accent) {
    return QStringLiteral("QScrollBar:vertical{background:black;width:8px;margin:0;border:none;}"
                          "QScrollBar::handle:vertical{background:%1;min-height:16px;}"
                          "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0;border:none;}"
                          "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:none;}")
        .arg(rgba(accent, 0.5));
}
} // namespace RetroCss
