#pragma once
// What the grid's in-place editors decide without Qt: which keys close each editor, which of
// those first validate the text and which are handed on to the grid; the text editor's typing
// and paste rules; the spin editor's keys; the number editor's text from a cell's display.

#include "controls/grid/grid_columns.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qv::ui {

enum class CellEditorKind : std::uint8_t {
    ComboList,    // list style, or the list dropped down
    ComboEdit,    // edit style with the list closed
    Spin,
    EditBtn,
    Number,
    Date,
    Time,
    CheckBox,
};

struct ClosingKey {
    bool closes = false;      // the key closes the editor
    bool validated = false;   // the text is first written into the cell and checked
    bool handOn = false;      // the key then goes to the grid
};

// The closing-key table.
ClosingKey closingKey(CellEditorKind kind, int virtualKey);

// Name case: "o'brien-smith iii" -> "O'Brien-Smith III", "mcdonald" -> "McDonald".
std::string ShiftCase(std::string_view text);
std::string applyCharCase(std::string_view text, TEditCase c);

// The text editor's typing: false when the character is refused (a beep).
bool textEditorAccepts(GridEditor kind, std::string_view text, int caret, bool hasSelection, char c, int lengthLimit);

struct PasteOutcome {
    bool changed = false;
    std::string shown;      // what the editor shows
    std::string cellText;   // what the cell receives
    int selStart = 0, selLength = 0;
};
// Pasting clip into text with the selection [selStart, selStart + selLength).
PasteOutcome pasteIntoEditor(GridEditor kind, std::string_view text, int selStart, int selLength, std::string_view clip,
                             TEditCase charCase, int lengthLimit);

// The spin editor's PgUp/PgDn/Home/End: the new value (unchanged when out of range) and the
// direction reported (true = up).
struct SpinStep {
    std::int32_t value = 0;
    bool up = false;
    bool handled = false;
};
SpinStep spinKey(std::int32_t value, std::int32_t min, std::int32_t max, std::int32_t step, int virtualKey);

// A cell as the spin editor's integer: an empty cell is 0; otherwise a GridError.
std::int32_t GetInts(std::string_view cellText);

// The number editor's text from a cell's display text in any of the value layer's formats
// (currency, separators, signs, parentheses, " CR", <>); nullopt when the text is no number.
std::optional<std::string> numberEditorText(std::string_view cellText, int decimals);
// What the number editor opens with: the cell as shown, without leading blanks and without a
// leading currency sign (before the digits, or after a sign).
std::string numberEditorStart(std::string_view cellText);

}  // namespace qv::ui
