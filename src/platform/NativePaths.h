#pragma once

#include <string>
#include <string_view>

// Paths as the system calls take them: bytes, joined and split at '/' without any decoding.
namespace NativePaths {

// `name` inside `folder`, with exactly one '/' between them.
std::string childPath(std::string_view folder, std::string_view name);
// The same, written into `path` (whose storage is reused).
void assignChildPath(std::string& path, std::string_view folder, std::string_view name);

// The folder holding an absolute path without a trailing '/'; "/" for an entry of the root.
std::string parentOf(const std::string& path);

// "." or "..", the entries a listing returns besides the folder's own.
bool isDotOrDotDot(const char* name);

} // namespace NativePaths
