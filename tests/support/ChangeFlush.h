#pragma once

#include "app/ContentView.h"
#include "support/RecordTestAccess.h"

#include <QList>

#include <functional>

// The record announces its changes once per event-loop turn, so a view (and a test) sees a state only when the
// turn ends. These helpers let a test see every state it asserts on, whatever the machine's speed.

// Runs what is already posted (a finished job resumes through a posted event), then hands the record's pending
// change to its views at once. Call it before a click or a check on a view.
void deliverChanges(ContentView& record);

// Keeps every value a reading takes when one of `areas` is marked changed, including values that a later write
// of the same turn replaces before any view sees them.
template <typename Value> class MarkedValues {
public:
    MarkedValues(ContentView& record, StateAreas areas, std::function<Value()> read) : m_record(record) {
        RecordTestAccess::observeMarks(record, [this, areas, read = std::move(read)](StateAreas marked) {
            if (marked & areas)
                m_values.append(read());
        });
    }
    ~MarkedValues() { RecordTestAccess::observeMarks(m_record, {}); }
    MarkedValues(const MarkedValues&) = delete;
    MarkedValues& operator=(const MarkedValues&) = delete;

    const QList<Value>& values() const { return m_values; }
    bool contains(const Value& value) const { return m_values.contains(value); }

private:
    ContentView& m_record;
    QList<Value> m_values;
};
