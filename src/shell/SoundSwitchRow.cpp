/*
 * Paints a button with the record's sound label and toggles the mute when clicked. Label, mute
 * state and colour are read from the record at each paint, so the button has no copy that could go
 * stale, but it does not listen for changes either.
 */
#include "shell/SoundSwitchRow.h"

#include "app/ContentView.h"
#include "app/views/RetroStyle.h"

#include <QPainter>

namespace {
constexpr int switchPaddingX = 8;
constexpr int switchPaddingY = 4;
} // namespace

SoundSwitchRow::SoundSwitchRow(ContentView& record, QWidget* parent) : QAbstractButton(parent), m_record(record) {
    setFont(RetroStyle::font(14));
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    // The row takes the column's full width while its height stays at sizeHint().
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] { m_record.toggleSoundMuted(); });
}

QSize SoundSwitchRow::sizeHint() const {
    const QFontMetrics metrics(font());
    // A label 70 wide and 14 high gives 86 by 22.
    return {2 * switchPaddingX + metrics.horizontalAdvance(m_record.soundSwitchLabel()),
            2 * switchPaddingY + metrics.height()};
}

void SoundSwitchRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor accent = m_record.themeColor();
    // Muting dims only the text; the border below stays at 0.5 either way.
    painter.setPen(RetroStyle::withOpacity(accent, m_record.soundMuted() ? 0.55 : 0.95));
    painter.drawText(rect().adjusted(switchPaddingX, switchPaddingY, -switchPaddingX, -switchPaddingY),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_record.soundSwitchLabel());
    QPen border(RetroStyle::withOpacity(accent, 0.5));
    border.setWidthF(1);
    border.setJoinStyle(Qt::MiterJoin);
    painter.setPen(border);
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}
