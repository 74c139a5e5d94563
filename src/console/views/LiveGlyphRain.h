#pragma once

class ContentView;
class MatrixGlyphRainPanel;
class QWidget;

// The left column's rain: it falls while a background task runs, with the live activity lines as its text.
MatrixGlyphRainPanel* makeLiveGlyphRainPanel(ContentView& record, QWidget* parent);
