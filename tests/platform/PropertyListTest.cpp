#include "platform/PropertyList.h"
#include "support/HostilePlists.h"

#include <plist/plist.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

using namespace HostilePlists;

TEST(PropertyListLimits, NestingUpToTheLimitParsesDeeperIsRefused) {
    const int limit = PropertyList::maximumNesting;
    struct Case {
        const char* label;
        QByteArray data;
        bool accepted;
    };
    const Case cases[] = {
        {"binary at the limit", nestedBinary(limit), true},
        {"binary one deeper", nestedBinary(limit + 1), false},
        {"binary 200k deep", nestedBinary(200000), false},
        {"XML at the limit", nestedXml(limit), true},
        {"XML one deeper", nestedXml(limit + 1), false},
        {"XML 200k deep", nestedXml(200000), false},
        {"XML empty element one deeper",
         "<plist>" + QByteArray("<dict>").repeated(limit) + "<array/>" + QByteArray("</dict>").repeated(limit) +
             "</plist>",
         false},
        {"XML: tags in comments, CDATA and strings do not count",
         "<plist><array><!--" + QByteArray("<array>").repeated(100) + "--><string><![CDATA[" +
             QByteArray("<dict>").repeated(100) + "]]></string><string>&lt;array&gt;</string></array></plist>",
         true},
        {"XML: siblings do not add up",
         "<plist><array>" + QByteArray("<array></array><dict/>").repeated(500) + "</array></plist>", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PropertyList::withinLimits(c.data), c.accepted) << c.label;
        EXPECT_EQ(PropertyList::parse(c.data) != nullptr, c.accepted) << c.label;
    }
}

// libplist decodes each "&amp;" by moving the rest of its text: many in one long text would take minutes to read.
TEST(PropertyListLimits, XmlTextOfManyCharacterReferencesIsRefused) {
    const auto job = [](const QByteArray& label, int copies = 1) {
        QByteArray strings;
        for (int i = 0; i < copies; ++i)
            strings += "<string>" + label + "</string>";
        return "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Label</key><array>" + strings +
               "</array></dict></plist>";
    };
    const auto references = [](qsizetype count) { return QByteArray("&amp;").repeated(count); };
    struct Case {
        const char* label;
        QByteArray data;
        bool accepted;
    };
    const Case cases[] = {
        {"a few references", job("Tom &amp; Jerry &lt;3"), true},
        {"a thousand references", job(references(1000)), true},
        {"a text of 100 000 references", job(references(100000)), false},
        {"a thousand references before a megabyte of text", job(references(1000) + QByteArray(1 << 20, 'a')), true},
        {"twenty thousand references before four megabytes", job(references(20000) + QByteArray(4 << 20, 'a')), false},
        {"many texts of 4 000 references", job(references(4000), 2000), false},
        {"a megabyte of plain text", job(QByteArray(1 << 20, 'a')), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PropertyList::withinLimits(c.data), c.accepted) << c.label;
        EXPECT_EQ(PropertyList::parse(c.data) != nullptr, c.accepted) << c.label;
    }
}

TEST(PropertyListLimits, BinaryListsThatUnfoldWithoutEndOrLieAreRefused) {
    // Forty arrays each holding the next one twice: 112 bytes that unfold into 2^40 nodes.
    QList<QByteArray> doubling;
    for (quint32 i = 0; i < 40; ++i)
        doubling.append(arrayObject({i + 1, i + 1}));
    doubling.append(arrayObject({}));
    const QByteArray shared = binary({arrayObject({1, 1, 1}), arrayObject({})});
    const QByteArray valid = binary({arrayObject({1}), arrayObject({})});

    struct Case {
        const char* label;
        QByteArray data;
        bool accepted;
    };
    const Case cases[] = {
        {"a small shared object", shared, true},
        {"a doubling chain", binary(doubling), false},
        {"an array holding itself", binary({arrayObject({0})}), false},
        {"a reference past the last object", binary({arrayObject({7})}), false},
        {"a top object past the last one", binary({arrayObject({})}, 3), false},
        {"a cut trailer", valid.chopped(1), false},
        {"only the header", QByteArray("bplist00"), false},
        {"a large count with few references", binary({QByteArray("\xAF\x13\x00\x00\x00\x01\x00\x00\x00\x00", 10)}),
         false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PropertyList::withinLimits(c.data), c.accepted) << c.label;

    const PropertyList::Node parsed = PropertyList::parse(shared);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(plist_array_get_size(parsed.get()), 3u);
}

namespace {

template <size_t N> QByteArray withNul(const char (&text)[N]) {
    return QByteArray(text, N - 1);
}

// How deep the arrays and dictionaries of a parsed list really nest, and what it really holds in data, strings and
// keys, walked without recursion.
struct BuiltTree {
    int depth = 0;
    qint64 bytes = 0;
};

BuiltTree builtTree(plist_t root) {
    BuiltTree built;
    std::vector<std::pair<plist_t, int>> pending{{root, 1}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        uint64_t length = 0;
        switch (plist_get_node_type(node)) {
        case PLIST_ARRAY: {
            built.depth = std::max(built.depth, depth);
            // libplist finds an item by index by walking from the array's start: its iterator keeps this linear.
            plist_array_iter it = nullptr;
            plist_array_new_iter(node, &it);
            for (plist_t item = nullptr;;) {
                plist_array_next_item(node, it, &item);
                if (!item)
                    break;
                pending.emplace_back(item, depth + 1);
            }
            free(it);
            break;
        }
        case PLIST_DICT: {
            built.depth = std::max(built.depth, depth);
            plist_dict_iter it = nullptr;
            plist_dict_new_iter(node, &it);
            for (;;) {
                char* key = nullptr;
                plist_t value = nullptr;
                plist_dict_next_item(node, it, &key, &value);
                if (key)
                    built.bytes += qint64(std::strlen(key));
                free(key);
                if (!value)
                    break;
                pending.emplace_back(value, depth + 1);
            }
            free(it);
            break;
        }
        case PLIST_DATA:
            plist_get_data_ptr(node, &length);
            built.bytes += qint64(length);
            break;
        case PLIST_STRING:
            plist_get_string_ptr(node, &length);
            built.bytes += qint64(length);
            break;
        default:
            break;
        }
    }
    return built;
}

int builtDepth(plist_t root) {
    return builtTree(root).depth;
}

qint64 builtBytes(plist_t root) {
    return builtTree(root).bytes;
}

class HostileDocuments {
public:
    explicit HostileDocuments(unsigned seed) : m_random(seed) {}

    // A list nested `depth` levels, each tag spelled one of the ways libplist reads alike, with comments, CDATA,
    // processing instructions and look-alike tags in between.
    QByteArray xml(int depth) {
        static const QByteArray prologues[] = {
            "",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n",
            "<?xml version=\"1.0\"?><!DOCTYPE plist PUBLIC \"-//x//EN\" \"x.dtd\">",
            "<!DOCTYPE plist [ <!ENTITY a \">\"> <!-- ]> -->",
            "<?pi a=\"?>\" <array> ?>",
        };
        static const QByteArray openings[] = {
            "<%1>",
            "<%1 >",
            "<%1\t\r\n>",
            withNul("<%1\0hidden>"),
            withNul("<%1\0 x>"),
            "<%1 x=\">\">",
            "<%1 x=\"<\">",
            "<%1 x=\"y\">",
            "<%1 x='>'>",
            "<%1\">\">",
        };
        static const QByteArray closings[] = {"</%1>", "</%1 >", withNul("</%1\0x>"), "</%1 x=\">\">"};
        static const QByteArray fillers[] = {
            "",
            "<!-- <dict> -->",
            "<string>a<!-- </string><array> -->b</string>",
            "<string><![CDATA[<array>]]></string>",
            "<true/>",
            "<integer> 1 </integer>",
            "<array/>",
            "<string>x</string >",
            "<false></false>",
        };
        QByteArray out = pick(prologues) + "<plist version=\"1.0\">";
        QList<bool> dictionaries;
        for (int level = 0; level < depth; ++level) {
            if (!dictionaries.isEmpty() && dictionaries.last())
                out += "<key>k</key>";
            const bool dictionary = m_random() % 2 == 0;
            dictionaries.append(dictionary);
            out += spelled(pick(openings), dictionary);
            const QByteArray& filler = pick(fillers);
            const bool isValue = !filler.isEmpty() && !filler.startsWith("<!--");
            out += (dictionary && isValue ? "<key>f</key>" : "") + filler;
        }
        while (!dictionaries.isEmpty())
            out += spelled(pick(closings), dictionaries.takeLast());
        return out + "</plist>";
    }

    // A chain of `depth` arrays, some holding a second reference to a deeper one.
    QByteArray binary(int depth) {
        QList<QByteArray> objects;
        for (int i = 0; i + 1 < depth; ++i) {
            QList<quint32> children{quint32(i + 1)};
            if (m_random() % 3 == 0)
                children.append(quint32(i + 1 + m_random() % (depth - i - 1)));
            objects.append(HostilePlists::arrayObject(children));
        }
        objects.append(HostilePlists::arrayObject({}));
        return HostilePlists::binary(objects);
    }

    // A few byte-level edits: an inserted delimiter, a dropped byte, a repeated span, a changed byte.
    QByteArray mutated(QByteArray data, bool keepHeader) {
        static const char delimiters[] = "<>/\"'!-?[]\0 \t";
        const qsizetype from = keepHeader ? 8 : 0;
        const int edits = int(m_random() % 4);
        for (int i = 0; i < edits && data.size() > from + 2; ++i) {
            const qsizetype at = from + qsizetype(m_random() % quint64(data.size() - from));
            switch (m_random() % 4) {
            case 0:
                data.insert(at, delimiters[m_random() % (sizeof(delimiters) - 1)]);
                break;
            case 1:
                data.remove(at, 1);
                break;
            case 2:
                data.insert(at, data.mid(at, qsizetype(m_random() % 64)));
                break;
            default:
                data[at] = char(m_random() % 256);
            }
        }
        return data;
    }

    int depth(int around) { return around - 2 + int(m_random() % 6); }

private:
    template <size_t N> const QByteArray& pick(const QByteArray (&choices)[N]) { return choices[m_random() % N]; }

    static QByteArray spelled(QByteArray pattern, bool dictionary) {
        return pattern.replace("%1", dictionary ? "dict" : "array");
    }

    std::mt19937 m_random;
};

} // namespace

// Whatever the spelling, a list that passes the check never builds deeper than the limit: libplist frees (and
// writes) its trees recursively, so a deeper one that slips through overflows the stack at the next launch.
TEST(PropertyListLimits, NoSpellingOfADeepListGetsPastTheCheck) {
    constexpr int limit = 6;
    HostileDocuments documents(20261217);
    int parsedAtTheLimit = 0;
    for (int round = 0; round < 6000; ++round) {
        const bool binary = round % 3 == 0;
        const QByteArray seed =
            binary ? documents.binary(documents.depth(limit)) : documents.xml(documents.depth(limit));
        const QByteArray data = documents.mutated(seed, binary);
        if (!PropertyList::withinLimits(data, limit))
            continue;
        plist_t root = nullptr;
        plist_from_memory(data.constData(), uint32_t(data.size()), &root);
        if (!root)
            continue;
        const int depth = builtDepth(root);
        plist_free(root);
        ASSERT_LE(depth, limit) << (binary ? data.toHex().toStdString() : data.toStdString());
        parsedAtTheLimit += depth == limit ? 1 : 0;
    }
    // The generator must reach the limit with lists libplist accepts, or the loop above proves nothing.
    EXPECT_GT(parsedAtTheLimit, 100);
}

TEST(PropertyListLimits, AHiddenTagNameCannotHideTheNesting) {
    const int deeper = PropertyList::maximumNesting + 1;
    struct Case {
        const char* label;
        QByteArray opening;
        QByteArray closing;
    };
    const Case cases[] = {
        {"a NUL after the name", withNul("<array\0x>"), withNul("</array\0x>")},
        {"a quoted '>' in the tag", "<array a=\">\">", "</array>"},
    };
    for (const Case& c : cases) {
        const QByteArray data = "<plist>" + c.opening.repeated(deeper) + c.closing.repeated(deeper) + "</plist>";
        EXPECT_FALSE(PropertyList::withinLimits(data)) << c.label;
        EXPECT_FALSE(PropertyList::parse(data)) << c.label;
    }
}

namespace {

// A binary list as a graph of objects, with what its unfolded tree holds worked out once per object rather than by
// following every reference: the sum the check must reach by walking.
class SharedShape {
public:
    struct Unfolded {
        double nodes = 0;
        double bytes = 0;
        int depth = 0;
    };

    quint32 leaf(QByteArray encoding, double bytes, bool isString) {
        m_objects.append(std::move(encoding));
        m_unfolded.append({1, bytes, 0});
        m_strings.append(isString);
        return quint32(m_objects.size() - 1);
    }

    quint32 array(const QList<quint32>& children) {
        m_objects.append(HostilePlists::arrayObject(children));
        m_unfolded.append(container(children));
        m_strings.append(false);
        return quint32(m_objects.size() - 1);
    }

    quint32 dictionary(const QList<quint32>& keys, const QList<quint32>& values) {
        m_objects.append(HostilePlists::dictionaryObject(keys, values));
        m_unfolded.append(container(keys + values));
        m_strings.append(false);
        return quint32(m_objects.size() - 1);
    }

    bool isString(quint32 object) const { return m_strings[object]; }

    // The last object made is the top one.
    QByteArray encoded() const { return HostilePlists::binary(m_objects, quint32(m_objects.size() - 1)); }
    const Unfolded& unfolded() const { return m_unfolded.last(); }

private:
    Unfolded container(const QList<quint32>& children) const {
        Unfolded sum{1, 0, 1};
        for (const quint32 child : children) {
            sum.nodes += m_unfolded[child].nodes;
            sum.bytes += m_unfolded[child].bytes;
            sum.depth = std::max(sum.depth, m_unfolded[child].depth + 1);
        }
        return sum;
    }

    QList<QByteArray> m_objects;
    QList<Unfolded> m_unfolded;
    QList<bool> m_strings;
};

// Arrays and dictionaries that refer many times to one large data object or string, or to a container that does,
// so that the sharing multiplies level after level.
class SharedShapes {
public:
    explicit SharedShapes(unsigned seed) : m_random(seed) {}

    SharedShape next() {
        SharedShape shape;
        quint32 shared = bigLeaf(shape);
        const int levels = 1 + int(m_random() % 3);
        for (int level = 0; level < levels; ++level) {
            const int copies = 1 + int(m_random() % (level == 0 ? 600 : 40));
            shared = m_random() % 3 == 0 ? sharingDictionary(shape, shared, copies)
                                         : shape.array(QList<quint32>(copies, shared));
        }
        return shape;
    }

private:
    quint32 bigLeaf(SharedShape& shape) {
        const qsizetype size = 1 + qsizetype(m_random() % (64 * 1024));
        switch (m_random() % 3) {
        case 0:
            return shape.leaf(HostilePlists::dataObject(size), double(size), false);
        case 1:
            return shape.leaf(HostilePlists::stringObject(QByteArray(size, 's')), double(size), true);
        default:
            return shape.leaf(HostilePlists::euroSignsObject(size / 2), double(size / 2 * 3), true);
        }
    }

    // A shared string is every key half the time; otherwise the shared object is every value under one small key.
    quint32 sharingDictionary(SharedShape& shape, quint32 shared, int copies) {
        if (shape.isString(shared) && m_random() % 2 == 0) {
            const quint32 value = shape.leaf(HostilePlists::stringObject("v"), 1, true);
            return shape.dictionary(QList<quint32>(copies, shared), QList<quint32>(copies, value));
        }
        const quint32 key = shape.leaf(HostilePlists::stringObject("k"), 1, true);
        return shape.dictionary(QList<quint32>(copies, key), QList<quint32>(copies, shared));
    }

    std::mt19937 m_random;
};

} // namespace

// However the sharing is arranged, a list is accepted exactly when its unfolded tree stays within the bounds; a shape
// that slipped through would ask libplist for up to terabytes, so only accepted lists are parsed. What libplist
// builds must hold just the bytes the check counted. That is compared on the smaller trees: under the sanitizers the
// allocator keeps every block size a build used, and hundreds of builds near the bound would hold a gigabyte.
TEST(PropertyListLimits, NoSharingOfALargeObjectBuildsPastTheByteBound) {
    constexpr double largestBuilt = 2 * 1024 * 1024;
    constexpr double mostNodesBuilt = 32 * 1024;
    SharedShapes shapes(20260114);
    int accepted = 0;
    int built = 0;
    int refusedForBytes = 0;
    for (int round = 0; round < 400; ++round) {
        const SharedShape shape = shapes.next();
        const SharedShape::Unfolded& unfolded = shape.unfolded();
        const bool fits = unfolded.nodes <= double(PropertyList::maximumUnfoldedNodes) &&
                          unfolded.bytes <= double(PropertyList::maximumUnfoldedBytes);
        const QByteArray data = shape.encoded();
        const std::string label = "round " + std::to_string(round) + ": " + std::to_string(qint64(unfolded.nodes)) +
                                  " nodes, " + std::to_string(qint64(unfolded.bytes)) + " bytes";
        ASSERT_EQ(PropertyList::withinLimits(data), fits) << label;
        if (!fits) {
            refusedForBytes += unfolded.nodes <= double(PropertyList::maximumUnfoldedNodes) ? 1 : 0;
            EXPECT_FALSE(PropertyList::parse(data)) << label;
            continue;
        }
        ++accepted;
        if (unfolded.bytes > largestBuilt || unfolded.nodes > mostNodesBuilt)
            continue;
        const PropertyList::Node parsed = PropertyList::parse(data);
        ASSERT_TRUE(parsed) << label;
        EXPECT_EQ(double(builtBytes(parsed.get())), unfolded.bytes) << label;
        ++built;
    }
    // Both sides of the bound must be reached, and refusals must come from the bytes, not only from the node count.
    EXPECT_GT(accepted, 80);
    EXPECT_GT(built, 20);
    EXPECT_GT(refusedForBytes, 80);
}

TEST(PropertyListLimits, TheByteBoundCountsEveryReferenceToAnObject) {
    const qsizetype mebibyte = 1024 * 1024;
    const int copiesAtTheBound = int(PropertyList::maximumUnfoldedBytes / mebibyte);
    struct Case {
        const char* label;
        QByteArray data;
        bool accepted;
    };
    const Case cases[] = {
        {"one megabyte of data referred to up to the bound",
         binary({arrayObject(QList<quint32>(copiesAtTheBound, 1)), dataObject(mebibyte)}), true},
        {"and one byte more",
         binary({arrayObject(QList<quint32>(copiesAtTheBound, 1) << 2), dataObject(mebibyte), stringObject("x")}),
         false},
        {"a launch agent referring 2500 times to one megabyte", sharedDataJob(2500, mebibyte), false},
        {"a key of one megabyte used 40 times",
         binary({dictionaryObject(QList<quint32>(40, 1), QList<quint32>(40, 2)),
                 stringObject(QByteArray(mebibyte, 'k')), stringObject("v")}),
         false},
        {"UTF-16 text counted as the UTF-8 it becomes",
         binary({arrayObject(QList<quint32>(6, 1)), euroSignsObject(mebibyte)}), false},
        {"a length past the end of the data", binary({dataObject(16).chopped(8)}), false},
    };
    for (const Case& c : cases) {
        const bool within = PropertyList::withinLimits(c.data);
        EXPECT_EQ(within, c.accepted) << c.label;
        // A list let through by mistake is not handed to libplist: it could ask for gigabytes.
        if (within == c.accepted) {
            EXPECT_EQ(PropertyList::parse(c.data) != nullptr, c.accepted) << c.label;
        }
    }
}

// libplist 2.2 files each key of a dictionary by comparing it with the keys before it that share its bucket, so keys
// chosen to share one make a list cost its entries squared. Every entry counts, in the dictionary that holds it and in
// all, as libplist would insert it: a repeated key each time, a shared binary dictionary once per reference.
TEST(PropertyListLimits, DictionaryEntriesAreBoundedInEachDictionaryAndInAll) {
    const int perDictionary = int(PropertyList::maximumDictionaryEntries);
    const int inAll = int(PropertyList::maximumEntries);
    const auto numbered = [](int count) {
        QList<QByteArray> keys;
        for (int i = 0; i < count; ++i)
            keys.append("k" + QByteArray::number(i));
        return keys;
    };
    // The job's own dictionary holds its label, then these keys. Half the keys repeat the last of the first half.
    const QList<QByteArray> full = collidingKeys(perDictionary - 1);
    const QList<QByteArray> overfull = collidingKeys(perDictionary);
    QList<QByteArray> repeated = collidingKeys(perDictionary / 2);
    repeated += QList<QByteArray>(perDictionary - repeated.size(), repeated.last());
    // Tables of 1000 keys, and what the job's own dictionary holds besides (its label, the padding, "Tables") to reach
    // the bound exactly.
    const QList<QByteArray> table = numbered(1000);
    const int tables = (inAll - 2) / int(table.size());
    const int padding = inAll - 2 - tables * int(table.size());
    ASSERT_LT(padding + 2, perDictionary);
    const QList<QByteArray> nested = collidingKeys(perDictionary - 2);

    struct Case {
        const char* label;
        QList<QByteArray> keys;
        int tables = 0;
        QList<QByteArray> tableKeys;
        bool accepted;
    };
    const Case cases[] = {
        {"one dictionary at the bound", full, 0, {}, true},
        {"one entry more in it", overfull, 0, {}, false},
        {"a key repeated up to one entry more", repeated, 0, {}, false},
        {"a full dictionary inside a full one", nested, 1, collidingKeys(perDictionary), true},
        {"an overfull dictionary inside a full one", nested, 1, collidingKeys(perDictionary + 1), false},
        {"the entries of all dictionaries at the bound", numbered(padding), tables, table, true},
        {"one entry more in all", numbered(padding + 1), tables, table, false},
    };
    for (const HostilePlists::Format format : {HostilePlists::Format::xml, HostilePlists::Format::binary}) {
        const char* spelling = format == HostilePlists::Format::xml ? "XML: " : "binary: ";
        for (const Case& c : cases) {
            const QByteArray data = manyKeysJob(format, c.keys, c.tables, c.tableKeys);
            EXPECT_EQ(PropertyList::withinLimits(data), c.accepted) << spelling << c.label;
            EXPECT_EQ(PropertyList::parse(data) != nullptr, c.accepted) << spelling << c.label;
        }
    }

    // XML keys count in the dictionary libplist files them in: an empty one opens nothing.
    const QByteArray job = manyKeysJob(HostilePlists::Format::xml, full);
    QByteArray withEmpty = job;
    withEmpty.replace("<dict>", "<dict><key>Empty</key><dict/>");
    EXPECT_TRUE(PropertyList::withinLimits(job));
    EXPECT_FALSE(PropertyList::withinLimits(withEmpty));
}

// What a size-limited writer asks before libplist builds the XML: never more than the XML it builds.
TEST(PropertyListXml, TheBoundCountsEscapedTextAndBase64AndStaysUnderTheXml) {
    const PropertyList::Node root(plist_new_dict());
    plist_dict_set_item(root.get(), "Label", plist_new_string("a&b<c>"));
    plist_dict_set_item(root.get(), "Data", plist_new_data("\x01\x02\x03\x04", 4));
    plist_t list = plist_new_array();
    plist_array_append_item(list, plist_new_string("x"));
    plist_array_append_item(list, plist_new_bool(1));
    plist_dict_set_item(root.get(), "Arr", list);
    // "a&amp;b&lt;c&gt;" and its key, "AQIDBA==" and its key, "x" and its key.
    const qint64 bound = PropertyList::xmlBytesAtLeast(root.get());
    EXPECT_EQ(bound, 16 + 5 + 8 + 4 + 1 + 3);
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root.get(), &xml, &length);
    EXPECT_LE(bound, qint64(length));
    std::free(xml);
}

// libplist 2.2 escapes "&", "<" and ">" in keys and strings alike, and nothing else: the bound counts their text
// exactly as it is written.
TEST(PropertyListXml, TheBoundCountsTextAsLibplistEscapesIt) {
    QByteArray ascii;
    for (int c = 1; c < 128; ++c)
        ascii.append(char(c));
    struct Case {
        const char* label;
        QByteArray key;
        QByteArray text;
    };
    const Case cases[] = {
        {"plain text", "Label", "org.t.plain"}, {"ampersands", "a&b", "&&&"},
        {"less-than signs", "a<b", "<<<"},      {"greater-than signs", "a>b", QByteArray(1000, '>')},
        {"every ASCII character", "k", ascii},  {"UTF-8", "clé", "€ é"},
    };
    for (const Case& c : cases) {
        const PropertyList::Node root(plist_new_dict());
        plist_dict_set_item(root.get(), c.key.constData(), plist_new_string(c.text.constData()));
        char* xml = nullptr;
        uint32_t length = 0;
        plist_to_xml(root.get(), &xml, &length);
        const QByteArray written(xml, qsizetype(length));
        std::free(xml);
        const auto textLength = [&written](const char* open, const char* close) {
            const qsizetype start = written.indexOf(open) + qsizetype(std::strlen(open));
            return qint64(written.indexOf(close, start) - start);
        };
        EXPECT_EQ(PropertyList::xmlBytesAtLeast(root.get()),
                  textLength("<key>", "</key>") + textLength("<string>", "</string>"))
            << c.label;
    }
}
