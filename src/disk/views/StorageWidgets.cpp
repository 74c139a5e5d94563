#include "disk/views/StorageWidgets.h"

namespace {
constexpr int storageButtonPaddingX = 8;
constexpr int storageButtonPaddingY = 3;
} // namespace

RetroButton* storageButton(ContentView& record, RetroButton::TextSource label, RetroButton::Style style,
                           double fontSize, QWidget* parent, const QString& name) {
    auto* button = new RetroButton(record, std::move(label), style, parent);
    button->setObjectName(name);
    button->setFontSize(fontSize);
    button->setPadding(style == RetroButton::Style::plain ? 0 : storageButtonPaddingX, storageButtonPaddingY);
    return button;
}
