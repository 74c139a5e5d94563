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

#include <gtest/gtest.h>

namespace {

class SmallestWindowTest : public WindowFixture {};

TEST_F(SmallestWindowTest, EverySectionFitsAcrossItsPanel) {
    window.resize(1100, 756);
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

} // namespace
