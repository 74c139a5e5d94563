#pragma once

#include <QHBoxLayout>
#include <QVBoxLayout>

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
