#pragma once

#include <QByteArray>

#include <memory>

// The one way into libplist. Its readers, writers and its free function recurse once per level of nesting, so a
// hostile file of a few hundred kilobytes nested thousands of levels deep would overflow the stack; and its binary
// reader builds a fresh copy of an object for every reference to it, so a small file can ask for terabytes; and its
// dictionaries file each key by comparing it with others, so a list of chosen keys can take minutes. The bytes are
// therefore measured first, without recursion, and such a list is refused before libplist sees it.
namespace PropertyList {

// Far deeper than any launchd job or Info.plist nests.
constexpr int maximumNesting = 64;

// A binary list may reference one object from many places, and libplist copies it for each reference, so a small
// file can unfold into billions of nodes; this many nodes, once unfolded, is far above any real list.
constexpr qint64 maximumUnfoldedNodes = 256 * 1024;

// The bytes the data objects, strings and keys of a list hold once built, each reference counted. Twice the largest
// list the program reads (8 MiB), so a list that shares nothing always fits, even one whose text is all UTF-16
// (which grows by half as UTF-8); a launchd job or an Info.plist holds a few kilobytes.
constexpr qint64 maximumUnfoldedBytes = 16 * 1024 * 1024;

// libplist 2.2 files each dictionary key by comparing it with the keys before it, past 250 entries those that share
// its bucket of an unseeded hash, and moves a repeated key by walking the entries: keys chosen to share a bucket make
// a dictionary cost its entries squared, minutes for a few megabytes. A launchd job or an Info.plist holds tens to a
// few hundred keys; at these bounds the worst such list reads in a few tenths of a second (startup_scan_bench).
constexpr qint64 maximumDictionaryEntries = 1024;
constexpr qint64 maximumEntries = 32 * 1024;

struct NodeFree {
    void operator()(void* node) const;
};
using Node = std::unique_ptr<void, NodeFree>; // a plist_t

// True when the arrays and dictionaries of the data (binary or XML) nest at most `limit` levels, the list builds
// into at most maximumUnfoldedBytes of data and text and its dictionaries hold at most maximumDictionaryEntries
// entries each and maximumEntries in all, a repeated key counted each time: for a binary list, counted over the
// unfolded tree, which must also hold a bounded number of nodes; an XML list holds no more text than its own size.
// A binary list whose object table cannot be walked is refused.
bool withinLimits(const QByteArray& data, int limit = maximumNesting);

// The parsed list (XML or binary); null when the data is empty, too large, too deep, holds too many keys or is not a
// property list.
Node parse(const QByteArray& data);

// The bytes the XML form of a parsed list takes at least: its strings and keys with their ampersands and angle
// brackets escaped, and its data in base64. libplist builds its XML by growing one buffer, which costs far more than
// this walk for a list of many megabytes, so a writer with a size limit asks first.
qint64 xmlBytesAtLeast(const void* node);

} // namespace PropertyList
