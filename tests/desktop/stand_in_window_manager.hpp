#pragma once

// The least of a window manager that minimizing and sizing need, for a private
// desktop that has none: it takes over the root window's substructure, maps
// what asks to be mapped, passes configure requests on (a size below the
// window's minimum size hint, WM_NORMAL_HINTS, raised to that minimum, as real
// window managers do), and iconifies a window that asks
// for it (the WM_CHANGE_STATE client message that a toolkit's minimize sends)
// by unmapping it, with WM_STATE saying Iconic or Normal as a real one does.
// It runs on a thread of its own until the object goes. Include this header
// last: Xlib's macros clash with other headers, and are removed at its end.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <atomic>
#include <string>
#include <thread>

namespace korvu::test {

class StandInWindowManager {
  public:
    explicit StandInWindowManager(const std::string& display)
        : connection_(XOpenDisplay(display.c_str())) {
        if (connection_ == nullptr) return;
        wm_state_ = XInternAtom(connection_, "WM_STATE", 0);
        change_state_ = XInternAtom(connection_, "WM_CHANGE_STATE", 0);
        XSelectInput(connection_, DefaultRootWindow(connection_),
                     SubstructureRedirectMask | SubstructureNotifyMask);
        XSync(connection_, 0);
        thread_ = std::thread([this] { serve(); });
    }
    ~StandInWindowManager() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (connection_ != nullptr) XCloseDisplay(connection_);
    }
    StandInWindowManager(const StandInWindowManager&) = delete;
    StandInWindowManager& operator=(const StandInWindowManager&) = delete;

    bool running() const { return connection_ != nullptr; }

  private:
    static constexpr long kNormalState = 1;
    static constexpr long kIconicState = 3;

    void set_state(Window window, long state) {
        const long value[2] = {state, 0};
        XChangeProperty(connection_, window, wm_state_, wm_state_, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(value), 2);
    }

    void serve() {
        pollfd descriptor{ConnectionNumber(connection_), POLLIN, 0};
        while (!stop_) {
            if (XPending(connection_) == 0) {
                ::poll(&descriptor, 1, 50);
                continue;
            }
            XEvent event;
            XNextEvent(connection_, &event);
            if (event.type == MapRequest) {
                XMapWindow(connection_, event.xmaprequest.window);
                set_state(event.xmaprequest.window, kNormalState);
            } else if (event.type == ConfigureRequest) {
                const XConfigureRequestEvent& request = event.xconfigurerequest;
                XWindowChanges changes{request.x,
                                       request.y,
                                       request.width,
                                       request.height,
                                       request.border_width,
                                       request.above,
                                       request.detail};
                XSizeHints hints{};
                long supplied = 0;
                if (XGetWMNormalHints(connection_, request.window, &hints, &supplied) != 0 &&
                    (hints.flags & PMinSize) != 0) {
                    if (changes.width < hints.min_width) changes.width = hints.min_width;
                    if (changes.height < hints.min_height) changes.height = hints.min_height;
                }
                XConfigureWindow(connection_, request.window,
                                 static_cast<unsigned>(request.value_mask), &changes);
            } else if (event.type == ClientMessage && event.xclient.message_type == change_state_ &&
                       event.xclient.data.l[0] == kIconicState) {
                set_state(event.xclient.window, kIconicState);
                XUnmapWindow(connection_, event.xclient.window);
            }
            XFlush(connection_);
        }
    }

    ::Display* connection_;
    Atom wm_state_ = 0;
    Atom change_state_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace korvu::test

#include "desktop/xlib_macros_end.hpp"
