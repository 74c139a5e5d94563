#include "apps/BundleIdentifier.h"

#include "platform/PropertyList.h"
#include "platform/RegularFile.h"

#include <plist/plist.h>

#include <algorithm>
#include <cstdlib>

namespace {

// Far above any real Info.plist; a larger file is not one.
constexpr qint64 maximumInfoPlistBytes = 8 * 1024 * 1024;

} // namespace

std::optional<QString> readBundleIdentifier(const QString& bundlePath) {
    const auto data = RegularFile::read(bundlePath + QStringLiteral("/Contents/Info.plist"), maximumInfoPlistBytes);
    if (!data)
        return std::nullopt;
    const PropertyList::Node owner = PropertyList::parse(*data);
    plist_t root = owner.get();
    if (root == nullptr || plist_get_node_type(root) != PLIST_DICT)
        return std::nullopt;
    plist_t node = plist_dict_get_item(root, "CFBundleIdentifier");
    if (node == nullptr || plist_get_node_type(node) != PLIST_STRING)
        return std::nullopt;
    char* text = nullptr;
    plist_get_string_val(node, &text);
    if (text == nullptr)
        return std::nullopt;
    QString identifier = QString::fromUtf8(text);
    std::free(text);
    return identifier;
}

bool isUsableAsPathComponent(const QString& identifier) {
    return !identifier.isEmpty() && identifier != QLatin1String(".") && identifier != QLatin1String("..") &&
           !identifier.contains(QLatin1Char('/')) && !identifier.contains(QChar(u'\0'));
}

bool isSpotlightQueryIdentifier(const QString& identifier) {
    if (!isUsableAsPathComponent(identifier))
        return false;
    return std::all_of(identifier.begin(), identifier.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'.' ||
               u == u'-' || u == u'_';
    });
}
