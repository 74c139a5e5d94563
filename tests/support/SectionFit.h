#pragma once

#include <QStringList>

class MainPanel;

// What of the section shown in `panel` does not fit across it at its current width: the frame running past the
// panel it scrolls in, a widget of the section running past the section's right edge, a button narrower than its
// label. One line per fault, naming the widget; empty when everything fits.
QStringList sectionFitFaults(const MainPanel& panel);
