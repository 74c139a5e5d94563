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

// A row of buttons from its leading edge, `spacing` apart; the rest of the row stays empty. It has no owner: it is
// added into another layout.
inline QHBoxLayout* buttonRow(std::initializer_list<QWidget*> buttons, int spacing = 8) {
    QHBoxLayout* row = bareRow(nullptr, spacing);
    for (QWidget* button : buttons)
        row->addWidget(button);
    row->addStretch(1);
    return row;
}
