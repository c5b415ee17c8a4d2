/*
 * Holds the rules of the cell editors apart from any window: which keys close an editor, which
 * typed or pasted text is accepted, how letters are cased, how spin keys step a value and how
 * number cells are read and formatted. The functions keep no state between calls and hand their
 * result back for the caller to apply. Refused keys and pastes are reported through the result,
 * whereas GetInts throws GridError for text that is not an integer.
 */
#include "controls/grid/grid_editors.h"

#include "controls/editcore/number_format.h"
#include "controls/grid/grid_controller.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <vector>

namespace qv::ui {

namespace {

bool in(int key, const std::vector<int>& keys) {
    for (int k : keys)
        if (k == key) return true;
    return false;
}

// validated and other together are the keys that close an editor. handOn only counts for keys
// found in one of those two, because closingKey tests for closing first.
struct KeyRow {
    std::vector<int> validated, other, handOn;
};

// A key in none of the lists stays with the editor: Left closes a ComboList but moves on inside a
// ComboEdit.
KeyRow rowOf(CellEditorKind kind) {
    using namespace vk;
    switch (kind) {
        case CellEditorKind::ComboList: return {{Return}, {Tab, Escape, Prior, Next, End, Home, Left, Right}, {Tab, Left, Right}};
        case CellEditorKind::ComboEdit: return {{Return, Up, Down}, {Tab, Escape, Prior, Next, End, Home}, {Tab, Up, Down}};
        case CellEditorKind::Spin: return {{Return, Up, Down}, {Escape}, {Up, Down}};
        case CellEditorKind::EditBtn: return {{Return, Up, Down}, {Escape, Prior, Next}, {Up, Down}};
        case CellEditorKind::Number: return {{Return, Up, Down}, {Prior, Next}, {Up, Down}};
        case CellEditorKind::Date: return {{}, {Return, Prior, Next, End, Home, Up, Down}, {Up, Down}};
        case CellEditorKind::Time: return {{}, {Return, Escape, Prior, Next, End, Home, Up, Down}, {Up, Down}};
        case CellEditorKind::CheckBox: return {{}, {Return, Prior, Next, End, Home, Left, Up, Right, Down}, {}};
    }
    return {{}, {}, {}};
}

// These three know ASCII letters only, so other bytes pass through unchanged and the locale plays
// no part.
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char up(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
char low(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Wants at least one digit after an optional minus, so "-", "+5" and text with blanks fail. The
// range is not checked here.
bool isInteger(std::string_view t) {
    std::size_t i = 0;
    if (!t.empty() && t[0] == '-') i = 1;
    if (i >= t.size()) return false;
    for (; i < t.size(); ++i)
        if (t[i] < '0' || t[i] > '9') return false;
    return true;
}

}  // namespace

// For a ComboList, Return closes with validation and is not handed on, while Tab closes without
// validation and is handed on.
ClosingKey closingKey(CellEditorKind kind, int key) {
    const KeyRow row = rowOf(kind);
    ClosingKey k;
    k.validated = in(key, row.validated);
    k.closes = k.validated || in(key, row.other);
    k.handOn = k.closes && in(key, row.handOn);
    return k;
}

// First marks in starts the letters that must be capitals, then cases the whole text in a single
// pass at the end, so later rules can add capitals to earlier ones. "o'neil mcdonald iii" becomes
// "O'Neil McDonald III".
std::string ShiftCase(std::string_view text) {
    std::string s(text);
    const std::size_t n = s.size();
    std::vector<bool> starts(n, false);
    bool newWord = true;
    for (std::size_t i = 0; i < n; ++i) {
        if (isLetter(s[i])) {
            starts[i] = newWord;
            newWord = false;
        }
        if (s[i] == ' ' || s[i] == '\'' || s[i] == ',' || s[i] == '-' || s[i] == '.') newWord = true;
    }
    // "Mc" at the start of the text or after its first " Mc" starts a word inside the name.
    auto mcAt = [&](std::size_t at) {
        if (at + 2 < n && low(s[at]) == 'm' && low(s[at + 1]) == 'c' && isLetter(s[at + 2])) starts[at + 2] = true;
    };
    mcAt(0);
    for (std::size_t i = 0; i + 3 < n; ++i)
        if (s[i] == ' ' && low(s[i + 1]) == 'm' && low(s[i + 2]) == 'c') {
            mcAt(i + 1);
            break;
        }
    // Roman numerals at the end: " I", " II", " III" stay capitals.
    auto capitalsFrom = [&](std::size_t from) {
        for (std::size_t i = from; i < n; ++i) starts[i] = true;
    };
    // The place of the blank lets one test fit at most: "john ii" gives "John II", while "hawaii"
    // has no blank there and becomes "Hawaii".
    if (n >= 2 && s[n - 2] == ' ' && low(s[n - 1]) == 'i') capitalsFrom(n - 1);
    if (n >= 3 && s[n - 3] == ' ' && low(s[n - 2]) == 'i' && low(s[n - 1]) == 'i') capitalsFrom(n - 2);
    if (n >= 4 && s[n - 4] == ' ' && low(s[n - 3]) == 'i' && low(s[n - 2]) == 'i' && low(s[n - 1]) == 'i') capitalsFrom(n - 3);
    for (std::size_t i = 0; i < n; ++i)
        if (isLetter(s[i])) s[i] = starts[i] ? up(s[i]) : low(s[i]);
    return s;
}

// ecNormal does not mean unchanged: it applies the name casing of ShiftCase.
std::string applyCharCase(std::string_view text, TEditCase c) {
    std::string s(text);
    switch (c) {
        case TEditCase::ecNormal: return ShiftCase(s);
        case TEditCase::ecUpperCase:
            for (char& ch : s) ch = up(ch);
            return s;
        case TEditCase::ecLowerCase:
            for (char& ch : s) ch = low(ch);
            return s;
    }
    return s;
}

bool textEditorAccepts(GridEditor kind, std::string_view text, int caret, bool hasSelection, char c, int lengthLimit) {
    // Backspace passes before the length test, or a full field could not be shortened.
    if (c == '\b') return true;
    // A selection is about to be replaced, so a full field still takes the character. A limit of 0
    // means no limit.
    if (lengthLimit > 0 && static_cast<int>(text.size()) >= lengthLimit && !hasSelection) return false;
    if (kind != GridEditor::edInteger) return true;
    if (c == '\t' || c == '\r' || (c >= '0' && c <= '9')) return true;
    // The minus must come first and only once, so "5" accepts it at caret 0 and "-5" does not.
    return c == '-' && caret == 0 && text.find('-') == std::string_view::npos;
}

// Builds the whole resulting text and judges that, not the clip alone; a refusal returns the
// outcome with nothing filled in. Pasting "9" over the "23" of "1234" gives "194" with the new "9"
// selected, while a paste without a selection puts the caret after the inserted text.
PasteOutcome pasteIntoEditor(GridEditor kind, std::string_view text, int selStart, int selLength, std::string_view clip,
                             TEditCase charCase, int lengthLimit) {
    PasteOutcome o;
    if (lengthLimit > 0 && lengthLimit < static_cast<int>(clip.size())) return o;
    const int size = static_cast<int>(text.size());
    selStart = std::clamp(selStart, 0, size);
    // Limited to what follows selStart, so the substr for the tail cannot start past the end and
    // throw.
    selLength = std::clamp(selLength, 0, size - selStart);
    std::string next(text.substr(0, static_cast<std::size_t>(selStart)));
    next += clip;
    next += text.substr(static_cast<std::size_t>(selStart + selLength));
    if (kind == GridEditor::edInteger && !isInteger(next)) return o;
    o.changed = true;
    // cellText keeps the text as pasted; only shown has its letters cased.
    o.cellText = next;
    o.shown = applyCharCase(next, charCase);
    if (selLength > 0) {
        o.selStart = selStart;
        o.selLength = static_cast<int>(clip.size());
    } else {
        o.selStart = selStart + static_cast<int>(clip.size());
        o.selLength = 0;
    }
    return o;
}

// A step that would pass a limit is not shortened to fit: 95 with step 10 and maximum 100 stays
// 95. The key still counts as handled, so only keys outside these four are left to the caller.
SpinStep spinKey(std::int32_t value, std::int32_t min, std::int32_t max, std::int32_t step, int key) {
    SpinStep s{value, false, true};
    switch (key) {
        case vk::Next:
            if (value - step >= min) s.value = value - step;
            break;
        case vk::Prior:
            s.up = true;
            if (value + step <= max) s.value = value + step;
            break;
        case vk::End: s.value = min; break;
        case vk::Home:
            s.up = true;
            s.value = max;
            break;
        default: s.handled = false; break;
    }
    return s;
}

// A blank cell counts as 0.
std::int32_t GetInts(std::string_view cellText) {
    std::string t(cellText);
    while (!t.empty() && t.back() == ' ') t.pop_back();
    while (!t.empty() && t.front() == ' ') t.erase(t.begin());
    if (t.empty()) return 0;
    // Eleven characters are the length of "-2147483648", so longer text is refused even if it is
    // only padded with zeros. What remains fits a long long, and the int32 range can be tested
    // after conversion.
    if (!isInteger(t) || t.size() > 11) throw GridError("Cell does not contain integer value");
    const long long v = std::stoll(t);
    if (v < INT32_MIN || v > INT32_MAX) throw GridError("Cell does not contain integer value");
    return static_cast<std::int32_t>(v);
}

// Drops leading blanks and then at most one character that cannot start a number: "$12" becomes
// "12" and "-$5" becomes "-5".
std::string numberEditorStart(std::string_view cellText) {
    std::string t(cellText);
    // For an all-blank cell the search returns npos, and the minimum turns that into the full
    // length, leaving an empty text.
    t.erase(0, std::min(t.find_first_not_of(' '), t.size()));
    auto digit = [&](std::size_t i) { return i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])); };
    auto sign = [&](std::size_t i) { return i < t.size() && (t[i] == '-' || t[i] == '+'); };
    if (t.empty()) return t;
    if (sign(0)) {
        if (!digit(1) && t.size() > 1) t.erase(1, 1);
    } else if (!digit(0)) {
        t.erase(0, 1);
    }
    return t;
}

// A blank cell gives an empty text, not a zero, while nullopt means that the text could not be
// read as a number. A value of 12.5 with two decimals comes back as "12.50".
std::optional<std::string> numberEditorText(std::string_view cellText, int decimals) {
    bool blank = true;
    for (char c : cellText)
        if (c != ' ') blank = false;
    if (blank) return std::string();
    const auto v = parseDisplayNumber(cellText);
    if (!v) return std::nullopt;
    char b[64];
    std::snprintf(b, sizeof b, "%.*f", std::clamp(decimals, 0, 15), *v);
    return std::string(b);
}

}  // namespace qv::ui
