/*
 * Adds or removes the skip-taskbar state of an X11 window, and does nothing on other platforms. It
 * looks up the two atoms it needs, then either edits the window's property itself or asks the
 * window manager, depending on whether the widget is visible.
 */
#include "shell/X11TaskbarHint.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

// Waits for the server's answer, a round trip per call. The reply is allocated by xcb and must be
// freed here; no reply gives XCB_ATOM_NONE, on which apply() gives up.
xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t value = reply->atom;
    std::free(reply);
    return value;
}

} // namespace

namespace X11TaskbarHint {

void apply(QWidget* window, bool skipTaskbar) {
    if (!window || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t* connection = x11->connection();
    // winId() creates the native window if there is none yet, so this also works before the first
    // show.
    const auto id = xcb_window_t(window->winId());
    const xcb_atom_t state = atom(connection, "_NET_WM_STATE");
    const xcb_atom_t skip = atom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
    if (state == XCB_ATOM_NONE || skip == XCB_ATOM_NONE)
        return;

    if (!window->isVisible()) {
        // Before mapping the client owns the property; Qt merges its own states into it when it maps the window.
        if (skipTaskbar)
            xcb_change_property(connection, XCB_PROP_MODE_APPEND, id, state, XCB_ATOM_ATOM, 32, 1, &skip);
        else
            xcb_delete_property(connection, id, state);
    } else {
        // A mapped window asks the window manager (EWMH: _NET_WM_STATE client message, 1 = add, 0 = remove).
        xcb_client_message_event_t message;
        // Zeroing also sets data32[2], where 0 means there is no second state to change.
        std::memset(&message, 0, sizeof(message));
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = id;
        message.type = state;
        message.data.data32[0] = skipTaskbar ? 1 : 0;
        message.data.data32[1] = skip;
        message.data.data32[3] = 1; // source: a normal application
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        // Sent to the root window with the substructure masks, because that is where a window
        // manager listens for such requests.
        xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
    }
    // xcb buffers requests; without the flush this one could wait until something else is sent.
    xcb_flush(connection);
}

} // namespace X11TaskbarHint
