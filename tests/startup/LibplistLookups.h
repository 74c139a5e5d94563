#pragma once

#include <QtGlobal>

// How many times the program asked libplist for an array item by index or a dictionary item by key. libplist 2.2
// answers both by walking the container from its first child, so a reader that makes one lookup per element is
// quadratic in the container's length. The test binary stands in for those two functions (its definitions come
// before the library's) and passes each call on; libplist's calls to itself are not counted.
namespace LibplistLookups {

qint64 count();

} // namespace LibplistLookups
