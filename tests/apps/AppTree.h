#pragma once

#include "support/QtPrinters.h"

#include <QString>
#include <QTemporaryDir>

#include <optional>

// Builds application bundles, Library folders and fake tools in a temporary tree.
inline constexpr qint64 MiB = 1024 * 1024;

namespace AppTree {

enum class PlistFormat { xml, binary };

void writeFile(const QString& path, qint64 bytes); // sparse when large, so gigabyte files cost nothing
void writeText(const QString& path, const QByteArray& text);
void writeInfoPlist(const QString& bundlePath, const QString& identifier, PlistFormat format);

// Foo.app with Contents/MacOS/Foo of the given size and, when given, an Info.plist declaring the identifier.
QString makeBundle(const QString& folder, const QString& name, qint64 bytes,
                   const std::optional<QString>& identifier = std::nullopt, PlistFormat format = PlistFormat::xml);

// An executable /bin/sh script.
QString makeScript(const QString& path, const QByteArray& body);

} // namespace AppTree
