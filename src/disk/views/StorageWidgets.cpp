#include "disk/views/StorageWidgets.h"

#include "app/ContentView.h"
#include "app/views/RecordWatch.h"
#include "app/views/RetroCss.h"
#include "app/views/RetroStyle.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <algorithm>

namespace {
constexpr int storageButtonPaddingX = 8;
constexpr int storageButtonPaddingY = 3;
} // namespace

RetroButton* storageButton(ContentView& record, RetroButton::Style style, double fontSize, QWidget* parent,
                           const QString& name) {
    auto* button = new RetroButton(record, style, fontSize, parent);
    button->setObjectName(name);
    button->setPadding(style == RetroButton::Style::plain ? 0 : storageButtonPaddingX, storageButtonPaddingY);
    return button;
}

StoragePicker::StoragePicker(ContentView& record, int width, QWidget* parent)
    : QComboBox(parent), m_record(record), m_width(width) {
    setFixedWidth(width);
    setFont(RetroStyle::font());
    setFocusPolicy(Qt::NoFocus);
    view()->setFont(RetroStyle::font());
    view()->setTextElideMode(Qt::ElideMiddle);
    onAreasChanged(record, this, StateArea::settings, [this] { applyTheme(); });
    applyTheme();
}

void StoragePicker::setNarrowest(int narrowest) {
    setMinimumWidth(std::min(narrowest, m_width));
}

QSize StoragePicker::sizeHint() const {
    return {m_width, QComboBox::sizeHint().height()};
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

void StoragePicker::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    // The style would cut the label at the field's edge, mid-word; the label keeps the list's shortening instead.
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    option.currentText =
        RetroText::laidOut(option.currentText, font(), field.width() - 2, 1, view()->textElideMode()).value(0);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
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

RetroText* namedStorageLine(ContentView& record, QWidget& parent, const QString& name, double fontSize,
                            Qt::TextElideMode elide, const QString& text) {
    auto* made = new RetroText(record, fontSize, &parent);
    made->setObjectName(name);
    made->setElideMode(elide);
    made->setText(text);
    return made;
}
