#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <string>
#include <string_view>

// File names on this system are bytes, not always valid UTF-8. A byte that is not part of valid UTF-8 becomes
// U+DC80 + byte (a lone surrogate), so two names that differ only in such bytes stay two different paths and
// toNative() gives back the exact bytes to open or reveal the file.
namespace StoragePaths {
QString fromNative(QByteArrayView bytes);
QByteArray toNative(const QString& path);
// Ascending order by Unicode scalar values of the composed (NFC) form; true when a goes before b.
bool codePointLess(const QString& a, const QString& b);
// The text in its composed (NFC) form; text made only of code points below U+0300 is already composed.
QString composed(const QString& text);

// The same order on path bytes, with paths that compose to the same text ordered by their bytes, so that no two
// different paths tie. Valid UTF-8 made of code points below U+0300 is already composed and sorts by its bytes.
bool nativeLess(std::string_view a, std::string_view b);
bool isPlainText(std::string_view bytes);
// A key whose lexicographic order is codePointLess() on the composed text of `bytes`.
std::u16string orderKey(std::string_view bytes);
} // namespace StoragePaths
