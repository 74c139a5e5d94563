/*
 * Tests the deep search page through its named widgets, and the radar drawing through the pixels
 * it produces. The page tests set up volumes and findings in the record, flush, then compare
 * texts, enabled states and sizes; where wording cannot tell what is visible, they compare grabbed
 * images. The radar tests need no window: they place contacts with the geometry functions of the
 * radar classes and look at the image where those say something should be. For cases that need a
 * contact in a special spot, a search over numbered paths finds one, since a contact's place
 * follows from its path.
 */
#include "app/ContentView.h"
#include "app/views/RetroPicker.h"
#include "app/views/RetroText.h"
#include "app/views/SectionView.h"
#include "disk/MalwareRadar.h"
#include "disk/views/DeepSearchWidgets.h"
#include "disk/views/MalwareRadarView.h"
#include "disk/views/StorageWidgets.h"
#include "shell/MainPanel.h"
#include "shell/MainWindow.h"
#include "shell/SectionFrame.h"
#include "support/ChangeFlush.h"
#include "support/RecordTestAccess.h"
#include "support/RetroFont.h"
#include "support/Screenshot.h"
#include "support/SectionFixture.h"
#include "support/TestPlatform.h"
#include "updates/AppUpdateController.h"

#include <QAbstractItemView>
#include <QFile>
#include <QFontDatabase>
#include <QLineEdit>

#include <QCoreApplication>
#include <QFontMetrics>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <utility>

namespace {

MountedVolume volume(const QString& path, const QString& name) {
    MountedVolume made;
    made.path = path;
    made.name = name;
    made.totalBytes = 500'000'000'000;
    made.availableBytes = 100'000'000'000;
    return made;
}

MalwareFinding finding(const QString& path) {
    MalwareFinding made;
    made.path = path;
    made.reason = QStringLiteral("Correspondance texte: \"invoice\"");
    made.source = QStringLiteral("DeepSearch");
    return made;
}

// The volumes are filled in by the constructor because SetUp() reads the disks before showing the
// page. A test that replaces them later has to call refreshStorageDisks() again.
class DeepSearchSectionView : public WindowFixture {
protected:
    DeepSearchSectionView() {
        *volumes = {volume(QStringLiteral("/"), QStringLiteral("Système")),
                    volume(QStringLiteral("/mnt/archive"), QStringLiteral("Archive"))};
    }

    void SetUp() override {
        record.refreshStorageDisks();
        showOn(SidebarSection::malware, {1280, 1500});
    }

    // Lays down either a search at half way or a finished one, with the same four findings, so
    // that tests can compare the two states of the page without running a search.
    void seedFindings(bool scanning) {
        DeepSearchState& state = RecordTestAccess::deepSearch(record);
        state.deepFileSearchQuery = QStringLiteral("invoice");
        state.isScanningMalware = scanning;
        state.malwareScanProgress = scanning ? 0.5 : 1.0;
        state.malwareCurrentPath =
            scanning ? QStringLiteral("/home/ada/Documents/compta/2024/T3") : QStringLiteral("Terminé");
        state.malwareStatus = scanning ? QStringLiteral("Recherche de \"invoice\" en cours (Système)...")
                                       : QStringLiteral("Système: SCAN COMPLET • filtre \"invoice\" • 48213 fichiers "
                                                        "parcourus • 4 résultat(s)");
        // The paths differ in where "invoice" occurs: as the whole file name, at the start of it,
        // in a folder's name, and in a name with a line break. The expected scores and the
        // plain-text checks rest on this order.
        state.malwareFindings = {finding(QStringLiteral("/home/ada/invoice")),
                                 finding(QStringLiteral("/home/ada/Téléchargements/invoice-2024.pdf")),
                                 finding(QStringLiteral("/home/ada/Invoices/<b>a</b> & co.txt")),
                                 finding(QStringLiteral("/home/ada/line\nfeed invoice"))};
        // Pulses are keyed by the finding's id, so it is taken from the list just stored. The time
        // is 800 ms back on the record's own clock, which puts the pulse in mid-course when the
        // page is drawn.
        state.detectionPulseByID.insert(state.malwareFindings[1].id, record.platform().now().addMSecs(-800));
        RecordTestAccess::markChanged(record, StateArea::deepSearch);
        flush();
    }
};

} // namespace

TEST_F(DeepSearchSectionView, BeforeAnySearch) {
    saveScreens(QStringLiteral("deepsearch-idle"));
    EXPECT_EQ(text(QStringLiteral("deepSearchFindingsPlaceholder")), QStringLiteral("- AUCUN FICHIER SUSPECT DÉTECTÉ"));
    EXPECT_EQ(text(QStringLiteral("deepSearchBar")),
              QStringLiteral("BAR...........: [") + QString(28, QLatin1Char('-')) + QStringLiteral(" ]"));
    EXPECT_EQ(text(QStringLiteral("deepSearchMode")), QStringLiteral("MODE: IDLE"));
    EXPECT_FALSE(frame()->view()->isSpinning());
    auto* start = item<RetroButton>(QStringLiteral("deepSearchStartButton"));
    EXPECT_EQ(start->label(), QStringLiteral("▶ LANCER RECHERCHE"));
    // Whether a disk is selected at this point is left open; the button just has to agree with the
    // record.
    EXPECT_EQ(start->isEnabled(), record.selectedMalwareDisk().has_value());
    // "Effacer" is off for an empty field and on for blanks.
    auto* clear = item<RetroButton>(QStringLiteral("deepSearchClearButton"));
    EXPECT_FALSE(clear->isEnabled());
    // Two blanks tell an empty field from one that only looks empty: the button has to go by the
    // raw text, not by a trimmed one.
    record.setDeepFileSearchQuery(QStringLiteral("  "));
    flush();
    EXPECT_TRUE(clear->isEnabled());
    clear->click();
    EXPECT_TRUE(record.deepSearch().deepFileSearchQuery.isEmpty());

    // Taking the selected disk away covers the fallback texts, and shows that the start button
    // depends on the disk.
    RecordTestAccess::deepSearch(record).selectedMalwareDiskID.reset();
    RecordTestAccess::markChanged(record, StateArea::deepSearch);
    flush();
    EXPECT_EQ(text(QStringLiteral("deepSearchDisk")), QStringLiteral("DISQUE CIBLÉ..: Aucun"));
    EXPECT_EQ(text(QStringLiteral("deepSearchMount")), QStringLiteral("POINT MONTAGE.: -"));
    EXPECT_FALSE(start->isEnabled());
}

TEST_F(DeepSearchSectionView, ShowsFindingsAsPlainTextAndRevealsThem) {
    seedFindings(false);
    saveScreens(QStringLiteral("deepsearch-result"));
    EXPECT_EQ(text(QStringLiteral("deepSearchProgress")), QStringLiteral("PROGRESSION...: 100%"));
    EXPECT_EQ(text(QStringLiteral("deepSearchCount")), QStringLiteral("FICHIERS TROUVÉS: 4"));
    EXPECT_FALSE(item<RetroText>(QStringLiteral("deepSearchFindingsPlaceholder"))->isVisible());
    const QList<DeepSearchFindingRow*> rows = frame()->findChildren<DeepSearchFindingRow*>();
    ASSERT_EQ(rows.size(), 4);
    // The score depends on the query: 99 where the file name is the query itself, 90 where it
    // begins with it, 74 where just a folder contains it, whatever the case of the letters.
    EXPECT_EQ(rows[0]->headline(), QStringLiteral("[FIAB 99%] [DeepSearch] • Correspondance texte: \"invoice\""));
    EXPECT_TRUE(rows[1]->headline().startsWith(QStringLiteral("[FIAB 90%]")));
    EXPECT_TRUE(rows[2]->headline().startsWith(QStringLiteral("[FIAB 74%]")));
    EXPECT_EQ(rows[2]->pathText(), QStringLiteral("  /home/ada/Invoices/<b>a</b> & co.txt"));
    // The revealer must get the path with its line break untouched, whatever the row displays for
    // it.
    rows[3]->findChild<RetroButton*>(QStringLiteral("deepSearchOpenButton"))->click();
    ASSERT_EQ(platform.fileRevealer->revealed.size(), 1);
    EXPECT_EQ(platform.fileRevealer->revealed[0], QStringList{QStringLiteral("/home/ada/line\nfeed invoice")});

    // Editing the field rescores the rows; a new list replaces them.
    record.setDeepFileSearchQuery(QString());
    flush();
    // The old row pointers are used again here, which relies on the widgets surviving an edit of
    // the query. After the list is replaced below they must not be touched, so the rows are
    // searched for anew.
    EXPECT_TRUE(rows[0]->headline().startsWith(QStringLiteral("[FIAB 50%]")));
    RecordTestAccess::deepSearch(record).malwareFindings = {finding(QStringLiteral("/x"))};
    RecordTestAccess::markChanged(record, StateArea::deepSearch);
    flush();
    // findChildren() also returns hidden widgets, so the four old rows must have left the widget
    // tree and not merely be out of sight.
    EXPECT_EQ(frame()->findChildren<DeepSearchFindingRow*>().size(), 1);
}

TEST_F(DeepSearchSectionView, TheStatusLineWrapsSoTheResultCountShows) {
    window.resize(window.minimumSize()); // the smallest window
    seedFindings(false);
    QCoreApplication::processEvents();
    auto* status = item<RetroText>(QStringLiteral("deepSearchStatus"));
    ASSERT_TRUE(status->text().endsWith(QStringLiteral("4 résultat(s)")));
    const QFontMetrics metrics(status->font());
    ASSERT_GT(metrics.horizontalAdvance(status->text()), status->width())
        << "the case needs a line too long for one row";
    // The height of 1 << 20 stands for no limit, so the result is the room the wrapped text really
    // needs. Its width is checked too, because a single word longer than the line would stick out
    // sideways.
    const QRect needed =
        metrics.boundingRect(QRect(0, 0, status->width(), 1 << 20), Qt::AlignLeft | Qt::TextWordWrap, status->text());
    EXPECT_LE(needed.width(), status->width());
    EXPECT_GE(status->height(), needed.height());
}

TEST_F(DeepSearchSectionView, ALongMountPointKeepsItsStartAndItsEndInThePicker) {
    window.resize(window.minimumSize()); // the smallest window
    // Sixty folders make about 1600 characters, far more than the smallest window can show, so the
    // label has to be shortened.
    QString middle;
    for (int i = 0; i < 60; ++i)
        middle += QStringLiteral("/sauvegarde-hebdomadaire-%1").arg(i);
    auto* picker = item<RetroPicker>(QStringLiteral("deepSearchDiskPicker"));
    // The closed picker and its open list, with one disk whose label is its name, " • " and its path.
    const auto drawn = [&](const QString& name, const QString& end) {
        const QString path = QStringLiteral("/mnt") + middle + end;
        *volumes = {volume(path, name)};
        // The disks are read again before the selection, since the path from the previous call is
        // no longer mounted. The text check below then makes sure that the new label arrived
        // before any picture is taken.
        record.refreshStorageDisks();
        record.selectMalwareDisk(path);
        flush();
        EXPECT_EQ(picker->currentText(), name + QStringLiteral(" • ") + path);
        const QImage closed = picker->grab().toImage();
        picker->showPopup();
        const QImage list = picker->view()->grab().toImage();
        picker->hidePopup();
        return std::pair(closed, list);
    };
    // Each variant changes one end of the label and leaves the long middle alone. If two pictures
    // are equal, the end that changed is not visible.
    const auto shown = drawn(QStringLiteral("Archives"), QStringLiteral("/fin-a"));
    const auto otherEnd = drawn(QStringLiteral("Archives"), QStringLiteral("/fin-b"));
    const auto otherStart = drawn(QStringLiteral("Sauvegarde"), QStringLiteral("/fin-a"));
    EXPECT_NE(shown.first, otherEnd.first) << "the closed picker hides the path's end";
    EXPECT_NE(shown.first, otherStart.first) << "the closed picker hides the disk's name";
    EXPECT_NE(shown.second, otherEnd.second) << "the list hides the path's end";
    EXPECT_NE(shown.second, otherStart.second) << "the list hides the disk's name";
}

TEST_F(DeepSearchSectionView, WhileSearching) {
    seedFindings(true);
    saveScreens(QStringLiteral("deepsearch-scanning"));
    EXPECT_EQ(text(QStringLiteral("deepSearchProgress")), QStringLiteral("PROGRESSION...: 50%"));
    const QString bar = text(QStringLiteral("deepSearchBar"));
    // Half of the 28 cells are filled at a progress of 0.5. What follows the cells is left out of
    // the comparison.
    EXPECT_TRUE(bar.startsWith(QStringLiteral("BAR...........: [") + QString(14, QLatin1Char('#')) +
                               QString(14, QLatin1Char('-'))))
        << bar.toStdString();
    EXPECT_EQ(text(QStringLiteral("deepSearchMode")), QStringLiteral("MODE: ANALYSE TEMPS RÉEL"));
    EXPECT_TRUE(frame()->view()->isSpinning());
    auto* start = item<RetroButton>(QStringLiteral("deepSearchStartButton"));
    EXPECT_EQ(start->label(), QStringLiteral("SCAN EN COURS..."));
    EXPECT_FALSE(start->isEnabled());
    EXPECT_FALSE(item<QLineEdit>(QStringLiteral("deepSearchQueryField"))->isEnabled());
    // Nothing ends a running search: its only live buttons reveal the findings.
    for (const RetroButton* button : frame()->view()->findChildren<RetroButton*>()) {
        if (button->objectName() != QStringLiteral("deepSearchOpenButton")) {
            EXPECT_FALSE(button->isEnabled()) << button->label().toStdString();
        }
    }

    // An empty list during a search must not read like a finished search that found nothing, so
    // the placeholder has a wording of its own.
    RecordTestAccess::deepSearch(record).malwareFindings.clear();
    RecordTestAccess::markChanged(record, StateArea::deepSearch);
    flush();
    EXPECT_EQ(text(QStringLiteral("deepSearchFindingsPlaceholder")),
              QStringLiteral("- ANALYSE EN COURS... AUCUN FICHIER SUSPECT POUR L'INSTANT"));
}

TEST(MalwareRadarRender, DrawsContactsAndTheSectorWhereTheGeometrySays) {
    TestPlatform test;
    ContentView record(test.platform());
    MalwareRadarView radar(record);
    radar.resize(400, 260);
    MalwareFinding contact;
    contact.path = QStringLiteral("abc");
    radar.setFindings({contact}, {});
    radar.setProgress(0.25);
    const QImage image = radar.grab().toImage();
    const QRectF square = MalwareRadarView::screenSquare(QRectF(0, 0, 400, 260));
    const QPointF centre = square.center();
    const double d = square.width();

    // blipPosition() gives a point relative to the centre, and 0.44 of the square's side scales it
    // to pixels. The factor has to match the drawing, or the test samples the wrong spot.
    const QPointF blip = centre + MalwareRadar::blipPosition(contact.path, 0) * 0.44 * d;
    const QColor atBlip = image.pixelColor(blip.toPoint());
    EXPECT_GT(atBlip.red(), 150);
    EXPECT_LT(atBlip.green(), 120);

    // Progress 0.25: the leading edge points right, the sector trails above it (counter-clockwise on screen).
    const QPointF above = centre + QPointF(std::cos(-0.17), std::sin(-0.17)) * 0.3 * d;
    // Screen y grows downwards, so the angle -0.17 lies above the horizontal and 0.17, nearly 10
    // degrees, below it. The two points mirror each other, which leaves the sector as the
    // difference.
    const QPointF below = centre + QPointF(std::cos(0.17), std::sin(0.17)) * 0.3 * d;
    const QColor accent = record.themeColor();
    // Reads the stronger of the accent's red and green channels, so the comparison does not depend
    // on the theme being green.
    const auto tint = [&](const QPointF& at) {
        const QColor c = image.pixelColor(at.toPoint());
        return accent.green() >= accent.red() ? c.green() : c.red();
    };
    EXPECT_GT(tint(above), tint(below) + 20);

    // What is drawn once follows every change: new contacts, a new progress, a new size.
    MalwareFinding other;
    other.path = QStringLiteral("another/place");
    radar.setFindings({other}, {});
    radar.setProgress(0.5);
    radar.resize(420, 260);
    const QImage later = radar.grab().toImage();
    const QRectF moved = MalwareRadarView::screenSquare(QRectF(0, 0, 420, 260));
    const QPointF otherBlip = moved.center() + MalwareRadar::blipPosition(other.path, 0) * 0.44 * moved.width();
    EXPECT_GT(later.pixelColor(otherBlip.toPoint()).red(), 150);
    const QPointF oldBlip = moved.center() + MalwareRadar::blipPosition(contact.path, 0) * 0.44 * moved.width();
    // The two contacts may happen to lie close together, and then the new one would colour the old
    // place. The check is made just when they are more than 12 pixels apart.
    if ((oldBlip - otherBlip).manhattanLength() > 12) {
        EXPECT_LT(later.pixelColor(oldBlip.toPoint()).red(), 150);
    }
    // Progress 0.5: the leading edge points left, so right of the centre no longer carries the sector above.
    const auto tintIn = [&](const QImage& picture, const QPointF& at) {
        const QColor c = picture.pixelColor(at.toPoint());
        return accent.green() >= accent.red() ? c.green() : c.red();
    };
    // The same direction as before, recomputed because the new width may move the centre.
    const QPointF aboveRight = moved.center() + QPointF(std::cos(-0.17), std::sin(-0.17)) * 0.3 * moved.width();
    EXPECT_LT(tintIn(later, aboveRight), tint(above) - 20);
}

namespace {

// A radar on a clock that stands still, drawn on black.
struct StillRadar {
    TestPlatform test;
    QDateTime now = QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);
    // Members are built in the order they are declared: clocked() uses test, and radar needs the
    // finished record, so the order must stay.
    ContentView record{clocked()};
    MalwareRadarView radar{record};

    Platform clocked() {
        Platform made = test.platform();
        // The lambda keeps a pointer to this object, so a StillRadar has to stay where it was
        // built. It reads `now` at each call, and with the time fixed two drawings differ just by
        // what the test changed.
        made.now = [this] { return now; };
        return made;
    }
    QImage drawn() {
        QImage image(radar.size(), QImage::Format_ARGB32_Premultiplied);
        // The black background is needed because render() paints over what the image holds, and a
        // new image holds undefined pixels.
        image.fill(Qt::black);
        radar.render(&image);
        return image;
    }
    // Uses the radar's current size, so a result computed before a resize is no longer valid. The
    // index 0 matches a contact listed first.
    QPointF contactAt(const QString& path) const {
        const QRectF square = MalwareRadarView::screenSquare(QRectF(radar.rect()));
        return square.center() + MalwareRadar::blipPosition(path, 0) * 0.44 * square.width();
    }
};

MalwareFinding contactOn(const QString& path) {
    MalwareFinding made;
    made.path = path;
    return made;
}

// The first path of a numbered series whose contact (listed first) passes the test.
QString firstPath(const QString& pattern, const std::function<bool(const QString&)>& fits) {
    // The bound keeps a condition that nothing meets from looping for ever. The empty string
    // returned then is what callers can assert on.
    for (int n = 0; n < 100000; ++n) {
        const QString path = pattern.arg(n);
        if (fits(path))
            return path;
    }
    return {};
}

} // namespace

TEST(MalwareRadarRender, APulseRingNearTheRimStaysInsideWhatTheTimerRepaints) {
    // Near the rim and level with the centre, where the circle meets the square's side.
    const QString rimPath = firstPath(QStringLiteral("/rim/%1"), [](const QString& path) {
        // Above 0.96 the contact's centre is at least 0.42 of the side away from the middle, while
        // the square ends at 0.5, so a ring grown round it can cross that edge.
        return std::abs(MalwareRadar::blipPosition(path, 0).x()) > 0.96;
    });
    ASSERT_FALSE(rimPath.isEmpty());
    for (const QSize size : {QSize(400, 260), QSize(200, 260), QSize(900, 260)}) {
        for (const double age : {1.0, 1.3, 1.55}) {
            StillRadar fixture;
            fixture.radar.resize(size);
            const MalwareFinding contact = contactOn(rimPath);
            // The pulse refers to its contact by id, so both arguments come from the same object.
            // An age of 1.3 becomes a start 1300 ms before the fixed time.
            fixture.radar.setFindings({contact}, {{contact.id, fixture.now.addMSecs(qint64(-age * 1000))}});
            const QImage pulsing = fixture.drawn();
            fixture.radar.setFindings({contact}, {});
            const QImage still = fixture.drawn();

            // Rounds outwards to whole pixels, so a pixel outside this rectangle is certainly
            // outside the square.
            const QRect square = MalwareRadarView::screenSquare(QRectF(fixture.radar.rect())).toAlignedRect();
            const QRect repainted = fixture.radar.frameArea();
            int pastTheSquare = 0;
            int pastTheRepaint = 0;
            for (int y = 0; y < pulsing.height(); ++y) {
                for (int x = 0; x < pulsing.width(); ++x) {
                    // With the same contact and the same time in both images, a pixel that differs
                    // was touched by the pulse.
                    if (pulsing.pixel(x, y) == still.pixel(x, y))
                        continue;
                    pastTheSquare += !square.contains(x, y);
                    pastTheRepaint += !repainted.contains(x, y);
                }
            }
            EXPECT_GT(pastTheSquare, 0) << "the case needs a ring past the square; age " << age;
            // The timer repaints frameArea() alone, so a part of the ring outside it would stay on
            // screen after the pulse has moved on.
            EXPECT_EQ(pastTheRepaint, 0) << size.width() << " wide, age " << age;
        }
    }
}

TEST(MalwareRadarRender, TheStatusBarLiesOverTheContacts) {
    loadRetroFont();
    // A narrow radar, where the bottom contacts reach the status bar's line.
    StillRadar fixture;
    fixture.radar.resize(120, 260);
    fixture.radar.setActive(true);
    const QColor accent = fixture.record.themeColor();
    const QColor red(255, 59, 48);
    // Straight-line distance between two colours in 0 to 255 RGB, used to tell whether a pixel is
    // nearer to the letters' accent or to the contact's red.
    const auto distance = [](const QColor& a, const QColor& b) {
        return std::hypot(a.red() - b.red(), a.green() - b.green(), a.blue() - b.blue());
    };
    // The bar's letters, where the screen's only contact is far from them.
    const QString topPath = firstPath(
        QStringLiteral("/top/%1"), [](const QString& path) { return MalwareRadar::blipPosition(path, 0).y() < -0.5; });
    // A contact in the upper part leaves the bar at the bottom untouched, so this image serves as
    // the record of where the letters are.
    fixture.radar.setFindings({contactOn(topPath)}, {});
    const QImage reference = fixture.drawn();
    const QRectF square = MalwareRadarView::screenSquare(QRectF(fixture.radar.rect()));
    const auto isLetter = [&](const QPoint& at) {
        // A letter pixel is one in the last 20 rows of the square whose distance from the accent
        // is under 102. The limit leaves room for the softened edges of glyphs.
        return at.y() > square.bottom() - 20 && distance(reference.pixelColor(at), accent) < 0.4 * 255;
    };
    const auto lettersUnder = [&](const QPointF& centre) {
        QList<QPoint> found;
        for (int dy = -2; dy <= 2; ++dy) {
            for (int dx = -2; dx <= 2; ++dx) {
                const QPoint at = centre.toPoint() + QPoint(dx, dy);
                // The bounds test comes first because a contact near the edge can put part of the
                // 5 by 5 patch outside the image.
                if (reference.rect().contains(at) && isLetter(at))
                    found.append(at);
            }
        }
        return found;
    };
    // Three letter pixels or more under the contact's centre make sure that contact and text
    // really overlap; without that the final check would have nothing to examine.
    const QString barPath = firstPath(QStringLiteral("/bar/%1"), [&](const QString& path) {
        return lettersUnder(fixture.contactAt(path)).size() >= 3;
    });
    ASSERT_FALSE(barPath.isEmpty()) << "the case needs a contact on the bar's letters";

    fixture.radar.setFindings({contactOn(barPath)}, {});
    const QImage covered = fixture.drawn();
    // lettersUnder() still looks at the reference image, so these are places that held a letter
    // before the contact came. Had the contact been painted last, they would now be closer to red.
    for (const QPoint& at : lettersUnder(fixture.contactAt(barPath))) {
        const QColor shown = covered.pixelColor(at);
        EXPECT_LT(distance(shown, accent), distance(shown, red)) << at.x() << "," << at.y();
    }
}
