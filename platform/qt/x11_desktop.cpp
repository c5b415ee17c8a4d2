/*
 * Talks to the X server over Qt's own connection for things done here without Qt's window calls.
 * Window states are requested from the window manager by a message to the root window, the active
 * window is read from a root property, and Caps Lock is set through the keyboard extension. Every
 * entry point first gets the display and gives up when there is none.
 */
#include "platform/qt/x11_desktop.h"

#include <QGuiApplication>
#include <QWidget>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace qv::platform {

namespace {

// Null before the application object exists and on other platforms such as Wayland. The connection
// belongs to Qt and must not be closed here.
Display* x11Display() {
    auto* app = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return app ? app->display() : nullptr;
}

// A mapped window's state belongs to the window manager: the change is asked of it, as the
// desktop's window-manager rules have clients do.
bool askWindowState(Display* d, Window window, bool add, const char* state) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(d, "_NET_WM_STATE", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = add ? 1 : 0;  // _NET_WM_STATE_ADD / _REMOVE
    e.xclient.data.l[1] = static_cast<long>(XInternAtom(d, state, False));
    e.xclient.data.l[2] = 0;
    e.xclient.data.l[3] = 1;  // from an application
    // Window managers listen on the root window with these masks. A nonzero status means the event
    // was sent, not that the state changed.
    const Status sent = XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    // Xlib buffers requests; without the flush this one could wait until some later call.
    XFlush(d);
    return sent != 0;
}

}  // namespace

bool x11SetSkipTaskbar(QWidget& window, bool skip) {
    Display* d = x11Display();
    if (!d || !window.isWindow()) return false;
    // winId() creates the native window if the widget has none yet.
    return askWindowState(d, static_cast<Window>(window.winId()), skip, "_NET_WM_STATE_SKIP_TASKBAR");
}

std::uint64_t x11ActiveWindow() {
    Display* d = x11Display();
    if (!d) return 0;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::uint64_t window = 0;
    // Reads one item. A property that is absent or of another type leaves count at 0, so the
    // answer stays 0.
    if (XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_ACTIVE_WINDOW", False), 0, 1, False,
                           XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
        data && count == 1 && format == 32)
        window = static_cast<std::uint64_t>(*reinterpret_cast<Window*>(data));
    if (data) XFree(data);
    return window;
}

bool x11SetAbove(std::uint64_t window) {
    Display* d = x11Display();
    return d && window != 0 && askWindowState(d, static_cast<Window>(window), true, "_NET_WM_STATE_ABOVE");
}

bool x11SetCapsLock(bool on) {
    Display* d = x11Display();
    if (!d) return false;
    // The first mask picks the modifier to change and the second gives its new state, so Num Lock
    // and other locks stay as they are.
    const Bool done = XkbLockModifiers(d, XkbUseCoreKbd, LockMask, on ? LockMask : 0);
    XFlush(d);
    return done != 0;
}

}  // namespace qv::platform
