/*
 * Turns a mask text into a list of positions and uses it to lay values into an edit text, read
 * them back and apply keys. Position i describes character i of the edit text, so the two must
 * keep the same length; literals stand in the text, but typing and erasing pass over them. parse
 * builds the list and the other methods leave it unchanged, while the text and caret being edited
 * live in the caller's State.
 */
#include "controls/editcore/edit_mask.h"

#include <algorithm>

namespace qv::ui {
namespace {

// Letters of code page 1252: ASCII, the accented range and the few letters of 0x80..0x9F.
bool isLetter(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
    // The two exceptions are the multiplication and division signs, which sit among the accented
    // letters.
    if (c >= 0xC0) return c != 0xD7 && c != 0xF7;
    return c == 0x8A || c == 0x8C || c == 0x8E || c == 0x9A || c == 0x9C || c == 0x9E || c == 0x9F ||
           c == 0xAA || c == 0xB5 || c == 0xBA;
}
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

char upper(unsigned char c) {
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 32);
    // Small accented letters lie 32 above their capitals. 0xF7 is the division sign, and 0xFF has
    // its capital at 0x9F, outside the range.
    if (c >= 0xE0 && c != 0xF7 && c != 0xFF) return static_cast<char>(c - 32);
    if (c == 0x9A || c == 0x9C || c == 0x9E) return static_cast<char>(c - 16);
    if (c == 0xFF) return static_cast<char>(0x9F);
    return static_cast<char>(c);
}
char lower(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<char>(c + 32);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char>(c + 32);
    if (c == 0x8A || c == 0x8C || c == 0x8E) return static_cast<char>(c + 16);
    if (c == 0x9F) return static_cast<char>(0xFF);
    return static_cast<char>(c);
}

// Splits at the unescaped ';' (a '\;' belongs to the body).
std::vector<std::string> sections(std::string_view mask) {
    std::vector<std::string> out(1);
    for (std::size_t i = 0; i < mask.size(); ++i) {
        char c = mask[i];
        // The backslash is kept with its character, since parse goes through the body again and
        // must still see the escape.
        if (c == '\\' && i + 1 < mask.size()) {
            out.back() += c;
            out.back() += mask[++i];
        } else if (c == ';') {
            out.emplace_back();
        } else {
            out.back() += c;
        }
    }
    return out;
}

}  // namespace

EditMask EditMask::parse(std::string_view mask, char timeSeparator, char dateSeparator) {
    EditMask m;
    // Without positions, toEditText and valueOf hand their text back unchanged.
    if (mask.empty()) return m;
    auto parts = sections(mask);
    // Only the last two sections are settings; more ';' than that belong to the body.
    while (parts.size() > 3) {
        // "9;9;0;_" gets the body "9;9" and keeps "0" and "_" as its settings.
        parts[0] += ';' + parts[1];
        parts.erase(parts.begin() + 1);
    }
    if (parts.size() >= 2) m.saveLiterals_ = parts[1] != "0";
    if (parts.size() >= 3 && !parts[2].empty()) m.blank_ = parts[2][0];
    const std::string& body = parts[0];
    Case current = Case::Keep;
    for (std::size_t i = 0; i < body.size(); ++i) {
        char c = body[i];
        // A new position starts as a literal. Characters that only set a mode skip the push at the
        // end, so they take no place in the edit text.
        Position p;
        switch (c) {
            case '!': m.leadingBlanks_ = true; continue;
            case '>':
                if (i + 1 < body.size() && body[i + 1] == '<') {
                    current = Case::Keep;
                    ++i;
                } else {
                    current = Case::Upper;
                }
                continue;
            case '<': current = Case::Lower; continue;
            case '\\':
                // A backslash at the very end has nothing to escape and is dropped.
                if (i + 1 < body.size()) p.literal = body[++i];
                else continue;
                break;
            case 'L': p.slot = Slot::Letter; p.required = true; break;
            case 'l': p.slot = Slot::Letter; break;
            case 'A': p.slot = Slot::Alnum; p.required = true; break;
            case 'a': p.slot = Slot::Alnum; break;
            case 'C': p.slot = Slot::Any; p.required = true; break;
            case 'c': p.slot = Slot::Any; break;
            case '0': p.slot = Slot::Digit; p.required = true; break;
            case '9': p.slot = Slot::Digit; break;
            case '#': p.slot = Slot::DigitSign; break;
            case ':': p.literal = timeSeparator; break;
            case '/': p.literal = dateSeparator; break;
            case '_': p.literal = ' '; break;
            default: p.literal = c; break;
        }
        p.caseMode = current;
        m.positions_.push_back(p);
    }
    return m;
}

bool EditMask::accepts(std::size_t i, char ch) const {
    if (i >= positions_.size()) return false;
    const auto& p = positions_[i];
    auto c = static_cast<unsigned char>(ch);
    switch (p.slot) {
        case Slot::Literal: return false;
        // An optional slot takes a space too, which type then stores as the blank.
        case Slot::Letter: return isLetter(c) || (!p.required && c == ' ');
        case Slot::Alnum: return isLetter(c) || isDigit(c) || (!p.required && c == ' ');
        case Slot::Any: return c >= ' ' || c >= 0x80;
        case Slot::Digit: return isDigit(c) || (!p.required && c == ' ');
        case Slot::DigitSign: return isDigit(c) || c == '+' || c == '-' || c == ' ';
    }
    return false;
}

char EditMask::transform(std::size_t i, char ch) const {
    // i must be a valid position; the callers here ask accepts first, which checks the range.
    switch (positions_[i].caseMode) {
        case Case::Upper: return upper(static_cast<unsigned char>(ch));
        case Case::Lower: return lower(static_cast<unsigned char>(ch));
        case Case::Keep: break;
    }
    return ch;
}

std::string EditMask::emptyText() const {
    std::string out;
    out.reserve(positions_.size());
    for (const auto& p : positions_) out += p.slot == Slot::Literal ? p.literal : blank_;
    return out;
}

std::string EditMask::toEditText(std::string_view value) const {
    std::string out = emptyText();
    if (positions_.empty()) return std::string(value);
    if (saveLiterals_) {
        // The value carries the literals: walk both, re-aligning at each literal.
        std::size_t v = 0;
        for (std::size_t i = 0; i < positions_.size() && v < value.size(); ++i) {
            const auto& p = positions_[i];
            if (p.slot == Slot::Literal) {
                // A literal missing from the value uses up none of it, so "12052024" fills
                // "99/99/9999" just as "12/05/2024" does.
                if (value[v] == p.literal) ++v;
                continue;
            }
            char c = value[v++];
            // A refused character is used up all the same and leaves its slot blank, so that those
            // after it keep their places.
            if (c != ' ' && c != blank_ && accepts(i, c)) out[i] = transform(i, c);
        }
        return out;
    }
    std::vector<std::size_t> slots;
    for (std::size_t i = 0; i < positions_.size(); ++i)
        if (positions_[i].slot != Slot::Literal) slots.push_back(i);
    // Characters beyond the number of slots are dropped. With "!999;0;_" the value "42" gives n =
    // 2 and first = 1, so the text is "_42"; without '!' it is "42_".
    std::size_t n = std::min(value.size(), slots.size());
    // With '!' a short value fills the last slots, otherwise the first ones.
    std::size_t first = leadingBlanks_ ? slots.size() - n : 0;
    for (std::size_t k = 0; k < n; ++k) {
        std::size_t i = slots[first + k];
        char c = value[k];
        if (c != ' ' && c != blank_ && accepts(i, c)) out[i] = transform(i, c);
    }
    return out;
}

std::string EditMask::valueOf(std::string_view editText) const {
    if (positions_.empty()) return std::string(editText);
    std::string out;
    for (std::size_t i = 0; i < positions_.size(); ++i) {
        const auto& p = positions_[i];
        // A text shorter than the mask reads as blanks to its end. In a digit slot the blank '_'
        // comes out as a space, while the blank '0' is itself a digit and stays.
        char c = i < editText.size() ? editText[i] : blank_;
        if (p.slot == Slot::Literal) {
            if (saveLiterals_) out += p.literal;
        } else {
            // A blank the slot could hold as a character (the "0" of date and time masks)
            // stays as it is shown.
            out += c == blank_ && !accepts(i, blank_) ? ' ' : c;
        }
    }
    return out;
}

bool EditMask::isComplete(std::string_view editText) const {
    for (std::size_t i = 0; i < positions_.size(); ++i) {
        const auto& p = positions_[i];
        if (!p.required) continue;
        char c = i < editText.size() ? editText[i] : blank_;
        if (c == blank_ || c == ' ') return false;
    }
    return true;
}

// With '0' as the blank, "00/00/0000" is a blank text; the literals do not count.
bool EditMask::isBlank(std::string_view editText) const {
    for (std::size_t i = 0; i < positions_.size(); ++i) {
        if (positions_[i].slot == Slot::Literal) continue;
        char c = i < editText.size() ? editText[i] : blank_;
        if (c != blank_ && c != ' ') return false;
    }
    return true;
}

// Gives length() when no slot is left, so the result must be checked before it is used as an
// index.
std::size_t EditMask::nextSlot(std::size_t from) const {
    while (from < positions_.size() && positions_[from].slot == Slot::Literal) ++from;
    return from;
}

std::size_t EditMask::previousSlot(std::size_t before) const {
    while (before > 0) {
        --before;
        if (positions_[before].slot != Slot::Literal) return before;
    }
    // This is the answer even when position 0 holds a literal.
    return 0;
}

bool EditMask::type(State& s, char ch) const {
    // A text of the wrong length is rebuilt first, as the steps below index it by position.
    if (s.text.size() != positions_.size()) s.text = toEditText(valueOf(s.text));
    // Typing the literal that stands at the caret steps over it.
    if (s.cursor < positions_.size() && positions_[s.cursor].slot == Slot::Literal &&
        positions_[s.cursor].literal == ch) {
        ++s.cursor;
        return true;
    }
    std::size_t i = nextSlot(s.cursor);
    if (i >= positions_.size() || !accepts(i, ch)) return false;
    // Overwrites what the slot held; an accepted space clears it.
    s.text[i] = ch == ' ' ? blank_ : transform(i, ch);
    // The caret jumps over literals: in "99/99", a digit typed at 1 moves it to 3.
    s.cursor = nextSlot(i + 1);
    if (s.cursor > positions_.size()) s.cursor = positions_.size();
    return true;
}

void EditMask::backspace(State& s) const {
    if (s.cursor == 0) return;
    // The cursor must not be past length(), as the position before it is read next. In "99/99"
    // with the caret at 3, the '/' is passed, the digit at 1 is cleared and the caret goes to 1.
    std::size_t i = s.cursor;
    // Skip back over literals to the slot before the caret.
    while (i > 0) {
        --i;
        if (positions_[i].slot != Slot::Literal) {
            if (i < s.text.size()) s.text[i] = blank_;
            s.cursor = i;
            return;
        }
    }
    s.cursor = 0;
}

void EditMask::erase(State& s, std::size_t from, std::size_t to) const {
    to = std::min(to, positions_.size());
    for (std::size_t i = from; i < to && i < s.text.size(); ++i)
        if (positions_[i].slot != Slot::Literal) s.text[i] = blank_;
    // The caret goes to the start of the range even when nothing in it was cleared.
    s.cursor = from;
}

}  // namespace qv::ui
