/*
 * Lets the user edit a text field inside the program's active window and returns true only when
 * the text was saved. rf_edit borrows the window's rows and the program's shared input state, then
 * loops: wait for a key, act on it, redraw. The helpers above it turn the flat text and a caret
 * offset into screen lines and back. Everything borrowed is put back before the field is written,
 * and nothing is touched once the program is no longer live.
 */
#include "screens/oldstyle/memo_edit.h"

#include "core/interpreter/dispatch.h"
#include "core/memory/address_space.h"
#include "library/output/visual_control.h"
#include "core/program/live_programs.h"
#include "core/program/prg_data.h"
#include "core/program/run_time_globals.h"
#include "core/traps/key_traps.h"
#include "language/functions/frame/function_frame.h"
#include "language/functions/frame/result_setters.h"
#include "language/values/program_values.h"
#include "screens/cells/cell_screen.h"
#include "screens/oldstyle/old_screen.h"
#include "screens/oldstyle/screen_input.h"

#include <algorithm>
#include <string>
#include <vector>

namespace qv::ui::oldstyle {

namespace {

// Places of the two keys in the named-key table, and the codes they leave in LastChr.
constexpr std::int32_t kF10Key = 10, kEscKey = 41;
constexpr std::uint16_t kF10Chr = 324, kEscChr = 27 + 256;
constexpr std::string_view kSaveCaption = " F10 To Save Memo ";
constexpr std::string_view kLeaveCaption = " ESC Exit Without Saving ";

// The memo's text as screen lines: broken at its line breaks and at the width.
std::vector<std::string> memoLines(const std::string& text, std::size_t width) {
    // Starts with one line, so empty text still gives one blank line.
    std::vector<std::string> lines(1);
    for (const char c : text) {
        if (c == '\r') continue;
        if (c == '\n') {
            lines.emplace_back();
            continue;
        }
        // Wraps only when another character arrives, so text of exactly the width gets no empty
        // line after it. With width 3, "abcd\r\ne" becomes "abc", "d", "e".
        if (lines.back().size() >= width) lines.emplace_back();
        lines.back() += c;
    }
    return lines;
}

// Where each screen line of memoLines starts in the text, and how many characters it shows.
struct LineSpan {
    std::size_t start = 0, length = 0;
};
// Must break exactly where memoLines does, since drawMemo uses an index found here on the lines
// made there. For "abcd\r\ne" at width 3 the spans are {0,3}, {3,1}, {6,1}: starts count the
// break's bytes, lengths do not.
std::vector<LineSpan> memoSpans(const std::string& text, std::size_t width) {
    std::vector<LineSpan> spans(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') continue;
        if (text[i] == '\n') {
            spans.push_back({i + 1, 0});
            continue;
        }
        if (spans.back().length >= width) spans.push_back({i, 0});
        ++spans.back().length;
    }
    return spans;
}

// The screen line the caret is on: the last one that starts at or before it.
std::size_t caretLine(const std::vector<LineSpan>& spans, std::size_t caret) {
    std::size_t line = 0;
    for (std::size_t i = 0; i < spans.size(); ++i)
        if (spans[i].start <= caret) line = i;
    return line;
}

// Up and Down keep the caret's column on the line above or below, as far as that line goes.
std::size_t caretOnNextLine(const std::string& text, std::size_t caret, std::size_t width, bool down) {
    const std::vector<LineSpan> spans = memoSpans(text, width);
    const std::size_t line = caretLine(spans, caret);
    // On the first line Up, and on the last line Down, leave the caret where it is.
    if (down ? line + 1 >= spans.size() : line == 0) return caret;
    const std::size_t column = std::min(caret - spans[line].start, spans[line].length);
    const LineSpan& to = spans[down ? line + 1 : line - 1];
    // In "abcd\r\ne" at width 3, Down from caret 2 has column 2, but the next line shows one
    // character, so the caret goes to 3 + 1 = 4, just before the break.
    return to.start + std::min(column, to.length);
}

// The rows of the memo show the lines around the caret: its last lines once it outgrows
// them while typing at the end.
void drawMemo(cells::CellScreen& screen, std::uint32_t window, const std::string& text, std::size_t caret,
              std::int32_t rows, std::int32_t cols) {
    const auto width = static_cast<std::size_t>(std::max(cols, 1));
    const std::vector<std::string> lines = memoLines(text, width);
    const std::size_t at = caretLine(memoSpans(text, width), caret);
    const std::size_t first = at >= static_cast<std::size_t>(rows) ? at + 1 - static_cast<std::size_t>(rows) : 0;
    for (std::int32_t r = 0; r < rows; ++r) {
        std::string line = first + static_cast<std::size_t>(r) < lines.size() ? lines[first + static_cast<std::size_t>(r)] : std::string();
        // Padding to the full width wipes what the row showed before; rows past the text's end
        // become blank.
        line.resize(static_cast<std::size_t>(cols), ' ');
        screen.writeContent(window, r + 1, 1, line);
    }
}

std::string trimmedText(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

// Needs a program, a field of type 'A' with a size above 0, and an active window on the base
// screen; otherwise it answers false without changing anything.
void rf_edit(lang::TFuncOps& fo) {
    core::TPrgData* prg = core::PrgData;
    const std::int32_t recv = fo.RecvFld;
    const core::TGetFldInfo field = lang::opFld(fo, 1);
    cells::CellScreen* screen = baseScreen();
    core::TWindow* active = prg ? core::programWindows(*prg).GetActive() : nullptr;
    cells::CellWindow* w = screen && active ? screen->find(static_cast<std::uint32_t>(active->handle)) : nullptr;
    if (!prg || field.typ != 'A' || field.dsize <= 0 || !w) return lang::SaveLogical(false, recv);
    std::string text = trimmedText(lang::GetStrValueNoTrim(field, lang::valueMode(*prg)));
    if (const auto nul = text.find('\0'); nul != std::string::npos) text.resize(nul);

    const std::uint32_t handle = w->handle;
    const std::int32_t cols = std::max(1, w->maxCols);
    // Keeps two rows free of text: the bottom one carries the two key captions.
    const std::int32_t rows = std::max(1, w->maxRows - 2);
    const std::vector<std::string> savedLines = w->lines;
    const std::int32_t left = w->left + w->lOffset, bottom = w->top + w->tOffset + w->maxRows - 1;
    cells::KeyArea save, leave;
    save.left = left;
    save.top = bottom;
    save.width = static_cast<std::int32_t>(kSaveCaption.size());
    save.caption = std::string(kSaveCaption);
    save.keyNumber = kF10Key;
    leave = save;
    leave.width = static_cast<std::int32_t>(kLeaveCaption.size());
    // Right-aligns the second caption, but never left of the window's text. With left 5 and 60
    // columns its 25 characters start at 40; with 20 columns they start at 5.
    leave.left = std::max(left, left + cols - leave.width);
    leave.caption = std::string(kLeaveCaption);
    leave.keyNumber = kEscKey;
    const std::uint32_t saveId = screen->addKeyArea(save), leaveId = screen->addKeyArea(leave);

    // A reference to the program's own input state, so the previous entry and arrow setting are
    // copied first and put back after the loop.
    InputState& st = inputState(*prg);
    const bool changeArrows = st.changeArrows;
    const EntryEdit entry = st.edit;
    st.changeArrows = false;
    st.edit = EntryEdit{};
    st.edit.active = true;
    st.edit.window = handle;
    st.edit.text = text;
    st.edit.caret = text.size();
    // One byte stays reserved for the zero that ends the stored text.
    st.edit.maxLen = static_cast<std::size_t>(field.dsize - 1);
    drawMemo(*screen, handle, st.edit.text, st.edit.caret, rows, cols);

    bool saved = false;
    for (;;) {
        // Cleared before each wait, so that the tests below see this step's key and not the last
        // one's.
        prg->LastKey = 0;
        prg->LastChr = 0;
        // The live check comes before QuitPrg because the program may have ended during the wait,
        // and prg must not be read then. Leaving here keeps saved false.
        if (!waitStep(*prg) || !core::isLiveProgram(prg) || prg->QuitPrg) break;
        if (prg->LastChr == kF10Chr) {
            saved = true;
            break;
        }
        // Esc typed leaves its key code; its button leaves the key's value.
        if (prg->LastKey == core::vk::Escape || prg->LastChr == kEscChr) break;
        // A break takes two bytes and goes in whole or not at all: with maxLen 10, a text of 8
        // still accepts Return, while one of 9 ignores it.
        if (prg->LastKey == core::vk::Return && st.edit.text.size() + 2 <= st.edit.maxLen) {
            st.edit.text.insert(std::min(st.edit.caret, st.edit.text.size()), "\r\n");
            st.edit.caret += 2;
        }
        if (prg->LastKey == core::vk::Up || prg->LastKey == core::vk::Down) {
            st.edit.caret = caretOnNextLine(st.edit.text, std::min(st.edit.caret, st.edit.text.size()),
                                            static_cast<std::size_t>(cols), prg->LastKey == core::vk::Down);
            st.edit.allSelected = false;
        }
        // Looked up again on each pass, since the screen or window may have gone during the wait.
        if (cells::CellScreen* s = baseScreen(); s && s->find(handle))
            drawMemo(*s, handle, st.edit.text, st.edit.caret, rows, cols);
    }
    // A program that stopped meanwhile gets nothing settled.
    if (!core::isLiveProgram(prg)) return;
    // Copied before the next line overwrites the edit state that holds it.
    const std::string result = st.edit.text;
    st.edit = entry;
    st.changeArrows = changeArrows;
    // Clears the key flags, so the key that ended the edit does not linger as a pending press or
    // trap.
    prg->EscPressed = false;
    prg->KeyPressed = false;
    prg->TrapWaiting = false;
    if (cells::CellScreen* s = baseScreen()) {
        s->freeKeyArea(saveId);
        s->freeKeyArea(leaveId);
        // Found again by handle rather than through w, which may no longer be valid after the
        // waits. The saved lines bring back what the memo covered.
        if (cells::CellWindow* still = s->find(handle)) {
            still->lines = savedLines;
            s->changed();
        }
    }
    if (saved) {
        // The text, a zero byte, then blanks: the field's whole size.
        std::string bytes = result.substr(0, static_cast<std::size_t>(field.dsize - 1));
        // With dsize 8, "Hi" is stored as H, i, a zero byte and five blanks. On the next edit the
        // trailing blanks and zero are trimmed off again.
        bytes += '\0';
        bytes.resize(static_cast<std::size_t>(field.dsize), ' ');
        auto target = core::addressSpace().bytes(field.loc, bytes.size());
        std::copy(bytes.begin(), bytes.end(), target.begin());
    }
    // Esc, a quit or a failed wait answers false and leaves the field as it was.
    lang::SaveLogical(saved, recv);
}

}  // namespace

void registerMemoEdit(core::Dispatch& tables) { tables.registerFunction(190, rf_edit); }

}  // namespace qv::ui::oldstyle
