// The list sections with many more entries than the panel can show: every row keeps the height it needs and the
// panel scrolls down to the last one.
#include "AppSamples.h"
#include "support/ChangeFlush.h"
#include "support/RecordTestAccess.h"
#include "support/SectionFixture.h"

#include "app/views/RetroStyle.h"
#include "apps/views/InstalledAppRow.h"
#include "apps/views/StartupItemRow.h"
#include "shell/MainPanel.h"

#include "support/RetroFont.h"
#include "support/Screenshot.h"

#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

// Enough rows to overflow the 600 pixel high panel; the tests also expect exactly this many rows.
constexpr int itemCount = 40;

void seedStartupItems(ContentView& record) {
    StartupState& startup = RecordTestAccess::startup(record);
    startup.startupItems.clear(); // the sample items shown before the first scan
    for (int index = 0; index < itemCount; ++index) {
        StartupItem item;
        item.name = QStringLiteral("Agent %1").arg(index);
        item.label = QStringLiteral("org.example.agent%1").arg(index);
        item.source = QStringLiteral("LaunchAgent (Utilisateur)");
        item.path = QStringLiteral("/home/u/Library/LaunchAgents/%1.plist").arg(item.label);
        // Mixes both states: items 0, 3, 6 and so on up to 39 are disabled, 14 of the 40.
        item.enabled = index % 3 != 0;
        startup.startupItems.append(item);
    }
    RecordTestAccess::markChanged(record, StateArea::startup);
}

// Appends without clearing, so the row counts checked later hold only if the record starts with no
// applications. Ticks indexes 0, 8, 16, 24 and 32.
void seedApplications(ContentView& record) {
    AppsState& apps = RecordTestAccess::apps(record);
    for (int index = 0; index < itemCount; ++index)
        apps.installedApps.append(app(QStringLiteral("Application %1").arg(index).toUtf8().constData(), 0.1 * index));
    // A few ticked ones, so both lists are long.
    for (int index = 0; index < itemCount; index += 8)
        apps.selectedAppIDs.insert(apps.installedApps[index].id);
    RecordTestAccess::markChanged(record, StateArea::apps);
}

// One part of a row: where it is in the row, and the height it needs.
struct RowPart {
    // Not owned: it points to a literal or to a class name held by Qt's meta-object, both of which
    // outlive the row.
    const char* name;
    QRect area;
    int naturalHeight;
};

// One section under test, with the functions that fill and read it. rows and parts must be about
// the same row class, because parts casts the widgets it is given without checking them.
struct LongList {
    // Used both as the suffix of the test name and in the screenshot file names.
    const char* name;
    SidebarSection section;
    void (*seed)(ContentView&);
    // The rows of the section, top to bottom, and the parts of a row that must keep their natural height.
    QList<QWidget*> (*rows)(QWidget& panel);
    QList<RowPart> (*parts)(QWidget& row);
};

// Collects the rows of one class that are not hidden within the panel. isVisibleTo() looks at
// explicit hiding and not at clipping, so rows scrolled out of view still count.
template <typename Row> QList<QWidget*> rowsOf(QWidget& panel) {
    QList<QWidget*> rows;
    for (Row* row : panel.findChildren<Row*>()) {
        if (row->isVisibleTo(&panel))
            rows.append(row);
    }
    // findChildren() follows the object tree, not the screen, so the rows are put in order by
    // their y in the panel. Scrolling shifts them all alike and leaves this order unchanged.
    std::sort(rows.begin(), rows.end(), [&panel](QWidget* a, QWidget* b) {
        return a->mapTo(&panel, QPoint()).y() < b->mapTo(&panel, QPoint()).y();
    });
    return rows;
}

QList<RowPart> startupRowParts(QWidget& row) {
    auto& startup = static_cast<StartupItemRow&>(row);
    // The two buttons and the text lines are real child widgets, so their geometry and size hints
    // can be measured directly.
    QList<QWidget*> widgets = {startup.toggleButton(), startup.removeButton()};
    for (RetroText* line : row.findChildren<RetroText*>())
        widgets.append(line);
    QList<RowPart> parts;
    // geometry() is relative to the widget's parent, so it can be compared with the row's
    // rectangle when the row itself is that parent.
    for (QWidget* widget : std::as_const(widgets))
        parts.append({widget->metaObject()->className(), widget->geometry(), widget->sizeHint().height()});
    return parts;
}

// An application row draws its texts itself: each needs the height of its font.
QList<RowPart> applicationRowParts(QWidget& row) {
    auto& application = static_cast<InstalledAppRow&>(row);
    const QRect box = application.selectionBoxArea();
    // The tick box is measured against the height of the 16.8 font, the other texts against the
    // font they report themselves.
    QList<RowPart> parts = {{"tick box", box, QFontMetrics(RetroStyle::font(16.8)).height()}};
    for (const InstalledAppRow::ShownText& text : application.shownTexts())
        parts.append({"text", text.area, QFontMetrics(text.font).height()});
    return parts;
}

class LongLists : public ::testing::TestWithParam<LongList> {};

TEST_P(LongLists, RowsKeepTheirHeightAndThePanelScrollsToTheLast) {
    // Loaded before any widget exists, so that heights and size hints are measured with this font.
    loadRetroFont();
    TestPlatform test;
    // Declared before the panel, which holds on to it, so that it is destroyed after the panel.
    ContentView record(test.platform());
    MainPanel panel(record);
    panel.resize(900, 600);
    panel.show();
    record.selectSection(GetParam().section);
    GetParam().seed(record);
    // Seeding only marks the area as changed; the rows are read after the pending changes have
    // been delivered.
    deliverChanges(record);

    const QList<QWidget*> rows = GetParam().rows(panel);
    // Fatal on a mismatch, because the code below takes rows.last() and would have no row to take
    // from an empty list.
    ASSERT_EQ(rows.size(), itemCount);
    for (QWidget* row : rows) {
        EXPECT_GE(row->height(), row->sizeHint().height()) << row->objectName().toStdString();
        // A part must be tall enough and also lie wholly inside its row; a part of full height
        // could still stick out at the bottom.
        for (const RowPart& part : GetParam().parts(*row)) {
            EXPECT_GE(part.area.height(), part.naturalHeight) << part.name;
            EXPECT_TRUE(row->rect().contains(part.area)) << part.name;
        }
    }
    // Starts at 1 so that each row is compared with the one before it.
    for (qsizetype index = 1; index < rows.size(); ++index) {
        // This point is just below the row's last pixel, so rows that touch pass: a row at y 100
        // with height 30 gives 130, and the next may start at 130 but not at 129.
        const int previousBottom = rows[index - 1]->mapTo(&panel, QPoint(0, rows[index - 1]->height())).y();
        EXPECT_LE(previousBottom, rows[index]->mapTo(&panel, QPoint()).y()) << "rows overlap at " << index;
    }

    QScrollArea* scroll = panel.scrollArea();
    // A maximum above 0 means the content is taller than the viewport; otherwise the scroll check
    // below would prove nothing.
    ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0);
    ASSERT_TRUE(scroll->verticalScrollBar()->isVisible());
    EXPECT_TRUE(saveScreenshot(panel, QStringLiteral("long-%1-top").arg(QLatin1String(GetParam().name))));
    // With margins of 0 this scrolls just far enough to show the row, and the delivery after it
    // settles pending changes before the position is read.
    scroll->ensureWidgetVisible(rows.last(), 0, 0);
    deliverChanges(record);
    // Mapped to the viewport, not the panel, so that containment means the whole row is on screen
    // at the end of the scroll.
    const QRect last(rows.last()->mapTo(scroll->viewport(), QPoint()), rows.last()->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(last)) << "last row at y " << last.y();
    EXPECT_TRUE(saveScreenshot(panel, QStringLiteral("long-%1-bottom").arg(QLatin1String(GetParam().name))));
}

// Runs the same test once per section. The generator returns the entry's name as the test suffix,
// so names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(AppsSections, LongLists,
                         ::testing::Values(LongList{"startup", SidebarSection::startup, &seedStartupItems,
                                                    &rowsOf<StartupItemRow>, &startupRowParts},
                                           LongList{"uninstaller", SidebarSection::uninstaller, &seedApplications,
                                                    &rowsOf<InstalledAppRow>, &applicationRowParts}),
                         [](const ::testing::TestParamInfo<LongList>& info) { return std::string(info.param.name); });

} // namespace

namespace {

// A section left and shown again is the same one, with the same rows, and shows what changed meanwhile.
TEST(KeptSections, ComingBackShowsTheChangesMadeWhileAway) {
    TestPlatform test;
    ContentView record(test.platform());
    MainPanel panel(record);
    panel.resize(900, 600);
    panel.show();
    record.selectSection(SidebarSection::uninstaller);
    seedApplications(record);
    deliverChanges(record);
    // Kept to compare the address later: the same pointer shows that the section was not rebuilt.
    QWidget* frame = panel.sectionContainer()->frame();
    QList<QWidget*> rows = rowsOf<InstalledAppRow>(panel);
    ASSERT_EQ(rows.size(), itemCount);
    // A row whose application does not change while the section is away, so the very same widget
    // is expected back.
    auto* untouched = static_cast<InstalledAppRow*>(rows[1]);
    // The id is copied rather than the row pointer, since the row for this application may be
    // another widget after the tick.
    const QUuid ticked = static_cast<InstalledAppRow*>(rows.last())->app().id;

    record.selectSection(SidebarSection::startup);
    deliverChanges(record);
    EXPECT_FALSE(frame->isVisible());
    // The tick is set and delivered while the startup section is showing, so the uninstaller has
    // to catch up when it is selected again.
    RecordTestAccess::apps(record).selectedAppIDs.insert(ticked);
    RecordTestAccess::markChanged(record, StateArea::apps);
    deliverChanges(record);
    record.selectSection(SidebarSection::uninstaller);
    deliverChanges(record);

    EXPECT_EQ(panel.sectionContainer()->frame(), frame);
    EXPECT_TRUE(rowsOf<InstalledAppRow>(panel).contains(untouched));
    // Without this flag a missing row would skip the checks inside the loop and the test would
    // still pass.
    bool found = false;
    for (QWidget* row : rowsOf<InstalledAppRow>(panel)) {
        auto* application = static_cast<InstalledAppRow*>(row);
        if (application->app().id == ticked) {
            found = true;
            EXPECT_EQ(application->selectionMark(), QStringLiteral("[X]"));
            const QList<InstalledAppRow::ShownText> texts = application->shownTexts();
            // A ticked application also shows a line about its leftovers; only the start of that
            // line is compared, whatever follows it.
            EXPECT_TRUE(std::any_of(texts.cbegin(), texts.cend(), [](const InstalledAppRow::ShownText& text) {
                return text.text.startsWith(QStringLiteral("  RESIDUELS: "));
            }));
        }
    }
    EXPECT_TRUE(found);
}

} // namespace
