#include "AppTree.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <plist/plist.h>

#include <gtest/gtest.h>

namespace AppTree {

void writeFile(const QString& path, qint64 bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_TRUE(file.resize(bytes));
}

void writeText(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(text);
}

void writeInfoPlist(const QString& bundlePath, const QString& identifier, PlistFormat format) {
    plist_t dict = plist_new_dict();
    plist_dict_set_item(dict, "CFBundleIdentifier", plist_new_string(identifier.toUtf8().constData()));
    plist_dict_set_item(dict, "CFBundleName", plist_new_string("Test"));
    char* data = nullptr;
    uint32_t length = 0;
    if (format == PlistFormat::binary)
        plist_to_bin(dict, &data, &length);
    else
        plist_to_xml(dict, &data, &length);
    ASSERT_NE(data, nullptr);
    writeText(bundlePath + QStringLiteral("/Contents/Info.plist"), QByteArray(data, qsizetype(length)));
    if (format == PlistFormat::binary)
        plist_to_bin_free(data);
    else
        plist_to_xml_free(data);
    plist_free(dict);
}

QString makeBundle(const QString& folder, const QString& name, qint64 bytes, const std::optional<QString>& identifier,
                   PlistFormat format) {
    const QString bundle = folder + QLatin1Char('/') + name + QStringLiteral(".app");
    writeFile(bundle + QStringLiteral("/Contents/MacOS/") + name, bytes);
    if (identifier)
        writeInfoPlist(bundle, *identifier, format);
    return bundle;
}

QString makeScript(const QString& path, const QByteArray& body) {
    return writeShellScript(path, body);
}

} // namespace AppTree
