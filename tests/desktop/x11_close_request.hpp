#pragma once

// Asks a window to close as a window manager does: a WM_DELETE_WINDOW client
// message. Include this header last: Xlib's macros (Status, Bool, None...)
// clash with other headers, and are removed again at its end.

#include <X11/Xlib.h>

#include <string>

namespace korvu::test {

inline bool request_window_close(const std::string& display, unsigned long window) {
    ::Display* connection = XOpenDisplay(display.c_str());
    if (connection == nullptr) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(connection, "WM_PROTOCOLS", 0);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(connection, "WM_DELETE_WINDOW", 0));
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(connection, window, 0, NoEventMask, &event) != 0;
    XFlush(connection);
    XCloseDisplay(connection);
    return sent;
}

}  // namespace korvu::test

#include "desktop/xlib_macros_end.hpp"
