#include "updates/AppUpdateController.h"

#include <gtest/gtest.h>

namespace {

AppVersion version(QList<qint64> components, qint64 build) {
    return AppVersion{std::move(components), build};
}

AppVersion parsed(const char* text) {
    const std::optional<AppVersion> result = AppUpdateController::parseVersion(QString::fromUtf8(text));
    EXPECT_TRUE(result.has_value()) << text;
    return result.value_or(AppVersion{});
}

} // namespace

TEST(AppVersionRules, ReadsMarketingComponentsAndBuild) {
    const struct {
        const char* text;
        AppVersion expected;
    } cases[] = {
        {"1.4(45)", version({1, 4}, 45)},
        {"1.4.0(45)", version({1, 4, 0}, 45)},
        {"10(0)", version({10}, 0)},
        {"01.004(045)", version({1, 4}, 45)},
        {"2.0.1.7(9223372036854775807)", version({2, 0, 1, 7}, 9223372036854775807LL)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppUpdateController::parseVersion(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(AppVersionRules, RejectsMalformedVersionTexts) {
    const char* const cases[] = {
        "",                           // nothing
        "1.4",                        // no build
        "1.4(45",                     // missing ")"
        "1.4)45(",                    // ")" not at the end
        "1.4()",                      // empty build
        "(45)",                       // empty marketing version
        "1..4(45)",                   // empty component
        ".4(45)",                     // empty first component
        "1.(45)",                     // empty last component
        "v1.4(45)",                   // a letter
        "1.4(45)x",                   // text after ")"
        "1.4 (45)",                   // blank before "("
        " 1.4(45)",                   // leading blank
        "1.4(4 5)",                   // blank in the build
        "1.4(4(5)",                   // the last "(" splits it: "1.4(4" is no marketing version
        "1.-4(45)",                   // a sign
        "1.4(+45)",                   // a sign in the build
        "1.\u0664(45)",               // Arabic-Indic four
        "\uFF11.4(45)",               // full-width one
        "1.4(\u0664\u0665)",          // Arabic-Indic build
        "1.\u00B2(45)",               // superscript two
        "1.99999999999999999999(45)", // a component too large for 64 bits
        "1.4(99999999999999999999)",  // a build too large for 64 bits
    };
    for (const char* text : cases)
        EXPECT_FALSE(AppUpdateController::parseVersion(QString::fromUtf8(text)).has_value()) << text;
}

TEST(AppVersionRules, ComparesComponentsThenBuild) {
    const struct {
        const char* installed;
        const char* remote;
        bool newer;
    } cases[] = {
        {"1.3(44)", "1.4(10)", true},
        {"1.4(45)", "1.4(45)", false},
        {"2.0(1)", "1.9(99)", false},
        {"1.4(45)", "1.4.0(45)", false}, // a missing component counts as 0
        {"1.4.0(45)", "1.4(45)", false},
        {"1.4(45)", "1.4(46)", true}, // same version, larger build
        {"1.4.0(45)", "1.4(46)", true},
        {"1.4(45)", "1.4(44)", false},
        {"1.4(45)", "1.4.1(1)", true},
        {"1.10(1)", "1.9(5)", false}, // numbers, not text
        {"1.9(5)", "1.10(1)", true},
        {"0.0(0)", "0.0.1(0)", true}, // an installed program without a version reads
                                      // as 0.0
        {"0.0(7)", "0.1(1)", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppUpdateController::isNewer(parsed(c.installed), parsed(c.remote)), c.newer)
            << c.installed << " -> " << c.remote;
}

TEST(AppVersionRules, TakesTheFirstWordOfAStrictlyUtf8File) {
    const struct {
        QByteArray body;
        std::optional<QString> expected;
    } cases[] = {
        {"1.4(45)\nNotes de version : corrections", QStringLiteral("1.4(45)")},
        {"  \t1.4(45)  \r\n", QStringLiteral("1.4(45)")},
        {"1.4(45)\xC2\xA0suite", QStringLiteral("1.4(45)")}, // a no-break space separates too
        {"v\xC3\xA9rsion 1.4(45)", QStringLiteral("v\u00E9rsion")},
        {"", std::nullopt},
        {" \r\n\t ", std::nullopt},
        {"1.4(45)\xFF", std::nullopt},  // not UTF-8 anywhere in the file
        {"1.4(45) \xC3", std::nullopt}, // a sequence cut short at the end
        {"\xC0\xAF"
         "1.4(45)",
         std::nullopt},                         // an overlong encoding
        {"\xED\xA0\x80 1.4(45)", std::nullopt}, // an encoded surrogate
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppUpdateController::versionTextOfFile(c.body), c.expected) << c.body.toStdString();
}

TEST(AppVersionRules, InstalledVersionFallsBackToZeros) {
    AppUpdateServices services;
    services.bundle = BundleInfo{QStringLiteral("1.4"), QStringLiteral("45")};
    EXPECT_EQ(AppUpdateController({}, services).installedVersionString(), QStringLiteral("1.4(45)"));
    services.bundle = BundleInfo{std::nullopt, QStringLiteral("12")};
    EXPECT_EQ(AppUpdateController({}, services).installedVersionString(), QStringLiteral("0.0(12)"));
    services.bundle = BundleInfo{};
    EXPECT_EQ(AppUpdateController({}, services).installedVersionString(), QStringLiteral("0.0(0)"));
}
