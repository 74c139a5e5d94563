#include "app/ContentView.h"
#include "app/WindowKeeper.h"
#include "app/views/RetroStyle.h"
#include "app/views/RetroText.h"
#include "console/GlyphRain.h"
#include "shell/CommandLineBox.h"
#include "shell/LeftColumn.h"
#include "shell/MainPanel.h"
#include "shell/MainWindow.h"
#include "shell/QtWindowSystem.h"
#include "shell/RootView.h"
#include "shell/SectionFrame.h"
#include "shell/SectionHeader.h"
#include "shell/SidebarRow.h"
#include "shell/SoundSwitchRow.h"
#include "support/ChangeFlush.h"
#include "support/RecordTestAccess.h"
#include "support/RetroFont.h"
#include "support/Screenshot.h"
#include "support/SectionFixture.h"
#include "support/TestPlatform.h"
#include "updates/AppUpdateController.h"

#include <QAction>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

class FrameViewTest : public WindowFixture {
protected:
    void SetUp() override {
        window.resize(1280, 820);
        window.show();
        flush();
    }
};

TEST_F(FrameViewTest, RendersEverySectionInItsFrame) {
    for (SidebarSection section : SidebarSections::all) {
        record.selectSection(section);
        flush();
        auto* frame = find<MainPanel>()->sectionContainer()->frame();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->section(), section);
        EXPECT_EQ(find<SectionHeader>()->title(record),
                  QStringLiteral("[ RUBRIQUE : ") + SidebarSections::title(section).toUpper() + QStringLiteral(" ]"));
        const QImage image = window.grab().toImage();
        EXPECT_EQ(image.size(), QSize(1280, 820));
        // Black backdrop at the corner, the theme's green on the left column's border.
        const QColor corner = image.pixelColor(2, 40);
        EXPECT_LT(corner.green(), 40) << SidebarSections::rawValue(section).toStdString();
        const QPoint columnBorder = find<LeftColumn>()->mapTo(&window, QPoint(0, 200));
        EXPECT_GT(image.pixelColor(columnBorder).green(), 150);
        // Below the frame the scroll area lets the dark backdrop show, no light window fill (a section taller
        // than the panel leaves no room below it).
        QWidget* viewport = find<MainPanel>()->scrollArea()->viewport();
        const QPoint below = viewport->mapTo(&window, QPoint(40, viewport->height() - 20));
        if (frame->mapTo(&window, QPoint(0, frame->height())).y() < below.y()) {
            EXPECT_LT(image.pixelColor(below).red(), 60);
        }
        EXPECT_TRUE(saveScreenshot(image, SidebarSections::rawValue(section)));
    }
}

TEST_F(FrameViewTest, SidebarRowClickSelectsAndMarksOnlyThatRow) {
    const auto& rows = find<LeftColumn>()->sidebarRows();
    ASSERT_EQ(rows.size(), 9);
    EXPECT_TRUE(rows[0]->isSelectedRow());
    rows[4]->click();
    EXPECT_EQ(record.selectedSection(), SidebarSection::storage);
    int selected = 0;
    for (const auto* row : rows)
        selected += row->isSelectedRow() ? 1 : 0;
    EXPECT_EQ(selected, 1);
    EXPECT_TRUE(rows[4]->isSelectedRow());
    EXPECT_EQ(record.sidebarRowTexts(SidebarSection::storage).first, QStringLiteral(">"));
}

TEST_F(FrameViewTest, ThemePickerStoresTheRawValueAndRecoloursEverything) {
    ThemePicker* picker = find<SectionHeader>()->themePicker();
    ASSERT_EQ(picker->count(), 8);
    EXPECT_EQ(picker->itemText(2), QStringLiteral("Bleu"));
    picker->setCurrentIndex(2);
    Q_EMIT picker->activated(2);
    EXPECT_EQ(platform.defaults->entries.value(QStringLiteral("control.theme")).toString(), QStringLiteral("blue"));
    flush();
    const QImage image = window.grab().toImage();
    const QColor border = image.pixelColor(find<LeftColumn>()->mapTo(&window, QPoint(0, 200)));
    EXPECT_GT(border.blue(), border.green()); // blue (0.45, 0.75, 1.00), no longer green
    // Section views inherit the text colour and the tint from their container.
    const QPalette inherited = find<MainPanel>()->sectionContainer()->frame()->palette();
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::Highlight})
        EXPECT_EQ(inherited.color(role), RetroStyle::withOpacity(ControlThemes::color(ControlTheme::blue), 0.9));

    record.setSelectedThemeRaw(QStringLiteral("purple")); // no theme: no row, colours fall back to green
    flush();
    EXPECT_EQ(picker->currentIndex(), -1);
    EXPECT_EQ(record.themeColor(), ControlThemes::color(ControlTheme::green));
}

TEST_F(FrameViewTest, HiddenShortcutButtonsNameTheSectionsAndSelectThem) {
    const QList<QAction*> actions = find<RootView>()->actions();
    const QStringList titles = {"Cockpit",         "Mises à jour",
                                "Désinstallation", "Démarrage",
                                "Stockage",        "Recherche profonde",
                                "Nettoyage",       "Autorisations",
                                "Options",         "Scanner les mises à jour"};
    ASSERT_EQ(actions.size(), titles.size());
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(actions[i]->text(), titles[i]);
        EXPECT_EQ(actions[i]->shortcut(), QKeySequence(QString::number(i + 1)));
        actions[i]->trigger();
        EXPECT_EQ(record.selectedSection(), SidebarSections::all[std::size_t(i)]);
    }
    EXPECT_EQ(actions[9]->text(), titles[9]);
    EXPECT_EQ(actions[9]->shortcut(), QKeySequence(QStringLiteral("U")));
}

TEST_F(FrameViewTest, CommandFieldEditsTheRecordAndHistoryShowsPlainText) {
    auto* column = find<LeftColumn>();
    QLineEdit* field = column->commandField()->lineEdit();
    field->setFocus();
    field->insert(QStringLiteral("<b>ls</b>")); // typed input, as the user would type it
    EXPECT_EQ(record.console().cliInput, QStringLiteral("<b>ls</b>"));

    RecordTestAccess::console(record).cliInput.clear();
    RecordTestAccess::console(record).cliHistory.append(QStringLiteral("> <i>not markup</i> & more"));
    RecordTestAccess::markChanged(record, StateArea::console);
    flush();
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_TRUE(column->historyBox()->shownText().endsWith(QStringLiteral("> <i>not markup</i> & more")));
    EXPECT_EQ(column->historyBox()->shownLines().last(), QStringLiteral("> <i>not markup</i> & more"));
}

TEST_F(FrameViewTest, TheLeftColumnKeepsItsItemsWholeAndApartAndScrollsToTheLastOne) {
    auto* column = find<LeftColumn>();
    SoundSwitchRow* last = column->soundSwitch();
    QWidget* stack = last->parentWidget(); // what the items are laid out in
    auto* scroll = column->findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly);
    QWidget* rain = column->findChild<QWidget*>(QStringLiteral("liveGlyphRain"));
    ASSERT_NE(rain, nullptr);
    const struct {
        int height;
        bool rainShows;
        bool scrolls;
        const char* what;
    } cases[] = {
        {820, true, false, "the first window on a large screen"},
        {730, false, false, "shorter than the rain's two rows allow: the rain gives its room first"},
        {window.minimumHeight(), false, true, "the smallest window"},
        {400, false, true, "below the minimum, where no window manager holds it"},
    };
    for (const auto& shown : cases) {
        SCOPED_TRACE(shown.what);
        // The window system's own resize: a window manager would hold the minimum, this one does not.
        window.windowHandle()->resize(1100, shown.height);
        flush();
        QCoreApplication::processEvents();
        ASSERT_EQ(window.height(), shown.height);
        EXPECT_LE(column->mapTo(&window, QPoint(0, column->height())).y(), window.height() - 16);
        EXPECT_EQ(rain->isVisibleTo(column), shown.rainShows);
        if (rain->isVisibleTo(column)) {
            EXPECT_GE(rain->height() - 2 * 8, 2 * GlyphRain::rowHeight) << "rows of glyphs inside the padding";
        }
        QWidget* first = nullptr;
        QWidget* previous = nullptr;
        for (QObject* child : stack->children()) {
            auto* item = qobject_cast<QWidget*>(child);
            if (!item || !item->isVisibleTo(column))
                continue;
            const char* name = item->metaObject()->className();
            EXPECT_GE(item->height(), std::max(item->minimumHeight(), item->minimumSizeHint().height())) << name;
            if (previous) {
                EXPECT_GE(item->y() - (previous->y() + previous->height()), 8) << name << " touches the item above";
            }
            first = first ? first : item;
            previous = item;
        }
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(previous, last);
        EXPECT_EQ(column->historyBox()->height(), 92);
        EXPECT_EQ(column->width(), 260);

        const bool scrolls = scroll && scroll->verticalScrollBar()->maximum() > 0;
        EXPECT_EQ(scrolls, shown.scrolls);
        EXPECT_GE(first->mapTo(column, QPoint()).y(), 12) << "the first item inside the padding";
        if (scroll)
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        // Scrolled to its end, the column shows its last item whole, inside the padding.
        EXPECT_LE(last->mapTo(column, QPoint(0, last->height())).y(), column->height() - 12);
        if (scroll) {
            EXPECT_LE(last->mapTo(scroll->viewport(), QPoint(0, last->height())).y(), scroll->viewport()->height());
            scroll->verticalScrollBar()->setValue(0);
        }
        saveScreenshot(window, QStringLiteral("frame-left-column-%1").arg(shown.height));
    }
}

TEST_F(FrameViewTest, WrappedTextsGetTheHeightOfAllTheirLinesInEverySection) {
    window.resize(window.minimumSize()); // the narrowest the sections get: the most lines
    // A status long enough to wrap onto several lines.
    RecordTestAccess::deepSearch(record).malwareStatus =
        QStringLiteral("Recherche terminée sur un très long chemin ").repeated(6);
    RecordTestAccess::markChanged(record, StateArea::deepSearch);
    int wrapping = 0;
    for (SidebarSection section : SidebarSections::all) {
        record.selectSection(section);
        flush();
        for (RetroText* text : find<MainPanel>()->sectionContainer()->frame()->findChildren<RetroText*>()) {
            if (text->maxLines() == 1 || !text->isVisibleTo(&window))
                continue;
            EXPECT_GE(text->height(), text->heightForWidth(text->width()))
                << SidebarSections::rawValue(section).toStdString() << ": " << text->text().toStdString();
            wrapping += text->shownLines().size() > 1;
        }
    }
    EXPECT_GT(wrapping, 0) << "no section wrapped a text at this width";
}

TEST_F(FrameViewTest, KeysWorkFromTheStartAndTheCommandFieldGivesThemBack) {
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(waitUntil([this] { return QGuiApplication::focusWindow() == window.windowHandle(); }));
    ASSERT_TRUE(waitUntil([this] { return record.hasKeyMonitor(); })); // installed by the boot sequence
    QLineEdit* field = find<LeftColumn>()->commandField()->lineEdit();
    EXPECT_FALSE(field->hasFocus()) << "the window opens with the focus on no text field";

    QTest::keyClick(window.windowHandle(), Qt::Key_5);
    EXPECT_EQ(record.selectedSection(), SidebarSection::storage);

    QTest::mouseClick(field, Qt::LeftButton);
    ASSERT_TRUE(field->hasFocus());
    QTest::keyClicks(field, QStringLiteral("2"));
    EXPECT_EQ(field->text(), QStringLiteral("2"));
    EXPECT_EQ(record.selectedSection(), SidebarSection::storage);
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(field->hasFocus());
    QTest::keyClick(window.windowHandle(), Qt::Key_2);
    EXPECT_EQ(record.selectedSection(), SidebarSection::updates);

    // A click on a sidebar row takes the keys out of the field too.
    QTest::mouseClick(field, Qt::LeftButton);
    ASSERT_TRUE(field->hasFocus());
    auto* row = window.findChild<SidebarRow*>(SidebarSections::rawValue(SidebarSection::startup));
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row, Qt::LeftButton);
    EXPECT_FALSE(field->hasFocus());
    EXPECT_EQ(record.selectedSection(), SidebarSection::startup);
    QTest::keyClick(window.windowHandle(), Qt::Key_9);
    EXPECT_EQ(record.selectedSection(), SidebarSection::options);
}

TEST_F(FrameViewTest, DragOnTheDashboardMarksScrollingUntilReleased) {
    QWidget* viewport = find<MainPanel>()->scrollArea()->viewport();
    auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, viewport->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &event);
    };
    send(QEvent::MouseButtonPress, {50, 50}, Qt::LeftButton);
    send(QEvent::MouseMove, {50, 60}, Qt::LeftButton);
    EXPECT_TRUE(record.shell().cockpitUserScrolling);
    record.selectSection(SidebarSection::updates); // the drag ends after the section changed
    send(QEvent::MouseButtonRelease, {50, 60}, Qt::NoButton);
    EXPECT_FALSE(record.shell().cockpitUserScrolling);

    send(QEvent::MouseButtonPress, {50, 50}, Qt::LeftButton);
    send(QEvent::MouseMove, {50, 70}, Qt::LeftButton);
    EXPECT_FALSE(record.shell().cockpitUserScrolling); // not on the dashboard
    send(QEvent::MouseButtonRelease, {50, 70}, Qt::NoButton);
}

} // namespace

namespace {

TEST_F(FrameViewTest, ClosingHidesTheWindowOnlyOnceTheKeeperCapturedIt) {
    WindowKeeper& keeper = record.windowKeeper();
    ASSERT_FALSE(keeper.didCapture());
    auto system = std::make_shared<QtWindowSystem>([] {});
    system->addWindow(&window);
    keeper.setWindowSystem(system);

    // (Before the capture a close ends the program, which a test cannot exercise; the keeper's decision is
    // covered with fakes.)
    keeper.captureMainWindow();
    ASSERT_TRUE(keeper.didCapture());
    // No tray item here and the taskbar entry is kept: the window goes to the taskbar, the way back to it.
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isMinimized());
    keeper.showMainWindow();
    EXPECT_FALSE(window.isMinimized());

    // A hidden dock icon changes nothing while no tray item shows: hiding would leave no way back.
    record.setSetting(Settings::hideDockIcon, true);
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isMinimized());

    system->applyActivationPolicy(ActivationPolicy::accessory); // no taskbar hint offscreen; nothing breaks
    keeper.showMainWindow();
    EXPECT_TRUE(window.isVisible());
}

} // namespace
