#pragma once

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <initializer_list>

// The stacks and rows the sections are built of: no margins of their own, their items `spacing` apart. With no
// owner, the layout is to be added into another one.
inline QVBoxLayout* bareColumn(QWidget* owner, int spacing) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

inline QHBoxLayout* bareRow(QWidget* owner, int spacing) {
    auto* layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// A row of buttons from its leading edge, `spacing` apart, each centred on the row's height; the rest of the row
// stays empty. It has no owner: it is added into another layout, or set on a widget.
inline QHBoxLayout* buttonRow(std::initializer_list<QWidget*> buttons, int spacing = 8) {
    QHBoxLayout* row = bareRow(nullptr, spacing);
    for (QWidget* button : buttons)
        row->addWidget(button, 0, Qt::AlignVCenter);
    row->addStretch(1);
    return row;
}

// The same row with its buttons against its trailing edge, after `labels` from its leading edge (none for a
// dialog's answers).
inline QHBoxLayout* trailingButtonRow(std::initializer_list<QWidget*> labels, std::initializer_list<QWidget*> buttons,
                                      int spacing = 8) {
    QHBoxLayout* row = bareRow(nullptr, spacing);
    for (QWidget* label : labels)
        row->addWidget(label, 0, Qt::AlignVCenter);
    row->addStretch(1);
    for (QWidget* button : buttons)
        row->addWidget(button, 0, Qt::AlignVCenter);
    return row;
}
