#pragma once

#include <QByteArray>

#include <memory>

// The one way into libplist. Its readers, writers and its free function recurse once per level of nesting, so a
// hostile file of a few hundred kilobytes nested thousands of levels deep would overflow the stack; the bytes are
// therefore measured first, without recursion, and such a list is refused before libplist sees it.
namespace PropertyList {

// Far deeper than any launchd job or Info.plist nests.
constexpr int maximumNesting = 64;

// A binary list may reference one object from many places, and libplist copies it for each reference, so a small
// file can unfold into billions of nodes; this many nodes, once unfolded, is far above any real list.
constexpr qint64 maximumUnfoldedNodes = 256 * 1024;

struct NodeFree {
    void operator()(void* node) const;
};
using Node = std::unique_ptr<void, NodeFree>; // a plist_t

// True when the arrays and dictionaries of the data (binary or XML) nest at most `limit` levels and, for a binary
// list, unfold into a bounded number of nodes. A binary list whose object table cannot be walked is refused.
bool withinLimits(const QByteArray& data, int limit = maximumNesting);

// The parsed list (XML or binary); null when the data is empty, too large, too deep or not a property list.
Node parse(const QByteArray& data);

} // namespace PropertyList
