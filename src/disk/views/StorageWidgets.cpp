#include "disk/views/StorageWidgets.h"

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

RetroText* namedStorageLine(ContentView& record, QWidget& parent, const QString& name, double fontSize,
                            Qt::TextElideMode elide, const QString& text) {
    auto* made = new RetroText(record, fontSize, &parent);
    made->setObjectName(name);
    made->setElideMode(elide);
    made->setText(text);
    return made;
}
