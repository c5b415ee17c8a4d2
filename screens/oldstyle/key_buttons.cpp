// BUTTON, PICTURE and HOT_SPOT: areas of the base window that act as a named key when clicked.

#include "screens/oldstyle/key_buttons.h"

#include "core/errors/error_report.h"
#include "core/interpreter/dispatch.h"
#include "core/program/prg_data.h"
#include "core/shared/function_keys.h"
#include "core/traps/key_traps.h"
#include "data/dictionary/dict_globals.h"
#include "language/values/date_time.h"
#include "language/values/field_values.h"
#include "language/values/program_values.h"
#include "screens/oldstyle/command_support.h"
#include "screens/oldstyle/old_screen.h"
#include "screens/oldstyle/screen_input.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cctype>
#include <filesystem>
#include <map>

namespace qv::ui::oldstyle {

namespace {

constexpr std::int32_t kNeedsRField = 25;

// Sets of buttons saved into program fields are kept here under handles that are never
// reused, so a field holding a stale or made-up number finds nothing.
struct ButtonState final : core::ProgramState {
    // Each area id is in one place at a time: here or in one saved set. Saving and restoring move
    // the ids, so freeing the current set cannot take an area from a saved one.
    std::vector<std::uint32_t> current;                       // the current set's areas
    std::map<std::uint32_t, std::vector<std::uint32_t>> saved;
    // Starts at 1, so a field that still holds 0 matches no saved set.
    std::uint32_t nextSet = 1;
    std::map<std::int32_t, std::uint32_t> hotSpots;           // handle -> area
};

// Trims blanks at both ends, cuts the name to 9 characters, raises it to upper case and returns
// its place in FKeys counted from 1. The answer 0 means an unknown or blank name, and pressKeyArea
// treats an area with that number as Return.
std::int32_t keyNumber(std::string name) {
    while (!name.empty() && name.back() == ' ') name.pop_back();
    // For an empty name find_first_not_of gives npos; the min turns that into a length of 0, so
    // nothing is erased.
    name.erase(0, std::min(name.size(), name.find_first_not_of(' ')));
    if (name.size() > 9) name.resize(9);
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (std::size_t i = 0; i < core::FKeys.size(); ++i)
        if (core::FKeys[i].Name == name) return static_cast<std::int32_t>(i) + 1;
    return 0;
}

cells::CellScreen& screen() { return CreateBaseForm(); }

void showSet(const std::vector<std::uint32_t>& set, bool visible) {
    for (std::uint32_t id : set) screen().setKeyAreaVisible(id, visible);
}

void freeSet(const std::vector<std::uint32_t>& set) {
    for (std::uint32_t id : set) screen().freeKeyArea(id);
}

// Warns and answers false unless the operand is a field of type 'R'. The callers ask before they
// touch a set, so a wrong field leaves the current and saved sets as they were.
bool rField(core::TPrgData& p, std::int32_t offset) {
    core::TGetFldInfo f;
    p.GetSLFld(offset, f);
    if (f.typ == 'R') return true;
    core::DoWarnErr(kNeedsRField);
    return false;
}

std::uint32_t setIn(core::TPrgData& p, std::int32_t offset) {
    return static_cast<std::uint32_t>(p.GetSLInt(offset));
}

// The part BUTTON, HOT_SPOT and PICTURE share: place at 0, height at 10, width at 15, and a key
// name whose position differs by command. Places and sizes below 1 are raised to 1, so an area
// covers at least one cell.
cells::KeyArea areaFrom(core::TPrgData& p, std::int32_t keyOffset) {
    cells::KeyArea a;
    const auto at = p.GetSLAt(0);
    a.left = std::max(1, at.X);
    a.top = std::max(1, at.Y);
    a.height = std::max(1, p.GetSLInt(10));
    a.width = std::max(1, p.GetSLInt(15));
    a.keyNumber = p.GetSLTyp(keyOffset) ? keyNumber(p.GetSLString(keyOffset)) : 0;
    return a;
}

// The first operand found decides what is done, and every branch but the last returns. The order
// matters because 51 and 52 also modify the save, restore and USING forms; tested earlier, they
// would hide or show the current set and the real request would be lost.
void r_button() {
    core::TPrgData& p = prg();
    if (p.WinPrg) return;
    if (!core::programWindows(p).BaseWind) CreateBaseWindow(p);
    ButtonState& st = p.state<ButtonState>();
    // Frees the current set alone. Saved sets keep their areas and can still be restored.
    if (p.GetSLFlag(40)) {
        freeSet(st.current);
        st.current.clear();
        return;
    }
    if (p.GetSLTyp(41) != 0) {
        if (!rField(p, 41)) return;
        const std::uint32_t handle = st.nextSet++;
        // Saving hides the buttons unless flag 52 is given. Their areas stay on the screen object,
        // so a later restore has to show them, not build them again.
        showSet(st.current, p.GetSLFlag(52));
        st.saved[handle] = std::move(st.current);
        // A moved-from vector has no promised content; clearing it makes the next BUTTON start an
        // empty set.
        st.current.clear();
        storeInt(p, 41, static_cast<std::int32_t>(handle));
        return;
    }
    if (p.GetSLTyp(46) != 0) {
        if (!rField(p, 46)) return;
        const auto it = st.saved.find(setIn(p, 46));
        if (it == st.saved.end()) {
            core::DoWarnErrDirect("The field given to RSTR_FROM holds no saved set of buttons.");
            return;
        }
        // The current buttons are freed before the saved ones take their place; otherwise their
        // ids would be lost while the areas stayed on the screen.
        freeSet(st.current);
        st.current = std::move(it->second);
        // The ids now belong to the current set, so the handle is used up. A second RSTR_FROM with
        // the same field finds nothing and warns.
        st.saved.erase(it);
        showSet(st.current, !p.GetSLFlag(51));
        return;
    }
    if (p.GetSLTyp(53) != 0) {
        if (!rField(p, 53)) return;
        const auto it = st.saved.find(setIn(p, 53));
        if (it == st.saved.end()) {
            core::DoWarnErrDirect("The field given to USING holds no saved set of buttons.");
            return;
        }
        // USING changes visibility and leaves the set under its handle, so the same field can be
        // used again, for a restore too.
        showSet(it->second, !p.GetSLFlag(51));
        return;
    }
    if (p.GetSLFlag(51)) {
        showSet(st.current, false);
        return;
    }
    if (p.GetSLFlag(52)) {
        showSet(st.current, true);
        return;
    }
    // None of the set operations was asked for: this makes a new button and adds it to the current
    // set, to be saved, hidden or freed with the others.
    cells::KeyArea a = areaFrom(p, 35);
    a.button = true;
    std::string caption = p.GetSLTyp(25) ? p.GetSLString(25) : std::string();
    while (!caption.empty() && caption.back() == ' ') caption.pop_back();
    a.caption = caption;
    st.current.push_back(screen().addKeyArea(a));
}

void r_hotspot() {
    core::TPrgData& p = prg();
    if (p.WinPrg) return;
    if (!core::programWindows(p).BaseWind) CreateBaseWindow(p);
    ButtonState& st = p.state<ButtonState>();
    // Removal: handle 0, or no handle operand, frees every hot spot of the program; another handle
    // frees that one, and an unknown handle does nothing.
    if (p.GetSLFlag(30)) {
        const std::int32_t handle = p.GetSLTyp(20) ? p.GetSLInt(20) : 0;
        if (handle == 0) {
            for (const auto& [h, id] : st.hotSpots) screen().freeKeyArea(id);
            st.hotSpots.clear();
        } else if (const auto it = st.hotSpots.find(handle); it != st.hotSpots.end()) {
            screen().freeKeyArea(it->second);
            st.hotSpots.erase(it);
        }
        return;
    }
    cells::KeyArea a = areaFrom(p, 25);
    a.button = false;
    const std::int32_t handle = p.HotSpotHandle++;
    // Goes back to 1 and not to 0, since 0 means all hot spots on removal. After 65535 is handed
    // out the counter reaches 65536 and becomes 1.
    if (p.HotSpotHandle > 0xFFFF) p.HotSpotHandle = 1;
    st.hotSpots[handle] = screen().addKeyArea(a);
    storeInt(p, 20, handle);
}

// PICTURE: a framed image on the base window that acts as its key when clicked; REMOVE and
// LOAD name pictures by the handle the NUM field was given.
namespace picture {
constexpr std::int32_t num = 20, file = 25, key = 30, noBorder = 35, load = 37, remove = 38, useRes = 39;

struct PictureState final : core::ProgramState {
    std::map<std::int32_t, std::uint32_t> pictures;   // handle -> area
};

// The image file's host path; empty when there is no such file.
std::string imageFile(core::TPrgData& p) {
    if (p.GetSLTyp(file) == 0) return {};
    std::string name = p.GetSLString(file);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
    if (name.empty()) return {};
    const auto path = data::dataPathResolver().resolve(name);
    // With an error code is_regular_file reports a failure as false instead of throwing, so an
    // unreadable path counts as no file.
    std::error_code ec;
    return path && std::filesystem::is_regular_file(*path, ec) ? path->string() : std::string();
}

void loadInto(core::TPrgData& p, std::uint32_t area) {
    // The run time carries no bitmaps of its own to load by name.
    if (p.GetSLFlag(useRes)) return;
    const std::string image = imageFile(p);
    // Without a usable file the area keeps the image it had, and no warning is given.
    if (!image.empty()) screen().setKeyAreaImage(area, image);
}

// Removes, loads or creates, in that order of precedence. Removal follows the hot spot rules:
// handle 0 takes all pictures, an unknown one is ignored.
void r_picture() {
    core::TPrgData& p = prg();
    if (p.WinPrg) return;
    if (!core::programWindows(p).BaseWind) CreateBaseWindow(p);
    PictureState& st = p.state<PictureState>();
    const std::int32_t handle = p.GetSLTyp(num) ? p.GetSLInt(num) : 0;
    if (p.GetSLFlag(remove)) {
        if (handle == 0) {
            for (const auto& [h, id] : st.pictures) screen().freeKeyArea(id);
            st.pictures.clear();
        } else if (const auto it = st.pictures.find(handle); it != st.pictures.end()) {
            screen().freeKeyArea(it->second);
            st.pictures.erase(it);
        }
        return;
    }
    if (p.GetSLFlag(load)) {
        // Handle 0 has no special meaning here: LOAD needs the handle of an existing picture, and
        // otherwise does nothing.
        if (const auto it = st.pictures.find(handle); it != st.pictures.end()) loadInto(p, it->second);
        return;
    }
    cells::KeyArea a = areaFrom(p, key);
    a.button = false;
    a.picture = true;
    a.border = !p.GetSLFlag(noBorder);
    const std::int32_t made = p.PictureHandle++;
    if (p.PictureHandle > 0xFFFF) p.PictureHandle = 1;
    const std::uint32_t area = screen().addKeyArea(a);
    // The picture is entered before its image is looked for, so one whose file is missing still
    // gets a handle and can be given an image by a later LOAD.
    st.pictures[made] = area;
    loadInto(p, area);
    storeInt(p, num, made);
}
}  // namespace picture

FormPictureLoader formPictureLoader = nullptr;

// LOAD_PICTURE in an old-style program is PICTURE on the same operands.
void r_load_picture() {
    core::TPrgData& p = prg();
    // The split is needed because r_picture returns at once for a Windows-style program. There the
    // installed loader does the work, and without one the user gets a warning.
    if (!p.WinPrg) return picture::r_picture();
    if (formPictureLoader) return formPictureLoader(p);
    core::DoWarnErrDirect("LOAD_PICTURE into an image of a form is not available in this run time.");
}

}  // namespace

namespace {

// One time for the whole run time, written by tickClock and r_clock. Both run on a steady clock,
// so setting the system time does not stall the display.
std::chrono::steady_clock::time_point lastTick{};

// The time in the clock's cells: the 12-hour text is one longer than its size, and the clock
// shows what fits, as a field of that size keeps it ("10:15:30 P").
std::string timeNow(std::int32_t size) {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    std::string text = lang::CvtTimeToStr(size, lang::packTime(static_cast<unsigned>(local.tm_hour),
                                                               static_cast<unsigned>(local.tm_min),
                                                               static_cast<unsigned>(local.tm_sec), 0));
    if (text.size() > static_cast<std::size_t>(size)) text.resize(static_cast<std::size_t>(size));
    return text;
}

}  // namespace

// Called over and over by the waits, so it leaves early in three cases: no clock is set, less than
// 125 ms passed since the last look, or the text is unchanged. The screen is thus given a new
// clock only when the visible time differs.
void tickClock() {
    cells::CellScreen* s = baseScreen();
    if (!s || !s->clock()) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastTick < std::chrono::milliseconds(125)) return;
    lastTick = now;
    cells::Clock c = *s->clock();
    const std::string text = timeNow(c.size);
    if (text == c.text) return;
    c.text = text;
    s->setClock(c);
}

namespace {

// CLOCK ON (the default) or OFF, AT a cell of the base form, MIL for the 8-character time.
// A second CLOCK ON replaces the first, so no clock is left ticking unseen.
void r_clock() {
    core::TPrgData& p = prg();
    if (!p.GetSLFlag(0)) {
        // Uses baseScreen and not screen(), so turning the clock off does not create a base form
        // just to clear it.
        if (cells::CellScreen* s = baseScreen()) s->setClock(std::nullopt);
        return;
    }
    cells::Clock c;
    const auto at = p.GetSLAt(1);
    c.left = std::max(1, at.X);
    c.top = std::max(1, at.Y);
    c.size = p.GetSLFlag(11) ? 8 : 10;
    c.text = timeNow(c.size);
    screen().setClock(c);
    // The text was made a moment ago, so the next look by tickClock can wait the full interval.
    lastTick = std::chrono::steady_clock::now();
}

}  // namespace

// Delivers the area's key and then writes LastChr itself, so that this value stands whatever the
// delivery left there. The click is dropped when ButtonClickAlready answers true.
void pressKeyArea(core::TPrgData& p, const cells::KeyArea& area) {
    if (p.ButtonClickAlready()) return;
    const InputState& st = inputState(p);
    // Covers areas without a key and those whose name keyNumber did not find: they act as Return,
    // with LastChr 13 + 256 = 269.
    if (area.keyNumber <= 0 || area.keyNumber > static_cast<std::int32_t>(core::FKeys.size())) {
        deliverKey(p, core::vk::Return, core::ssNone, 0);
        p.LastChr = 13 + 256;
        return;
    }
    const core::FKey& k = core::FKeys[static_cast<std::size_t>(area.keyNumber - 1)];
    deliverKey(p, k.Key, k.SS, 0);
    std::int32_t value = k.TV;
    // While a list or menu has changeArrows set, these two buttons must leave the codes runList
    // takes for Insert (994) and Delete (995). Hot spots and pictures do not get this change.
    if (area.button && st.changeArrows && value == 338) p.LastKey = 994;
    if (area.button && st.changeArrows && value == 339) p.LastKey = 995;
    // Values below 32 are moved up by 256, as keyPress does for typed control characters, so a
    // button and the real key look alike to the program.
    if (value < 32) value += 256;
    p.LastChr = static_cast<std::uint16_t>(value);
}

void setFormPictureLoader(FormPictureLoader loader) { formPictureLoader = loader; }

void registerKeyButtonCommands(core::Dispatch& tables) {
    tables.registerCommand(188, r_button);
    tables.registerCommand(196, r_hotspot);
    tables.registerCommand(136, r_clock);
    tables.registerCommand(222, picture::r_picture);
    tables.registerCommand(190, r_load_picture);
}


}  // namespace qv::ui::oldstyle
