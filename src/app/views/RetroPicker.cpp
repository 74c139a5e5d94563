#include "app/views/RetroPicker.h"

#include "app/ContentView.h"
#include "app/views/RetroCss.h"
#include "app/views/RetroStyle.h"
#include "app/views/RetroText.h"

#include <QAbstractItemView>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <algorithm>

RetroPicker::RetroPicker(ContentView& record, int width, QWidget* parent)
    : QComboBox(parent), m_record(record), m_width(width) {
    setFixedWidth(width);
    setFont(RetroStyle::font());
    setFocusPolicy(Qt::NoFocus);
    view()->setFont(RetroStyle::font());
    view()->setTextElideMode(Qt::ElideMiddle);
    connect(this, &QComboBox::activated, this, [this](int index) { Q_EMIT tagPicked(itemData(index).toString()); });
    refresh();
}

void RetroPicker::setNarrowest(int narrowest) {
    setMinimumWidth(std::min(narrowest, m_width));
}

QSize RetroPicker::sizeHint() const {
    return {m_width, QComboBox::sizeHint().height()};
}

void RetroPicker::setRows(const QList<std::pair<QString, QString>>& labelsAndTags) {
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

void RetroPicker::selectTag(const std::optional<QString>& tag) {
    const QSignalBlocker quiet(this);
    setCurrentIndex(tag ? findData(*tag) : -1);
}

void RetroPicker::refresh() {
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

void RetroPicker::paintEvent(QPaintEvent*) {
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
