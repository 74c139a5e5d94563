#include "updates/PendingUpdatesList.h"

#include <gtest/gtest.h>

namespace {

UpdateCandidate candidate(const QString& name, UpdatePlatform platform, const QString& current, const QString& latest) {
    UpdateCandidate made;
    made.name = name;
    made.platform = platform;
    made.currentVersion = current;
    made.latestVersion = latest;
    made.needsUpdate = true;
    return made;
}

} // namespace

TEST(PendingUpdatesList, EncodesCompactlyInFieldOrderWithEscapedSlashes) {
    const QList<MenuBarPendingUpdate> updates = {
        PendingUpdatesList::fromCandidate(candidate("fresh-tap/tool", UpdatePlatform::homebrew, "?", "0.4.0")),
        PendingUpdatesList::fromCandidate(candidate("Keynote", UpdatePlatform::appStore, "13.1", "13.2")),
        PendingUpdatesList::fromCandidate(
            candidate("Outil \"β\"", UpdatePlatform::directVendor, "Installée", "Disponible")),
    };
    const std::optional<QString> json = PendingUpdatesList::encode(updates);
    ASSERT_TRUE(json);
    EXPECT_EQ(
        *json,
        QStringLiteral(
            R"([{"name":"fresh-tap\/tool","currentVersion":"?","latestVersion":"0.4.0","platform":"Homebrew"},)"
            R"({"name":"Keynote","currentVersion":"13.1","latestVersion":"13.2","platform":"Mac App Store"},)"
            R"({"name":"Outil \"β\"","currentVersion":"Installée","latestVersion":"Disponible","platform":"Éditeur direct"}])"));
    // The tray's reader gets back exactly what was written.
    EXPECT_EQ(MenuBarPendingUpdates::decode(*json), updates);
    EXPECT_EQ(PendingUpdatesList::encode({}), QStringLiteral("[]"));
}

TEST(PendingUpdatesList, IdentityJoinsPlatformNameAndLatestVersion) {
    const MenuBarPendingUpdate first{"exampletool", "1.2.0", "1.3.0", "Homebrew"};
    const MenuBarPendingUpdate second{"exampletool", "1.1.0", "1.3.0", "Homebrew"};
    EXPECT_EQ(PendingUpdatesList::identity(first), "Homebrew|exampletool|1.3.0");
    EXPECT_EQ(PendingUpdatesList::identity(first), PendingUpdatesList::identity(second));
}
