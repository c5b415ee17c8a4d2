// LISTF and LISTM: the record list on the active window, over a file's records or over the
// elements of arrays, run until the user chooses, escapes or a trap fires; RDLIST.

#include "screens/oldstyle/list_commands.h"

#include "core/errors/error_report.h"
#include "core/interpreter/dispatch.h"
#include "core/memory/address_space.h"
#include "core/program/prg_data.h"
#include "core/program/run_time_globals.h"
#include "core/settings/sys_data.h"
#include "core/shared/function_keys.h"
#include "core/traps/key_traps.h"
#include "core/traps/trap_operations.h"
#include "library/output/visual_control.h"
#include "data/dbfile/btrv.h"
#include "library/filecmds/range_walk.h"
#include "language/values/field_values.h"
#include "language/values/program_values.h"
#include "platform/host.h"
#include "screens/oldstyle/command_support.h"
#include "screens/oldstyle/old_screen.h"
#include "screens/oldstyle/record_list.h"
#include "screens/oldstyle/screen_input.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

namespace qv::ui::oldstyle {

namespace {

// Spec-line positions (the two commands share them).
namespace at {
constexpr std::int32_t fields = 0, cntr = 5, actv = 10, oth = 22, srch = 27, file = 32, key = 37, doFor = 42,
                       doWhile = 47, start = 52, noWait = 57, enter = 58, noAdd = 63, maxa = 64, help = 69,
                       ccolor = 74, up = 79, onMove = 80, styp = 85, atEnd = 90, fline = 91, cbf = 96, blnes = 101,
                       noShift = 106, ecolor = 107, useTraps = 112, ctxtColor = 115, etxtColor = 120, useColors = 125;
}
constexpr std::int32_t kCounterType = 24, kEmptyNoAdd = 69, kTooManyFields = 414, kBadField = 415, kNoFields = 416,
                       kLostEntry = 418, kListFull = 267;
constexpr std::int32_t kEscTrap = 11, kF2 = 113, kF3 = 114;
constexpr std::size_t kMaxFields = 100, kMaxTyped = 30;

// What the list functions read while a list runs.
struct RunningList {
    // Set by runList before it publishes this record, and points to the list held by its ListRun.
    RecordList* list = nullptr;
    // What the ENTER routine is being called for: 'A' add, 'C' change, 'I' insert, 'D' delete. It
    // is a blank until the first such call and keeps its value afterwards.
    char action = ' ';
    std::string typed;
    std::int32_t firstLine = 0;   // content row of the first list line, from 1
    // A routine called from a list can start another list. runList links the new record to the
    // outer one and puts the outer one back when it ends.
    RunningList* previous = nullptr;
};
RunningList* running = nullptr;

// Gives a value exactly dsize characters, cut or filled with blanks, and turns NULs into blanks.
// The fixed width keeps the columns in line and makes the shift stops computed from widths() match
// the text: "AB" with dsize 5 takes 5 columns.
std::string valueText(core::TPrgData& p, const core::TGetFldInfo& info) {
    lang::ValueMode mode = lang::valueMode(p);
    mode.ScrnFlg = true;
    std::string s = lang::GetStrValueNoTrim(info, mode);
    s.resize(static_cast<std::size_t>(std::max(0, info.dsize)), ' ');
    for (char& c : s)
        if (c == '\0') c = ' ';
    return s;
}

// The elements of the list's array fields at one element number: the memory list's entries.
class MemorySource final : public ListSource {
public:
    MemorySource(core::TPrgData& p, std::vector<core::TSpecLinePtr> fields, std::string cbf)
        : p_(p), fields_(std::move(fields)), cbf_(std::move(cbf)) {}

    // active is the number of elements in use and moves with additions and deletions. maxElem is
    // the highest element allowed; 0 or less means no limit of its own, and exists() then relies
    // on the arrays alone.
    std::int32_t active = 0, maxElem = 0;

    // When the command names a counter field, that field is the position, so a routine that
    // changes it moves the list's current element. Otherwise the private counter_ is used.
    std::int32_t counter() { return p_.GetSLTyp(at::cntr) ? p_.GetSLInt(at::cntr) : counter_; }
    void setCounter(std::int32_t v) {
        counter_ = v;
        storeInt(p_, at::cntr, v);
    }
    // Fails on an empty list without touching the counter.
    bool start(bool atEnd) override {
        if (active <= 0) return false;
        setCounter(atEnd ? active : 1);
        return true;
    }
    bool next() override {
        if (counter() >= active) return false;
        setCounter(counter() + 1);
        return true;
    }
    bool prev() override {
        if (counter() <= 1) return false;
        setCounter(counter() - 1);
        return true;
    }
    // An entry's id in a memory list is its element number, so it changes when elements are
    // inserted or removed before it.
    bool go(std::int32_t id) override {
        if (id < 1 || id > active) return false;
        setCounter(id);
        return true;
    }
    std::int32_t current() override { return counter(); }
    std::string text() override {
        std::string s;
        for (const auto& f : fields_) {
            // An element that cannot be reached adds no text, but its separator is still written.
            const auto e = data::RangeElement(p_, f, counter());
            s += (e ? valueText(p_, *e) : std::string()) + cbf_;
        }
        return s;
    }
    // Display width of each field's values.
    std::vector<std::int32_t> widths() {
        std::vector<std::int32_t> out;
        for (const auto& f : fields_) {
            const auto e = data::RangeElement(p_, f, 1);
            // A field without a first element still gets a 0, so that the result has one width for
            // each field, in the same order.
            out.push_back(e ? std::max(0, e->dsize) : 0);
        }
        return out;
    }
    std::string firstText(std::int32_t elem) {
        const auto e = fields_.empty() ? std::nullopt : data::RangeElement(p_, fields_[0], elem);
        return e ? valueText(p_, *e) : std::string();
    }
    // Looks from element 1 for the first entry whose first field begins with the typed text, upper
    // and lower case being different. "AB" finds "ABLE" but not "Able". Without a match the
    // counter stays where it was.
    bool seek(const std::string& typed) override {
        for (std::int32_t e = 1; e <= active; ++e)
            if (firstText(e).compare(0, typed.size(), typed) == 0) {
                setCounter(e);
                return true;
            }
        return false;
    }

    // Element moves over every field; false when an element lies beyond an array (the
    // scratch elements above the active ones must exist).
    bool exists(std::int32_t elem) {
        if (elem < 1 || (maxElem > 0 && elem > maxElem)) return false;
        for (const auto& f : fields_)
            if (!data::RangeElement(p_, f, elem)) return false;
        return true;
    }
    // Copies element by element for every field, skipping those of type 'C' and those that do not
    // exist. No more bytes are written than the target holds.
    void copy(std::int32_t from, std::int32_t to) {
        for (const auto& f : fields_) {
            const auto a = data::RangeElement(p_, f, from), b = data::RangeElement(p_, f, to);
            if (!a || !b || a->typ == 'C' || b->typ == 'C' || a->isize <= 0) continue;
            const auto src = core::addressSpace().bytes(a->loc, static_cast<std::size_t>(a->isize));
            // The bytes are kept in a copy of their own before the target is fetched, so the
            // result does not depend on the first span or on the two overlapping.
            const std::vector<std::uint8_t> keep(src.begin(), src.end());
            auto dst = core::addressSpace().bytes(b->loc, static_cast<std::size_t>(b->isize));
            std::copy_n(keep.begin(), std::min(keep.size(), dst.size()), dst.begin());
        }
    }
    void clear(std::int32_t elem) {
        for (const auto& f : fields_) {
            const auto e = data::RangeElement(p_, f, elem);
            if (!e || e->typ == 'C' || e->isize <= 0) continue;
            auto b = core::addressSpace().bytes(e->loc, static_cast<std::size_t>(e->isize));
            // An empty element is blanks for type 'A' and zero bytes for the other types.
            std::fill(b.begin(), b.end(), e->typ == 'A' ? std::uint8_t{' '} : std::uint8_t{0});
        }
    }

private:
    core::TPrgData& p_;
    std::vector<core::TSpecLinePtr> fields_;
    std::string cbf_;
    std::int32_t counter_ = 0;
};

// The records of a file under the list's key, start value and conditions.
class FileSource final : public ListSource {
public:
    FileSource(core::TPrgData& p, data::TBtrv& b, std::int32_t handle, std::int32_t key,
               std::vector<core::TSpecLinePtr> fields, std::string cbf)
        : p_(p), b_(b), handle_(handle), key_(key), fields_(std::move(fields)), cbf_(std::move(cbf)) {}

    // runList fills these in after construction and before the list starts. They limit the walk
    // and the searches, but not a return to a known record.
    core::TSpecLinePtr doFor{}, doWhile{}, startVal{};
    char sTyp = 'A';
    bool upper = false;

    bool start(bool atEnd) override {
        data::StartValueArgs a{handle_, key_, false, true, atEnd, false, doWhile, doFor, 0, startVal};
        data::TScope scope;
        return data::MoveStartValue(b_, p_, a, scope);
    }
    // The record the file stands on before the list starts; 0 when none.
    std::int32_t currentRecord() {
        const data::TFileControl* f = b_.control(handle_);
        return f && f->FActive ? current() : 0;
    }
    bool next() override { return find('N', 0); }
    bool prev() override { return find('P', 0); }
    bool go(std::int32_t id) override { return find('D', id); }
    // Returns to a record by its id like go(), but with one FindRec flag different. It is used
    // when a record is about to be changed, deleted or handed to the program, and false means it
    // could not be had.
    bool goLocked(std::int32_t id) {
        return b_.FindRec(handle_, 'D', 0, id, false, false, false, {}, {}, {}, key_) == 0;
    }
    std::int32_t current() override { return b_.GetPosition(handle_); }
    // Reads the fields as they stand now, so the wanted record has to be the current one.
    std::string text() override {
        std::string s;
        for (const auto& f : fields_) {
            core::TGetFldInfo info;
            p_.GetFld(f.Typ, f.Loc, info);
            s += (info.typ ? valueText(p_, info) : std::string()) + cbf_;
        }
        return s;
    }
    // Builds a key value from the typed text, searches with it and checks the hit. Any failure
    // returns to the record that was current before, so the list goes on from where it was.
    bool seek(const std::string& typed) override {
        std::vector<std::uint8_t> bytes;
        core::TGetFldInfo first;
        if (!fields_.empty()) p_.GetFld(fields_[0].Typ, fields_[0].Loc, first);
        const std::size_t size = static_cast<std::size_t>(std::max(1, first.isize));
        // Numeric keys need the number's bytes, not its characters: type 'N' takes the double, the
        // others a whole number. Typing 12 for a 2-byte 'I' field gives the bytes 12 and 0 on a
        // little-endian machine. Text that is no number counts as 0.
        if (sTyp == 'B' || sTyp == 'I' || sTyp == 'R' || sTyp == 'N') {
            const double v = std::strtod(typed.c_str(), nullptr);
            std::uint8_t raw[8] = {};
            if (sTyp == 'N') {
                std::memcpy(raw, &v, 8);
            } else {
                const auto i = static_cast<std::int64_t>(v);
                std::memcpy(raw, &i, 8);
            }
            // No more than the 8 bytes of raw can be taken, however large the field is.
            bytes.assign(raw, raw + std::min<std::size_t>(size, 8));
        } else {
            bytes.assign(typed.begin(), typed.end());
        }
        const std::int32_t before = current();
        b_.PresetKey(handle_, bytes);
        if (b_.FindRec(handle_, 'Z', 0, 0, false, true, false, {}, doWhile, doFor, key_) != 0) {
            if (before) go(before);
            return false;
        }
        // The search can succeed on a record that does not begin with the text, so the first field
        // is compared, ignoring case. Typing "SMI" and landing on "SMYTHE" fails at the third
        // character. Numeric types have no such check.
        if (sTyp == 'A') {
            std::string f = first.typ ? valueText(p_, first) : std::string();
            if (f.size() < typed.size()) f.resize(typed.size(), ' ');
            for (std::size_t i = 0; i < typed.size(); ++i)
                if (std::toupper(static_cast<unsigned char>(f[i])) != std::toupper(static_cast<unsigned char>(typed[i]))) {
                    if (before) go(before);
                    return false;
                }
        }
        return true;
    }
    std::vector<std::int32_t> widths() {
        std::vector<std::int32_t> out;
        for (const auto& f : fields_) {
            core::TGetFldInfo info;
            p_.GetFld(f.Typ, f.Loc, info);
            out.push_back(info.typ ? std::max(0, info.dsize) : 0);
        }
        return out;
    }
    // The record at a per cent of the file, under the list's key.
    bool byPercent(std::int32_t percent) {
        return b_.FindRec(handle_, '%', 0, percent, false, true, false, {}, doWhile, doFor, key_) == 0;
    }
    std::int32_t percentage() { return b_.GetPercentage(handle_); }
    void clearBuffer() { b_.ClearBuffer(handle_, false, true); }
    bool save() { return b_.SaveRec(handle_, true, true); }
    bool remove() { return b_.DelRec(handle_); }

private:
    bool find(char kind, std::int32_t id) {
        // A search by id ('D') leaves out WHILE and FOR, so a record already listed is found again
        // even when an edit made it fail the conditions. Steps forward and back respect both.
        return b_.FindRec(handle_, kind, 0, id, false, true, false, {}, kind == 'D' ? core::TSpecLinePtr{} : doWhile,
                          kind == 'D' ? core::TSpecLinePtr{} : doFor, key_) == 0;
    }

    core::TPrgData& p_;
    data::TBtrv& b_;
    std::int32_t handle_, key_;
    std::vector<core::TSpecLinePtr> fields_;
    std::string cbf_;
};

// Everything one running list needs. source points to the same object as either memory or file,
// and the other is null; most methods branch on that. The sources belong to runList, which fills
// this in before the first call.
struct ListRun {
    core::TPrgData& p;
    cells::CellWindow* window = nullptr;
    std::uint32_t handle = 0;
    ListSource* source = nullptr;
    MemorySource* memory = nullptr;
    FileSource* file = nullptr;
    std::unique_ptr<RecordList> list;
    std::int32_t firstLine = 1;   // content row of the first list line
    core::TSpecLinePtr enter{}, srch{}, oth{}, help{}, onMove{};
    bool noAdd = false, upper = false, useTraps = false;
    // Horizontal shifting: the start column of each field in a line's text, the text's width
    // and the first column shown. Vertical bar: per cent of the file (no FOR or WHILE).
    std::vector<std::int32_t> stops;
    // currentPos counts from 1 and stays between 1 and totWidth.
    std::int32_t totWidth = 0, currentPos = 1;
    bool shifts = false, percentBar = false;
    cells::Color regBkg = 0, regText = 0, selBkg = 0, selText = 0;
    RunningList shared;

    explicit ListRun(core::TPrgData& prg) : p(prg) {}

    // Adding needs an ENTER routine to fill the new entry, so a list without one cannot grow even
    // if additions are not forbidden.
    bool canAdd() const { return !noAdd && enter.Typ != 0; }

    // Writes the whole page again: text, line colours and bars. It is called after each handled
    // action, so the list object may change freely in between.
    void show() {
        cells::CellScreen* s = baseScreen();
        // Looked up by handle each time, because a routine may have closed the window since the
        // last drawing. Nothing is drawn then.
        window = s ? s->find(handle) : nullptr;
        if (!window || !list) return;
        for (std::int32_t l = 0; l < list->lines(); ++l) {
            const std::int32_t row = firstLine + l;
            const std::string& whole = list->text(l);
            // Cuts off the columns shifted out on the left: with currentPos 4, "ABCDEFG" shows as
            // "DEFG". The min makes a shift beyond the text give an empty line instead of an
            // exception.
            std::string t = whole.substr(std::min(whole.size(), static_cast<std::size_t>(currentPos - 1)));
            // Filling up to the window's width wipes what an earlier, longer line left behind.
            t.resize(static_cast<std::size_t>(std::max(0, window->maxCols)), ' ');
            s->writeContent(handle, row, 1, t);
            std::size_t li = 0, col = 0;
            // A row without a cell in the window has no colour entry to set, so it is passed over.
            if (!window->contentCell(row, 1, li, col)) continue;
            const bool sel = l == list->selected();
            window->lineBkg[li] = sel ? selBkg : regBkg;
            window->lineText[li] = sel ? selText : regText;
        }
        setBars(*window);
        s->changed();
    }

    // The vertical bar shows while entries lie beyond the page; the two bars never overlap.
    void setBars(cells::CellWindow& w) {
        cells::ScrollBar& v = w.vertBar;
        cells::ScrollBar& h = w.horzBar;
        v.shown = list->top() != 0 || list->end() != 0;
        v.vertical = true;
        v.row = 1;
        v.col = w.maxCols;
        // Gives up its last row to the horizontal bar when there is one; the horizontal bar in
        // turn gives up a column below.
        v.length = w.maxRows - (shifts ? 1 : 0);
        v.min = 1;
        const std::int32_t id = list->id(std::max(0, list->selected()));
        if (memory) {
            v.max = std::max(1, memory->active);
            // An empty line has no element number, so the thumb stands at the end.
            v.pos = id != 0 ? id : v.max;
        } else if (percentBar) {
            v.max = 100;
            // The percentage belongs to the file's current record, so the file is moved to the
            // selected one first. If that fails the thumb keeps its old place.
            if (id != 0 && file->go(id)) v.pos = file->percentage();
        } else {
            v.max = 3;
            // With FOR or WHILE the share of the file says nothing about the place in the list, so
            // the thumb has three places: 1 at the start, 3 at the end, 2 between.
            v.pos = list->top() == 0 ? 1 : list->end() == 0 ? 3 : 2;
        }
        v.pos = std::clamp(v.pos, v.min, v.max);
        h.shown = shifts;
        h.vertical = false;
        h.row = w.maxRows;
        h.col = 1;
        h.length = w.maxCols - (v.shown ? 1 : 0);
        h.min = 1;
        h.max = totWidth;
        h.pos = currentPos;
    }

    // A scroll bar's action: the vertical one moves as the keys do, the horizontal one shifts
    // the lines by a column, to the previous or next field's start, or to the thumb.
    void scroll(const ScrollAction& a) {
        using Part = cells::ScrollBar::Part;
        if (a.vertical) {
            switch (a.part) {
            case Part::LineBack: list->up(); break;
            // Passing canAdd lets the selection step onto the empty line after the last entry,
            // where Enter starts an addition.
            case Part::LineForward: list->down(canAdd()); break;
            case Part::PageBack: list->pageUp(); break;
            case Part::PageForward: list->pageDown(); break;
            case Part::Thumb:
                if (memory) {
                    if (a.pos >= 1 && a.pos <= memory->active) list->showFrom(a.pos);
                } else if (percentBar) {
                    if (file->byPercent(std::clamp(a.pos, 1, 100))) list->showFrom(file->current());
                } else if (a.pos <= 1) {
                    list->home();
                } else if (list->end() != 0) {
                    list->toEnd();
                }
                break;
            case Part::None: break;
            }
            return;
        }
        if (!shifts) return;
        switch (a.part) {
        case Part::LineBack: currentPos = std::max(1, currentPos - 1); break;
        case Part::LineForward: currentPos = std::min(totWidth, currentPos + 1); break;
        case Part::PageBack: {
            std::int32_t to = 1;
            // The stops rise, so the last one below currentPos is the nearest. With stops 1, 11
            // and 31, column 31 goes back to 11, and column 1 stays.
            for (std::int32_t s0 : stops)
                if (s0 < currentPos) to = s0;
            currentPos = to;
            break;
        }
        case Part::PageForward:
            for (std::int32_t s0 : stops)
                if (s0 > currentPos) {
                    currentPos = s0;
                    break;
                }
            break;
        case Part::Thumb: currentPos = std::clamp(a.pos, 1, totWidth); break;
        case Part::None: break;
        }
    }

    // Runs a routine of the program and gives its true or false answer; an absent operand gives
    // false. The spec line, the program pointer and changeArrows are kept around the call, because
    // the routine executes commands of its own. Callers that go on afterwards should look at
    // QuitPrg first.
    bool call(const core::TSpecLinePtr& routine) {
        if (routine.Typ == 0) return false;
        InputState& st = inputState(p);
        const bool arrows = st.changeArrows;
        // The routine's own input must see ordinary keys, not the ones translated for lists.
        st.changeArrows = false;
        const core::TSaveSpecLine line = p.SaveSpecLine();
        const std::int32_t ptr = p.FPrgPtr;
        const bool result = p.GetBool(routine.Typ, routine.Loc);
        // If another program has become current, there is nothing of this one's to put back.
        if (core::PrgData == &p) {
            p.RestoreSpecLine(line);
            p.FPrgPtr = ptr;
        }
        st.changeArrows = arrows;
        // The key that ended the routine is used up; left set, the list would take it as its own.
        p.KeyPressed = false;
        // The bars take nothing while a routine runs.
        st.scrollActions.clear();
        return result;
    }

    void moved() {
        if (onMove.Typ == 0) return;
        const std::int32_t id = list->id(list->selected());
        // Drawing and paging leave the source on other entries, so it is put on the selected one
        // before the routine reads the fields. On an empty line the routine runs with the source
        // where it is.
        if (id != 0) source->go(id);
        call(onMove);
    }

    void writeActive() {
        if (memory && p.GetSLTyp(at::actv)) storeInt(p, at::actv, memory->active);
    }

    // Enter on a line: a change of its entry or, on an empty line, an addition.
    void changeOrAdd() {
        const std::int32_t line = list->selected(), id = list->id(line);
        if (id == 0 && noAdd) {
            platform::host().beep(platform::MsgIcon::None);
            return;
        }
        if (enter.Typ == 0) {
            platform::host().beep(platform::MsgIcon::None);
            return;
        }
        if (id != 0) {
            shared.action = 'C';
            if (memory) {
                // Without a scratch element the old values could not be restored, so even a change
                // is refused in a completely full array.
                if (!memory->exists(memory->active + 1)) {
                    core::DoWarnErr(kListFull);
                    return;
                }
                memory->copy(id, memory->active + 1);
                // The counter returns to the entry itself, so the routine edits it in place while
                // the copy waits behind the active elements.
                memory->go(id);
            } else if (!file->goLocked(id)) {
                core::DoWarnErr(kLostEntry);
                return;
            }
        } else {
            shared.action = 'A';
            if (memory) {
                if (!memory->exists(memory->active + 1)) {
                    core::DoWarnErr(kListFull);
                    return;
                }
                memory->clear(memory->active + 1);
                // The routine fills the scratch element: with 5 active entries it works on element
                // 6, which joins the list when active becomes 6.
                memory->setCounter(memory->active + 1);
            } else {
                file->clearBuffer();
            }
        }
        const bool ok = call(enter);
        // The program is ending, so neither its fields nor the list are touched again.
        if (p.QuitPrg) return;
        if (ok) {
            if (memory) {
                if (id == 0) {
                    ++memory->active;
                    writeActive();
                    list->toEnd();
                    // If going to the end did not select the new element, the page is out of date
                    // and is read again.
                    if (list->id(list->selected()) != memory->active) list->redisplay();
                } else {
                    list->refreshSelected();
                }
            } else {
                file->save();
                if (id == 0) {
                    list->home();
                    list->toEnd();
                } else {
                    // A changed key can move the record to another place, so the whole page is
                    // read again and not just the line.
                    list->redisplay();
                }
            }
        } else if (id != 0) {
            // The routine refused the change: the old values come back from the scratch element.
            if (memory) memory->copy(memory->active + 1, id);
            list->refreshSelected();
        } else if (file) {
            file->clearBuffer();
        }
        // Empties the scratch element. After an accepted addition active has already grown, so
        // this clears the one behind the new entry and not the entry.
        if (memory) memory->clear(memory->active + 1);
        list->select(line);
    }

    // Puts a new entry before the selected one. In a file the key decides the place, so the record
    // is saved and shown where it landed.
    void insert() {
        const std::int32_t line = list->selected(), id = list->id(line);
        if (noAdd || enter.Typ == 0) {
            platform::host().beep(platform::MsgIcon::None);
            return;
        }
        // There is nothing to insert before on an empty line, so this becomes an addition.
        if (id == 0) return changeOrAdd();
        shared.action = 'I';
        if (memory) {
            // The new entry is typed two elements past the active ones, because moving the others
            // up fills the first. The list therefore needs two free elements here, one more than
            // an addition.
            if (!memory->exists(memory->active + 2)) {
                core::DoWarnErr(kListFull);
                return;
            }
            memory->clear(memory->active + 2);
            memory->setCounter(memory->active + 2);
        } else {
            file->clearBuffer();
        }
        if (!call(enter)) {
            if (memory) memory->clear(memory->active + 2);
            list->select(line);
            if (memory) memory->go(id);
            return;
        }
        if (memory) {
            // Runs from the end down, so no element is overwritten before it is copied. With 5
            // active and id 3: 5 to 6, 4 to 5, 3 to 4, then the new entry from 7 to 3, and active
            // becomes 6.
            for (std::int32_t e = memory->active; e >= id; --e) memory->copy(e, e + 1);
            memory->copy(memory->active + 2, id);
            memory->clear(memory->active + 2);
            ++memory->active;
            writeActive();
            list->showFrom(id);
        } else {
            file->save();
            list->showFrom(file->current());
        }
    }

    // The ENTER routine is called with action 'D' while the entry is current, and the entry goes
    // only if it answers true. Without such a routine nothing can be deleted.
    void remove() {
        const std::int32_t line = list->selected(), id = list->id(line);
        if (id == 0 || enter.Typ == 0) {
            platform::host().beep(platform::MsgIcon::None);
            return;
        }
        if (file && !file->goLocked(id)) {
            core::DoWarnErr(kLostEntry);
            return;
        }
        if (memory) memory->go(id);
        shared.action = 'D';
        if (!call(enter)) {
            list->select(line);
            return;
        }
        if (memory) {
            // Closes the gap from the front. With 5 active and id 2: 3 to 2, 4 to 3, 5 to 4;
            // element 5 is cleared and active becomes 4.
            for (std::int32_t e = id; e < memory->active; ++e) memory->copy(e + 1, e);
            memory->clear(memory->active);
            --memory->active;
            writeActive();
            // Deleting the last element would leave the counter beyond the list.
            if (memory->counter() > memory->active) memory->setCounter(memory->active);
        } else {
            file->remove();
        }
        // When the page starts at the top it is built anew and the same line selected, or the last
        // filled one if the list got shorter. Further down, the page is read again and the
        // selection moves up if its line is now empty.
        if (list->top() == 0) {
            list->home();
            list->select(std::min(line, std::max(0, list->lastFilled())));
        } else {
            list->redisplay();
            if (list->id(list->selected()) == 0 && list->selected() > 0) list->select(list->selected() - 1);
        }
    }

    // Adds a character to the search text and moves the list to the first match. Taking one back
    // shortens the text but leaves the list where it is.
    void typeAhead(std::uint16_t character, bool backspace) {
        std::string trial = shared.typed;
        if (backspace) {
            if (!trial.empty()) trial.pop_back();
            shared.typed = trial;
            return;
        }
        char c = static_cast<char>(character);
        if (upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (trial.size() >= kMaxTyped) return;
        trial += c;
        // Tried before it is stored, so a character that leads nowhere beeps and does not spoil
        // the text typed so far.
        if (!source->seek(trial)) {
            platform::host().beep(platform::MsgIcon::None);
            return;
        }
        shared.typed = trial;
        list->showFrom(source->current());
    }
};

// Runs one list from start to end: reads the operands, builds the source, writes the titles, then
// handles keys, bar actions and traps until the user chooses or leaves. From the point where
// running is set, the code must reach the end, where the shared input state, bars and colours are
// put back; the early returns all come before it.
void runList(bool fileList) {
    core::TPrgData& p = prg();
    if (p.WinPrg) return;
    if (!core::programWindows(p).BaseWind) CreateBaseWindow(p);
    core::TWindow* w = activeWindow(p);
    cells::CellWindow* c = cellsOf(w);
    if (!c) return;
    const core::TSysData& s = sys();
    ListRun run(p);
    run.handle = c->handle;
    run.enter = p.GetSLInfo(at::enter);
    run.srch = p.GetSLInfo(at::srch);
    run.oth = p.GetSLInfo(at::oth);
    run.help = p.GetSLInfo(at::help);
    run.onMove = p.GetSLInfo(at::onMove);
    run.noAdd = p.GetSLFlag(at::noAdd);
    run.upper = p.GetSLFlag(at::up);
    run.useTraps = p.GetSLFlag(at::useTraps);
    const bool noWait = p.GetSLFlag(at::noWait);
    const bool atEnd = p.GetSLFlag(at::atEnd);
    std::string cbf = p.GetSLTyp(at::cbf) ? p.GetSLString(at::cbf) : std::string();
    if (cbf.size() > 10) cbf.resize(10);
    // The first line's own colours, where set, serve as the normal colours; otherwise the window's
    // do. They are also used to wipe the selection bar at the end.
    run.regBkg = c->lineBkg.empty() || !c->lineBkg[0] ? c->bkg : *c->lineBkg[0];
    run.regText = c->lineText.empty() || !c->lineText[0] ? c->text : *c->lineText[0];
    const bool useColors = p.GetSLFlag(at::useColors);
    const auto colour = [&](std::int32_t offset, cells::Color fallback) {
        const auto v = optionalInt(p, offset);
        return v && *v != 0 ? static_cast<cells::Color>(*v) : fallback;
    };
    run.selBkg = useColors ? colour(at::ccolor, s.ChoiceBkg) : (s.WinSelBkgColor ? s.WinSelBkgColor : s.ChoiceBkg);
    // The text colour operand is read only when the spec line is long enough to hold it.
    run.selText = useColors && p.FSLSizeHldr > at::ctxtColor ? colour(at::ctxtColor, s.ChoiceText)
                                                             : (s.WinSelTextColor ? s.WinSelTextColor : s.ChoiceText);

    std::vector<core::TSpecLinePtr> fields = data::ListOperands(p, at::fields);
    if (fields.empty()) {
        core::DoWarnErr(kNoFields);
        return;
    }
    if (fields.size() > kMaxFields) {
        core::DoWarnErr(kTooManyFields);
        return;
    }
    for (const auto& f : fields) {
        core::TGetFldInfo info;
        p.GetFld(f.Typ, f.Loc, info);
        if (info.typ == 0) {
            core::DoWarnErr(kBadField);
            return;
        }
    }
    std::unique_ptr<MemorySource> memory;
    std::unique_ptr<FileSource> file;
    if (fileList) {
        data::TBtrv* b = data::Btrv;
        // A missing file system or an unknown file ends the command quietly.
        const std::int32_t h = b ? b->FindSLFileHandle(p, at::file, false) : 0;
        if (!b || h == 0) return;
        const std::int32_t key = p.GetSLTyp(at::key) ? p.GetSLInt(at::key) : 0;
        file = std::make_unique<FileSource>(p, *b, h, key, fields, cbf);
        file->doFor = p.GetSLInfo(at::doFor);
        file->doWhile = p.GetSLInfo(at::doWhile);
        file->startVal = p.GetSLInfo(at::start);
        const char t = letterOperand(p, at::styp);
        file->sTyp = t ? t : 'A';
        run.source = run.file = file.get();
        run.percentBar = file->doFor.Typ == 0 && file->doWhile.Typ == 0;
    } else {
        core::TGetFldInfo cntr;
        p.GetSLFld(at::cntr, cntr);
        // The counter is written back as a number, so a given field must be of type 'I' or 'R'.
        if (p.GetSLTyp(at::cntr) && cntr.typ != 'I' && cntr.typ != 'R') {
            core::DoWarnErr(kCounterType);
            return;
        }
        memory = std::make_unique<MemorySource>(p, fields, cbf);
        memory->active = p.GetSLTyp(at::actv) ? std::max(0, p.GetSLInt(at::actv)) : 0;
        // Without a given maximum the smallest of the listed arrays sets the limit, so that no
        // field runs out of elements before the others.
        memory->maxElem = p.GetSLTyp(at::maxa) ? p.GetSLInt(at::maxa) : data::SmallestArray(p, fields).first;
        if (memory->maxElem > 0) memory->active = std::min(memory->active, memory->maxElem);
        // An empty list that allows no additions has nothing to show or do.
        if (memory->active == 0 && run.noAdd) {
            core::DoWarnErr(kEmptyNoAdd);
            return;
        }
        run.source = run.memory = memory.get();
    }

    // Blank lines, then one title line per FLINE element, then the list lines.
    std::int32_t firstLine = 1 + std::max(0, p.GetSLTyp(at::blnes) ? p.GetSLInt(at::blnes) : 0);
    for (const core::TSpecLinePtr& t : listOperandRefs(p, p.GetSLInfo(at::fline))) {
        if (firstLine > c->maxRows) break;
        std::string line;
        // A title element that is itself a list puts its values side by side on one line, with the
        // list's separator; a plain value gets a line of its own.
        if (isListConstant(p, t)) {
            for (const core::TSpecLinePtr& v : listOperandRefs(p, t)) {
                core::TGetFldInfo info;
                p.GetFld(v.Typ, v.Loc, info);
                if (info.typ) line += valueText(p, info) + cbf;
            }
        } else {
            core::TGetFldInfo info;
            p.GetFld(t.Typ, t.Loc, info);
            if (info.typ) line = valueText(p, info) + cbf;
        }
        baseScreen()->writeContent(run.handle, firstLine++, 1, line);
    }
    // Lines wider than the window shift under a horizontal bar on the window's last line.
    const std::vector<std::int32_t> widths = memory ? memory->widths() : file->widths();
    std::int32_t nextStop = 1;
    for (std::int32_t w0 : widths) {
        // Start columns count from 1 and include the separators: widths 10 and 5 with a separator
        // of 1 give the stops 1 and 12 and a text width of 17.
        run.stops.push_back(nextStop);
        nextStop += w0 + static_cast<std::int32_t>(cbf.size());
    }
    const std::int32_t textWidth = nextStop - 1;
    run.totWidth = std::max(textWidth, c->maxCols);
    // Lets the horizontal bar shift up to 100 columns beyond the text or window width.
    if (run.totWidth < 65500) run.totWidth += 100;
    run.shifts = textWidth > c->maxCols && !p.GetSLFlag(at::noShift);
    // Rows left below blanks and titles: in a window of 20 rows with the first list line on row 3
    // and a horizontal bar, 19 - 3 + 1 = 17, if MaxLines allows it.
    const std::int32_t lines =
        std::min(c->maxRows - (run.shifts ? 1 : 0), cells::CellScreen::MaxLines) - firstLine + 1;
    if (lines < 1) return;
    run.firstLine = firstLine;
    run.list = std::make_unique<RecordList>(*run.source, lines);
    RecordList& list = *run.list;

    InputState& st = inputState(p);
    // The list borrows the window's two bars; they are put back as they were when it ends.
    const cells::ScrollBar keptVert = c->vertBar, keptHorz = c->horzBar;
    st.scrollActions.clear();
    const bool wasArrows = st.changeArrows, wasEntering = st.duringEnter;
    st.changeArrows = true;
    // With duringEnter set, keyDown would turn Return, Up and Down into leaving a field.
    st.duringEnter = false;
    // A count and not a flag, because lists can run inside one another.
    ++st.inOldGrid;
    run.shared.list = &list;
    run.shared.previous = running;
    run.shared.firstLine = firstLine;
    running = &run.shared;
    const core::TSaveSpecLine specLine = p.SaveSpecLine();

    bool chosen = false, escaped = false;
    if (memory && !atEnd) {
        // A memory list starts at its counter's element.
        const std::int32_t from = memory->counter();
        if (!list.begin(false) && !run.canAdd()) escaped = true;
        if (from > 1 && from <= memory->active) {
            list.showFrom(from);
            list.select(0);
        }
    } else if (const std::int32_t from = run.file && !atEnd && run.file->startVal.Typ == 0 ? run.file->currentRecord() : 0; from > 0) {
        // Without a START value a file list starts at the file's current record, found again
        // under the list's key so that paging goes on along it.
        if (!list.begin(false)) escaped = true;
        else list.showFrom(from);
    } else if (!list.begin(atEnd) && !(memory && run.canAdd())) {
        escaped = true;
    }
    run.show();
    // Keys and traps from before the list opened must not act on it.
    p.KeyPressed = false;
    p.EscPressed = false;
    p.TrapWaiting = false;
    bool trapRuns = false;
    while (!escaped && !chosen && !noWait && !p.QuitPrg) {
        if (!list.ok()) {
            core::DoWarnErr(kLostEntry);
            escaped = true;
            break;
        }
        // Bar actions wait until keys and traps have been dealt with, and one is taken per turn.
        if (!st.scrollActions.empty() && !p.KeyPressed && !p.TrapWaiting && !p.EscPressed) {
            const ScrollAction a = st.scrollActions.front();
            st.scrollActions.pop_front();
            // An action on another window's bar is dropped.
            if (a.window != run.handle) continue;
            const std::int32_t before = list.selected(), beforeId = list.id(before);
            run.scroll(a);
            // Both line and id are compared: paging can keep the line but bring another entry
            // under it, and that is a move too.
            if (list.selected() != before || list.id(list.selected()) != beforeId) run.moved();
            run.show();
            continue;
        }
        if (!p.KeyPressed && !p.TrapWaiting && !p.EscPressed) {
            if (!waitStep(p)) break;
            continue;
        }
        // Remembered and cleared at once, so the key is handled one time.
        const bool keyed = p.KeyPressed;
        p.KeyPressed = false;
        if (p.TrapWaiting) {
            const std::int32_t trap = p.TrapWaitingNum;
            // keyDown reports Escape in a list as a waiting trap that may have no number, hence
            // the second test.
            if (trap == kEscTrap || (trap == 0 && p.LastKey == core::vk::Escape)) {
                p.TrapWaiting = false;
                p.TrapWaitingNum = 0;
                escaped = true;
                break;
            }
            // A trap that is allowed to end the list counts as a choice, so the selected entry is
            // made current. The trap stays waiting until SetTrap at the very end.
            if (trap > 0 && run.useTraps) {
                trapRuns = true;
                chosen = true;
                break;
            }
            p.TrapWaiting = false;
            p.TrapWaitingNum = 0;
            // A trap the list does not honour is dropped together with its key.
            if (trap > 0) continue;
        }
        if (p.EscPressed) {
            escaped = true;
            break;
        }
        if (!keyed) continue;
        namespace vk = core::vk;
        const std::int32_t key = p.LastKey;
        const std::int32_t before = list.selected();
        const std::int32_t beforeId = list.id(before);
        if (key == vk::Escape) {
            escaped = true;
            break;
        } else if (key == vk::Return) {
            // Without an ENTER routine Return chooses the entry and ends the list; an empty line
            // beeps and the list goes on.
            if (run.enter.Typ == 0) {
                chosen = list.id(list.selected()) != 0;
                if (!chosen) platform::host().beep(platform::MsgIcon::None);
            } else {
                run.changeOrAdd();
            }
        } else if (key == vk::Prior) {
            list.pageUp();
        } else if (key == vk::Next) {
            list.pageDown();
        } else if (key == vk::Home) {
            // Has to come before the plain End test, which would match Ctrl+End as well.
            list.home();
        } else if (key == vk::End && p.LastShift == core::ssCtrl) {
            run.insert();
        } else if (key == vk::End) {
            list.toEnd();
        } else if (key == vk::Up) {
            list.up();
        } else if (key == vk::Down) {
            list.down(run.canAdd());
        } else if (key == vk::Insert || key == 994) {
            run.insert();
        } else if (key == vk::Delete || key == 995) {
            run.remove();
        } else if (key == vk::F1) {
            run.call(run.help);
        } else if (key == kF2 || key == kF3) {
            const std::int32_t id = list.id(list.selected());
            // The routine finds the selected entry current. If it answers true, F2 moves the list
            // to wherever the routine left the source, while F3 goes back to the start.
            if (id != 0) run.source->go(id);
            if (run.call(key == kF2 ? run.srch : run.oth)) {
                run.shared.typed.clear();
                if (key == kF2 && run.source->current() != 0) list.showFrom(run.source->current());
                else list.home();
            }
        } else if (key == 8 || (p.LastChr >= 32 && p.LastChr <= 255 && p.LastShift != core::ssAlt &&
                                p.LastShift != core::ssCtrl)) {
            // Control and function keys carry values above 255 in LastChr, so they do not reach
            // the search text.
            run.typeAhead(p.LastChr, key == 8);
        }
        if (list.selected() != before || list.id(list.selected()) != beforeId) run.moved();
        run.show();
        // A trap can arrive while a routine runs; it is honoured here before the next wait.
        if (p.TrapWaiting && run.useTraps && p.TrapWaitingNum > 0 && p.TrapWaitingNum != kEscTrap) {
            trapRuns = true;
            chosen = true;
        }
    }
    if (core::PrgData == &p) p.RestoreSpecLine(specLine);
    if (escaped) {
        if (file) file->clearBuffer();
        // A counter of 0 tells the program that nothing was chosen.
        if (memory) memory->setCounter(0);
    } else if (chosen || noWait) {
        const std::int32_t id = list.id(list.selected());
        if (id != 0) {
            // Drawing left the source on some other entry, so the chosen one is made current for
            // the program.
            if (file) file->goLocked(id);
            else memory->go(id);
        }
    }
    // The selection bar goes with the list; the lines stay on the window.
    list.select(-1);
    // The window is looked up again, since a routine may have closed it.
    if (cells::CellWindow* cw = baseScreen() ? baseScreen()->find(run.handle) : nullptr) {
        for (std::int32_t l = 0; l < list.lines(); ++l) {
            std::size_t li = 0, col = 0;
            if (cw->contentCell(firstLine + l, 1, li, col)) {
                cw->lineBkg[li] = run.regBkg;
                cw->lineText[li] = run.regText;
            }
        }
        cw->vertBar = keptVert;
        cw->horzBar = keptHorz;
        baseScreen()->changed();
    }
    running = run.shared.previous;
    --st.inOldGrid;
    st.changeArrows = wasArrows;
    st.duringEnter = wasEntering;
    // Comes last, so that the trap starts with the outer input state back in place.
    if (trapRuns && !p.QuitPrg) core::SetTrap(p, true);
}

void r_listf() { runList(true); }
void r_listm() { runList(false); }

void r_rdlist() {
    // Reaches the innermost running list and does nothing when there is none. The loop in runList
    // writes the new lines to the window once the calling routine has returned.
    if (running && running->list) running->list->redisplay();
}

}  // namespace

// Counts from 1; 0 means no list or no selected line.
std::int32_t activeListLine() {
    if (!running || !running->list || running->list->selected() < 0) return 0;
    return running->list->selected() + 1;
}
// A blank stands both for no list and for a list that has not called its ENTER routine yet.
char activeListAction() { return running ? running->action : ' '; }
std::string activeListChrs() { return running ? running->typed : std::string(); }
bool listRunning() { return running != nullptr; }

void registerListCommands(core::Dispatch& tables) {
    tables.registerCommand(83, r_listf);
    tables.registerCommand(79, r_listm);
    tables.registerCommand(104, r_rdlist);
}

}  // namespace qv::ui::oldstyle
