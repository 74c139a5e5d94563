// A long list replaced by another while the row list builds long lists over several turns of the event loop:
// whatever was shown, hidden or still being built when the list changed, every row ends at its own height, inside
// its block, under the row before it.
#include "app/views/RowStack.h"
#include "support/TestPlatform.h"

#include <QCoreApplication>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr int stackedRowHeight = 20;

struct ListSwap {
    const char* name;
    int before;
    int builtBefore;     // rows of the first list built when it changes: all of them unless it changes mid-build
    bool emptiedBetween; // a refresh that clears the list comes before the second one
    int after;
    int carried;          // the second list starts with this many keys of the first, then new ones
    bool hiddenMeanwhile; // the list is out of sight while it changes and until its rows are built
};

void PrintTo(const ListSwap& swap, std::ostream* out) {
    *out << swap.name;
}

QList<QUuid> freshKeys(int count) {
    QList<QUuid> keys;
    for (int index = 0; index < count; ++index)
        keys.append(QUuid::createUuid());
    return keys;
}

// One posted-event pass is one turn of the event loop: the stack's next rows and the layout requests posted before
// them, in the order a running loop delivers them.
void runTurnsUntil(const RowStack& stack, qsizetype shown) {
    for (int turn = 0; turn < 50 && stack.shownIdentifiers().size() < shown; ++turn)
        QCoreApplication::sendPostedEvents();
}

// The layouts only: a list caught mid-build stays so.
void runLayoutRequests() {
    for (int round = 0; round < 4; ++round) // a layout request climbs one level of widgets per round
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// Every fault found, one line each: a row missing, without height, outside its block, or over the one above.
QStringList stackingFaults(const RowStack& stack, const QList<QUuid>& listed, const QWidget& top) {
    QStringList faults;
    int previousBottom = -1;
    for (qsizetype index = 0; index < listed.size(); ++index) {
        const QString row = QStringLiteral("row %1").arg(index);
        QWidget* widget = stack.rowFor(listed[index]);
        if (!widget || !widget->isVisibleTo(&top)) {
            faults.append(row + QStringLiteral(" not shown"));
            continue;
        }
        const QRect at = widget->geometry();
        if (at.height() <= 0)
            faults.append(row + QStringLiteral(" has no height"));
        if (!widget->parentWidget()->rect().contains(at))
            faults.append(row + QStringLiteral(" lies outside its block"));
        const int y = widget->mapTo(&top, QPoint()).y();
        if (y < previousBottom)
            faults.append(row + QStringLiteral(" at %1 overlaps the row above, down to %2").arg(y).arg(previousBottom));
        previousBottom = y + at.height();
    }
    return faults;
}

class RowStackSwaps : public ::testing::TestWithParam<ListSwap> {};

TEST_P(RowStackSwaps, EveryRowOfTheNewListSitsAtItsOwnHeight) {
    const ListSwap& swap = GetParam();
    QList<QUuid> listed = freshKeys(swap.before);
    QWidget window;
    auto* area = new QScrollArea(&window);
    area->setWidgetResizable(true);
    auto* content = new QWidget;
    auto* stack = new RowStack([&] { return listed; },
                               // a row as the sections make one: a widget with its lines in a column
                               [](const QUuid&, QWidget* parent) -> QWidget* {
                                   auto* row = new QWidget(parent);
                                   auto* lines = new QVBoxLayout(row);
                                   lines->setContentsMargins(0, 0, 0, 0);
                                   auto* label = new QLabel(QStringLiteral("row"), row);
                                   label->setFixedHeight(stackedRowHeight);
                                   lines->addWidget(label);
                                   return row;
                               },
                               content);
    auto* column = new QVBoxLayout(content);
    column->addWidget(stack);
    column->addStretch(1);
    area->setWidget(content);
    (new QVBoxLayout(&window))->addWidget(area);
    window.resize(400, 300);
    window.show();

    refreshTree(stack);
    runTurnsUntil(*stack, swap.builtBefore);
    ASSERT_EQ(stack->shownIdentifiers().size(), swap.builtBefore);
    runLayoutRequests(); // on screen, every block at the size its rows give it

    if (swap.hiddenMeanwhile)
        area->hide();
    if (swap.emptiedBetween) {
        const QList<QUuid> first = std::exchange(listed, {});
        refreshTree(stack);
        runLayoutRequests();
        listed = first;
    }
    listed = listed.first(swap.carried) + freshKeys(swap.after - swap.carried);
    refreshTree(stack);
    runTurnsUntil(*stack, listed.size());
    ASSERT_EQ(stack->shownIdentifiers(), listed);
    runLayoutRequests();
    if (swap.hiddenMeanwhile) {
        area->show();
        runLayoutRequests();
    }

    EXPECT_GE(content->height(), swap.after * stackedRowHeight);
    const QStringList faults = stackingFaults(*stack, listed, *content);
    EXPECT_TRUE(faults.isEmpty())
        << faults.size() << " faults, first: "
        << faults.first(std::min<qsizetype>(faults.size(), 6)).join(QStringLiteral("; ")).toStdString();
}

// Past 240 rows a list takes more than one turn; its rows sit 48 to a block.
INSTANTIATE_TEST_SUITE_P(Lists, RowStackSwaps,
                         ::testing::Values(ListSwap{"300By300", 300, 300, false, 300, 0, false},
                                           ListSwap{"437By437", 437, 437, false, 437, 0, false},
                                           ListSwap{"320By320", 320, 320, false, 320, 0, false},
                                           ListSwap{"300By250", 300, 300, false, 250, 0, false},
                                           ListSwap{"250By300", 250, 250, false, 300, 0, false},
                                           ListSwap{"300ThenNoneThen300", 300, 300, true, 300, 0, false},
                                           ListSwap{"grown100To300", 100, 100, false, 300, 100, false},
                                           ListSwap{"300By300BeforeItsSecondTurn", 300, 240, false, 300, 0, false},
                                           ListSwap{"500By480AfterTwoOfItsTurns", 500, 480, false, 480, 0, false},
                                           ListSwap{"600By300AfterTwoOfItsTurns", 600, 480, false, 300, 0, false},
                                           ListSwap{"300By300OutOfSight", 300, 300, false, 300, 0, true},
                                           ListSwap{"437By437OutOfSight", 437, 437, false, 437, 0, true},
                                           ListSwap{"250By300OutOfSight", 250, 250, false, 300, 0, true},
                                           ListSwap{"500By480AfterTwoOfItsTurnsOutOfSight", 500, 480, false, 480, 0,
                                                    true}),
                         [](const ::testing::TestParamInfo<ListSwap>& info) { return std::string(info.param.name); });

} // namespace
