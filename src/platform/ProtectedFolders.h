#pragma once

#include "platform/FileSystemCalls.h"

#include <string>

// The folders nothing may remove or empty: /, the user's home folder and every folder above it. Home is both the
// password entry's folder, which $HOME cannot change, and $HOME, where the user's programs keep their things:
// either one is refused.
namespace ProtectedFolders {

// Whether the folder, as a status call found it, is / or one of the home folders or a folder above one. A home
// folder is found by the system, not by its spelling: a trailing slash, a "..", or a link on its way name the same
// folder, and the folders above it are its real parents.
bool isHomeOrAbove(const EntryStatus& folder);

// The user's home folder from the password database.
std::string passwordHome();

} // namespace ProtectedFolders
