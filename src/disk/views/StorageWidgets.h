#pragma once

#include "app/views/RetroButton.h"
#include "app/views/RetroText.h"

#include <QWidget>

class ContentView;

// The small pieces the storage section is built from, drawn in the theme colour on black.

// A kit text line with an object name (for tests and lookups) and its first text.
RetroText* namedStorageLine(ContentView& record, QWidget& parent, const QString& name, double fontSize,
                            Qt::TextElideMode elide, const QString& text = QString());

// A button of the storage sections, with an object name when one is given: its label is its text(), with a margin
// of three points above and below.
RetroButton* storageButton(ContentView& record, RetroButton::Style style, double fontSize, QWidget* parent,
                           const QString& name = QString());
