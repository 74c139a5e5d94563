#include "FakeToolTree.h"

#include "updates/UpdateScanner.h"

#include <gtest/gtest.h>

namespace {

struct Expected {
    QString name;
    QString currentVersion;
    QString latestVersion;
};

void expectCandidates(const QList<UpdateCandidate>& candidates, UpdatePlatform platform, UpdatePriority priority,
                      const QList<Expected>& expected) {
    ASSERT_EQ(candidates.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const UpdateCandidate& candidate = candidates[i];
        EXPECT_EQ(candidate.name, expected[i].name);
        EXPECT_EQ(candidate.currentVersion, expected[i].currentVersion);
        EXPECT_EQ(candidate.latestVersion, expected[i].latestVersion);
        EXPECT_EQ(candidate.platform, platform);
        EXPECT_TRUE(candidate.needsUpdate);
        EXPECT_EQ(candidate.priority, priority) << candidate.name.toStdString();
    }
}

QList<UpdateCandidate> masLines(const QString& text) {
    return UpdateScanner::parseToolLines(text, UpdateScanner::parseMasOutdatedLine);
}

const QString garbage = QStringLiteral("\x01\x7f{{[[ \uFFFD\uFFFD\n-> ) ( Label\n\n\t\n*\n");

} // namespace

TEST(MasOutdatedParser, ReadsTheListingWithoutTheAppIdentifier) {
    expectCandidates(
        masLines(FakeToolTree::readFixture("mas/outdated.txt")), UpdatePlatform::appStore, UpdatePriority::medium,
        {{"Xcode", "15.0.1", "15.1"}, {"Keynote", "13.1", "13.2"}, {"Microsoft Remote Desktop", "10.9.3", "10.9.4"}});
}

TEST(MasOutdatedParser, SkipsMalformedLinesAndKeepsTheRest) {
    expectCandidates(masLines(FakeToolTree::readFixture("mas/malformed.txt")), UpdatePlatform::appStore,
                     UpdatePriority::medium, {{"Keynote", "13.1", "13.2"}});
}

TEST(MasOutdatedParser, SingleLines) {
    const auto one = UpdateScanner::parseMasOutdatedLine(QStringLiteral("123456789 Example App (1.0 -> 1.1)"));
    ASSERT_TRUE(one);
    EXPECT_EQ(one->name, "Example App");
    EXPECT_EQ(one->currentVersion, "1.0");
    EXPECT_EQ(one->latestVersion, "1.1");
    // Tabs and no-break spaces count as blanks.
    const auto spaced =
        UpdateScanner::parseMasOutdatedLine(QStringLiteral("\t42\u00a0Pages\tPro ( 2.0\t->\u00a03.0 )"));
    ASSERT_TRUE(spaced);
    EXPECT_EQ(spaced->name, "Pages Pro");
    EXPECT_EQ(spaced->currentVersion, "2.0");
    EXPECT_EQ(spaced->latestVersion, "3.0");
    for (const char* line : {"", "123 App (1.0 - 1.1)", "App (1.0 -> 1.1)", "123 App ) 1.0 -> 1.1 (",
                             "123 App (1.0 -> 1.1 -> 1.2)", "123 App 1.0 -> 1.1"})
        EXPECT_FALSE(UpdateScanner::parseMasOutdatedLine(QString::fromUtf8(line))) << line;
    EXPECT_TRUE(masLines(garbage).isEmpty());
}

TEST(HomebrewParser, ReadsFormulaeThenCasks) {
    expectCandidates(
        UpdateScanner::parseHomebrewOutdatedJSON(FakeToolTree::readFixture("brew/outdated-v2.json")).mid(0, 3),
        UpdatePlatform::homebrew, UpdatePriority::medium,
        {{"openssl@3", "3.1.4", "3.2.0"}, {"python@3.12", "3.12.0", "3.12.2"}, {"fresh-tap/tool", "?", "0.4.0"}});
    expectCandidates(
        UpdateScanner::parseHomebrewOutdatedJSON(FakeToolTree::readFixture("brew/outdated-v2.json")).mid(3),
        UpdatePlatform::homebrew, UpdatePriority::low,
        {{"firefox", "120.0.1", "121.0"}, {"visual-studio-code", "1.84.2", "?"}});
}

TEST(HomebrewParser, EmptyListingsAndBadShapesGiveNothingOrPartialResults) {
    EXPECT_TRUE(
        UpdateScanner::parseHomebrewOutdatedJSON(FakeToolTree::readFixture("brew/outdated-none.json")).isEmpty());
    for (const char* text : {"", "[]", "null", "\"formulae\"", "{\"formulae\": {\"name\": \"x\"}}",
                             "{\"formulae\": [1, \"x\", null]}", "Error: Not a JSON listing", "{\"formulae\": ["})
        EXPECT_TRUE(UpdateScanner::parseHomebrewOutdatedJSON(QString::fromUtf8(text)).isEmpty()) << text;
    EXPECT_TRUE(UpdateScanner::parseHomebrewOutdatedJSON(garbage).isEmpty());

    const auto odd = UpdateScanner::parseHomebrewOutdatedJSON(QStringLiteral(
        R"({"casks": [{"name": "a", "installed_versions": [7], "current_version": 2}], "formulae": "none"})"));
    expectCandidates(odd, UpdatePlatform::homebrew, UpdatePriority::low, {{"a", "?", "?"}});

    // A listing with one element that is not an object is no listing at all; the other key still counts.
    const auto mixed = UpdateScanner::parseHomebrewOutdatedJSON(QStringLiteral(
        R"({"formulae": [{"name": "x", "current_version": "2"}, 1], "casks": [{"name": "b", "current_version": "3"}]})"));
    expectCandidates(mixed, UpdatePlatform::homebrew, UpdatePriority::low, {{"b", "?", "3"}});
}

TEST(SoftwareUpdateParser, ReadsLabelsOfBothListingStyles) {
    expectCandidates(
        UpdateScanner::parseSoftwareUpdateList(FakeToolTree::readFixture("softwareupdate/list-updates.txt")),
        UpdatePlatform::macOS, UpdatePriority::high,
        {{"macOS Sonoma 14.2.1-23C71", "Installée", "Disponible"},
         {"Safari17.2.1VenturaAuto-17.2.1", "Installée", "Disponible"},
         {"Command Line Tools for Xcode-15.1", "Installée", "Disponible"}});
    expectCandidates(
        UpdateScanner::parseSoftwareUpdateList(FakeToolTree::readFixture("softwareupdate/list-legacy.txt")),
        UpdatePlatform::macOS, UpdatePriority::high,
        {{"Security Update 2019-001-10.13.6", "Installée", "Disponible"},
         {"Safari12.1HighSierraAuto-12.1", "Installée", "Disponible"}});
    EXPECT_TRUE(
        UpdateScanner::parseSoftwareUpdateList(FakeToolTree::readFixture("softwareupdate/list-none.txt")).isEmpty());
    EXPECT_TRUE(UpdateScanner::parseSoftwareUpdateList(QStringLiteral("No new software available.\n")).isEmpty());
    EXPECT_TRUE(UpdateScanner::parseSoftwareUpdateList(garbage).isEmpty());
    // The line filter wants "* " or "Label:"; a bare "*" line or a star inside a title passes it but yields nothing.
    EXPECT_TRUE(UpdateScanner::parseSoftwareUpdateList(QStringLiteral("* \n\tTitle: a * b\n")).isEmpty());
}

TEST(MsupdateParser, KeepsMicrosoftLines) {
    expectCandidates(
        UpdateScanner::parseToolLines(FakeToolTree::readFixture("msupdate/list.txt"), UpdateScanner::parseMsupdateLine),
        UpdatePlatform::microsoftAutoUpdate, UpdatePriority::medium,
        {{"Microsoft Word", "Installée", "Disponible"},
         {"Microsoft Excel", "Installée", "Disponible"},
         {"Company Portal", "Installée", "Disponible"}});
    EXPECT_TRUE(UpdateScanner::parseToolLines(FakeToolTree::readFixture("msupdate/list-none.txt"),
                                              UpdateScanner::parseMsupdateLine)
                    .isEmpty());
    EXPECT_FALSE(UpdateScanner::parseMsupdateLine(QStringLiteral("microsoft word"))); // case-sensitive
    EXPECT_TRUE(UpdateScanner::parseToolLines(garbage, UpdateScanner::parseMsupdateLine).isEmpty());
}

TEST(MsupdateParser, KeepsTheIndentedIdEntriesOfNewerListings) {
    expectCandidates(UpdateScanner::parseToolLines(FakeToolTree::readFixture("msupdate/list-mau3.txt"),
                                                   UpdateScanner::parseMsupdateLine),
                     UpdatePlatform::microsoftAutoUpdate, UpdatePriority::medium,
                     {{"MSWD15  Word Update 16.12.0 (18041000)", "Installée", "Disponible"},
                      {"XCEL15  Excel Update 16.12.0 (18041000)", "Installée", "Disponible"},
                      {"PPT315  PowerPoint Update 16.12.0 (18041000)", "Installée", "Disponible"},
                      {"OPIM15\t  Outlook Update 16.12.0 (18041000)", "Installée", "Disponible"},
                      {"ONMC15  OneNote Update 16.12.0 (18041000)", "Installée", "Disponible"}});
    const struct {
        const char* line;
        bool candidate;
    } cases[] = {
        {"\tONMC15  OneNote Update", true},
        {"  A1 \t x", true},
        {"ONMC15  OneNote Update", false},    // not indented
        {"  ONMC15 OneNote Update", false},   // one blank only
        {"  ONMC15  ", false},                // nothing after the id
        {"  ONMC-15  OneNote Update", false}, // not letters and digits only
        {"  Checking for updates...", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UpdateScanner::parseMsupdateLine(QString::fromUtf8(c.line)).has_value(), c.candidate) << c.line;
}

TEST(RemoteUpdateManagerParser, DropsItsHeaderLines) {
    expectCandidates(
        UpdateScanner::parseToolLines(FakeToolTree::readFixture("remoteupdatemanager/list.txt"),
                                      UpdateScanner::parseRemoteUpdateManagerLine),
        UpdatePlatform::adobeCreativeCloud, UpdatePriority::high,
        {{"PHSP/25.3/osx10-64", "Installée", "Disponible"}, {"ILST/28.1/macarm64", "Installée", "Disponible"}});
    EXPECT_TRUE(UpdateScanner::parseToolLines(FakeToolTree::readFixture("remoteupdatemanager/list-none.txt"),
                                              UpdateScanner::parseRemoteUpdateManagerLine)
                    .isEmpty());
    EXPECT_FALSE(UpdateScanner::parseRemoteUpdateManagerLine(QStringLiteral(" \t\u00a0")));
}

TEST(RemoteUpdateManagerParser, DropsTheBannerOfARealRun) {
    EXPECT_TRUE(UpdateScanner::parseToolLines(FakeToolTree::readFixture("remoteupdatemanager/run-none.txt"),
                                              UpdateScanner::parseRemoteUpdateManagerLine)
                    .isEmpty());
    expectCandidates(UpdateScanner::parseToolLines(FakeToolTree::readFixture("remoteupdatemanager/run-two.txt"),
                                                   UpdateScanner::parseRemoteUpdateManagerLine),
                     UpdatePlatform::adobeCreativeCloud, UpdatePriority::high,
                     {{"(PPROBETA/27.1.0.42/macarm64)", "Installée", "Disponible"},
                      {"(AcrobatDC/24.002.20857/osx10-64)", "Installée", "Disponible"}});
    for (const char* line : {"REMOTEUPDATEMANAGER", "  ***  ", "*", "NO NEW THING"})
        EXPECT_FALSE(UpdateScanner::parseRemoteUpdateManagerLine(QString::fromUtf8(line))) << line;
    for (const char* line : {"* (ILST/28.1/macarm64)", "(KBRG/14.0/osx10-64)"})
        EXPECT_TRUE(UpdateScanner::parseRemoteUpdateManagerLine(QString::fromUtf8(line))) << line;
}
