#include "platform/PropertyList.h"
#include "support/HostilePlists.h"

#include <plist/plist.h>

#include <gtest/gtest.h>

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
