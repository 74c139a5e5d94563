#pragma once

#include <QColor>
#include <QString>

#include <array>
#include <optional>

// The eight accent colours on black.
enum class ControlTheme { green, yellow, blue, red, orange, cyan, white, gray };

namespace ControlThemes {
inline constexpr std::array<ControlTheme, 8> all = {ControlTheme::green, ControlTheme::yellow, ControlTheme::blue,
                                                    ControlTheme::red,   ControlTheme::orange, ControlTheme::cyan,
                                                    ControlTheme::white, ControlTheme::gray};

QString rawValue(ControlTheme theme);
std::optional<ControlTheme> fromRawValue(const QString& raw); // exact, case-sensitive, no trimming
QColor color(ControlTheme theme);
// The accent a stored theme name draws with: green for a name that is no theme.
QColor accentFor(const QString& storedRaw);
} // namespace ControlThemes

// A colour from a hexadecimal text such as "#ff4d6d"; an unreadable text gives black.
QColor colorFromHex(const QString& text);
