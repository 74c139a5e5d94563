/*
 * Encodes property lists by hand, in XML and in the binary format. The object functions each
 * encode one object and name others by number, which is the object's position in the list given to
 * binary. That function joins the encodings and adds the offsets a reader needs to find them,
 * without checking that the numbers exist. The job functions lay out such lists with fixed or
 * counted numbers, so moving an object means changing the references to it. One object may be
 * referred to many times, which keeps a file small while its expanded content is huge.
 */
#include "support/HostilePlists.h"

#include <QHash>

namespace {

// Writes the highest byte first: 0x0102 in 4 bytes gives 00 00 01 02. Higher bytes that do not fit
// are dropped.
void appendBigEndian(QByteArray& out, quint64 value, int bytes) {
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8)
        out.append(char((value >> shift) & 0xFF));
}

// A marker of the given type with its count: in the low nibble, or after it as a 4-byte integer object.
QByteArray counted(uchar type, quint64 count) {
    QByteArray out;
    // Nibble 15 is reserved to say that the count follows, so 14 is the largest count held in the
    // marker. An array of 14 starts with AE, one of 20 with AF 12 00 00 00 14, where 12 marks an
    // integer of 4 bytes.
    if (count < 15) {
        out.append(char((type << 4) | count));
    } else {
        out.append(char((type << 4) | 0x0F));
        out.append(char(0x12));
        appendBigEndian(out, count, 4);
    }
    return out;
}

QByteArray xmlEntries(const QList<QByteArray>& keys) {
    QByteArray out;
    for (const QByteArray& key : keys)
        out += "<key>" + key + "</key><true/>";
    return out;
}

// The binary form of manyKeysJob: one string object per distinct key, one true object for every value.
class KeyedBinary {
public:
    // An instance builds one job: the numbers kept in m_strings point into m_objects, which starts
    // afresh here.
    QByteArray job(const QList<QByteArray>& keys, int tables, const QList<QByteArray>& tableKeys) {
        // Object 0, the job's dictionary, is filled in once the references it holds are known.
        m_objects = {QByteArray(), QByteArray("\x09", 1)};
        // Objects 0 and 1 are taken, so "Label" becomes object 2 and its value object 3.
        QList<quint32> jobKeys{string("Label")};
        QList<quint32> jobValues{string("org.t.keys")};
        entries(keys, jobKeys, jobValues);
        if (tables > 0) {
            QList<quint32> tableKeyObjects;
            QList<quint32> tableValues;
            entries(tableKeys, tableKeyObjects, tableValues);
            // The table is encoded once; each further table costs only one 4-byte reference in the
            // array below.
            const quint32 table = add(HostilePlists::dictionaryObject(tableKeyObjects, tableValues));
            jobKeys.append(string("Tables"));
            jobValues.append(add(HostilePlists::arrayObject(QList<quint32>(tables, table))));
        }
        m_objects[0] = HostilePlists::dictionaryObject(jobKeys, jobValues);
        return HostilePlists::binary(m_objects);
    }

private:
    static constexpr quint32 trueObject = 1;

    quint32 add(const QByteArray& object) {
        m_objects.append(object);
        return quint32(m_objects.size() - 1);
    }

    // Equal texts share one object, so a repeated key adds another pair of references to the
    // dictionary but no second string.
    quint32 string(const QByteArray& text) {
        const auto found = m_strings.constFind(text);
        if (found != m_strings.constEnd())
            return *found;
        const quint32 object = add(HostilePlists::stringObject(text));
        m_strings.insert(text, object);
        return object;
    }

    void entries(const QList<QByteArray>& keys, QList<quint32>& keyObjects, QList<quint32>& values) {
        for (const QByteArray& key : keys) {
            keyObjects.append(string(key));
            values.append(trueObject);
        }
    }

    QList<QByteArray> m_objects;
    QHash<QByteArray, quint32> m_strings;
};

} // namespace

namespace HostilePlists {

// The layout is the 8-byte header, the objects, the table of their offsets and a trailer. Offsets
// count from the start of the file, so object 0 is at 8.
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
    // The trailer must be exactly 32 bytes, since readers locate it from the end of the file:
    // these 6, the two sizes and three 8-byte numbers.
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

// All key references come first, then all value references. Only the keys are counted, so both
// lists must have the same length.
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

// The count is in UTF-16 units, not bytes: two signs give 62 20 AC 20 AC.
QByteArray euroSignsObject(qsizetype count) {
    return counted(0x6, quint64(count)) + QByteArray("\x20\xAC", 2).repeated(count);
}

QByteArray sharedObjectJob(int copies, const QByteArray& object) {
    // Object 7 is the shared one, last in the list below. With 1000 copies of 1,000,000 data bytes
    // the file stays near one megabyte, while a reader that expands each reference gets a thousand
    // times the data.
    QList<quint32> blobs(copies, 7);
    return binary({dictionaryObject({1, 2, 3}, {4, 5, 6}), stringObject("Label"), stringObject("Program"),
                   stringObject("Blob"), stringObject("org.t.shared"), stringObject("/usr/local/bin/shared"),
                   arrayObject(blobs), object});
}

QByteArray sharedDataJob(int copies, qsizetype bytes) {
    return sharedObjectJob(copies, dataObject(bytes));
}

QByteArray manyArgumentsJob(int references) {
    // Every entry starts as object 6, the empty string; the first is then pointed at object 5, the
    // program path.
    QList<quint32> arguments(references + 1, 6);
    arguments[0] = 5;
    return binary({dictionaryObject({1, 2}, {3, 4}), stringObject("Label"), stringObject("ProgramArguments"),
                   stringObject("org.t.arguments"), arrayObject(arguments), stringObject("/usr/local/bin/first"),
                   stringObject("")});
}

QByteArray nestedBinary(int depth) {
    QList<QByteArray> objects;
    objects.reserve(depth);
    // Array i holds only array i + 1, and the last is empty: depth 3 gives 0 holding 1 holding 2.
    // A depth of 0 still yields one empty array.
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

QList<QByteArray> collidingKeys(int count, const QByteArray& prefix) {
    static const QByteArray alphabet("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    constexpr quint32 bucketMask = 0xFFF;
    constexpr quint32 bucket = 0x123;
    const auto hashed = [](quint32 hash, const QByteArray& text) {
        for (const char c : text)
            hash = hash * 33 + quint32(c);
        return hash;
    };
    // The hash runs from left to right, so the prefix's part is computed once and continued for
    // each stem.
    const quint32 prefixHash = hashed(5381, prefix);
    QList<QByteArray> keys;
    keys.reserve(count);
    QByteArray stem(5, '0');
    // Each n is written in base 62 with its lowest digit first, so 62 gives "01000". Different
    // numbers give different stems, and so different keys, up to 62^5.
    for (quint64 n = 0; keys.size() < count; ++n) {
        quint64 digits = n;
        for (char& c : stem) {
            c = alphabet.at(qsizetype(digits % quint64(alphabet.size())));
            digits /= quint64(alphabet.size());
        }
        // The one last character, if any, that brings the hash into the bucket.
        const quint32 last = (bucket - hashed(prefixHash, stem) * 33) & bucketMask;
        // If the stem brings the low 12 bits to 0x0F2 before the last character, 0x31 is needed,
        // the digit 1, and the key is kept. The range test must come before the cast: 0x131 would
        // be cut to 0x31 and give a key in another bucket.
        if (last < 128 && alphabet.contains(char(last)))
            keys.append(prefix + stem + char(last));
    }
    return keys;
}

QByteArray manyKeysJob(Format format, const QList<QByteArray>& keys, int tables, const QList<QByteArray>& tableKeys) {
    if (format == Format::binary)
        return KeyedBinary().job(keys, tables, tableKeys);
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>Label</key>"
                     "<string>org.t.keys</string>" +
                     xmlEntries(keys);
    // The XML text grows with tables times tableKeys, as each dictionary is written in full.
    if (tables > 0)
        out +=
            "<key>Tables</key><array>" + ("<dict>" + xmlEntries(tableKeys) + "</dict>").repeated(tables) + "</array>";
    return out + "</dict></plist>\n";
}

} // namespace HostilePlists
