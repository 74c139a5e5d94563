/*
 * Draws a text-mode button whose label, visibility and enabled state come from callbacks.
 * refresh() runs them and stores the label in m_shownLabel, which sizeHint() measures and
 * paintEvent() draws, so painting does not run the callbacks. The colour is different: accent()
 * asks the record for the theme at paint time, unless the button is destructive.
 */
#include "apps/views/TextModeButton.h"

#include "app/ContentView.h"
#include "app/views/RetroStyle.h"
#include "apps/views/TextModeLine.h"

#include <QPainter>

#include <cmath>

namespace {
constexpr int framedPaddingX = 10;
constexpr int framedPaddingY = 3;
} // namespace

TextModeButton::TextModeButton(ContentView& record, TextSource label, Style style, QWidget* parent)
    : QAbstractButton(parent), m_record(record), m_label(std::move(label)), m_style(style) {
    setFont(RetroStyle::font(RetroStyle::windowFontSize));
    // Never the keyboard focus: the single-key shortcuts of the window stay with the window.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Read once here so that sizeHint() has a label to measure before the first refresh.
    m_shownLabel = m_label();
}

void TextModeButton::setDestructive(bool destructive) {
    m_destructive = destructive;
    update();
}

// Applies the condition at once and again at each refresh, so it must be callable and whatever it
// captures must outlive its use here.
void TextModeButton::setEnabledWhen(Condition condition) {
    m_enabledWhen = std::move(condition);
    setEnabled(m_enabledWhen());
}

void TextModeButton::setShownWhen(Condition condition) {
    m_shownWhen = std::move(condition);
    setVisible(m_shownWhen());
}

void TextModeButton::setFontSize(double size) {
    setFont(RetroStyle::font(size));
    updateGeometry();
}

void TextModeButton::refresh() {
    if (m_shownWhen) {
        const bool shown = m_shownWhen();
        // Compared relative to the parent: isVisible() would be false for a shown button whenever
        // the section around it is hidden.
        if (shown != isVisibleTo(parentWidget()))
            setVisible(shown);
    }
    if (m_enabledWhen)
        setEnabled(m_enabledWhen()); // repaints when it changes
    // A change of theme repaints the whole section (refreshOnAreasChanged): only a new label repaints here.
    QString label = m_label();
    if (label != m_shownLabel) {
        m_shownLabel = std::move(label);
        updateGeometry();
        update();
    }
}

QSize TextModeButton::sizeHint() const {
    const QFontMetrics metrics(font());
    const int padX = m_style == Style::plain ? 0 : framedPaddingX;
    const int padY = m_style == Style::plain ? 0 : framedPaddingY;
    const int labelWidth = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(m_shownLabel))) + 1;
    return {labelWidth + 2 * padX, metrics.height() + 2 * padY};
}

QColor TextModeButton::accent() const {
    return m_destructive ? TextModeColours::alert() : m_record.themeColor();
}

void TextModeButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // A button that cannot be pressed is drawn faded, a pressed one a little brighter.
    const double fade = isEnabled() ? 1.0 : 0.35;
    const QColor colour = accent();
    QColor label = RetroStyle::withOpacity(colour, 0.9 * fade);
    QRect content = rect();
    if (m_style != Style::plain) {
        const bool down = isDown();
        // Moved in by half a pixel so that the one-pixel border, centred on its path, fills whole
        // pixels and stays inside the widget.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (m_style == Style::prominent) {
            painter.fillRect(rect(), RetroStyle::withOpacity(colour, (down ? 1.0 : 0.85) * fade));
            // The fill already carries the colour, so the label turns black; disabled, it fades to
            // 0.7 and not to 0.35, over a fill of 0.85 * 0.35, about 0.3.
            label = RetroStyle::withOpacity(QColor(Qt::black), isEnabled() ? 1.0 : 0.7);
        } else {
            painter.fillRect(rect(), RetroStyle::withOpacity(colour, (down ? 0.3 : 0.12) * fade));
        }
        QPen border(RetroStyle::withOpacity(colour, 0.7 * fade));
        border.setWidthF(1);
        border.setJoinStyle(Qt::MiterJoin);
        painter.setPen(border);
        painter.drawRect(box);
        content = rect().adjusted(framedPaddingX, framedPaddingY, -framedPaddingX, -framedPaddingY);
    }
    painter.setPen(label);
    painter.drawText(content, Qt::AlignCenter | Qt::TextSingleLine, m_shownLabel);
}
