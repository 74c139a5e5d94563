/*
 * Checks when a SectionView reads its state again and when its spinner turns. A probe section
 * counts both; tests mark areas of the record as changed, deliver the changes, and compare the
 * counters before and after. Being hidden puts off the reading and stops the turns without ending
 * the work.
 */
#include "app/views/SectionView.h"
#include "app/ContentView.h"
#include "support/ChangeFlush.h"
#include "support/RecordTestAccess.h"
#include "support/TestPlatform.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// A section that counts its refreshes and the turns of its spinner.
class ProbeSection final : public SectionView {
public:
    explicit ProbeSection(ContentView& record, QWidget* parent) : SectionView(record, StateArea::storage, parent) {
        // The shortest interval in whole milliseconds, so the spinner tests need little waiting.
        setSpinnerInterval(1);
    }

    using SectionView::setSpinning;
    int refreshes = 0;
    int spins = 0;

protected:
    void refresh() override {
        ++refreshes;
        SectionView::refresh();
    }
    void spin() override { ++spins; }
};

class SectionViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        section->refreshNow();
        frame.show();
        // Delivers what is pending from the set-up, so it is not counted as a test's own change.
        deliverChanges(record);
    }

    void change(StateAreas areas) {
        RecordTestAccess::markChanged(record, areas);
        deliverChanges(record);
    }

    TestPlatform platform;
    ContentView record{platform.platform()};
    QWidget frame;
    // Owned by frame, which is declared after record and so is destroyed, section included, while
    // record still exists.
    ProbeSection* section = new ProbeSection(record, &frame);
};

TEST_F(SectionViewTest, ReReadsAfterChangesOfItsAreasOrTheSettingsOnly) {
    const int before = section->refreshes;
    change(StateArea::storage);
    change(StateArea::settings);
    change(StateArea::apps);
    // One for its own area and one for the settings; the apps change adds nothing.
    EXPECT_EQ(section->refreshes, before + 2);
}

TEST_F(SectionViewTest, AHiddenSectionReReadsOnceWhenItShowsAgain) {
    section->hide();
    const int before = section->refreshes;
    change(StateArea::storage);
    change(StateArea::storage);
    EXPECT_EQ(section->refreshes, before);
    section->show();
    // Two changes were missed, but one reading makes up for both.
    EXPECT_EQ(section->refreshes, before + 1);
    section->hide();
    section->show();
    EXPECT_EQ(section->refreshes, before + 1); // nothing missed this time
}

TEST_F(SectionViewTest, TheSpinnerTurnsWhileTheWorkRunsAndTheSectionShows) {
    section->setSpinning(true);
    ASSERT_TRUE(waitUntil([this] { return section->spins >= 2; }));
    section->hide();
    EXPECT_TRUE(section->isSpinning()); // the work still runs
    const int hidden = section->spins;
    QTest::qWait(30); // thirty turns of a running spinner
    EXPECT_EQ(section->spins, hidden);
    section->show();
    ASSERT_TRUE(waitUntil([this, hidden] { return section->spins > hidden; }));
    section->setSpinning(false);
    EXPECT_FALSE(section->isSpinning());
}

} // namespace
