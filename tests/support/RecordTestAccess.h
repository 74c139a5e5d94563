/*
 * Reaches into the members of ContentView and hands out references, so a test changes the record's
 * own state and not a copy. Writing through a reference only alters the data; markChanged() with
 * the areas touched has to follow, and deliverPendingChanges() then passes on what is pending.
 */
#pragma once

#include "app/ContentView.h"

#include <functional>

// Lets a test seed the record's state the way an area's own operations would, then announce the change.
struct RecordTestAccess {
    static ShellState& shell(ContentView& record) { return record.m_shell; }
    static UpdatesState& updates(ContentView& record) { return record.m_updates; }
    static AppsState& apps(ContentView& record) { return record.m_apps; }
    static StartupState& startup(ContentView& record) { return record.m_startup; }
    static StorageState& storage(ContentView& record) { return record.m_storage; }
    static DeepSearchState& deepSearch(ContentView& record) { return record.m_deepSearch; }
    static CleaningState& cleaning(ContentView& record) { return record.m_cleaning; }
    static ConsoleState& console(ContentView& record) { return record.m_console; }
    static SettingsState& settings(ContentView& record) { return record.m_settings; }
    static TelemetryState& telemetry(ContentView& record) { return record.m_telemetry; }
    static void markChanged(ContentView& record, StateAreas areas) { record.markChanged(areas); }
    static void deliverPendingChanges(ContentView& record) { record.deliverPendingChanges(); }
    // There is one observer slot, so a second call replaces the first observer. Whatever the
    // observer captures by reference has to stay alive as long as it is installed.
    static void observeMarks(ContentView& record, std::function<void(StateAreas)> observer) {
        record.m_markObserver = std::move(observer);
    }
};
