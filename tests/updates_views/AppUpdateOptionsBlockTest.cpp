/*
 * Shows the application update block in a bare host widget and checks its text lines, its check
 * button and the height of its status line. A click goes to the AppUpdateController, and the block
 * shows the new state only after flush has delivered the record's changes and refreshed the widget
 * tree. A test therefore flushes between a click and the lines it reads.
 */
#include "updates/views/AppUpdateOptionsBlock.h"
#include "app/ContentView.h"
#include "app/views/Refreshable.h"
#include "app/views/RetroStyle.h"
#include "support/ChangeFlush.h"
#include "support/RetroFont.h"
#include "support/Screenshot.h"
#include "support/TestPlatform.h"
#include "updates/AppUpdateController.h"

#include <QFontDatabase>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

class AppUpdateOptionsBlockTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { loadRetroFont(); }

    void SetUp() override {
        // The options section's block frame: padding 10 on black.
        host.setStyleSheet(QStringLiteral("background:black;"));
        auto* layout = new QVBoxLayout(&host);
        layout->setContentsMargins(10, 10, 10, 10);
        block = new AppUpdateOptionsBlock(record, &host);
        layout->addWidget(block);
        layout->addStretch(1);
        host.resize(720, 200);
        host.show();
        flush();
    }

    // The options section re-reads its lines after each change; here the test does.
    void flush() {
        deliverChanges(record);
        refreshTree(&host);
    }

    // The order matters: record takes the address of updater, and the block in host takes record.
    // Members are destroyed in reverse, so the widgets go first and updater outlives its users.
    TestPlatform platform;
    AppUpdateController updater{AppUpdateConfiguration{}};
    ContentView record{platform.platform(), &updater};
    QWidget host;
    AppUpdateOptionsBlock* block = nullptr;
};

} // namespace

TEST_F(AppUpdateOptionsBlockTest, ShowsTheVersionChannelAndStatusAndItsButtonStartsACheck) {
    EXPECT_EQ(block->shownLines(), (QStringList{
                                       QStringLiteral("=== MISES À JOUR APP ==="),
                                       QStringLiteral("VERSION INSTALLÉE...: ") + ContentView::appVersionText(),
                                       QStringLiteral("CANAL...............: STABLE (Developer ID)"),
                                       QStringLiteral("ÉTAT................: Prêt."),
                                   }));
    EXPECT_TRUE(saveScreenshot(host, QStringLiteral("options-app-update-block")));

    block->checkButton()->click();
    flush();
    EXPECT_TRUE(updater.isPresented());
    EXPECT_EQ(block->shownLines().last(),
              QStringLiteral("ÉTAT................: Vérification des mises à jour en cours…"));
}

TEST_F(AppUpdateOptionsBlockTest, ALongStatusTakesAtMostTwoLines) {
    const int lineHeight = QFontMetrics(RetroStyle::font(15.4)).height();
    QWidget* status = nullptr;
    // The status line is picked out as the direct child whose height depends on its width. If
    // another such child joined the block, the last one found would be measured instead.
    for (QWidget* child : block->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child->hasHeightForWidth())
            status = child;
    }
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->heightForWidth(600), lineHeight);
    block->checkButton()->click(); // a longer status
    flush();
    // At 120 pixels the longer status needs more room than one line gives, and the height must
    // stop at exactly two.
    EXPECT_EQ(status->heightForWidth(120), 2 * lineHeight);
}
