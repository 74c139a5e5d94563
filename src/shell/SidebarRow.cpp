/*
 * Sizes and paints a sidebar button that selects its section in the record when clicked. It keeps
 * no selected state: each paint compares its section with the record's and reads the mark, title
 * and colour afresh. Nothing here listens to the record, so a change of selection shows on the
 * next repaint. sizeHint() and paintEvent() share the same paddings and mark width and must change
 * together.
 */
#include "shell/SidebarRow.h"

#include "app/ContentView.h"
#include "app/views/RetroStyle.h"

#include <QPainter>

namespace {
constexpr int rowPaddingX = 10;
constexpr int rowPaddingY = 8;
constexpr int rowMarkSpacing = 8;
} // namespace

SidebarRow::SidebarRow(ContentView& record, SidebarSection section, QWidget* parent)
    : QAbstractButton(parent), m_record(record), m_section(section) {
    setFont(RetroStyle::font(18.2));
    // With no focus of its own, a click hands the focus to the nearest ancestor that accepts
    // clicks, which is how it can leave the command field.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Painting takes the title from the record instead; the button's text is what accessibility
    // tools read.
    setText(m_record.sidebarRowTexts(section).second);
    connect(this, &QAbstractButton::clicked, this, [this] { m_record.selectSection(m_section); });
}

bool SidebarRow::isSelectedRow() const {
    return m_record.selectedSection() == m_section;
}

QSize SidebarRow::sizeHint() const {
    const QFontMetrics metrics(font());
    const auto [mark, title] = m_record.sidebarRowTexts(m_section);
    // Measures ">" rather than the row's own mark, so the width does not depend on the selection.
    // A mark 9 wide and a title 80 wide give 20 + 9 + 8 + 80 = 117.
    return {2 * rowPaddingX + metrics.horizontalAdvance(QStringLiteral(">")) + rowMarkSpacing +
                metrics.horizontalAdvance(title),
            2 * rowPaddingY + metrics.height()};
}

void SidebarRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor accent = m_record.themeColor();
    const bool selected = isSelectedRow();
    const auto [mark, title] = m_record.sidebarRowTexts(m_section);
    if (selected)
        painter.fillRect(rect(), RetroStyle::withOpacity(accent, 0.95));

    // The mark is a blank on the other rows, so every title starts at the same place.
    const QFontMetrics metrics(font());
    const QRect content = rect().adjusted(rowPaddingX, rowPaddingY, -rowPaddingX, -rowPaddingY);
    const int markWidth = metrics.horizontalAdvance(QStringLiteral(">"));
    painter.setPen(selected ? QColor(Qt::black) : RetroStyle::withOpacity(accent, 0.9));
    painter.drawText(QRect(content.left(), content.top(), markWidth, content.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, mark);
    // In a row 200 wide with a mark 9 wide, the content starts at 10 and is 180 wide, so the title
    // starts at 27 and has 163 before it is elided.
    const QRect titleRect = content.adjusted(markWidth + rowMarkSpacing, 0, 0, 0);
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(title, Qt::ElideRight, titleRect.width()));

    QPen border(RetroStyle::withOpacity(accent, 0.65));
    border.setWidthF(1);
    border.setJoinStyle(Qt::MiterJoin);
    border.setCapStyle(Qt::FlatCap);
    painter.setPen(border);
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}
