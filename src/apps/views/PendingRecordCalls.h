#pragma once

#include <functional>

class ContentView;

// Operations of the uninstall flow and of the administrator session that the sections call but the record does
// not offer yet. Each is one line to turn into the record's own call once that operation exists; until then it
// does nothing. Tests put spies in their place.
namespace PendingRecordCalls {
inline std::function<void(ContentView&)> requestUninstallOfSelection = [](ContentView&) {};
inline std::function<void(ContentView&)> confirmPendingUninstall = [](ContentView&) {};
inline std::function<void(ContentView&)> cancelPendingUninstall = [](ContentView&) {}; // the alert dismissed
inline std::function<void(ContentView&)> activateAdminMode = [](ContentView&) {};      // starts its task
inline std::function<void(ContentView&)> deactivateAdminMode = [](ContentView&) {};
} // namespace PendingRecordCalls
