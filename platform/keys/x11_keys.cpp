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

// Regular-expression characters in a title are matched as themselves.
std::string exactPattern(std::string_view title) {
    std::string p = "^";
    for (const char c : title) {
        if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) p += '\\';
        p += c;
    }
    return p + "$";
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
    const std::string pattern = exactPattern(title);
    xdo_search_t search{};
    search.winname = pattern.c_str();
    search.searchmask = SEARCH_NAME;
    search.require = xdo_search_t::SEARCH_ALL;
    search.max_depth = -1;
    search.only_visible = 1;
    Window* found = nullptr;
    unsigned int count = 0;
    xdo_search_windows(*xdo, &search, &found, &count);
    std::unique_ptr<Window, XFreeDeleter> hold(found);
    if (count == 0) return fail("no window has the title \"" + std::string(title) + "\"");
    const Window w = found[0];
    // Through the window manager where there is one, else directly.
    if (xdo_activate_window(*xdo, w) != XDO_SUCCESS) {
        xdo_raise_window(*xdo, w);
        if (xdo_focus_window(*xdo, w) != XDO_SUCCESS) return fail("the window could not be activated");
    }
    XSync((*xdo)->xdpy, False);
    return {};
}

}  // namespace qv::platform
