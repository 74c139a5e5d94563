#pragma once

#include <QString>
#include <QStringView>

// Blanks inside a line of tool output or typed text. Line breaks are never blanks here: splitting lines is the
// caller's business.
namespace TextBlanks {

// A tab or any Unicode space separator (the no-break and ideographic spaces included).
bool isBlank(QChar c);
QString trimBlanks(QStringView text);

// An ASCII space or tab only, for output whose columns are laid out with those two.
bool isSpaceOrTab(QChar c);
QString trimSpacesAndTabs(QStringView text);

} // namespace TextBlanks
