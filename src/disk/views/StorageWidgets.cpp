#include "disk/views/StorageWidgets.h"

#include "app/ContentView.h"
#include "app/views/RecordWatch.h"
#include "app/views/RetroCss.h"
#include "app/views/RetroStyle.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {
constexpr int buttonPaddingX = 8;
constexpr int buttonPaddingY = 3;

} // namespace

StorageTextLine::StorageTextLine(ContentView& record, double fontSize, Qt::TextElideMode elide, QWidget* parent)
    : QWidget(parent), m_record(record), m_elide(elide) {
    setFont(RetroStyle::font(fontSize));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void StorageTextLine::setText(const QString& text) {
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

QSize StorageTextLine::sizeHint() const {
    // One point of slack: the eliding measures a little wider than the advance of the whole text.
    const QFontMetricsF metrics(font());
    return {int(std::ceil(metrics.horizontalAdvance(m_text))) + 1, int(std::ceil(metrics.height()))};
}

QSize StorageTextLine::minimumSizeHint() const {
    return {0, QFontMetrics(font()).height()};
}

void StorageTextLine::setWraps(bool wraps) {
    m_wraps = wraps;
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(wraps);
    policy.setVerticalPolicy(wraps ? QSizePolicy::Minimum : QSizePolicy::Fixed);
    setSizePolicy(policy);
    updateGeometry();
}

namespace {
constexpr int wrappedTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
}

int StorageTextLine::heightForWidth(int width) const {
    const QFontMetrics metrics(font());
    const int height =
        metrics.boundingRect(QRect(0, 0, std::max(width, 1), 1 << 20), wrappedTextFlags, m_text).height();
    return std::max(height, metrics.height());
}

void StorageTextLine::setTint(double opacity, std::optional<QColor> fixed) {
    if (opacity == m_opacity && fixed == m_fixedColour)
        return;
    m_opacity = opacity;
    m_fixedColour = fixed;
    update();
}

void StorageTextLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(RetroStyle::withOpacity(m_fixedColour.value_or(m_record.themeColor()), m_opacity));
    if (m_wraps) {
        painter.drawText(rect(), wrappedTextFlags, m_text);
        return;
    }
    const QString shown = QFontMetrics(font()).elidedText(m_text, m_elide, width());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

void StorageTextLine::mouseReleaseEvent(QMouseEvent* event) {
    if (m_tap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        m_tap();
    QWidget::mouseReleaseEvent(event);
}

RetroButton* storageButton(ContentView& record, RetroButton::Style style, double fontSize, QWidget* parent) {
    auto* button = new RetroButton(record, style, fontSize, parent);
    button->setPadding(style == RetroButton::Style::plain ? 0 : buttonPaddingX, buttonPaddingY);
    return button;
}

StoragePicker::StoragePicker(ContentView& record, int width, QWidget* parent) : QComboBox(parent), m_record(record) {
    setFixedWidth(width);
    setFont(RetroStyle::font());
    setFocusPolicy(Qt::NoFocus);
    view()->setFont(RetroStyle::font());
    onAreasChanged(record, this, StateArea::settings, [this] { applyTheme(); });
    applyTheme();
}

void StoragePicker::setRows(const QList<std::pair<QString, QString>>& labelsAndTags) {
    bool same = count() == labelsAndTags.size();
    for (int i = 0; same && i < count(); ++i)
        same = itemText(i) == labelsAndTags[i].first && itemData(i).toString() == labelsAndTags[i].second;
    if (same)
        return;
    const QSignalBlocker quiet(this);
    clear();
    for (const auto& [label, tag] : labelsAndTags)
        addItem(label, tag);
}

void StoragePicker::selectTag(const std::optional<QString>& tag) {
    const QSignalBlocker quiet(this);
    setCurrentIndex(tag ? findData(*tag) : -1);
}

void StoragePicker::applyTheme() {
    const QColor accent = m_record.themeColor();
    if (accent == m_accent)
        return;
    m_accent = accent;
    setStyleSheet(QStringLiteral("QComboBox{background:black;color:%1;border:1px solid %2;padding:0 4px;}"
                                 "QComboBox:disabled{color:%4;border-color:%4;}"
                                 "QComboBox::drop-down{border:none;width:14px;}"
                                 "QComboBox QAbstractItemView{background:black;color:%1;border:1px solid %2;"
                                 "selection-background-color:%3;selection-color:black;outline:none;}")
                      .arg(RetroCss::rgba(accent, 0.9), RetroCss::rgba(accent, 0.65), RetroCss::rgba(accent, 0.95),
                           RetroCss::rgba(accent, 0.3)));
}

StorageTextLine* namedStorageLine(ContentView& record, QWidget& parent, const QString& name, double fontSize,
                                  Qt::TextElideMode elide, const QString& text) {
    auto* made = new StorageTextLine(record, fontSize, elide, &parent);
    made->setObjectName(name);
    made->setText(text);
    return made;
}
