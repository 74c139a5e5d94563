#pragma once

#include <QString>

#include <optional>

// The CFBundleIdentifier that a bundle declares in Contents/Info.plist (XML or binary). None when the file is
// missing, not a regular file (a link, a pipe or a device is never opened), unreadable, not a property list, nested
// too deep or declares no identifier.
std::optional<QString> readBundleIdentifier(const QString& bundlePath);

// True for an identifier that names exactly one path component: not empty, neither "." nor "..", without "/" or
// NUL. Only such an identifier is appended to a Library folder, so it cannot step out of it.
bool isUsableAsPathComponent(const QString& identifier);

// True for an identifier usable as one path component that holds only ASCII letters, digits, ".", "-" and "_", so
// it cannot change what a Spotlight query matches.
bool isSpotlightQueryIdentifier(const QString& identifier);
