#include "platform/keys/x11_keys.h"

#include <X11/Xlib.h>
extern "C" {
#include <xdo.h>
}

#include <cstdlib>
#include <memory>
#include <string>

namespace qv::platform {
namespace {

// One connection for the process: the keyboard map is read once, and the display library
// keeps what it reads for as long as the connection lives.
Result<xdo_t*> openDisplay() {
    static xdo_t* xdo = nullptr;
    static std::string opened;
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return fail("sending keys needs an X11 display and DISPLAY is not set");
    if (xdo && opened == display) return xdo;
    xdo_t* fresh = xdo_new(display);
    if (!fresh) return fail(std::string("the X11 display ") + display + " cannot be opened");
    fresh->quiet = 1;
    xdo = fresh;
    opened = display;
    return xdo;
}

// A window that goes away while it is searched or activated is a failed request, not a reason
// for the display library's default handler to end the process.
int keepGoing(Display*, XErrorEvent*) { return 0; }

class ErrorsKept {
public:
    explicit ErrorsKept(Display* d) : display_(d), previous_(XSetErrorHandler(&keepGoing)) {}
    ~ErrorsKept() {
        XSync(display_, False);
        XSetErrorHandler(previous_);
    }
    ErrorsKept(const ErrorsKept&) = delete;
    ErrorsKept& operator=(const ErrorsKept&) = delete;

private:
    Display* display_;
    int (*previous_)(Display*, XErrorEvent*);
};

struct XFreeDeleter {
    void operator()(Window* w) const { XFree(w); }
};

std::string strokeName(const KeyStroke& k) {
    const char* name = XKeysymToString(static_cast<KeySym>(k.keysym));
    std::string s;
    if (k.control) s += "ctrl+";
    if (k.alt) s += "alt+";
    if (k.shift) s += "shift+";
    s += name ? name : "space";
    return s;
}

// The window's title as the window manager would show it: the UTF-8 name where there is one.
std::string windowTitle(Display* d, Window w) {
    const Atom netName = XInternAtom(d, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(d, w, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) == Success &&
        data && type == utf8 && format == 8)
        title.assign(reinterpret_cast<const char*>(data), count);
    if (data) XFree(data);
    if (!title.empty()) return title;
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name) title = name;
    if (name) XFree(name);
    return title;
}

// Walks the window tree itself: windows of other programs come and go during the walk, and a
// window that is gone is skipped (the display library's own search frees what it never got).
Window findViewable(Display* d, Window w, std::string_view title) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(d, w, &attributes) && attributes.map_state == IsViewable && windowTitle(d, w) == title)
        return w;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &count)) return 0;
    std::unique_ptr<Window, XFreeDeleter> hold(children);
    for (unsigned int i = 0; i < count; ++i)
        if (const Window found = findViewable(d, children[i], title)) return found;
    return 0;
}

}  // namespace

Result<void> sendKeyStrokes(const std::vector<KeyStroke>& strokes, bool wait) {
    auto xdo = openDisplay();
    if (!xdo) return fail(xdo.error());
    ErrorsKept kept((*xdo)->xdpy);
    for (const auto& k : strokes) {
        if (XKeysymToString(static_cast<KeySym>(k.keysym)) == nullptr && k.keysym != ' ')
            return fail("the key " + std::to_string(k.keysym) + " has no name on this display");
        if (xdo_send_keysequence_window(*xdo, CURRENTWINDOW, strokeName(k).c_str(), 12000) != XDO_SUCCESS)
            return fail("the key " + strokeName(k) + " could not be sent");
    }
    if (wait) XSync((*xdo)->xdpy, False);
    return {};
}

Result<void> activateWindowByTitle(std::string_view title) {
    auto xdo = openDisplay();
    if (!xdo) return fail(xdo.error());
    ErrorsKept kept((*xdo)->xdpy);
    Display* d = (*xdo)->xdpy;
    const Window w = findViewable(d, DefaultRootWindow(d), title);
    if (!w) return fail("no window has the title \"" + std::string(title) + "\"");
    // Through the window manager where there is one, else directly.
    if (xdo_activate_window(*xdo, w) != XDO_SUCCESS) {
        xdo_raise_window(*xdo, w);
        if (xdo_focus_window(*xdo, w) != XDO_SUCCESS) return fail("the window could not be activated");
    }
    XSync((*xdo)->xdpy, False);
    return {};
}

}  // namespace qv::platform
