#pragma once

#include "app/views/FramedBox.h"

// The left column box: 260 wide, padded 12, black, theme border at 0.75.
class LeftColumn final : public FramedBox {
    Q_OBJECT
public:
    explicit LeftColumn(ContentView& record, QWidget* parent = nullptr);
};
