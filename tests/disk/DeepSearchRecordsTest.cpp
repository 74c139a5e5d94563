/*
 * Checks three things: decoding of the stored signature list, the signature count shown among the
 * inventory lines, and the geometry of the radar. A stored text either decodes as a whole or gives
 * way to the built-in list of three, and the record reads that text from the settings. The count
 * takes a longer path: a settings change starts a count in the background, the result lands in the
 * deep search state, and the inventory line shows it from there. The radar functions are called
 * directly with paths, seeds and times, so those tests need no record.
 */
#include "app/ContentView.h"
#include "disk/MalwareRadar.h"
#include "disk/MalwareSignature.h"
#include "support/ChangeFlush.h"
#include "support/RecordTestAccess.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

const QString zeros64(64, QLatin1Char('0'));

// The extra text lands right before the closing brace, so it has to bring its own leading comma.
// Values go in without JSON escaping, so a quote or backslash in one would break the element.
QString element(const QString& hash, const QString& family, const QString& category, const QString& extra = {}) {
    return QStringLiteral("{\"hash\":\"%1\",\"family\":\"%2\",\"category\":\"%3\"%4}")
        .arg(hash, family, category, extra);
}

} // namespace

TEST(MalwareSignatures, StoredListsDecodeStrictlyAndFallBackToTheBuiltInThree) {
    const QString good = element(zeros64, QStringLiteral("EICAR-Test-File"), QStringLiteral("test"));
    const struct {
        QString stored;
        qsizetype count; // -1: the built-in list
    } cases[] = {
        {QString(), -1},
        {QStringLiteral("[]"), -1},
        {QStringLiteral("[") + good + QStringLiteral("]"), 1},
        {QStringLiteral("[") + good + QStringLiteral(",") + good + QStringLiteral("]"), 2},
        {QStringLiteral("[") +
             element(zeros64, QStringLiteral("F"), QStringLiteral("virus"), QStringLiteral(",\"comment\":[1,2]")) +
             QStringLiteral("]"),
         1},
        {QStringLiteral("[") + good + QStringLiteral(",") +
             element(zeros64, QStringLiteral("F"), QStringLiteral("Test")) + QStringLiteral("]"),
         -1},
        {QStringLiteral("[") + good + QStringLiteral(",{\"hash\":\"00\",\"category\":\"test\"}]"), -1},
        {QStringLiteral("[{\"hash\":5,\"family\":\"F\",\"category\":\"test\"}]"), -1},
        {QStringLiteral("[{\"hash\":null,\"family\":\"F\",\"category\":\"test\"}]"), -1},
        {QStringLiteral("[\"") + zeros64 + QStringLiteral("\"]"), -1},
        {QStringLiteral("{\"hash\":\"00\",\"family\":\"F\",\"category\":\"test\"}"), -1},
        {QStringLiteral("[") + good, -1},
        {QStringLiteral("[") + good + QStringLiteral("] trailing"), -1},
        {QString(100000, QLatin1Char('[')), -1},
        {QStringLiteral("nonsense"), -1},
    };
    // One bad entry rejects the whole list: a good element followed by one with category "Test"
    // yields the built-in three, not one. Category names are therefore case-sensitive. Unknown
    // keys such as "comment" are ignored, and the same element given twice counts as two.
    for (const auto& c : cases) {
        const QList<MalwareSignature> loaded = MalwareSignatures::load(c.stored);
        // The message is cut to 80 characters because one case is 100000 brackets long.
        if (c.count < 0)
            EXPECT_EQ(loaded, MalwareSignatures::builtIn()) << c.stored.left(80).toStdString();
        else
            EXPECT_EQ(loaded.size(), c.count) << c.stored.toStdString();
    }
    // The sizes above do not show that the values reach the right fields, so one entry is compared
    // in full.
    const QList<MalwareSignature> one = MalwareSignatures::load(QStringLiteral("[") + good + QStringLiteral("]"));
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one[0], (MalwareSignature{zeros64, QStringLiteral("EICAR-Test-File"), MalwareCategory::test}));
}

TEST(MalwareSignatures, TheBuiltInListHoldsTwoSha256AndOneMd5TestDigests) {
    const QList<MalwareSignature> list = MalwareSignatures::builtIn();
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].hash, QStringLiteral("275a021bbfb6489e54d471899f7db9d1663fc695ec2fe2a2c4538aabf651fd0f"));
    EXPECT_EQ(list[1].hash.size(), 64);
    // An MD5 digest has 32 hex characters against 64 for SHA-256, so the list mixes hashes of two
    // lengths.
    EXPECT_EQ(list[2].hash, QStringLiteral("44d88612fea8a8f36de82e1278abb02f"));
    EXPECT_EQ(list[2].family, QStringLiteral("EICAR-MD5"));
    for (const MalwareSignature& signature : list)
        EXPECT_EQ(signature.category, MalwareCategory::test);
}

TEST(MalwareSignatures, TheRecordReadsTheSettingEachTime) {
    TestPlatform test;
    ContentView record(test.platform());
    EXPECT_EQ(record.loadMalwareSignatures().size(), 3);
    record.setSetting(Settings::malwareSignaturesJSON,
                      QStringLiteral("[") + element(zeros64, QStringLiteral("F"), QStringLiteral("adware")) +
                          QStringLiteral("]"));
    // The same record returned 3 a moment ago, so a list kept from the first call would fail here.
    EXPECT_EQ(record.loadMalwareSignatures().size(), 1);
}

TEST(MalwareSignatures, TheCockpitCountIsTakenOffTheMainThreadOncePerChangeOfTheList) {
    TestPlatform test;
    ContentView record(test.platform());
    // Polls until the published count matches. The counts used below (2, then 3, then 1) differ
    // from step to step, so a stale value cannot pass for the new one.
    const auto counted = [&record](qsizetype count) {
        return waitUntil([&] { return record.deepSearch().malwareSignatureCount == count; });
    };
    // Depends on the signature count being the third inventory line; a line inserted before it
    // shifts the index.
    const auto shown = [&record] { return record.inventoryLines()[2].value; };
    EXPECT_EQ(shown(), QStringLiteral("3")); // nothing stored: the built-in list

    const QString one = element(zeros64, QStringLiteral("F"), QStringLiteral("adware"));
    record.setSetting(Settings::malwareSignaturesJSON,
                      QStringLiteral("[") + one + QStringLiteral(",") + one + QStringLiteral("]"));
    EXPECT_EQ(shown(), QStringLiteral("3")) << "the new list is counted in the background";
    ASSERT_TRUE(counted(2));

    // A refresh of the cockpit reads the count; it does not decode the stored text again.
    Settings::write(*test.defaults, Settings::malwareSignaturesJSON, QStringLiteral("[") + one + QStringLiteral("]"));
    // The write above goes to the store directly, not through setSetting. The store now holds one
    // entry while the record still shows 2, so decoding again during a refresh would turn the
    // value into 1.
    for (int turn = 0; turn < 5; ++turn)
        deliverChanges(record);
    EXPECT_EQ(shown(), QStringLiteral("2"));

    // A list past the limit is refused when set, and one found stored is not decoded at all: the built-in one
    // counts.
    const QString tooLong =
        QStringLiteral("[") + one + QString(MalwareSignatures::storedTextLimit, u' ') + QStringLiteral("]");
    EXPECT_FALSE(record.setSetting(Settings::malwareSignaturesJSON, tooLong));
    // Since setSetting refuses the text, it is put in the store by hand and the settings area is
    // marked as changed. The padding is blanks, which JSON allows between tokens, so decoding
    // would have found one entry; a count of 3 shows that the length alone ruled it out.
    test.defaults->setValue(QString::fromLatin1(Settings::malwareSignaturesJSON.key), tooLong);
    RecordTestAccess::markChanged(record, StateArea::settings);
    ASSERT_TRUE(counted(3));

    // A list stored before the record starts is counted in the background too.
    Settings::write(*test.defaults, Settings::malwareSignaturesJSON, QStringLiteral("[") + one + QStringLiteral("]"));
    ContentView next(test.platform());
    // With a list in the store, a new record shows a placeholder until its first count arrives.
    // The first record of this test had nothing stored and showed 3 at once.
    EXPECT_EQ(next.inventoryLines()[2].value, QStringLiteral("ANALYSE..."));
    ASSERT_TRUE(waitUntil([&] { return next.deepSearch().malwareSignatureCount == 1; }));
}

TEST(MalwareRadar, ContactsSitWhereTheHashPutsThem) {
    const struct {
        const char* path;
        quint64 seed;
        double x, y;
    } cases[] = {
        {"abc", 0, -0.16434, -0.15639},
        {"abc", 1, -0.15660, -0.15229},
        {"", 0, 0.65614, 0.05669},
    };
    // The tolerance of 5e-5 suits a table with five decimals. It still tells the seeds apart: for
    // "abc", seeds 0 and 1 lie 0.00774 apart in x.
    for (const auto& c : cases) {
        const QPointF at = MalwareRadar::blipPosition(QString::fromUtf8(c.path), c.seed);
        EXPECT_NEAR(at.x(), c.x, 5e-5) << c.path << c.seed;
        EXPECT_NEAR(at.y(), c.y, 5e-5) << c.path << c.seed;
    }
    EXPECT_EQ(MalwareRadar::blipPosition(QStringLiteral("/x/été"), 7),
              MalwareRadar::blipPosition(QStringLiteral("/x/été"), 7));
    // Contacts stay within 0.98 of the centre, in units where the radar's radius is 1. The extra
    // 1e-12 absorbs rounding in the square root.
    for (int seed = 0; seed < 200; ++seed)
        EXPECT_LE(std::hypot(MalwareRadar::blipPosition(QStringLiteral("/p"), quint64(seed)).x(),
                             MalwareRadar::blipPosition(QStringLiteral("/p"), quint64(seed)).y()),
                  0.98 + 1e-12);
}

TEST(MalwareRadar, TheSweepPointsUpAtRestAndTurnsClockwiseOnScreen) {
    const struct {
        double progress;
        double x, y; // screen axes: y grows downward
    } cases[] = {{0, 0, -1}, {0.25, 1, 0}, {0.5, 0, 1}, {1, 0, -1}};
    // At rest the progress alone sets the angle. The clock value 1234.5 is chosen to show up if it
    // leaked in: at 4 s a turn it makes 308.625 turns, which would put the edge 225 degrees off.
    for (const auto& c : cases) {
        const QPointF edge = MalwareRadar::leadingEdge(MalwareRadar::sweepDegrees(1234.5, false, c.progress));
        EXPECT_NEAR(edge.x(), c.x, 1e-9) << c.progress;
        EXPECT_NEAR(edge.y(), c.y, 1e-9) << c.progress;
    }
    // While a search runs the clock alone sets the sweep: one turn every 4 s.
    EXPECT_DOUBLE_EQ(MalwareRadar::sweepDegrees(10, true, 0.1), MalwareRadar::sweepDegrees(10, true, 0.9));
    // One second is a quarter of the 4 s turn, hence 90 degrees. The times 10 and 11 are 2.5 and
    // 2.75 turns, so no full turn falls between them and the difference holds even if the angle
    // wraps at 360.
    EXPECT_DOUBLE_EQ(MalwareRadar::sweepDegrees(11, true, 0) - MalwareRadar::sweepDegrees(10, true, 0), 90);

    // The sector trails its leading edge on the counter-clockwise side.
    const QPainterPath sector = MalwareRadar::sweepSector(QRectF(0, 0, 200, 100), MalwareRadar::sectorStartAngle);
    // The centre is (100, 50), and the edge points straight up. A point 40 up and 5 to the left is
    // covered; its mirror images to the right and below are not.
    EXPECT_TRUE(sector.contains(QPointF(100 - 5, 50 - 40)));
    EXPECT_FALSE(sector.contains(QPointF(100 + 5, 50 - 40)));
    EXPECT_FALSE(sector.contains(QPointF(100 - 5, 50 + 40)));
}

TEST(MalwareRadar, APulseRingGrowsAndFadesOver16Seconds) {
    const struct {
        std::optional<double> age;
        double diameter, opacity;
    } cases[] = {
        {0.0, 14, 1}, {0.8, 34.16, 0.5}, {1.6, 0, 0}, {5, 0, 0}, {std::nullopt, 0, 0}, {-3, 14, 1},
    };
    // The scale applies to a ring of diameter 14, so 34.16 at half time means a scale of 2.44. An
    // age of exactly 1.6 already counts as over and gives zero for both values, as does no age at
    // all. A negative age is held at the start of the pulse.
    for (const auto& c : cases) {
        const MalwareRadar::PulseRing ring = MalwareRadar::pulseRing(c.age);
        EXPECT_NEAR(14 * ring.scale, c.diameter, 1e-9) << c.age.value_or(-1);
        EXPECT_NEAR(ring.opacity, c.opacity, 1e-9) << c.age.value_or(-1);
    }
}
