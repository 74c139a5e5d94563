#include "apps/BundleIdentifier.h"

#include <QFile>

#include <plist/plist.h>

#include <cstdlib>
#include <memory>

#include <sys/stat.h>

namespace {

// Far above any real Info.plist; a larger file is not one.
constexpr qint64 maximumInfoPlistBytes = 8 * 1024 * 1024;

std::optional<QByteArray> readSmallRegularFile(const QString& path) {
    struct stat info {};
    // stat, not lstat: a bundle may link its Info.plist, but a FIFO or device would block or never end.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_size > maximumInfoPlistBytes)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.read(maximumInfoPlistBytes);
}

} // namespace

std::optional<QString> readBundleIdentifier(const QString& bundlePath) {
    const auto data = readSmallRegularFile(bundlePath + QStringLiteral("/Contents/Info.plist"));
    if (!data || data->isEmpty())
        return std::nullopt;
    plist_t root = nullptr;
    plist_from_memory(data->constData(), uint32_t(data->size()), &root);
    if (root == nullptr)
        return std::nullopt;
    const std::unique_ptr<void, void (*)(plist_t)> owner(root, plist_free);
    if (plist_get_node_type(root) != PLIST_DICT)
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

bool isReverseDnsIdentifier(const QString& identifier) {
    const QStringList labels = identifier.split(QLatin1Char('.'));
    if (labels.size() < 2)
        return false;
    for (const QString& label : labels) {
        if (label.isEmpty())
            return false;
        for (const QChar c : label) {
            const char16_t u = c.unicode();
            const bool allowed =
                (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'-';
            if (!allowed)
                return false;
        }
    }
    return true;
}
