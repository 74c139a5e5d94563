#include "support/HostilePlists.h"

namespace {

void appendBigEndian(QByteArray& out, quint64 value, int bytes) {
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8)
        out.append(char((value >> shift) & 0xFF));
}

} // namespace

namespace HostilePlists {

QByteArray binary(const QList<QByteArray>& objects, quint32 topObject) {
    QByteArray out("bplist00");
    QList<quint32> offsets;
    for (const QByteArray& object : objects) {
        offsets.append(quint32(out.size()));
        out += object;
    }
    const quint64 tableOffset = quint64(out.size());
    for (const quint32 offset : offsets)
        appendBigEndian(out, offset, 4);
    out += QByteArray(6, '\0');
    out.append(char(4)); // offset size
    out.append(char(4)); // reference size
    appendBigEndian(out, quint64(objects.size()), 8);
    appendBigEndian(out, topObject, 8);
    appendBigEndian(out, tableOffset, 8);
    return out;
}

QByteArray arrayObject(const QList<quint32>& references) {
    QByteArray out;
    if (references.size() < 15) {
        out.append(char(0xA0 | references.size()));
    } else {
        out.append(char(0xAF));
        out.append(char(0x12)); // a 4-byte integer holds the count
        appendBigEndian(out, quint64(references.size()), 4);
    }
    for (const quint32 reference : references)
        appendBigEndian(out, reference, 4);
    return out;
}

QByteArray nestedBinary(int depth) {
    QList<QByteArray> objects;
    objects.reserve(depth);
    for (int i = 0; i + 1 < depth; ++i)
        objects.append(arrayObject({quint32(i + 1)}));
    objects.append(arrayObject({}));
    return binary(objects);
}

QByteArray nestedXml(int depth) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" +
           QByteArray("<array>").repeated(depth) + QByteArray("</array>").repeated(depth) + "</plist>\n";
}

QByteArray nestedXmlJob(int depth) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>Label</key>"
           "<string>org.t.deep</string><key>Deep</key>" +
           QByteArray("<array>").repeated(depth) + QByteArray("</array>").repeated(depth) + "</dict></plist>\n";
}

} // namespace HostilePlists
