/*
 * Checks the uninstaller page, the text helpers of its rows and the dialog that asks before an
 * uninstall. The page tests write the apps state, mark it changed and read lists, rows and
 * buttons; clicks and typed keys are followed back into the record. Steps that lead to a removal
 * are observed through spies on the pending record calls, which count how often each was made. The
 * dialog tests use a window and record of their own and steer the dialog only through the list of
 * pending ids.
 */
#include "AppSamples.h"
#include "apps/views/PendingRecordCalls.h"
#include "support/ChangeFlush.h"
#include "support/PendingCallSpy.h"
#include "support/RecordTestAccess.h"
#include "support/SectionFixture.h"

#include "app/views/RetroStyle.h"
#include "apps/views/InstalledAppList.h"
#include "apps/views/InstalledAppRow.h"
#include "apps/views/UninstallConfirmation.h"
#include "apps/views/UninstallSearchRow.h"
#include "apps/views/UninstallerActionBar.h"
#include "support/Screenshot.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Fills in just what the residual summary depends on: the size, and whether the file counts as a
// residual. The id and the other fields keep their defaults.
AppFileEntry file(const char* path, quint64 bytes, bool residual) {
    AppFileEntry entry;
    entry.path = QString::fromUtf8(path);
    entry.sizeBytes = bytes;
    entry.isResidual = residual;
    return entry;
}

// The bar is 30 cells wide. A progress of 0.999 makes 29.97 cells, shown as all 30, while the
// figure beside it stays at 99%.
const QString fullBar = QString(30, QLatin1Char('#'));

class UninstallerSection : public ::testing::Test {
protected:
    // Alpha ticked and scanned, Beta ticked and scanning, Gamma protected, Delta empty.
    void seedInventory() {
        AppsState& apps = section.apps();
        // The list must be assigned before the lines below, because id() reads the ids out of it.
        apps.installedApps = {app("Alpha", 1.5), app("Beta", 0.25), app("Gamma", 2, false), app("Delta", 0)};
        apps.uninstallStatus = QStringLiteral("4 applications détectées");
        apps.selectedAppIDs = {id(0), id(1)};
        // The application itself is no residual, so the summary counts two files of 2000 and 1500
        // bytes. Their 3500 bytes are shown as 4 Ko.
        apps.selectedAppFilesByID[id(0)] = {file("/Applications/Alpha.app", 100, false),
                                            file("/home/Library/Caches/alpha", 2000, true),
                                            file("/home/Library/Preferences/alpha.plist", 1500, true)};
        apps.fileScanProgressByAppID[id(0)] = 1.0;
        apps.loadingFilesForAppIDs = {id(1)};
        // Just below the end, so that the line must say 99% and not round up to 100% while the
        // scan is still running.
        apps.fileScanProgressByAppID[id(1)] = 0.999;
        section.changed(StateArea::apps);
    }

    // The index is a position in the record's whole inventory, not in either of the lists on the
    // page. It must be in range.
    QUuid id(int index) { return section.apps().installedApps.at(index).id; }
    // The page holds one list for the ticked and one for the other applications, told apart by
    // their part. Both exist even while hidden, which is why callers use the result without a null
    // check.
    InstalledAppList* list(InstalledAppList::Part part) {
        for (InstalledAppList* each : section.frame->findChildren<InstalledAppList*>()) {
            if (each->part() == part)
                return each;
        }
        return nullptr;
    }
    // Gives the names as the record spells them. The rows draw them in capitals, so these values
    // differ from what shownLines returns.
    QStringList rowNames(InstalledAppList::Part part) {
        QStringList names;
        for (InstalledAppRow* row : list(part)->rows())
            names.append(row->app().name);
        return names;
    }
    UninstallerActionBar* bar() { return section.frame->findChild<UninstallerActionBar*>(); }

    // The texts that show in the section, top to bottom and left to right: its lines and what its application rows
    // draw. Texts centred within a few pixels of each other are on one line.
    QStringList shownLines() const {
        // Everything is placed in the coordinates of this one frame, since lines and rows sit in
        // different parents and their own positions could not be compared.
        QWidget* frame = section.frame.get();
        QList<std::pair<QPoint, QString>> placed;
        for (RetroText* line : frame->findChildren<RetroText*>()) {
            // isVisibleTo asks whether the line would show if the frame did, so the result does
            // not depend on a window being open. The anchor is the vertical centre, which lets
            // texts of different heights share a line.
            if (line->isVisibleTo(frame))
                placed.append({line->mapTo(frame, QPoint(0, line->height() / 2)), line->text()});
        }
        // A row draws its texts itself and has no child widget for each, so it is asked for them
        // and for the area each one takes.
        for (InstalledAppRow* row : frame->findChildren<InstalledAppRow*>()) {
            if (!row->isVisibleTo(frame))
                continue;
            for (const InstalledAppRow::ShownText& text : row->shownTexts())
                placed.append({row->mapTo(frame, QPoint(text.area.left(), text.area.center().y())), text.text});
        }
        std::sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) {
            if (std::abs(a.first.y() - b.first.y()) > 3)
                return a.first.y() < b.first.y();
            return a.first.x() < b.first.x();
        });
        QStringList texts;
        for (const auto& [centre, text] : placed)
            texts.append(text);
        return texts;
    }

    SectionFixture section{SidebarSection::uninstaller};
};

TEST_F(UninstallerSection, ShowsCountersThenTheTickedApplicationsThenTheOthers) {
    seedInventory();
    // Sizes are given to app() in units of 2^30 bytes and shown in decimal ones: 1.5 is 1 610 612
    // 736 bytes, hence 1,61 Go, and 0.25 gives 268,4 Mo. The ticked applications come first, each
    // with its residual lines, and the rest follow in inventory order without any.
    const QStringList expected = {
        "=== DESINSTALLATION / MODE TEXTE ===",
        "INVENTAIRE..........: PRÊT",
        "STATUT..............: 4 applications détectées",
        "APPLIS TROUVÉES.....: 4",
        "SÉLECTION...........: 2",
        "[ATTENTION] SESSION ADMIN INACTIVE: la désinstallation peut échouer pour certaines applications.",
        "RECHERCHE:",
        "APPS SÉLECTIONNÉES:",
        "ALPHA",
        "SÉLECTIONNABLE",
        "  TAILLE: 1,61 Go | EMPLACEMENT: /Applications",
        "  RESIDUELS: 2 | TAILLE: 4 Ko",
        "  SCAN RESIDU......: [" + fullBar + " ] 100%",
        "BETA",
        "SÉLECTIONNABLE",
        "  TAILLE: 268,4 Mo | EMPLACEMENT: /Applications",
        "  RESIDUELS: ANALYSE EN COURS...",
        "LIVE",
        "LISTE APPLICATIONS:",
        "GAMMA",
        "PROTEGEE",
        "  TAILLE: 2,15 Go | EMPLACEMENT: /System/Applications",
        "DELTA",
        "SÉLECTIONNABLE",
        "  TAILLE: Zéro Ko | EMPLACEMENT: /Applications",
    };
    QStringList shown = shownLines();
    // The live line's spinner turns with the clock; its shape is checked on its own.
    const qsizetype live =
        shown.indexOf(QRegularExpression(QStringLiteral("^  SCAN RESIDU\\.+: \\[#{30}[|/\\\\-]\\] 99%$")));
    // indexOf gives -1 when no line matches, and the assignment below would then write outside the
    // list. The full page is printed to show what was there instead.
    ASSERT_GE(live, 0) << shown.join(QLatin1Char('\n')).toStdString();
    // The checked line is replaced by a fixed word so that the rest can be compared exactly,
    // whichever spinner character was showing.
    shown[live] = QStringLiteral("LIVE");
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(rowNames(InstalledAppList::Part::selected), QStringList({"Alpha", "Beta"}));
    EXPECT_EQ(rowNames(InstalledAppList::Part::unselected), QStringList({"Gamma", "Delta"}));
    for (InstalledAppRow* row : list(InstalledAppList::Part::selected)->rows())
        EXPECT_EQ(row->selectionMark(), QStringLiteral("[X]"));
    for (InstalledAppRow* row : list(InstalledAppList::Part::unselected)->rows())
        EXPECT_EQ(row->selectionMark(), QStringLiteral("[ ]"));

    // The admin flag belongs to the startup state, so this also checks that the uninstaller page
    // follows changes marked in that area. The warning is hidden and not removed, which is why it
    // can still be looked up.
    section.startup().adminSessionEnabled = true;
    section.changed(StateArea::startup);
    EXPECT_EQ(section.lineStartingWith(QStringLiteral("[ATTENTION]"))->isVisibleTo(section.frame.get()), false);
}

TEST_F(UninstallerSection, TheListSaysWhyItIsEmpty) {
    struct Case {
        const char* name;
        bool apps, loading, tickAll;
        const char* search;
        const char* line;
    };
    // A running scan takes precedence over a search without a match, because more applications may
    // still arrive. In the last case "a" matches both Alpha and Gamma and both are ticked, so the
    // list is empty for a different reason and says so.
    const Case cases[] = {
        {"nothing yet, loading", false, true, false, "", "- SCAN DES APPLICATIONS EN COURS..."},
        {"nothing found", false, false, false, "", "- AUCUNE APPLICATION TROUVEE"},
        {"search matches nothing while loading", true, true, false, "zzz", "- SCAN DES APPLICATIONS EN COURS..."},
        {"search matches nothing", true, false, false, "zzz", "- AUCUNE APPLICATION TROUVEE"},
        {"every match ticked", true, false, true, "a", "- TOUTES LES APPLICATIONS FILTRÉES SONT DÉJÀ SÉLECTIONNÉES"},
    };
    for (const Case& c : cases) {
        AppsState& apps = section.apps();
        apps.installedApps = c.apps ? QList<InstalledApp>{app("Alpha", 1), app("Gamma", 1)} : QList<InstalledApp>{};
        apps.isLoadingInstalledApps = c.loading;
        apps.uninstallSearch = QString::fromUtf8(c.search);
        // The same page serves all the cases, so each one resets every field it depends on,
        // including the ticks left by the one before.
        apps.selectedAppIDs.clear();
        if (c.tickAll) {
            for (const InstalledApp& each : apps.installedApps)
                apps.selectedAppIDs.insert(each.id);
        }
        section.changed(StateArea::apps);
        InstalledAppList* others = list(InstalledAppList::Part::unselected);
        EXPECT_EQ(others->emptyListText(), QString::fromUtf8(c.line)) << c.name;
        EXPECT_TRUE(shownLines().contains(QString::fromUtf8(c.line))) << c.name;
        EXPECT_TRUE(others->rows().isEmpty()) << c.name;
        // The list of ticked applications is hidden as a whole when it has nothing to show, which
        // here is every case but the last.
        EXPECT_EQ(list(InstalledAppList::Part::selected)->isVisibleTo(section.frame.get()), c.tickAll) << c.name;
    }
}

TEST_F(UninstallerSection, ATickedApplicationHiddenByTheSearchIsCountedButNotShown) {
    seedInventory();
    // "ga" matches Gamma alone. Alpha and Beta stay ticked though neither is shown, so the counter
    // and the button still say 2: the search narrows the view and leaves the selection as it was.
    section.apps().uninstallSearch = QStringLiteral("ga");
    section.changed(StateArea::apps);
    EXPECT_TRUE(shownLines().contains(QStringLiteral("SÉLECTION...........: 2")));
    EXPECT_FALSE(list(InstalledAppList::Part::selected)->isVisibleTo(section.frame.get()));
    EXPECT_EQ(rowNames(InstalledAppList::Part::unselected), QStringList{"Gamma"});
    EXPECT_EQ(bar()->uninstallButton()->label(), QStringLiteral("Désinstaller sélection (2)"));
    EXPECT_TRUE(bar()->uninstallButton()->isEnabled());
}

TEST_F(UninstallerSection, ButtonsFollowTheRunningWork) {
    struct Case {
        const char* name;
        bool ticked, loading, batch, uninstalling;
        bool refresh, batchEnabled, uninstallEnabled;
        const char* batchLabel;
        const char* uninstallLabel;
    };
    // Each row gives four inputs, then the expected state of the refresh, batch scan and uninstall
    // buttons, then two labels. A loading inventory blocks refresh and uninstall but not the batch
    // scan, a batch scan blocks only itself, and a running uninstall blocks only another
    // uninstall.
    const Case cases[] = {
        {"idle, nothing ticked", false, false, false, false, true, false, false, "Scanner les résiduels (lot)",
         "Désinstaller sélection (0)"},
        {"idle, one ticked", true, false, false, false, true, true, true, "Scanner les résiduels (lot)",
         "Désinstaller sélection (1)"},
        {"inventory loading", true, true, false, false, false, true, false, "Scanner les résiduels (lot)",
         "Désinstaller sélection (1)"},
        {"batch scan running", true, false, true, false, true, false, true, "Scan lot...",
         "Désinstaller sélection (1)"},
        {"uninstalling", true, false, false, true, true, true, false, "Scanner les résiduels (lot)", "Suppression..."},
    };
    for (const Case& c : cases) {
        AppsState& apps = section.apps();
        apps.installedApps = {app("Alpha", 1)};
        // With a single application the count in the uninstall label can only be 0 or 1.
        apps.selectedAppIDs = c.ticked ? QSet<QUuid>{apps.installedApps[0].id} : QSet<QUuid>{};
        apps.isLoadingInstalledApps = c.loading;
        apps.isBatchResidualScanRunning = c.batch;
        apps.isUninstallingSelection = c.uninstalling;
        section.changed(StateArea::apps);
        EXPECT_EQ(bar()->refreshButton()->isEnabled(), c.refresh) << c.name;
        EXPECT_EQ(bar()->batchScanButton()->isEnabled(), c.batchEnabled) << c.name;
        EXPECT_EQ(bar()->uninstallButton()->isEnabled(), c.uninstallEnabled) << c.name;
        EXPECT_EQ(bar()->batchScanButton()->label(), QString::fromUtf8(c.batchLabel)) << c.name;
        EXPECT_EQ(bar()->uninstallButton()->label(), QString::fromUtf8(c.uninstallLabel)) << c.name;
        EXPECT_TRUE(bar()->uninstallButton()->isDestructive());
    }
}

TEST_F(UninstallerSection, TheTickBoxMovesTheRowAndTheButtonsStartTheirOperations) {
    section.apps().installedApps = {app("Alpha", 1), app("Beta", 1)};
    section.changed(StateArea::apps);
    // Nothing is ticked yet, so the unticked list is the whole inventory and position 1 is Beta.
    InstalledAppRow* beta = list(InstalledAppList::Part::unselected)->rows().at(1);

    QTest::mouseClick(beta, Qt::LeftButton, {}, beta->shownTexts().first().area.center()); // on the name: nothing
    EXPECT_TRUE(section.record->apps().selectedAppIDs.isEmpty());
    // Both areas are in the row's own coordinates, as mouseClick expects. Only the box reacts, so
    // a click on the name cannot tick by accident.
    QTest::mouseClick(beta, Qt::LeftButton, {}, beta->selectionBoxArea().center());
    EXPECT_TRUE(section.record->apps().selectedAppIDs.contains(id(1)));
    // The record has the tick at once, but the row changes lists only when the change is
    // delivered.
    section.flush();
    EXPECT_EQ(rowNames(InstalledAppList::Part::selected), QStringList{"Beta"});
    EXPECT_EQ(rowNames(InstalledAppList::Part::unselected), QStringList{"Alpha"});
    // The row is looked up again because Beta now belongs to the other list, and the pointer taken
    // from the first one must not be used any more.
    beta = list(InstalledAppList::Part::selected)->rows().first();
    EXPECT_EQ(beta->selectionMark(), QStringLiteral("[X]"));
    // Waits until no file scan is left for the ticked application, so that the batch scan below
    // starts from a quiet state.
    ASSERT_TRUE(waitUntil([&] { return section.record->apps().loadingFilesForAppIDs.isEmpty(); }));

    section.flush();
    bar()->batchScanButton()->click();
    EXPECT_TRUE(section.record->apps().isBatchResidualScanRunning);
    ASSERT_TRUE(waitUntil([&] { return !section.record->apps().isBatchResidualScanRunning; }));

    // Counts the calls and keeps the record passed with the last one, which lets the test see that
    // the button asks for the uninstall exactly once and for this record.
    PendingCallSpy request(PendingRecordCalls::requestUninstallOfSelection);
    section.flush();
    bar()->uninstallButton()->click();
    EXPECT_EQ(request.calls, 1);
    EXPECT_EQ(request.lastRecord, section.record.get());

    QTest::mouseClick(beta, Qt::LeftButton, {}, beta->selectionBoxArea().center()); // untick: back to the list
    section.flush();
    EXPECT_TRUE(section.record->apps().selectedAppIDs.isEmpty());
    // Beta returns to its place in the inventory, after Alpha, and is not put at the top for
    // having been unticked last.
    EXPECT_EQ(rowNames(InstalledAppList::Part::unselected), QStringList({"Alpha", "Beta"}));
    bar()->uninstallButton()->click(); // disabled now
    EXPECT_EQ(request.calls, 1);

    section.flush();
    bar()->refreshButton()->click();
    EXPECT_TRUE(section.record->apps().isLoadingInstalledApps);
    // The refresh is waited out so that it is not still running when the fixture is taken down.
    ASSERT_TRUE(waitUntil([&] { return !section.record->apps().isLoadingInstalledApps; }));
}

TEST_F(UninstallerSection, TheSearchFieldFiltersAsTheUserTypes) {
    section.apps().installedApps = {app("Alpha", 1), app("Beta", 1), app("Alphabet", 1)};
    section.changed(StateArea::apps);
    QLineEdit* field = section.frame->findChild<UninstallSearchRow*>()->field();
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Nom d'app"));
    EXPECT_EQ(field->focusPolicy(), Qt::ClickFocus); // never takes the shortcut keys by itself

    // Each key event carries only its text and goes straight to the field, so no keyboard focus is
    // needed and the field sees one edit per letter.
    for (const QChar typed : QStringLiteral("ALPH")) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(typed));
        QCoreApplication::sendEvent(field, &press);
    }
    // The record follows the typing without a flush; only the list waits for the delivery.
    // Capitals match "Alpha" and "Alphabet" alike, so the filter ignores case.
    EXPECT_EQ(section.record->apps().uninstallSearch, QStringLiteral("ALPH"));
    section.flush();
    EXPECT_EQ(rowNames(InstalledAppList::Part::unselected), QStringList({"Alpha", "Alphabet"}));

    // The other direction: a search set in the record is written into the field. "bet" is found at
    // the start of Beta and at the end of Alphabet, so a match may lie anywhere in the name.
    section.apps().uninstallSearch = QStringLiteral("bet");
    section.changed(StateArea::apps);
    EXPECT_EQ(field->text(), QStringLiteral("bet"));
    EXPECT_EQ(rowNames(InstalledAppList::Part::unselected), QStringList({"Beta", "Alphabet"}));
}

TEST_F(UninstallerSection, ANameBeingShreddedIsEatenFromItsEndInRed) {
    section.apps().installedApps = {app("Abcde", 1), app("Other", 1)};
    // The ticked application is the one shown in the upper list, where the row is fetched once and
    // then kept through all the steps below.
    section.apps().selectedAppIDs = {id(0)};
    section.changed(StateArea::apps);
    InstalledAppRow* row = list(InstalledAppList::Part::selected)->rows().first();
    EXPECT_EQ(row->nameText(), QStringLiteral("ABCDE"));

    // The run marks the application and drops its sweep in one step; the row plays the sweep down to it.
    section.apps().shreddingAppIDs = {id(0)};
    // A sweep is the share of the name that is left. Half of five letters is 2.5, rounded down to
    // two, so the row ends at "AB_".
    section.apps().shreddingSweepByID[id(0)] = 0.5;
    section.changed(StateArea::apps);
    // The sweep starts from the whole name; a slow machine may already show its first bite.
    const QString first = row->nameText();
    // Accepts the whole name or one that has lost up to two letters, each followed by the cursor
    // mark. chopped(1) takes that mark off before the comparison.
    EXPECT_TRUE(first.endsWith(QLatin1Char('_')) && first.size() >= 4 &&
                QStringLiteral("ABCDE").startsWith(first.chopped(1)))
        << first.toStdString();
    EXPECT_EQ(row->nameColour(), RetroStyle::alert());
    ASSERT_TRUE(waitUntil([&] { return row->nameText() == QStringLiteral("AB_"); }));
    // The condition is never true, so this simply lets events run for the full limit and gives the
    // animation a chance to go too far.
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(row->nameText(), QStringLiteral("AB_")); // it stops at the record's value

    section.apps().shreddingSweepByID[id(0)] = 0.0;
    section.changed(StateArea::apps);
    ASSERT_TRUE(waitUntil([&] { return row->nameText() == QStringLiteral("▒▒▒"); }));

    // Only the mark is cleared and the sweep stays at 0.0. The name comes back whole, which shows
    // that the mark decides and the sweep counts only while it is set.
    section.apps().shreddingAppIDs.clear();
    section.changed(StateArea::apps);
    EXPECT_EQ(row->nameText(), QStringLiteral("ABCDE"));
    EXPECT_NE(row->nameColour(), RetroStyle::alert());
}

TEST(InstalledAppRowTexts, ShreddedNames) {
    struct Case {
        const char* name;
        bool shredding;
        double sweep;
        const char* shown;
    };
    // For five letters a sweep of 0.5 leaves two, and 0.1 leaves half a letter, which counts as
    // none and gives the three blocks. Values outside 0 to 1 act as the nearest end, and NAN as
    // the whole name. An empty name stays empty even while it is shredded, with neither cursor nor
    // blocks.
    const Case cases[] = {
        {"Abcde", false, 0.0, "ABCDE"},
        {"Abcde", true, 1.0, "ABCDE_"},
        {"Abcde", true, 0.5, "AB_"},
        {"Abcde", true, 0.1, "▒▒▒"},
        {"Abcde", true, 0.0, "▒▒▒"},
        {"Abcde", true, NAN, "ABCDE_"},
        {"Abcde", true, 7.0, "ABCDE_"},
        {"Abcde", true, -1.0, "▒▒▒"},
        {"", true, 0.5, ""},
        // whole characters only: an accent stays with its letter, an emoji with its other half
        {"e\u0301te\u0301", true, 0.5, "E\u0301_"},
        {"a😀b😀", true, 0.5, "A😀_"},
        {"<b>a&b</b>", false, 1.0, "<B>A&B</B>"},
    };
    // The helper is static and needs no widget or record, and each failure names the input and the
    // sweep it came from.
    for (const Case& c : cases)
        EXPECT_EQ(InstalledAppRow::shreddedAppName(QString::fromUtf8(c.name), c.shredding, c.sweep),
                  QString::fromUtf8(c.shown))
            << c.name << " " << c.sweep;
}

TEST(InstalledAppRowTexts, SizesResidualsAndScanBars) {
    // One unit is 1 073 741 824 bytes, which is 1,07 in decimal gigabytes.
    EXPECT_EQ(InstalledAppRow::formatAppSize(1.0), QStringLiteral("1,07 Go"));
    EXPECT_EQ(InstalledAppRow::formatAppSize(-3.0), QStringLiteral("Zéro Ko"));
    EXPECT_EQ(InstalledAppRow::formatAppSize(NAN), QStringLiteral("Zéro Ko"));
    // Far more bytes than 64 bits can hold. The result stops at the largest signed value, about
    // 9.22e18, instead of overflowing.
    EXPECT_EQ(InstalledAppRow::formatAppSize(1e30), QStringLiteral("9,22 Eo"));

    AppsState apps;
    const QUuid only = QUuid::createUuid();
    apps.selectedAppFilesByID[only] = {file("/Applications/Only.app", 4096, false)};
    // A scan that found files but no residual gives a count of zero, while an application with no
    // entry at all is reported as having none detected. The two texts are kept apart on purpose.
    EXPECT_EQ(InstalledAppRow::residualText(apps, only), QStringLiteral("0 | TAILLE: Zéro Ko"));
    const QUuid none = QUuid::createUuid();
    EXPECT_EQ(InstalledAppRow::residualText(apps, none), QStringLiteral("AUCUN DETECTE"));
    // Being in the loading set is enough to change the answer for an application that has no files
    // yet.
    apps.loadingFilesForAppIDs.insert(none);
    EXPECT_EQ(InstalledAppRow::residualText(apps, none), QStringLiteral("ANALYSE EN COURS..."));

    // Without a spinner character a space takes its place, so the line has the same length whether
    // or not the scan is live and the percentage does not jump sideways.
    const QString still = InstalledAppRow::residualScanLine(0.999, std::nullopt);
    EXPECT_EQ(still, QStringLiteral("  SCAN RESIDU......: [") + fullBar + QStringLiteral(" ] 99%"));
    // 100% is reserved for a progress that has really reached 1.0.
    EXPECT_TRUE(InstalledAppRow::residualScanLine(1.0, std::nullopt).endsWith(QStringLiteral(" ] 100%")));
    EXPECT_EQ(InstalledAppRow::residualScanLine(0.0, std::nullopt),
              QStringLiteral("  SCAN RESIDU......: [") + QString(30, QLatin1Char('-')) + QStringLiteral(" ] 0%"));
    const QString live = InstalledAppRow::residualScanLine(0.999, QStringLiteral("/"));
    EXPECT_EQ(live.size(), still.size());
    EXPECT_EQ(live, QStringLiteral("  SCAN RESIDU......: [") + fullBar + QStringLiteral("/] 99%"));
}

// Holds a bare window and its own record, with no page around them, so the dialog can depend only
// on the list of pending ids.
class UninstallConfirmationTest : public ::testing::Test {
protected:
    // Searched for on each call because the dialog is created and destroyed during the test. Null
    // means that no question is open.
    UninstallConfirmation* dialog() { return window.findChild<UninstallConfirmation*>(); }
    // Replaces the pending list with new ids and delivers the change at once. A count of 0 empties
    // the list, which takes back an open question.
    void ask(int count) {
        QList<QUuid> ids;
        for (int i = 0; i < count; ++i)
            ids.append(QUuid::createUuid());
        RecordTestAccess::apps(record).pendingUninstallIDs = ids;
        RecordTestAccess::markChanged(record, StateArea::apps);
        deliverChanges(record);
    }

    TestPlatform test;
    // Members are destroyed in reverse order, so the window and anything attached to it go before
    // the record, and the record goes before the platform it was built on.
    ContentView record{test.platform()};
    QWidget window;
    PendingCallSpy confirm{PendingRecordCalls::confirmPendingUninstall};
    PendingCallSpy cancel{PendingRecordCalls::cancelPendingUninstall};
};

TEST_F(UninstallConfirmationTest, AsksWhileApplicationsWaitAndAnswersThroughTheRecord) {
    window.resize(800, 600);
    window.show();
    UninstallConfirmation::attach(record, &window);
    UninstallConfirmation::attach(record, &window); // once per window
    // Attaching opens nothing by itself while the pending list is empty.
    EXPECT_EQ(dialog(), nullptr);

    ask(3);
    ASSERT_NE(dialog(), nullptr);
    // Two attachments to the same window must still produce one dialog, otherwise each answer
    // would be given twice.
    EXPECT_EQ(window.findChildren<UninstallConfirmation*>().size(), 1);
    EXPECT_TRUE(dialog()->isVisible());
    EXPECT_EQ(dialog()->windowTitle(), QStringLiteral("Confirmer la désinstallation"));
    EXPECT_EQ(dialog()->messageText(),
              QStringLiteral("Supprimer 3 application(s) sélectionnée(s) et les placer dans la corbeille ?"));
    EXPECT_EQ(dialog()->cancelButton()->label(), QStringLiteral("Annuler"));
    EXPECT_EQ(dialog()->confirmButton()->label(), QStringLiteral("Désinstaller"));
    EXPECT_TRUE(dialog()->confirmButton()->isDestructive());
    EXPECT_TRUE(saveScreenshot(*dialog(), QStringLiteral("uninstall-confirmation")));

    dialog()->confirmButton()->click();
    EXPECT_EQ(confirm.calls, 1);
    EXPECT_EQ(cancel.calls, 0);
    // The answer is counted at the click, while the dialog is only expected to be gone once the
    // changes have been delivered.
    deliverChanges(record);
    EXPECT_EQ(dialog(), nullptr);

    // Emptying the list first makes the next call a passage from no pending ids to some, which is
    // what opens a new dialog.
    ask(0);
    ask(1); // asked again: a new question
    ASSERT_NE(dialog(), nullptr);
    dialog()->cancelButton()->click();
    EXPECT_EQ(cancel.calls, 1);

    ask(0);
    ask(2);
    ASSERT_NE(dialog(), nullptr);
    // Sent straight to the dialog, so it needs no focus. It must end in the same cancel call as
    // the button, or the ids would stay pending with no question on screen.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(dialog(), &escape); // any other way of closing it drops the list too
    EXPECT_EQ(cancel.calls, 2);

    ask(0);
    ask(2);
    ASSERT_NE(dialog(), nullptr);
    ask(0); // the list emptied elsewhere: the question goes away without an answer
    EXPECT_EQ(dialog(), nullptr);
    // Both counts are unchanged: a question withdrawn by the record is neither a yes nor a no.
    EXPECT_EQ(confirm.calls, 1);
    EXPECT_EQ(cancel.calls, 2);
}

} // namespace

namespace {

TEST_F(UninstallerSection, NamesAndPlacesAreDrawnAsTheyAreOnOneLine) {
    // Markup characters and a line break in one name. The first must appear literally and the
    // second must not make the row taller.
    InstalledApp odd = app("<b>R&D</b>\nTools", 1);
    odd.locationHint = QStringLiteral("/Volumes/A&B <x>");
    section.apps().installedApps = {odd};
    section.changed(StateArea::apps);
    InstalledAppRow* row = list(InstalledAppList::Part::unselected)->rows().first();
    // nameText keeps the line break and only puts the name in capitals. It becomes a space at the
    // last step, in the drawn form.
    EXPECT_EQ(row->nameText(), QStringLiteral("<B>R&D</B>\nTOOLS"));
    EXPECT_EQ(row->shownTexts().first().drawn, QStringLiteral("<B>R&D</B> TOOLS"));
    EXPECT_TRUE(shownLines().contains(QStringLiteral("  TAILLE: 1,07 Go | EMPLACEMENT: /Volumes/A&B <x>")));
}

} // namespace

namespace {

TEST_F(UninstallerSection, ALongNameGivesWayToTheTickBoxAndTheTag) {
    // Already in capitals, so the text of the row can be compared with it directly. The array must
    // outlive the call that reads its bytes.
    const QByteArray longName(300, 'W');
    section.apps().installedApps = {app(longName.constData(), 1, false)};
    section.changed(StateArea::apps);
    InstalledAppRow* row = list(InstalledAppList::Part::unselected)->rows().first();
    // Kept in a local list because name and tag below are references into it.
    const QList<InstalledAppRow::ShownText> texts = row->shownTexts();
    // Stops the test before the two entries are indexed if the tag is missing.
    ASSERT_GE(texts.size(), 2);
    const InstalledAppRow::ShownText& name = texts[0];
    const InstalledAppRow::ShownText& tag = texts[1];
    EXPECT_EQ(tag.drawn, QStringLiteral("PROTEGEE"));
    // QRect::right() is the last column inside the area, so width() - 1 means the tag touches the
    // row's right edge and has lost no room to the name.
    EXPECT_EQ(tag.area.right(), row->width() - 1);
    // The name has to fit strictly between the tick box on its left and the tag on its right,
    // touching neither.
    EXPECT_GT(name.area.left(), row->selectionBoxArea().right());
    EXPECT_LT(name.area.right(), tag.area.left());
    // The name is cut at its end with an ellipsis, unlike a startup path, which is cut in the
    // middle. Its full text stays available in the text field.
    EXPECT_TRUE(name.drawn.endsWith(QChar(0x2026))) << name.drawn.toStdString();
    EXPECT_EQ(name.text, QString::fromLatin1(longName));
}

} // namespace
