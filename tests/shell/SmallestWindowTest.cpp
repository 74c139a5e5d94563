#include "app/ContentView.h"
#include "shell/MainPanel.h"
#include "shell/MainWindow.h"
#include "support/ChangeFlush.h"
#include "support/RetroFont.h"
#include "support/Screenshot.h"
#include "support/SectionFit.h"
#include "support/SectionFixture.h"
#include "support/TestPlatform.h"
#include "updates/AppUpdateController.h"

#include <QCoreApplication>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

class SmallestWindowTest : public WindowFixture {};

TEST_F(SmallestWindowTest, EverySectionFitsAcrossItsPanel) {
    window.resize(window.minimumSize());
    window.show();
    for (SidebarSection section : SidebarSections::all) {
        const QString name = SidebarSections::rawValue(section);
        SCOPED_TRACE(name.toStdString());
        record.selectSection(section);
        deliverChanges(record);
        QCoreApplication::processEvents(); // lays the section out at the panel's width
        const QStringList faults = sectionFitFaults(*window.findChild<MainPanel*>());
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(saveScreenshot(window, QStringLiteral("smallest-") + name));
    }
}

// A laptop's 1366x768 and 1920x1080 at 150 % (a logical 1280x720), each under a 32-row panel, with a window frame
// of 27 rows and 1 column each side (a title bar of 22, a border of 5 below).
const QMargins windowFrame(1, 22, 1, 5);
const QRect laptopArea(0, 0, 1366, 768 - 32);
const QRect scaledArea(0, 0, 1280, 720 - 32);

TEST_F(SmallestWindowTest, FitsASmallScreenUnderAPanelAndATitleBar) {
    window.resize(window.minimumSize());
    window.show();
    deliverChanges(record);
    // What the window's layout asks for is no more than the minimum: nothing pushes it taller.
    EXPECT_EQ(window.minimumSize().expandedTo(window.minimumSizeHint()), window.minimumSize());
    for (const QRect& area : {laptopArea, scaledArea}) {
        SCOPED_TRACE(area.height());
        EXPECT_LE(window.minimumWidth() + windowFrame.left() + windowFrame.right(), area.width());
        EXPECT_LE(window.minimumHeight() + windowFrame.top() + windowFrame.bottom(), area.height());
    }
}

TEST(FirstWindowSize, IsTheDesignedSizeWhereTheAvailableAreaHoldsItWithItsFrame) {
    const struct {
        QSize available;
        QMargins frame;
        QSize expected;
    } cases[] = {
        {{1920, 1050}, windowFrame, {1280, 820}},
        {laptopArea.size(), windowFrame, {1280, 709}},
        {scaledArea.size(), windowFrame, {1278, 661}},
        {{1366, 768}, {}, {1280, 768}}, // no frame known yet
    };
    for (const auto& screen : cases)
        EXPECT_EQ(MainWindow::firstSize(screen.available, screen.frame), screen.expected);
}

TEST_F(SmallestWindowTest, TheFirstWindowFitsItsScreenWithItsFrameWhereTheMinimumAllows) {
    // The offscreen screen (800x800) frames its windows: it is narrower than the smallest window and shorter than the
    // designed one.
    const QRect available = window.screen()->availableGeometry();
    ASSERT_LT(available.width(), window.minimumWidth());
    ASSERT_LT(available.height(), 820);
    window.show();
    deliverChanges(record);
    QCoreApplication::processEvents();
    ASSERT_FALSE(window.windowHandle()->frameMargins().isNull());
    EXPECT_EQ(window.width(), window.minimumWidth());
    EXPECT_EQ(window.frameGeometry().height(), available.height()) << "as tall as the screen holds, frame and all";
    EXPECT_GE(window.frameGeometry().top(), available.top());
    EXPECT_LE(window.frameGeometry().bottom(), available.bottom());
}

} // namespace
