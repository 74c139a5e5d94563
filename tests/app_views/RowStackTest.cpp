// The row list under its changes: the rows shown follow the identifiers in order, a row is built once for as long
// as its identifier is listed or kept, and only the listed rows are refreshed.
#include "app/views/RowStack.h"
#include "support/TestPlatform.h"

#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A row that counts its refreshes.
class CountingRow final : public QLabel, public Refreshable {
public:
    using QLabel::QLabel;
    void refresh() override { ++refreshes; }
    int refreshes = 0;
};

// Compared as vectors: Qt 6.4 compares an empty list holding storage with one holding none through memcmp on a
// null pointer, which the undefined-behaviour sanitizer rejects.
std::vector<int> asVector(const QList<int>& numbers) {
    return {numbers.cbegin(), numbers.cend()};
}

struct ListChange {
    const char* name;
    QList<int> before;
    QList<int> after;
    QList<int> kept;
};

class RowStackChanges : public ::testing::TestWithParam<ListChange> {
protected:
    QList<QUuid> ids(const QList<int>& numbers) {
        QList<QUuid> made;
        for (int number : numbers) {
            while (m_ids.size() <= number)
                m_ids.append(QUuid::createUuid());
            made.append(m_ids[number]);
        }
        return made;
    }
    int number(const QUuid& id) const { return int(m_ids.indexOf(id)); }

    QList<QUuid> m_ids;
};

TEST_P(RowStackChanges, ShowsTheListedRowsInOrderAndBuildsEachOnce) {
    const ListChange& change = GetParam();
    QList<int> listed = change.before;
    QList<int> built;
    QWidget window;
    auto* stack = new RowStack([&] { return ids(listed); },
                               [&](const QUuid& id, QWidget* parent) -> QWidget* {
                                   built.append(number(id));
                                   return new CountingRow(QString::number(number(id)), parent);
                               },
                               &window);
    stack->setKept([&] { return ids(change.kept); });
    auto* column = new QVBoxLayout(&window);
    column->addWidget(stack);
    column->addStretch(1);
    window.resize(300, 200);
    window.show();
    refreshTree(stack);
    QHash<int, QWidget*> first;
    for (int each : change.before)
        first.insert(each, stack->rowFor(ids({each}).first()));
    built.clear();

    listed = change.after;
    refreshTree(stack);
    refreshTree(stack);                     // a second refresh with the same list changes nothing
    for (int round = 0; round < 3; ++round) // a layout request climbs one level per round
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

    QList<int> shown;
    for (const QUuid& id : stack->shownIdentifiers())
        shown.append(number(id));
    QList<int> unique;
    for (int each : change.after) {
        if (!unique.contains(each))
            unique.append(each);
    }
    EXPECT_EQ(asVector(shown), asVector(unique));
    int previousTop = -1;
    for (int each : unique) {
        QWidget* row = stack->rowFor(ids({each}).first());
        ASSERT_NE(row, nullptr) << each;
        EXPECT_TRUE(row->isVisibleTo(&window)) << each;
        const int top = row->mapTo(&window, QPoint()).y();
        EXPECT_GT(top, previousTop) << "row " << each << " out of order";
        previousTop = top;
        EXPECT_GT(static_cast<CountingRow*>(row)->refreshes, 0) << each;
        if (first.contains(each)) {
            EXPECT_EQ(row, first.value(each)) << "row " << each << " was built again";
        }
    }
    for (int each : change.kept) {
        QWidget* row = stack->rowFor(ids({each}).first());
        if (!unique.contains(each) && row) {
            EXPECT_FALSE(row->isVisibleTo(&window)) << "kept row " << each << " shows";
        }
    }
    for (int each : change.before) {
        if (!unique.contains(each) && !change.kept.contains(each)) {
            EXPECT_EQ(stack->rowFor(ids({each}).first()), nullptr) << "row " << each << " outlived its identifier";
        }
    }
    std::sort(built.begin(), built.end());
    QList<int> expectedBuilt;
    for (int each : unique) {
        if (!first.contains(each))
            expectedBuilt.append(each);
    }
    std::sort(expectedBuilt.begin(), expectedBuilt.end());
    EXPECT_EQ(asVector(built), asVector(expectedBuilt));
    EXPECT_EQ(stack->isVisibleTo(&window), !unique.isEmpty());
}

QList<int> range(int from, int to) {
    QList<int> numbers;
    for (int number = from; number < to; ++number)
        numbers.append(number);
    return numbers;
}

QList<int> everyThird(const QList<int>& numbers) {
    QList<int> kept;
    for (int number : numbers) {
        if (number % 3 == 0)
            kept.append(number);
    }
    return kept;
}

INSTANTIATE_TEST_SUITE_P(
    Lists, RowStackChanges,
    ::testing::Values(ListChange{"filtered", range(0, 120), everyThird(range(0, 120)), range(0, 120)},
                      ListChange{"unfiltered", everyThird(range(0, 120)), range(0, 120), range(0, 120)},
                      ListChange{"reordered", range(0, 100), {99, 3, 50, 0, 98}, range(0, 100)},
                      ListChange{"shrunkNotKept", range(0, 60), {5, 6, 7}, {}},
                      ListChange{"replaced", {1, 2, 3}, {4, 5}, {}},
                      ListChange{"listedTwice", {1, 2}, {2, 1, 2, 3}, {}}, ListChange{"emptied", {1, 2, 3}, {}, {}}),
    [](const ::testing::TestParamInfo<ListChange>& info) { return std::string(info.param.name); });

TEST(RowStack, ALongListShowsItsFirstRowsAtOnceAndBuildsTheRestInTheNextTurns) {
    QList<QUuid> listed;
    for (int index = 0; index < 1000; ++index)
        listed.append(QUuid::createUuid());
    QHash<QUuid, int> builds;
    QWidget window;
    auto* stack = new RowStack([&] { return listed; },
                               [&](const QUuid& id, QWidget* parent) -> QWidget* {
                                   ++builds[id];
                                   return new CountingRow(QString::number(listed.indexOf(id)), parent);
                               },
                               &window);
    (new QVBoxLayout(&window))->addWidget(stack);
    window.show();

    refreshTree(stack);
    const QList<QUuid> first = stack->shownIdentifiers();
    ASSERT_FALSE(first.isEmpty());
    ASSERT_LT(first.size(), listed.size());
    EXPECT_EQ(first, listed.first(first.size())); // the top of the list comes first

    ASSERT_TRUE(waitUntil([&] { return stack->shownIdentifiers().size() == listed.size(); }));
    EXPECT_EQ(stack->shownIdentifiers(), listed);
    EXPECT_EQ(builds.size(), listed.size());
    for (auto each = builds.cbegin(); each != builds.cend(); ++each)
        EXPECT_EQ(each.value(), 1) << "row " << listed.indexOf(each.key()) << " built more than once";
    for (int round = 0; round < 3; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    int previousTop = -1;
    for (const QUuid& id : listed) {
        const int top = stack->rowFor(id)->mapTo(&window, QPoint()).y();
        ASSERT_GT(top, previousTop) << "row " << listed.indexOf(id) << " out of order";
        previousTop = top;
    }
}

} // namespace
