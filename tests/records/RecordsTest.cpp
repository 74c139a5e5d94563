#include "apps/PermissionCheck.h"
#include "disk/CleaningRecords.h"
#include "disk/MalwareFinding.h"
#include "platform/Localized.h"

#include <gtest/gtest.h>

TEST(PermissionCheck, InitialChecksComeInOrderUnknownAndKeepTheirIds) {
    const QList<PermissionCheck> checks = PermissionCheck::initialChecks();
    ASSERT_EQ(checks.size(), 3);
    const PermissionKind kinds[] = {PermissionKind::fullDiskAccess, PermissionKind::filesAndFolders,
                                    PermissionKind::accessibility};
    const char* titles[] = {"Accès complet au disque", "Fichiers et dossiers", "Accessibilité (optionnel)"};
    const char* descriptions[] = {"Nécessaire pour détecter/supprimer des résiduels dans Library et dossiers protégés.",
                                  "Nécessaire pour lire et déplacer les apps installées vers la corbeille.",
                                  "Utile pour automatisations système avancées (non obligatoire pour la corbeille)."};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(checks[i].kind, kinds[i]) << i;
        EXPECT_EQ(checks[i].title, QString::fromUtf8(titles[i]));
        EXPECT_EQ(checks[i].description, QString::fromUtf8(descriptions[i]));
        EXPECT_EQ(checks[i].state, PermissionState::unknown);
        EXPECT_FALSE(checks[i].id.isNull());
    }
    EXPECT_NE(checks[0].id, checks[1].id);
    EXPECT_NE(checks[1].id, checks[2].id);

    // A refresh starts again from the catalog; the rows must keep their identity.
    const QList<PermissionCheck> again = PermissionCheck::initialChecks();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(again[i].id, checks[i].id);
}

TEST(RawValues, RoundTripExactlyAndRejectOtherSpellings) {
    for (CleaningTargetKind kind : CleaningTargetKinds::all)
        EXPECT_EQ(CleaningTargetKinds::fromRawValue(CleaningTargetKinds::rawValue(kind)), kind);
    for (MalwareSeverity severity : MalwareSeverities::all)
        EXPECT_EQ(MalwareSeverities::fromRawValue(MalwareSeverities::rawValue(severity)), severity);
    for (MalwareCategory category : MalwareCategories::all)
        EXPECT_EQ(MalwareCategories::fromRawValue(MalwareCategories::rawValue(category)), category);

    EXPECT_EQ(CleaningTargetKinds::rawValue(CleaningTargetKind::xcodeDerivedData), QStringLiteral("xcodeDerivedData"));
    EXPECT_EQ(MalwareSeverities::rawValue(MalwareSeverity::medium), QStringLiteral("MED"));

    for (const char* raw : {"", "UserCaches", "usercaches", "userCaches ", "cache"})
        EXPECT_FALSE(CleaningTargetKinds::fromRawValue(QString::fromLatin1(raw))) << raw;
    for (const char* raw : {"high", "MEDIUM", "medium", "Low", ""})
        EXPECT_FALSE(MalwareSeverities::fromRawValue(QString::fromLatin1(raw))) << raw;
    for (const char* raw : {"Test", "VIRUS", "unknown ", ""})
        EXPECT_FALSE(MalwareCategories::fromRawValue(QString::fromLatin1(raw))) << raw;
}

TEST(CleaningTarget, IdentityIsTheKindRawValue) {
    CleaningTarget target;
    target.kind = CleaningTargetKind::safariCaches;
    EXPECT_EQ(target.id(), QStringLiteral("safariCaches"));
}

TEST(StateLabels, EveryStateHasItsOwnFrenchText) {
    QStringList cleaning;
    for (CleaningRunState state :
         {CleaningRunState::pending, CleaningRunState::running, CleaningRunState::done, CleaningRunState::skipped})
        cleaning << CleaningRunStates::label(state);
    EXPECT_EQ(cleaning, (QStringList{QStringLiteral("En attente"), QStringLiteral("En cours"),
                                     QStringLiteral("Terminée"), QStringLiteral("Ignorée")}));

    for (const char* state : {"granted", "required", "unknown"}) {
        const QString key = QStringLiteral("permission.state.") + QString::fromLatin1(state);
        EXPECT_NE(Localized::text(key), key) << state;
    }
}
