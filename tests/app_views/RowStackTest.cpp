// The row list under its changes: the rows shown follow the keys in order, their spacing apart, a row is built once
// for as long as its key is listed or kept, and only the listed rows are refreshed.
#include "app/views/RowStack.h"
#include "support/TestPlatform.h"

#include <QLabel>
#include <QVBoxLayout>

#include <type_traits>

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

// One step of a list: the rows of before are built and shown, then after is listed. kept names
// rows that may stay built while they are not listed.
struct ListChange {
    const char* name;
    QList<int> before;
    QList<int> after;
    QList<int> kept;
};

// The keys of a test's rows, one per number.
template <typename Key> class NumberedKeys {
public:
    // Gives the same key for a number at every call, making missing ones on demand. Numbers must
    // not be negative.
    QList<Key> of(const QList<int>& numbers) {
        QList<Key> made;
        for (int number : numbers) {
            // Fills the gap up to the number as well: asking for 3 first makes the keys 0 to 3, so
            // a key's position stays its number.
            while (m_keys.size() <= number)
                m_keys.append(next(int(m_keys.size())));
            made.append(m_keys[number]);
        }
        return made;
    }
    Key of(int number) { return of(QList<int>{number}).first(); }
    // Searches the keys made so far; a key that was not made here gives -1.
    int number(const Key& key) const { return int(m_keys.indexOf(key)); }

private:
    static Key next(int number) {
        if constexpr (std::is_same_v<Key, QUuid>)
            return QUuid::createUuid();
        else
            return QStringLiteral("row %1").arg(number);
    }

    // Random identifiers cannot be worked out again from their number, so this list is the only
    // link between the two. It is only appended to.
    QList<Key> m_keys;
};

// The record's lists use the row list the sections use; lists keyed by names use the same one over names.
template <typename Key> using StackOf = std::conditional_t<std::is_same_v<Key, QUuid>, RowStack, KeyedRowStack<Key>>;

// Shows before, switches to after, and compares positions, widget pointers and builds. A negative
// spacing leaves the stack at its own, which the checks expect to be 10; zero is a spacing like
// any other and is set.
template <typename Key> void checkChange(const ListChange& change, int spacing) {
    NumberedKeys<Key> keys;
    QList<int> listed = change.before;
    QList<int> built;
    QWidget window;
    // The callbacks refer to keys, listed and built. These are declared before window, which owns
    // the stack, so they outlive it.
    auto* stack = new StackOf<Key>([&] { return keys.of(listed); },
                                   [&](const Key& key, QWidget* parent) -> QWidget* {
                                       built.append(keys.number(key));
                                       return new CountingRow(QString::number(keys.number(key)), parent);
                                   },
                                   &window);
    stack->setKept([&] { return keys.of(change.kept); });
    if (spacing >= 0)
        stack->setRowSpacing(spacing);
    else
        spacing = 10;
    auto* column = new QVBoxLayout(&window);
    column->addWidget(stack);
    // Takes the spare height of the window, so the gaps measured below are the stack's own.
    column->addStretch(1);
    window.resize(300, 200);
    window.show();
    refreshTree(stack);
    // The widgets of the first list by number, to tell below whether a row was reused or built
    // again.
    QHash<int, QWidget*> first;
    for (int each : change.before)
        first.insert(each, stack->rowFor(keys.of(each)));
    // From here on built holds only what the second list causes.
    built.clear();

    listed = change.after;
    refreshTree(stack);
    refreshTree(stack);                     // a second refresh with the same list changes nothing
    for (int round = 0; round < 3; ++round) // a layout request climbs one level per round
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

    QList<int> shown;
    for (const Key& key : stack->shownIdentifiers())
        shown.append(keys.number(key));
    // A key listed twice shows once, at its first place: {2, 1, 2, 3} gives 2, 1, 3.
    QList<int> unique;
    for (int each : change.after) {
        if (!unique.contains(each))
            unique.append(each);
    }
    EXPECT_EQ(asVector(shown), asVector(unique));
    int previousBottom = -1;
    for (int each : unique) {
        QWidget* row = stack->rowFor(keys.of(each));
        ASSERT_NE(row, nullptr) << each;
        EXPECT_TRUE(row->isVisibleTo(&window)) << each;
        // Measured in the window's coordinates, since rows need not share a parent and their own
        // positions would then not compare.
        const int top = row->mapTo(&window, QPoint()).y();
        if (previousBottom >= 0) {
            EXPECT_EQ(top, previousBottom + spacing) << "row " << each << " out of order or out of step";
        }
        previousBottom = top + row->height();
        EXPECT_GT(static_cast<CountingRow*>(row)->refreshes, 0) << each;
        if (first.contains(each)) {
            EXPECT_EQ(row, first.value(each)) << "row " << each << " was built again";
        }
    }
    // A kept row is allowed to be missing, but if it exists it must be out of sight.
    for (int each : change.kept) {
        QWidget* row = stack->rowFor(keys.of(each));
        if (!unique.contains(each) && row) {
            EXPECT_FALSE(row->isVisibleTo(&window)) << "kept row " << each << " shows";
        }
    }
    // Neither listed nor kept: the stack must no longer know the row. In "replaced" this holds for
    // 1, 2 and 3.
    for (int each : change.before) {
        if (!unique.contains(each) && !change.kept.contains(each)) {
            EXPECT_EQ(stack->rowFor(keys.of(each)), nullptr) << "row " << each << " outlived its key";
        }
    }
    // Sorted because the order of building is not part of the rule. A row built twice would appear
    // twice and fail the comparison.
    std::sort(built.begin(), built.end());
    QList<int> expectedBuilt;
    // Only keys absent from the first list need a row: "listedTwice" expects just 3, and
    // "unfiltered" the 80 numbers that are not multiples of three.
    for (int each : unique) {
        if (!first.contains(each))
            expectedBuilt.append(each);
    }
    std::sort(expectedBuilt.begin(), expectedBuilt.end());
    EXPECT_EQ(asVector(built), asVector(expectedBuilt));
    // An empty list hides the stack itself, not just its rows.
    EXPECT_EQ(stack->isVisibleTo(&window), !unique.isEmpty());
}

class RowStackChanges : public ::testing::TestWithParam<ListChange> {};

TEST_P(RowStackChanges, ShowsTheListedRowsInOrderAndBuildsEachOnce) {
    checkChange<QUuid>(GetParam(), -1);
}

TEST_P(RowStackChanges, RowsKeyedByNamesFollowTheSameRulesAtTheirOwnSpacing) {
    checkChange<QString>(GetParam(), 0);
    checkChange<QString>(GetParam(), 12);
}

// The end is left out: range(0, 3) gives 0, 1, 2.
QList<int> range(int from, int to) {
    QList<int> numbers;
    for (int number = from; number < to; ++number)
        numbers.append(number);
    return numbers;
}

// Goes by the number itself, not by its place in the list.
QList<int> everyThird(const QList<int>& numbers) {
    QList<int> kept;
    for (int number : numbers) {
        if (number % 3 == 0)
            kept.append(number);
    }
    return kept;
}

// The first three cases keep all their rows, so filtering and reordering must bring back the same
// widgets. The others keep none, so rows that leave the list must go.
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
    // Read before the event loop turns, so these are the rows the refresh built by itself.
    const QList<QUuid> first = stack->shownIdentifiers();
    ASSERT_FALSE(first.isEmpty());
    // Fewer than all must show here, or the later turns would have nothing left to build and the
    // rest would prove nothing.
    ASSERT_LT(first.size(), listed.size());
    EXPECT_EQ(first, listed.first(first.size())); // the top of the list comes first

    ASSERT_TRUE(waitUntil([&] { return stack->shownIdentifiers().size() == listed.size(); }));
    EXPECT_EQ(stack->shownIdentifiers(), listed);
    EXPECT_EQ(builds.size(), listed.size());
    // Together with the size check above, one build per entry means that each of the 1000 rows was
    // built exactly once.
    for (auto each = builds.cbegin(); each != builds.cend(); ++each)
        EXPECT_EQ(each.value(), 1) << "row " << listed.indexOf(each.key()) << " built more than once";
    for (int round = 0; round < 3; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    int previousTop = -1;
    for (const QUuid& id : listed) {
        const int top = stack->rowFor(id)->mapTo(&window, QPoint()).y();
        // Strictly greater, so two rows at the same height fail too.
        ASSERT_GT(top, previousTop) << "row " << listed.indexOf(id) << " out of order";
        previousTop = top;
    }
}

} // namespace
