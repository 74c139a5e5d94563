/*
 * Tests the permissions section through what it shows and what its buttons do. The tests write
 * session and permission states into the record, announce the change and read the lines again.
 * Clicks are followed either to a spy in place of the admin operations, to the list of opened
 * addresses, or to the states and log of the record itself. Widgets are looked up again where a
 * change may have replaced them.
 */
#include "apps/views/PendingRecordCalls.h"
#include "support/PendingCallSpy.h"
#include "support/SectionFixture.h"

#include "app/views/RowStack.h"
#include "apps/views/PermissionRow.h"
#include "platform/UrlOpener.h"

#include <gtest/gtest.h>

namespace {

// Each test gets a fresh section, so states and opened addresses do not carry over.
class PermissionsSection : public ::testing::Test {
protected:
    QList<PermissionRow*> rows() { return section.shownRows<PermissionRow>(); }

    SectionFixture section{SidebarSection::permissions};
};

TEST_F(PermissionsSection, ShowsTheSessionThenTheThreeChecks) {
    const QStringList expected = {
        "=== AUTORISATIONS / MODE TEXTE ===",
        "SESSION ADMIN.......: INACTIF",
        "STATUT ADMIN........: Session admin inactive.",
        "CONTRÔLES:",
        "- ACCÈS COMPLET AU DISQUE",
        "  ETAT.: INCONNUE",
        "  NOTE.: Nécessaire pour détecter/supprimer des résiduels dans Library et dossiers protégés.",
        "- FICHIERS ET DOSSIERS",
        "  ETAT.: INCONNUE",
        "  NOTE.: Nécessaire pour lire et déplacer les apps installées vers la corbeille.",
        "- ACCESSIBILITÉ (OPTIONNEL)",
        "  ETAT.: INCONNUE",
        "  NOTE.: Utile pour automatisations système avancées (non obligatoire pour la corbeille).",
    };
    // Compares the whole list, so an extra, missing or reordered line fails as well as a wrong
    // text.
    EXPECT_EQ(section.shownLines(), expected);
    const QList<PermissionRow*> shown = rows();
    ASSERT_EQ(shown.size(), 3);
    for (PermissionRow* row : shown) {
        EXPECT_EQ(row->settingsButton()->label(), QStringLiteral("Ouvrir Réglages"));
        // Holds in both directions: the full disk access row must have the extra button, and the
        // other rows must have none.
        EXPECT_EQ(row->fullDiskAccessButton() != nullptr, row->kind() == PermissionKind::fullDiskAccess);
    }
    EXPECT_EQ(section.buttons(QStringLiteral("Ouvrir Réglages")).size(), 3);
    EXPECT_EQ(section.buttons(QStringLiteral("Ouvrir Accès complet au disque")).size(), 1);

    // After a probe the rows keep their place and show the new states.
    StartupState& startup = section.startup();
    // The checks are in the order of the rows: 0 is full disk access, 1 files and folders, 2
    // accessibility.
    startup.permissionChecks[0].state = PermissionState::granted;
    startup.permissionChecks[1].state = PermissionState::required;
    startup.permissionChecks[2].state = PermissionState::required;
    section.changed(StateArea::startup);
    // Compares pointers, so the same three row widgets must have been updated in place and in the
    // same order.
    EXPECT_EQ(rows(), shown);
    const QStringList states = section.shownLines().filter(QStringLiteral("ETAT.:"));
    EXPECT_EQ(states, QStringList({"  ETAT.: ACCORDÉE", "  ETAT.: REQUISE", "  ETAT.: REQUISE"}));
}

TEST_F(PermissionsSection, TheAdministratorButtonFollowsTheSession) {
    // The spies must be in place before the clicks, so that these are counted instead of starting
    // the real operations.
    PendingCallSpy activate(PendingRecordCalls::activateAdminMode);
    PendingCallSpy deactivate(PendingRecordCalls::deactivateAdminMode);
    RetroButton* on = section.button(QStringLiteral("Activer mode admin"));
    ASSERT_NE(on, nullptr);
    EXPECT_EQ(on->style(), RetroButton::Style::prominent);
    // The two buttons exclude each other: one is shown for an inactive session, the other for an
    // active one.
    EXPECT_EQ(section.button(QStringLiteral("Désactiver mode admin")), nullptr);
    on->click();
    EXPECT_EQ(activate.calls, 1);
    EXPECT_EQ(activate.lastRecord, section.record.get());

    // The spy only counts the click, so the test switches the session on itself to see the other
    // half of the section.
    section.startup().adminSessionEnabled = true;
    section.startup().adminSessionStatus = QStringLiteral("Mode admin actif pour cette session");
    section.changed(StateArea::startup);
    EXPECT_TRUE(section.shownLines().contains(QStringLiteral("SESSION ADMIN.......: ACTIF")));
    EXPECT_TRUE(
        section.shownLines().contains(QStringLiteral("STATUT ADMIN........: Mode admin actif pour cette session")));
    EXPECT_EQ(section.button(QStringLiteral("Activer mode admin")), nullptr);
    RetroButton* off = section.button(QStringLiteral("Désactiver mode admin"));
    ASSERT_NE(off, nullptr);
    EXPECT_EQ(off->style(), RetroButton::Style::bordered);
    off->click();
    EXPECT_EQ(deactivate.calls, 1);
    // Still 1 from the first click: switching off must not run the activation again.
    EXPECT_EQ(activate.calls, 1);
}

TEST_F(PermissionsSection, ButtonsRecheckAndOpenThePanes) {
    const QStringList privacy = PermissionCheck::privacyPaneAddresses();
    const QStringList fullDisk = PermissionCheck::fullDiskAccessPaneAddresses();
    // A reference to the live list, so it shows new openings without being fetched again.
    QList<QUrl>& opened = section.test.urlOpener->opened;

    rows()[2]->settingsButton()->click();
    // Exactly one entry: the first address of the list is opened, and the later ones are not tried
    // after it.
    EXPECT_EQ(opened, QList<QUrl>{QUrl(privacy[0])});
    rows()[0]->fullDiskAccessButton()->click();
    EXPECT_EQ(opened.last(), QUrl(fullDisk[0]));
    opened.clear();

    // The recheck probes at once; accessibility is never granted here, so the log says it was asked for.
    section.button(QStringLiteral("Vérifier à nouveau"))->click();
    // Read from the record before the flush, which shows that the click itself ran the probe.
    for (const PermissionCheck& check : section.record->startup().permissionChecks)
        EXPECT_NE(check.state, PermissionState::unknown);
    // The log lines are joined so that the message is found as part of a line; contains() on the
    // list would need a whole line to match.
    EXPECT_TRUE(section.record->systemLogs()
                    .join(QLatin1Char('\n'))
                    .contains(QStringLiteral("AUTORISATION: demande Accessibilité déclenchée")));
    // The rows learn of the new states through the delivered change, so the lines are read after
    // it.
    section.flush();
    EXPECT_EQ(section.shownLines().filter(QStringLiteral("ETAT.: INCONNUE")), QStringList{});
}

} // namespace
