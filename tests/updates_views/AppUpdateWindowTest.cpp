/*
 * Drives the update window from the outside, with a local HTTP server in place of the real one and
 * a counter in place of quitting. A test sets the server's routes, starts a check on the
 * controller, waits for a state and then compares the texts, buttons and progress bar in the
 * sheet. Controller and sheet share the presented flag: setting it opens the sheet, and dismissing
 * the sheet clears it. Routes must be set before the request that uses them, and flush must run
 * before the visibility of the sheet is read.
 */
#include "support/LocalHttpServer.h"
#include "support/Screenshot.h"
#include "support/TestPlatform.h"
#include "support/TestUpdateServices.h"
#include "updates/AppUpdateController.h"
#include "updates/views/AppUpdateView.h"
#include "updates/views/AppUpdaterSheet.h"

#include <QCoroTask>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using State = AppUpdateController::State;

namespace {

const QString versionPath = QStringLiteral("/versionTidewright.txt");
const QString imagePath = QStringLiteral("/Tidewright.dmg");

class AppUpdateWindowTest : public ::testing::Test {
protected:
    // The server has to be running already, because its URLs go into the configuration. The quit
    // callback only counts, so the test process survives the quit button.
    void SetUp() override {
        updater = std::make_unique<AppUpdateController>(
            AppUpdateConfiguration{server->url(versionPath), server->url(imagePath), QStringLiteral("Tidewright")},
            testUpdateServices(test, downloads.path(), [this] { ++quits; }));
        host.resize(900, 640);
        host.show();
        sheet = AppUpdaterSheet::attach(&host, *updater);
        flush();
    }

    // Handling one event can post others, such as a layout or a repaint after a text change, so a
    // single pass may leave the window half updated.
    void flush() {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    AppUpdateView& view() { return *sheet->content(); }
    // The state is polled on the controller, which can be ahead of the widgets. The flush
    // afterwards lets the window catch up, so callers can read its texts at once.
    bool waitFor(State state) {
        const bool reached = waitUntil([&] { return updater->status().state == state; });
        flush();
        return reached;
    }
    void shoot(const QString& state) { EXPECT_TRUE(saveScreenshot(*sheet, QStringLiteral("update-window-") + state)); }
    // The key goes to the sheet and not to a button, so this tests the sheet's own handling of
    // Return and doesn't depend on which button has the focus.
    void pressReturn() {
        QTest::keyClick(sheet, Qt::Key_Return);
        flush();
    }

    // The server is held by pointer so that a test can destroy it in mid-download. The updater is
    // declared before host and so is destroyed after it, which keeps it alive as long as the sheet
    // attached to host.
    TestPlatform test;
    QTemporaryDir downloads;
    std::unique_ptr<LocalHttpServer> server = std::make_unique<LocalHttpServer>();
    std::unique_ptr<AppUpdateController> updater;
    QWidget host;
    AppUpdaterSheet* sheet = nullptr;
    int quits = 0;
};

} // namespace

TEST_F(AppUpdateWindowTest, OpensWithThePresentedFlagAndLaterOnlyHidesIt) {
    EXPECT_FALSE(sheet->isVisible());
    updater->setPresented(true);
    flush();
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(view().width(), 480);
    EXPECT_EQ(
        view().statusTexts(),
        QStringList{QStringLiteral("Cliquez sur Rechercher pour vérifier si une nouvelle version est disponible.")});
    EXPECT_EQ(view().mainButton()->text(), QStringLiteral("Rechercher"));
    shoot(QStringLiteral("idle"));

    view().laterButton()->click();
    flush();
    EXPECT_FALSE(updater->isPresented());
    EXPECT_FALSE(sheet->isVisible());

    updater->setPresented(true);
    flush();
    QTest::keyClick(sheet, Qt::Key_Escape); // the usual dismiss writes the flag back too
    flush();
    EXPECT_FALSE(updater->isPresented());
    EXPECT_FALSE(sheet->isVisible());
}

TEST_F(AppUpdateWindowTest, CheckingShowsNoMainButtonAndReturnDoesNothing) {
    // The version request gets no answer, which holds the controller in the checking state for as
    // long as the test needs.
    server->route(versionPath, ServerExchange::stall());
    updater->presentAndCheck();
    ASSERT_TRUE(waitUntil([&] { return server->heads.size() == 1; }));
    flush();
    EXPECT_EQ(view().statusTexts(), QStringList{QStringLiteral("Recherche d’une mise à jour…")});
    EXPECT_FALSE(view().mainButton()->isVisible());
    shoot(QStringLiteral("checking"));
    pressReturn();
    EXPECT_EQ(updater->status().state, State::checking);
    // A second request would arrive a little later, so its absence can only be shown by waiting.
    // These 300 ms are spent in full whenever the test passes.
    EXPECT_FALSE(waitUntil([&] { return server->heads.size() > 1; }, 300)); // no second check
    EXPECT_TRUE(sheet->isVisible());
}

TEST_F(AppUpdateWindowTest, FromAnAvailableUpdateReturnDownloadsAndTheWindowStaysUp) {
    // Half the image, then silence: the download stays under way while the window is looked at. The network
    // layer reports progress at most ten times a second, so the half comes in chunks.
    ServerExchange halfThenSilence = ServerExchange::inChunks(QByteArray(200 * 1024, 'x'), 10, 40);
    // Dropping the last chunks and keeping the connection open leaves the reply unfinished without
    // an error. If the server hung up here, the download would fail and the downloading state
    // couldn't be examined.
    halfThenSilence.chunks.resize(6);
    halfThenSilence.hangUp = false;
    server->route(versionPath, ServerExchange::respond(200, "1.5(50)\nNotes"));
    server->route(imagePath, halfThenSilence);
    updater->presentAndCheck();
    ASSERT_TRUE(waitFor(State::updateAvailable));
    EXPECT_EQ(view().statusTexts(), (QStringList{QStringLiteral("Une nouvelle version est disponible."),
                                                 QStringLiteral("Version disponible : 1.5(50)")}));
    EXPECT_EQ(view().mainButton()->text(), QStringLiteral("Télécharger la mise à jour"));
    shoot(QStringLiteral("available"));

    pressReturn();
    EXPECT_EQ(updater->status().state, State::downloading);
    ASSERT_TRUE(waitUntil([&] { return updater->downloadProgress() >= 0.2; }));
    flush();
    // Progress is read once, after the flush, and the same value is used for the label and the
    // bar. Reading it again for each check could give a newer value than the one on screen.
    const double progress = updater->downloadProgress();
    EXPECT_LE(progress, 0.5);
    EXPECT_EQ(view().statusTexts(), (QStringList{QStringLiteral("Téléchargement de la version 1.5(50)…"),
                                                 AppUpdateView::percentText(progress)}));
    ASSERT_NE(view().progressBar(), nullptr);
    // The bar counts in thousandths, so a progress of 0.4 stands at 400.
    EXPECT_EQ(view().progressBar()->value(), int(std::lround(progress * 1000)));
    EXPECT_FALSE(view().mainButton()->isVisible());
    shoot(QStringLiteral("downloading"));

    // No dismissing while the image comes in.
    QTest::keyClick(sheet, Qt::Key_Escape);
    // Escape and close() are separate ways to dismiss a window, and both have to be refused while
    // downloading.
    sheet->close();
    flush();
    EXPECT_TRUE(updater->isPresented());
    EXPECT_TRUE(sheet->isVisible());

    server.reset(); // the server goes away: the download fails and the window can go
    ASSERT_TRUE(waitFor(State::failed));
    EXPECT_TRUE(view().statusTexts().first().startsWith(QStringLiteral("La vérification a échoué : ")));
    EXPECT_EQ(view().mainButton()->text(), QStringLiteral("Rechercher"));
    shoot(QStringLiteral("failed"));
}

TEST_F(AppUpdateWindowTest, UpToDateThenDownloadedThenQuit) {
    server->route(versionPath, ServerExchange::respond(200, "1.4(45)"));
    server->route(imagePath, ServerExchange::respond(200, QByteArray(4096, 'x')));
    updater->presentAndCheck();
    ASSERT_TRUE(waitFor(State::upToDate));
    EXPECT_EQ(view().statusTexts(), QStringList{QStringLiteral("Vous utilisez déjà la dernière version disponible.")});
    shoot(QStringLiteral("up-to-date"));

    // The route is replaced between two checks, so the same controller first finds nothing new and
    // then finds 1.5(50).
    server->route(versionPath, ServerExchange::respond(200, "1.5(50)"));
    pressReturn(); // "Rechercher"
    ASSERT_TRUE(waitFor(State::updateAvailable));
    view().mainButton()->click();
    ASSERT_TRUE(waitFor(State::downloaded));
    EXPECT_EQ(view().statusTexts(),
              QStringList{QStringLiteral("Le DMG a été ouvert. Quittez Tidewright avant de remplacer l’application.")});
    EXPECT_EQ(view().mainButton()->text(), QStringLiteral("Quitter Tidewright"));
    shoot(QStringLiteral("downloaded"));

    // Reopened from the menu, it checks again and the download's outcome is gone.
    updater->presentAndCheck();
    // There is no flush before this line: the old outcome must be gone from the texts as soon as
    // presentAndCheck returns.
    EXPECT_EQ(view().statusTexts(), QStringList{QStringLiteral("Recherche d’une mise à jour…")});
    ASSERT_TRUE(waitFor(State::updateAvailable));
    view().mainButton()->click();
    ASSERT_TRUE(waitFor(State::downloaded));

    view().mainButton()->click();
    flush();
    EXPECT_FALSE(sheet->isVisible());
    // The sheet is hidden first and the quit callback may come later from the event loop, so the
    // count is waited for. Comparing with exactly 1 also catches a callback that has already run
    // twice.
    EXPECT_TRUE(waitUntil([this] { return quits == 1; }));
}

TEST_F(AppUpdateWindowTest, ServerTextsAreShownAsPlainText) {
    server->route(versionPath, ServerExchange::respond(200, "1.5(50)"));
    updater->presentAndCheck();
    ASSERT_TRUE(waitFor(State::updateAvailable));
    // A QLabel guesses the format by default and would render text that looks like HTML. The
    // format is checked on every label in the sheet, since the version and notes come from the
    // server.
    for (QLabel* label : sheet->findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
}

// The fraction is rounded and not cut off: 0.424 is 42.4 and gives 42, while 0.996 is 99.6 and
// gives 100. French puts a narrow no-break space, U+202F, before the sign, so an ordinary space
// would fail the comparison.
TEST(AppUpdateViewPercent, WholePercentInTheLocalesFormat) {
    const struct {
        double fraction;
        QLocale locale;
        QString expected;
    } cases[] = {
        {0.424, QLocale(QLocale::French, QLocale::France), QStringLiteral("42\u202F%")},
        {0.0, QLocale(QLocale::French, QLocale::France), QStringLiteral("0\u202F%")},
        {1.0, QLocale(QLocale::French, QLocale::France), QStringLiteral("100\u202F%")},
        {0.424, QLocale(QLocale::English, QLocale::UnitedStates), QStringLiteral("42%")},
        {0.996, QLocale(QLocale::English, QLocale::UnitedStates), QStringLiteral("100%")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppUpdateView::percentText(c.fraction, c.locale), c.expected) << c.fraction;
}
