#pragma once

#include "app/ContentView.h"

#include <functional>

// The record operations the uninstall and permissions sections start. They go through this table so that view
// tests can put spies in their place: the real ones show the system's password dialog and move files.
namespace PendingRecordCalls {
inline std::function<void(ContentView&)> requestUninstallOfSelection = [](ContentView& record) {
    record.requestUninstallOfSelection();
};
inline std::function<void(ContentView&)> confirmPendingUninstall = [](ContentView& record) {
    record.confirmPendingUninstall();
};
inline std::function<void(ContentView&)> cancelPendingUninstall = [](ContentView& record) { // the alert dismissed
    record.setPendingUninstallBinding(false);
};
inline std::function<void(ContentView&)> activateAdminMode = [](ContentView& record) { record.activateAdminMode(); };
inline std::function<void(ContentView&)> deactivateAdminMode = [](ContentView& record) {
    record.deactivateAdminMode();
};
} // namespace PendingRecordCalls
