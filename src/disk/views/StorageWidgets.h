#pragma once

#include "app/views/RetroButton.h"

class ContentView;

// A button of the disk sections, with an object name when one is given: its label is read from `label` at each
// refresh, with a margin of three points above and below.
RetroButton* storageButton(ContentView& record, RetroButton::TextSource label, RetroButton::Style style,
                           double fontSize, QWidget* parent, const QString& name = QString());
