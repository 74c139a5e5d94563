#pragma once

#include <QString>

#include <optional>

// The CFBundleIdentifier that a bundle declares in Contents/Info.plist (XML or binary). None when the file is
// missing, unreadable, not a property list or declares no identifier.
std::optional<QString> readBundleIdentifier(const QString& bundlePath);

// True for a reverse-DNS name: at least two non-empty labels separated by ".", each made of A-Z, a-z, 0-9 and
// "-". Only such an identifier is used to build Library paths or a Spotlight query, so a name taken from a
// bundle cannot step out of a folder or change what the query matches.
bool isReverseDnsIdentifier(const QString& identifier);
