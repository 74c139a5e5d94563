#include "app/views/X11TaskbarHint.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

namespace {

struct Xcb {
    decltype(&xcb_intern_atom) internAtom = nullptr;
    decltype(&xcb_intern_atom_reply) internAtomReply = nullptr;
    decltype(&xcb_change_property) changeProperty = nullptr;
    decltype(&xcb_delete_property) deleteProperty = nullptr;
    decltype(&xcb_send_event) sendEvent = nullptr;
    decltype(&xcb_get_setup) getSetup = nullptr;
    decltype(&xcb_setup_roots_iterator) rootsIterator = nullptr;
    decltype(&xcb_flush) flush = nullptr;

    bool complete() const {
        return internAtom && internAtomReply && changeProperty && deleteProperty && sendEvent && getSetup &&
               rootsIterator && flush;
    }
};

template <typename Function> void resolve(void* library, Function& function, const char* name) {
    function = reinterpret_cast<Function>(dlsym(library, name));
}

const Xcb* loadedXcb() {
    static const Xcb xcb = [] {
        Xcb api;
        // RTLD_NOLOAD: only a library the X11 plugin already uses; never load one of our own.
        void* library = dlopen("libxcb.so.1", RTLD_LAZY | RTLD_NOLOAD);
        if (!library)
            return api;
        resolve(library, api.internAtom, "xcb_intern_atom");
        resolve(library, api.internAtomReply, "xcb_intern_atom_reply");
        resolve(library, api.changeProperty, "xcb_change_property");
        resolve(library, api.deleteProperty, "xcb_delete_property");
        resolve(library, api.sendEvent, "xcb_send_event");
        resolve(library, api.getSetup, "xcb_get_setup");
        resolve(library, api.rootsIterator, "xcb_setup_roots_iterator");
        resolve(library, api.flush, "xcb_flush");
        return api;
    }();
    return xcb.complete() ? &xcb : nullptr;
}

xcb_atom_t atom(const Xcb& xcb, xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb.internAtomReply(connection, xcb.internAtom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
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
    const Xcb* xcb = loadedXcb();
    if (!x11 || !x11->connection() || !xcb)
        return;
    xcb_connection_t* connection = x11->connection();
    const auto id = xcb_window_t(window->winId());
    const xcb_atom_t state = atom(*xcb, connection, "_NET_WM_STATE");
    const xcb_atom_t skip = atom(*xcb, connection, "_NET_WM_STATE_SKIP_TASKBAR");
    if (state == XCB_ATOM_NONE || skip == XCB_ATOM_NONE)
        return;

    if (!window->isVisible()) {
        // Before mapping the client owns the property; Qt merges its own states into it when it maps the window.
        if (skipTaskbar)
            xcb->changeProperty(connection, XCB_PROP_MODE_APPEND, id, state, XCB_ATOM_ATOM, 32, 1, &skip);
        else
            xcb->deleteProperty(connection, id, state);
    } else {
        // A mapped window asks the window manager (EWMH: _NET_WM_STATE client message, 1 = add, 0 = remove).
        xcb_client_message_event_t message;
        std::memset(&message, 0, sizeof(message));
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = id;
        message.type = state;
        message.data.data32[0] = skipTaskbar ? 1 : 0;
        message.data.data32[1] = skip;
        message.data.data32[3] = 1; // source: a normal application
        const xcb_window_t root = xcb->rootsIterator(xcb->getSetup(connection)).data->root;
        xcb->sendEvent(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
    }
    xcb->flush(connection);
}

} // namespace X11TaskbarHint
