/*
 * Keeps the single cell screen of the process and ties each program's window list to it by window
 * handle. Opening a window goes in a fixed order: the base form is made if needed, the cells are
 * created, an engine record is built from them, and the list takes that record over. Placing a
 * field stores only its description; RefreshForm and RefreshSingleField later read the program's
 * values into it. Code that alters fields calls changed() on the screen afterwards.
 */
#include "screens/oldstyle/old_screen.h"

#include "core/errors/error_report.h"
#include "core/program/prg_data.h"
#include "core/settings/sys_data.h"
#include "language/values/field_values.h"
#include "language/values/program_values.h"

#include <algorithm>
#include <memory>

namespace qv::ui::oldstyle {

namespace {

// Set by the first field placed on any window: until then a refresh has nothing to find, and
// every store into a field asks for one.
bool fieldsPlaced = false;

// Sole owner of the screen. Window lists can still hold handles after FreeBaseForm has reset it,
// which is why cellsOf tests for null before it looks one up.
std::unique_ptr<cells::CellScreen> theScreen;
void (*onCreated)(cells::CellScreen&) = nullptr;
void (*onFreed)() = nullptr;

// Kept per program, so a refresh running in one program does not block a refresh in another.
struct ScreenState final : core::ProgramState {
    bool refreshActive = false;
};

ScreenState& screenState(core::TPrgData& prg) { return prg.state<ScreenState>(); }

// Gives the eight box characters for border S, D or C. Any other letter, zero included, gives an
// empty string.
std::string boxOf(char border) {
    const core::TSysData& s = sys();
    const core::BoxTable* t = border == 'S' ? &s.SingleLineBox : border == 'D' ? &s.DoubleLineBox
                              : border == 'C' ? &s.CustomBox : nullptr;
    if (!t) return {};
    return std::string(t->begin(), t->end());
}

// Copies the size the cells really got, so the record agrees with the screen. The corners are
// inclusive: left 5 with 20 columns ends at column 24.
std::unique_ptr<core::TWindow> engineWindow(const cells::CellWindow& c) {
    auto w = std::make_unique<core::TWindow>();
    w->handle = static_cast<core::TWindowHandle>(c.handle);
    w->MaxRows = c.maxRows;
    w->MaxCols = c.maxCols;
    w->AbsLoc = {c.left, c.top, c.left + c.totCols - 1, c.top + c.totRows - 1};
    w->CurrLoc = {1, 1};
    w->LOffset = c.lOffset;
    w->TOffset = c.tOffset;
    return w;
}

// Does nothing when the program already has a base window, so a second call's position and colours
// are ignored.
void addBaseWindow(core::TPrgData& prg, const cells::WindowSpec& spec) {
    core::TVisualControl& vc = core::programWindows(prg);
    if (vc.BaseWind) return;
    cells::CellScreen& screen = CreateBaseForm();
    const std::uint32_t h = screen.createWindow(spec);
    auto w = engineWindow(*screen.find(h));
    // The plain pointer must be taken before the move below, because the list owns the record from
    // then on and SetBaseWind still needs it.
    core::TWindow* raw = w.get();
    if (!vc.Add(std::move(w))) return;
    vc.SetBaseWind(raw);
    vc.WindExists = false;
    prg.NoBaseWind = false;
}

}  // namespace

// The fallback is one static object, so a change made through the returned reference stays visible
// to later callers as long as core::SysData is null.
core::TSysData& sys() {
    if (core::SysData) return *core::SysData;
    static core::TSysData fallback;
    static const bool filled = [] {
        // Going through uint8_t keeps the bit pattern of codes above 127 where char is signed.
        const auto c = [](int v) { return static_cast<char>(static_cast<std::uint8_t>(v)); };
        fallback.SingleLineBox = {c(218), c(179), c(192), c(196), c(217), c(179), c(191), c(196)};
        fallback.DoubleLineBox = {c(201), c(186), c(200), c(205), c(188), c(186), c(187), c(205)};
        fallback.CustomBox = fallback.SingleLineBox;
        return true;
    }();
    (void)filled;
    return fallback;
}

cells::CellScreen* baseScreen() { return theScreen.get(); }

void setBaseFormCreated(void (*created)(cells::CellScreen&)) { onCreated = created; }
void setBaseFormFreed(void (*freed)()) { onFreed = freed; }

// Settings are read only when the form is made; changing them later leaves an existing form as it
// is until it is freed and made again.
cells::CellScreen& CreateBaseForm() {
    if (!theScreen) {
        const core::TSysData& s = sys();
        cells::Geometry g;
        g.rows = s.VideoRows;
        g.cols = s.VideoCols;
        g.rowPixels = s.RowPixels;
        g.colPixels = s.ColPixels;
        g.shadowWidth = s.ShadowWidth;
        // A form colour of 0 counts as not set and gives way to the button face colour.
        theScreen = std::make_unique<cells::CellScreen>(g, s.FormBkgColor ? s.FormBkgColor : core::clBtnFace,
                                                        s.FormFontColor);
        // Runs after theScreen is assigned, so the callback can already reach the form through
        // baseScreen().
        if (onCreated) onCreated(*theScreen);
    }
    return *theScreen;
}

// The view is told while the screen still exists, so it can let go of the cells before they are
// destroyed. Without a screen the callback is not run.
void FreeBaseForm() {
    if (theScreen && onFreed) onFreed();
    theScreen.reset();
}

void CreateBaseWindow(core::TPrgData& prg) {
    cells::CellScreen& screen = CreateBaseForm();
    cells::WindowSpec spec;
    spec.height = screen.geometry().rows;
    spec.width = screen.geometry().cols;
    spec.bkg = screen.formBkg();
    spec.text = screen.formText();
    addBaseWindow(prg, spec);
}

void CreateBaseWindowAt(core::TPrgData& prg, std::int32_t top, std::int32_t left, std::int32_t height,
                        std::int32_t width) {
    cells::CellScreen& screen = CreateBaseForm();
    cells::WindowSpec spec;
    spec.left = left;
    spec.top = top;
    spec.height = height;
    spec.width = width;
    // Zero again means no colour was set; the form's own colour then shows through.
    spec.bkg = sys().NormalBkg ? sys().NormalBkg : screen.formBkg();
    spec.text = sys().NormalText ? sys().NormalText : screen.formText();
    addBaseWindow(prg, spec);
}

core::TWindow* activeWindow(core::TPrgData& prg) { return core::programWindows(prg).GetActive(); }

cells::CellWindow* cellsOf(const core::TWindow* w) {
    if (!w || !theScreen) return nullptr;
    return theScreen->find(static_cast<std::uint32_t>(w->handle));
}

// When greying is not permitted, EnabledSetTo also keeps its old value, so it records only changes
// that were really applied.
void DoSetEnabled(core::TPrgData& prg, core::TWindow& w, bool value) {
    if (prg.NoGrayOut || !sys().AllowGray) return;
    if (theScreen) theScreen->setEnabled(static_cast<std::uint32_t>(w.handle), value);
    w.EnabledSetTo = value;
}

// Both limits are tested before anything is changed, so a window refused by them leaves the active
// window enabled and no cells behind.
core::TWindow* CreateWindow(core::TPrgData& prg, const WindowArgs& a, bool addToList) {
    core::TVisualControl& vc = core::programWindows(prg);
    if (a.height > cells::CellScreen::MaxLines) {
        core::DoWarnErrDirect("A window can have no more than 50 lines.  The window was not opened.");
        return nullptr;
    }
    if (addToList && vc.NextFree() > core::TVisualControl::MaxWindows) {
        core::DoWarnErrDirect("No more than 200 windows can be open in one program.  The window was not opened.");
        return nullptr;
    }
    cells::CellScreen& screen = CreateBaseForm();
    if (core::TWindow* active = vc.GetActive()) DoSetEnabled(prg, *active, false);
    cells::WindowSpec spec;
    spec.left = a.left;
    spec.top = a.top;
    spec.height = a.height;
    spec.width = a.width;
    spec.title = a.title;
    spec.titleWhere = a.titleWhere;
    spec.border = a.border;
    spec.shadow = a.shadow;
    spec.bkg = a.windowColor ? a.windowColor : sys().WindowBkg;
    spec.text = a.windowTextColor ? a.windowTextColor : sys().WindowText;
    spec.show = !a.dontShow;
    spec.parent = vc.BaseWind ? static_cast<std::uint32_t>(vc.BaseWind->handle) : 0;
    spec.box = boxOf(a.border);
    const std::uint32_t h = screen.createWindow(spec);
    auto w = engineWindow(*screen.find(h));
    // The list's rectangle is the one asked for, before any shadow shrank the window.
    w->AbsLoc = {a.left, a.top, a.left + a.width - 1, a.top + a.height - 1};
    core::TWindow* raw = w.get();
    vc.Winact = nullptr;
    if (!addToList || !vc.Add(std::move(w))) {
        screen.free(h);
        return nullptr;
    }
    vc.LastWind = raw;
    // The new window uses up the pending SAVES mark. Left set, the next MOUNT would duplicate the
    // window once more instead of writing on it.
    vc.SavesFlag = false;
    screen.raise(h);
    return raw;
}

// Takes over position, size and colours only. Title, border and shadow keep the empty defaults of
// WindowArgs, and the text and fields of w are not copied.
core::TWindow* DupWindow(core::TPrgData& prg, const core::TWindow& w) {
    const cells::CellWindow* c = cellsOf(&w);
    if (!c) return nullptr;
    WindowArgs a;
    a.left = w.AbsLoc.Left + w.LOffset;
    a.top = w.AbsLoc.Top + w.TOffset;
    a.height = c->totRows;
    a.width = c->totCols;
    a.windowColor = c->bkg;
    a.windowTextColor = c->text;
    return CreateWindow(prg, a, true);
}

// Type A, kind F, location 120 and element 3 give AF120__3____. A number of five digits or more
// gets one underscore, so 12345 becomes 12345_.
std::string componentName(char fieldType, char kind, std::int32_t loc, std::int32_t element) {
    // Padded to five as before, but never cut: a location past 99999 keeps all its digits
    // and a separator, so two fields never share a name.
    const auto part = [](std::int32_t n) {
        std::string s = std::to_string(n);
        if (s.size() < 5) s.append(5 - s.size(), '_');
        else s.push_back('_');
        return s;
    };
    std::string name;
    name.push_back(fieldType);
    name.push_back(kind);
    return name + part(loc) + part(element);
}

namespace {

// For a C operand the type comes from CBFldType, with F shown as a number. A result of 0 makes
// CreateScreenFld refuse the field.
char controlType(const core::TGetFldInfo& info) {
    if (info.typ != 'C') return info.typ;
    switch (info.CBFldType) {
    case 'A': return 'A';
    case 'D': return 'D';
    case 'F': return 'N';
    case 'L': return 'L';
    case 'N': return 'N';
    default: return 0;   // a memo has no control
    }
}

bool knownControl(char t) { return t && std::string_view("AVBIRNDTL").find(t) != std::string_view::npos; }

// Reads through kind and loc, not the key pair. An operand that yields no type leaves the shown
// value as it was, and an L field updates only its check mark.
void fillField(core::TPrgData& prg, cells::ScreenField& f) {
    core::TGetFldInfo info;
    prg.GetFld(f.kind, f.loc, info);
    if (info.typ == 0) return;
    const lang::ValueMode mode = lang::valueMode(prg);
    if (f.fieldType == 'L') f.checked = lang::GetBoolValue(info, mode) != 0;
    else {
        f.text = lang::GetStrValue(info, mode);
        if (f.upper) {
            for (char& ch : f.text)
                if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
        }
    }
}

}  // namespace

bool CreateScreenFld(core::TPrgData& prg, core::TWindow& w, char typ, std::int32_t loc, std::int32_t col,
                     std::int32_t row) {
    cells::CellWindow* c = cellsOf(&w);
    if (!c) return false;
    core::TGetFldInfo info;
    prg.GetFld(typ, loc, info);
    const char t = controlType(info);
    if (!knownControl(t)) return false;
    cells::ScreenField f;
    f.kind = typ;
    f.loc = loc;
    f.keyKind = typ;
    f.keyLoc = loc;
    // The key is taken from BaseFld as it stands now, so RefreshSingleField finds this field by
    // the base operand, while fillField goes on reading through Y itself.
    if (typ == 'Y') {
        f.keyKind = prg.BaseFld.Typ;
        f.keyLoc = prg.BaseFld.Loc;
    }
    f.element = info.elemNum;
    f.fieldType = t;
    f.name = componentName(t, f.keyKind, f.keyLoc, f.element);
    // Names are unique within one window only, which lets ClearScreenField remove a control by
    // name; another window may hold the same name.
    if (std::any_of(c->fields.begin(), c->fields.end(), [&](const cells::ScreenField& o) { return o.name == f.name; }))
        return false;
    f.col = col;
    f.row = row;
    f.dsize = std::max(1, info.dsize);
    f.decimals = info.dec;
    f.upper = info.IsUpper;
    // An L field takes two columns whatever its data size; other fields are as wide as their size,
    // which is at least 1.
    f.width = t == 'L' ? 2 : f.dsize;
    c->fields.push_back(std::move(f));
    fieldsPlaced = true;
    baseScreen()->changed();
    return true;
}

void RefreshForm(core::TPrgData& prg) {
    ScreenState& st = screenState(prg);
    if (!fieldsPlaced || st.refreshActive || !prg.ScreenOn) return;
    cells::CellWindow* c = cellsOf(activeWindow(prg));
    if (!c || c->fields.empty()) return;
    st.refreshActive = true;
    // Clears the flag on every way out, an exception included; otherwise this program's form would
    // not refresh again.
    struct Reset {
        bool& f;
        ~Reset() { f = false; }
    } reset{st.refreshActive};
    for (cells::ScreenField& f : c->fields) fillField(prg, f);
    baseScreen()->changed();
}

// Returned by reference so that a caller can keep it and see the later change without calling
// again.
const bool& fieldsPlacedFlag() { return fieldsPlaced; }

// Searches the active window only and stops at the first match. It ignores refreshActive, so it
// also works while RefreshForm is running.
void RefreshSingleField(core::TPrgData& prg, char kind, std::int32_t loc, std::int32_t arrayNum) {
    if (!fieldsPlaced || !prg.ScreenOn) return;
    cells::CellWindow* c = cellsOf(activeWindow(prg));
    if (!c) return;
    for (cells::ScreenField& f : c->fields) {
        if (f.keyKind == kind && f.keyLoc == loc && f.element == arrayNum) {
            fillField(prg, f);
            baseScreen()->changed();
            return;
        }
    }
}

void ClearScreenFields(core::TWindow& w) {
    if (cells::CellWindow* c = cellsOf(&w); c && !c->fields.empty()) {
        c->fields.clear();
        baseScreen()->changed();
    }
}

// The window must belong to the existing base form, as baseScreen() is used without a test. An
// unknown name removes nothing.
void ClearScreenField(cells::CellWindow& w, const std::string& name) {
    std::erase_if(w.fields, [&](const cells::ScreenField& f) { return f.name == name; });
    baseScreen()->changed();
}

}  // namespace qv::ui::oldstyle
