#include "support/HostilePlists.h"

namespace {

void appendBigEndian(QByteArray& out, quint64 value, int bytes) {
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8)
        out.append(char((value >> shift) & 0xFF));
}

// A marker of the given type with its count: in the low nibble, or after it as a 4-byte integer object.
QByteArray counted(uchar type, quint64 count) {
    QByteArray out;
    if (count < 15) {
        out.append(char((type << 4) | count));
    } else {
        out.append(char((type << 4) | 0x0F));
        out.append(char(0x12));
        appendBigEndian(out, count, 4);
    }
    return out;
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
    QByteArray out = counted(0xA, quint64(references.size()));
    for (const quint32 reference : references)
        appendBigEndian(out, reference, 4);
    return out;
}

QByteArray dictionaryObject(const QList<quint32>& keys, const QList<quint32>& values) {
    QByteArray out = counted(0xD, quint64(keys.size()));
    for (const QList<quint32>* references : {&keys, &values}) {
        for (const quint32 reference : *references)
            appendBigEndian(out, reference, 4);
    }
    return out;
}

QByteArray dataObject(qsizetype bytes) {
    return counted(0x4, quint64(bytes)) + QByteArray(bytes, 'd');
}

QByteArray stringObject(const QByteArray& ascii) {
    return counted(0x5, quint64(ascii.size())) + ascii;
}

QByteArray euroSignsObject(qsizetype count) {
    return counted(0x6, quint64(count)) + QByteArray("\x20\xAC", 2).repeated(count);
}

QByteArray sharedObjectJob(int copies, const QByteArray& object) {
    QList<quint32> blobs(copies, 7);
    return binary({dictionaryObject({1, 2, 3}, {4, 5, 6}), stringObject("Label"), stringObject("Program"),
                   stringObject("Blob"), stringObject("org.t.shared"), stringObject("/usr/local/bin/shared"),
                   arrayObject(blobs), object});
}

QByteArray sharedDataJob(int copies, qsizetype bytes) {
    return sharedObjectJob(copies, dataObject(bytes));
}

QByteArray manyArgumentsJob(int references) {
    QList<quint32> arguments(references + 1, 6);
    arguments[0] = 5;
    return binary({dictionaryObject({1, 2}, {3, 4}), stringObject("Label"), stringObject("ProgramArguments"),
                   stringObject("org.t.arguments"), arrayObject(arguments), stringObject("/usr/local/bin/first"),
                   stringObject("")});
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
