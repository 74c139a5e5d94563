/*
 * Checks the updates section inside the full main window, mostly through the text lines it shows.
 * Tests either write a scan's state straight into the record with seed or click the button and
 * wait for the scan to end. In both cases the section follows the record only after a flush, so
 * one comes before the lines are read. Many checks use fixed line positions: 3 is the state, 5 the
 * percentage and 6 the bar, with the platforms and applications after them. The last tests measure
 * the line widgets themselves, to see that a long list scrolls and doesn't overlap.
 */
#include "app/ContentView.h"
#include "app/views/RetroButton.h"
#include "app/views/RetroText.h"
#include "shell/MainWindow.h"
#include "support/ChangeFlush.h"
#include "support/RecordTestAccess.h"
#include "support/RetroFont.h"
#include "support/Screenshot.h"
#include "support/SectionFixture.h"
#include "support/TestPlatform.h"
#include "updates/AppUpdateController.h"
#include "updates/views/UpdatesSection.h"

#include <QFontDatabase>
#include <QPushButton>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class UpdatesSectionViewTest : public WindowFixture {
protected:
    void SetUp() override {
        window.resize(1280, 1100);
        window.show();
        record.selectSection(SidebarSection::updates);
        flush();
    }

    // The section is looked up again on each call, so no test keeps a pointer to a widget that the
    // window might have replaced.
    UpdatesSection& section() {
        auto* shown = window.findChild<UpdatesSection*>();
        EXPECT_NE(shown, nullptr);
        return *shown;
    }

    // Writing to the state doesn't tell the views anything. The area has to be marked as changed
    // after the edit, and the flush then brings the section up to date.
    void seed(const std::function<void(UpdatesState&)>& change) {
        change(RecordTestAccess::updates(record));
        RecordTestAccess::markChanged(record, StateArea::updates);
        flush();
    }

    void shoot(const char* name) { EXPECT_TRUE(saveScreenshot(window, QLatin1String(name))); }
};

// A scan's outcome as the scanners would leave it: every line replaced, two applications behind.
void seedFixtureCatalog(UpdatesState& state) {
    QList<UpdateSource> sources;
    for (const UpdateSource& line : UpdateSource::catalog()) {
        // Three statuses are needed to see three different labels: Homebrew has updates, the App
        // Store is unreachable, and the other lines are up to date with their detail text kept.
        switch (line.platform) {
        case UpdatePlatform::homebrew:
            sources.append(line.replacing(QStringLiteral("2 paquets à mettre à jour"), UpdateStatus::updatesAvailable));
            break;
        case UpdatePlatform::appStore:
            sources.append(line.replacing(QStringLiteral("Outil mas non installé"), UpdateStatus::unreachable));
            break;
        default:
            sources.append(line.replacing(line.detail, UpdateStatus::upToDate));
        }
    }
    state.updateSources = sources;
    // The middle entry has equal versions and its flag set to false, so it must be left out of
    // both the list and the count of 2. The last name contains tags and an ampersand, which would
    // change on screen if it were read as markup.
    state.updateCatalog = {
        UpdateCandidate{QUuid::createUuid(), QStringLiteral("Example App"), UpdatePlatform::homebrew,
                        QStringLiteral("1.2.0"), QStringLiteral("1.3.0"), true, UpdatePriority::medium},
        UpdateCandidate{QUuid::createUuid(), QStringLiteral("already current"), UpdatePlatform::homebrew,
                        QStringLiteral("2.0"), QStringLiteral("2.0"), false, UpdatePriority::low},
        UpdateCandidate{QUuid::createUuid(), QStringLiteral("<b>outil & co</b>"), UpdatePlatform::homebrew,
                        QStringLiteral("0.9"), QStringLiteral("1.0"), true, UpdatePriority::high},
    };
    state.updateScanProgress = 1.0;
    state.lastUpdateCheckSummary = QStringLiteral("2 mise(s) à jour détectée(s)");
}

} // namespace

TEST_F(UpdatesSectionViewTest, BeforeAnyScanShowsTheCatalogAtRest) {
    QStringList expected = {
        QStringLiteral("=== MISES A JOUR / MODE TEXTE ==="),
        QStringLiteral("SOURCES SCANNEES....: 10"),
        QStringLiteral("MÀJ DISPONIBLES....: 0"),
        QStringLiteral("ÉTAT................: AU REPOS"),
        QStringLiteral("RAPPORT.............: Aucun scan lancé."),
        QStringLiteral("PROGRESSION.........: 0%"),
        QStringLiteral("BAR................: [") + QString(44, QLatin1Char('-')) + QStringLiteral(" ]"),
        QStringLiteral("PLATEFORMES:"),
    };
    // The expected lines are built from the catalog itself, two for each source, so new details or
    // names don't break this test. The count of 10 above is fixed and has to be changed with the
    // catalog.
    for (const UpdateSource& source : UpdateSource::catalog()) {
        expected.append(QStringLiteral("- ") + source.name.toUpper() + QStringLiteral("  [À VÉRIFIER]"));
        expected.append(QStringLiteral("  ") + source.detail);
    }
    expected.append(QStringLiteral("APPLICATIONS A METTRE A JOUR:"));
    expected.append(QStringLiteral("- AUCUNE MISE A JOUR DETECTEE"));
    EXPECT_EQ(section().shownLines(), expected);
    EXPECT_TRUE(section().shownLines().contains(QStringLiteral("- SYSTÈME MACOS  [À VÉRIFIER]")));
    EXPECT_EQ(section().scanButton()->label(), QStringLiteral("Tout vérifier"));
    EXPECT_TRUE(section().scanButton()->isEnabled());
    EXPECT_FALSE(section().isSpinning());
}

TEST_F(UpdatesSectionViewTest, DuringAScanTheBarTurnsAndTheButtonWaits) {
    seed([](UpdatesState& state) {
        state.isCheckingUpdates = true;
        // This value shows that both figures are cut off and not rounded up. 0.115 is 11.5 percent
        // and gives 11%, and 0.115 of 44 cells is 5.06, which gives 5 filled and 39 empty.
        state.updateScanProgress = 0.115;
        state.lastUpdateCheckSummary = QStringLiteral("Analyse des plateformes en cours...");
    });
    const QStringList lines = section().shownLines();
    EXPECT_EQ(lines[3], QStringLiteral("ÉTAT................: SCAN EN COURS"));
    EXPECT_EQ(lines[5], QStringLiteral("PROGRESSION.........: 11%"));
    const QString bar =
        QStringLiteral("BAR................: [") + QString(5, QLatin1Char('#')) + QString(39, QLatin1Char('-'));
    ASSERT_TRUE(lines[6].startsWith(bar)) << lines[6].toStdString();
    // Two characters follow the cells: the spinner glyph and the closing bracket. The glyph
    // depends on the time, so the test accepts any of the four.
    EXPECT_EQ(lines[6].size(), bar.size() + 2);
    EXPECT_TRUE(QStringLiteral("|/-\\").contains(lines[6].at(bar.size())));
    EXPECT_EQ(section().scanButton()->label(), QStringLiteral("Analyse..."));
    EXPECT_FALSE(section().scanButton()->isEnabled());
    EXPECT_TRUE(section().isSpinning());
    shoot("updates-scanning");

    // Only the two fields that end a scan change here. The button and the spinner must follow from
    // them without any other signal.
    seed([](UpdatesState& state) {
        state.isCheckingUpdates = false;
        state.updateScanProgress = 1.0;
    });
    EXPECT_EQ(section().shownLines()[3], QStringLiteral("ÉTAT................: AU REPOS"));
    EXPECT_EQ(section().shownLines()[5], QStringLiteral("PROGRESSION.........: 100%"));
    EXPECT_EQ(section().shownLines()[6],
              QStringLiteral("BAR................: [") + QString(44, QLatin1Char('#')) + QStringLiteral(" ]"));
    EXPECT_FALSE(section().isSpinning());
}

TEST_F(UpdatesSectionViewTest, SpinnerGlyphFollowsTheClockTenTimesASecond) {
    UpdatesState state;
    state.isCheckingUpdates = true;
    const QDateTime start(QDate(2026, 3, 1), QTime(12, 0), QTimeZone::utc());
    QString glyphs;
    // Five samples 100 ms apart cover one full turn of four glyphs and the start of the next.
    // Samples 0 and 4 must therefore match, while the set of all five holds 4 different glyphs.
    // The time is passed in, so the result doesn't depend on how fast the test runs.
    for (int tenth = 0; tenth < 5; ++tenth)
        glyphs += UpdatesSection::progressBarLine(state, start.addMSecs(tenth * 100)).right(2).left(1);
    EXPECT_EQ(glyphs.size(), 5);
    EXPECT_EQ(glyphs.at(0), glyphs.at(4));
    EXPECT_EQ(QSet<QChar>(glyphs.begin(), glyphs.end()).size(), 4);
}

TEST_F(UpdatesSectionViewTest, AFixtureCatalogListsSourcesAndOnlyThePendingApplications) {
    seed(seedFixtureCatalog);
    const QStringList lines = section().shownLines();
    EXPECT_EQ(lines[1], QStringLiteral("SOURCES SCANNEES....: 10"));
    EXPECT_EQ(lines[2], QStringLiteral("MÀJ DISPONIBLES....: 2"));
    EXPECT_EQ(lines[4], QStringLiteral("RAPPORT.............: 2 mise(s) à jour détectée(s)"));
    EXPECT_TRUE(lines.contains(QStringLiteral("- HOMEBREW  [MISES À JOUR]")));
    EXPECT_TRUE(lines.contains(QStringLiteral("  2 paquets à mettre à jour")));
    EXPECT_TRUE(lines.contains(QStringLiteral("- MAC APP STORE  [HORS LIGNE]")));
    EXPECT_TRUE(lines.contains(QStringLiteral("- STEAM  [À JOUR]")));
    // Names from the tools are shown as they are, upper-cased, never read as markup.
    EXPECT_EQ(lines.mid(lines.size() - 2),
              (QStringList{QStringLiteral("- EXAMPLE APP"), QStringLiteral("- <B>OUTIL & CO</B>")}));
    EXPECT_FALSE(lines.contains(QStringLiteral("- ALREADY CURRENT")));
    shoot("updates-catalog");

    // The next scan's lines replace these.
    seed([](UpdatesState& state) {
        state.updateSources = UpdateSource::catalog();
        state.updateCatalog.clear();
    });
    EXPECT_EQ(section().shownLines().last(), QStringLiteral("- AUCUNE MISE A JOUR DETECTEE"));
    EXPECT_TRUE(section().shownLines().contains(QStringLiteral("- HOMEBREW  [À VÉRIFIER]")));
}

TEST_F(UpdatesSectionViewTest, TheButtonStartsTheScan) {
    section().scanButton()->click();
    // The flag must be set by the click itself, before events are processed. Otherwise the wait
    // below could see it still false and end before the scan had begun.
    EXPECT_TRUE(record.updates().isCheckingUpdates);
    flush();
    EXPECT_FALSE(section().scanButton()->isEnabled());
    ASSERT_TRUE(waitUntil([this] { return !record.updates().isCheckingUpdates; }));
    flush();
    EXPECT_TRUE(section().scanButton()->isEnabled());
    EXPECT_EQ(section().shownLines()[5], QStringLiteral("PROGRESSION.........: 100%"));
}

TEST_F(UpdatesSectionViewTest, ALongSectionScrollsInsteadOfSqueezingItsLines) {
    // The window is made lower than in SetUp before the lines are added. A layout without
    // scrolling would have to press them below their minimum height to fit.
    window.resize(1280, 820);
    seed(seedFixtureCatalog);
    for (const RetroText* line : section().findChildren<RetroText*>())
        EXPECT_GE(line->height(), line->minimumSizeHint().height()) << line->text().toStdString();
}

namespace {

// A scan's pending applications, "App1" to "App<count>", each with a fresh identifier as every scan gives them.
QList<UpdateCandidate> pendingApplications(int count) {
    QList<UpdateCandidate> candidates;
    for (int number = 1; number <= count; ++number)
        candidates.append(UpdateCandidate{QUuid::createUuid(), QStringLiteral("App%1").arg(number),
                                          UpdatePlatform::homebrew, QStringLiteral("1.0"), QStringLiteral("1.1"), true,
                                          UpdatePriority::medium});
    return candidates;
}

} // namespace

TEST_F(UpdatesSectionViewTest, ASecondScanOfALongListShowsEveryApplicationOnItsOwnLine) {
    constexpr int count = 300;
    QList<const RetroText*> appLines;
    // The list is rebuilt on each poll, because rows may appear over several turns of the event
    // loop. Visibility is asked relative to the section, so rows scrolled out of view still count,
    // while hidden ones don't. The count must match exactly: old rows left beside new ones would
    // make it too high.
    const auto allShown = [&] {
        appLines.clear();
        for (const RetroText* line : section().findChildren<RetroText*>()) {
            if (line->isVisibleTo(&section()) && line->text().startsWith(QStringLiteral("- APP")))
                appLines.append(line);
        }
        return appLines.size() == count;
    };
    for (int scan = 0; scan < 2; ++scan) {
        seed([](UpdatesState& state) { state.updateCatalog = pendingApplications(count); });
        ASSERT_TRUE(waitUntil(allShown)) << "scan " << scan;
        flush();
    }
    // findChildren follows the object tree and not the screen, so the rows are put in order by
    // number first. mid(5) skips "- APP", so "- APP12" gives 12, and comparing numbers puts 9
    // before 10, which comparing text would not.
    std::sort(appLines.begin(), appLines.end(), [](const RetroText* left, const RetroText* right) {
        return left->text().mid(5).toInt() < right->text().mid(5).toInt();
    });
    QStringList overlaps;
    int previousBottom = -1;
    for (const RetroText* line : std::as_const(appLines)) {
        // Rows may have different parents, so their tops are compared in the window's coordinates.
        const int top = line->mapTo(&window, QPoint()).y();
        // A row may start exactly where the one before it ends. A row without height is reported
        // too, since it would pass the position check while showing nothing.
        if (line->height() <= 0 || top < previousBottom)
            overlaps.append(line->text());
        previousBottom = top + line->height();
    }
    EXPECT_TRUE(overlaps.isEmpty()) << overlaps.join(QStringLiteral(", ")).toStdString();
}
