/*
 * Reads the operands of the interpreter's text functions, works out a result and saves it in the
 * receiving field. registerStringFunctions enters the handlers in the dispatch tables by number; a
 * handler gets a TFuncOps, reads its operands counted from 1 and saves a text, number, logical or
 * null to RecvFld. Operands that may also name a memory area go through memOrFld, which gives the
 * warning itself, so its callers just save their fallback result. The wrap functions share state:
 * rf_wrap fills the program's wrap memo, and rf_wrapo, rf_wrapl and rf_wraps answer from whatever
 * was wrapped last.
 */
#include "library/functions/strings/string_functions.h"

#include "core/control/control_state.h"
#include "core/control/word_wrapper.h"
#include "core/errors/error_report.h"
#include "core/errors/message_numbers.h"
#include "core/interpreter/dispatch.h"
#include "core/memory/address_space.h"
#include "core/program/prg_data.h"
#include "core/shared/string_helpers.h"
#include "data/dbfile/btrv.h"
#include "language/fieldcmds/text_routines.h"
#include "language/functions/frame/function_frame.h"
#include "language/functions/frame/result_setters.h"
#include "library/functions/strings/soundex_wildcard.h"
#include "library/functions/strings/text_cipher.h"
#include "language/values/number_text.h"
#include "language/values/program_values.h"

#include <algorithm>
#include <optional>

namespace qv::lang {

namespace {

using core::TGetFldInfo;

// Longest text FILL builds: far more than any field holds, small enough for the temporary area.
constexpr std::int32_t kMaxFill = 65535;
// Limits the text rf_wrapl hands out, not the memo: for a wrapped line of 100 characters rf_wrapl
// gives the first 85, while rf_wraps still answers 100 and rf_wrapo counts all 100.
constexpr std::size_t kMaxWrapLine = 85;

// These case helpers know the 26 ASCII letters alone and ignore the locale, so bytes above 127
// pass through unchanged and a text keeps its length.
bool isLower(char c) { return c >= 'a' && c <= 'z'; }
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
char toUpper(char c) { return isLower(c) ? static_cast<char>(c - 'a' + 'A') : c; }
char toLower(char c) { return isUpper(c) ? static_cast<char>(c - 'A' + 'a') : c; }
// The cast matters where char is signed: without it bytes from 128 up would be negative, count as
// blanks and be trimmed away. NUL, tab and line ends do count as blanks.
bool blankOrControl(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string upper(std::string s) {
    for (char& c : s) c = toUpper(c);
    return s;
}

ValueMode mode() { return valueMode(framePrg()); }

void saveText(const std::string& s, std::int32_t recv) { SaveAlpha(s, s.size(), recv); }

// The untrimmed text of a resolved operand, blank-padded to its display size.
std::string paddedText(const TGetFldInfo& info) {
    // Padding only ever lengthens: "AB" with a display size of 5 becomes "AB" and three blanks,
    // while a longer text, or one with a display size of 0, stays as it is.
    std::string s = GetStrValueNoTrim(info, mode());
    if (info.dsize > 0 && s.size() < static_cast<std::size_t>(info.dsize)) s.resize(static_cast<std::size_t>(info.dsize), ' ');
    return s;
}

// Operand fldK, or the memory area that operand memK names. nullopt after warning 415.
std::optional<TGetFldInfo> memOrFld(const TFuncOps& fo, std::size_t fldK, std::size_t memK) {
    TGetFldInfo info;
    try {
        // A false return is passed on as a default TGetFldInfo, not as nullopt, so callers must
        // still check the operand's type. Only a RunError gives the warning and nullopt.
        if (!framePrg().GetMemOrFld(fo.Typ(fldK), fo.Loc(fldK), info, fo.Loc(memK), fo.Typ(memK)))
            return TGetFldInfo{};
    } catch (const core::RunError&) {
        core::DoWarnErr(core::field_not_found);
        return std::nullopt;
    }
    return info;
}

void rf_fill(TFuncOps& fo) {
    // The cap is applied before the text is built, so a huge count cannot ask for a huge string. A
    // count below 1 gives an empty text, and an empty second operand fills with NUL characters.
    const std::int32_t count = std::min(opInt(fo, 1), kMaxFill);
    const std::string chr = opTextNoTrim(fo, 2);
    const char c = chr.empty() ? '\0' : chr[0];
    saveText(count < 1 ? std::string{} : std::string(static_cast<std::size_t>(count), c), fo.RecvFld);
}

void rf_justify(TFuncOps& fo) {
    if (!requireAlphaOperand(fo, 1)) return;
    const TGetFldInfo info = opFld(fo, 1);
    std::string s = paddedText(info);
    const char how = opLetter(fo, 2);
    // JustifyFld shifts the characters inside s itself, so the padded width is what the text is
    // justified in. With another letter the padded text is saved unmoved.
    if (how == 'L' || how == 'R' || how == 'C')
        JustifyFld(TextBytes(reinterpret_cast<std::uint8_t*>(s.data()), s.size()), how);
    saveText(s, fo.RecvFld);
}

void rf_trim(TFuncOps& fo) {
    const auto in = alphaOperand(fo, 1);
    if (!in) return;
    const OperandText text(*in, false);
    // The view points into text, so text has to live until the save is done. Moving the ends of
    // the view trims without copying.
    std::string_view s = text.view();
    // L trims the left end alone; every other letter, or none, trims the right end alone.
    if (opLetter(fo, 2) == 'L') {
        while (!s.empty() && blankOrControl(s.front())) s.remove_prefix(1);
    } else {
        while (!s.empty() && blankOrControl(s.back())) s.remove_suffix(1);
        // Old-style programs get a NUL after a right-trimmed text, and the saved length includes
        // it: "AB" followed by blanks is saved as the three bytes A, B, NUL.
        if (framePrg().FOldRunPrgStyle) {
            return SaveAlphaFilled(s.size() + 1, fo.RecvFld, [s](std::span<std::uint8_t> out) {
                std::copy(s.begin(), s.end(), out.begin());
                out.back() = 0;
            });
        }
    }
    SaveAlpha(s, s.size(), fo.RecvFld);
}

void rf_upper(TFuncOps& fo) {
    const auto in = alphaOperand(fo, 1);
    if (!in) return;
    const OperandText text(*in, true);
    const bool quoted = opLetter(fo, 2) == 'Q';
    const std::string_view s = text.view();
    // SaveAlphaFilled provides the output bytes; the operand is copied there first and capitalised
    // in place, so the operand itself stays unchanged.
    SaveAlphaFilled(s.size(), fo.RecvFld, [s, quoted](std::span<std::uint8_t> out) {
        std::copy(s.begin(), s.end(), out.begin());
        UpCaseFld(out, quoted);
    });
}

void rf_lower(TFuncOps& fo) {
    if (!requireAlphaOperand(fo, 1)) return;
    std::string s = opText(fo, 1);
    for (char& c : s) c = toLower(c);
    saveText(s, fo.RecvFld);
}

// Lower case, then a capital at the start and after every blank; a capital I, V or X
// keeps the Roman numeral letters after it capitals.
void rf_proper(TFuncOps& fo) {
    if (!requireAlphaOperand(fo, 1)) return;
    std::string s = opText(fo, 1);
    for (char& c : s) c = toLower(c);
    // Set at the start and by a blank, and used up by the first character above 32, letter or not.
    // So "3rd" stays "3rd", because the digit takes the place of the capital.
    bool wordStart = true;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == ' ') {
            wordStart = true;
            continue;
        }
        // A control character is passed over without ending or starting a word: a tab between two
        // words leaves the second in lower case, while a tab after a blank leaves the capital
        // still due.
        if (!wordStart || static_cast<unsigned char>(s[i]) <= 32) continue;
        wordStart = false;
        s[i] = toUpper(s[i]);
        // With "henry viii" the V is made a capital, then the inner loop lifts the three letters
        // after it, giving "Henry VIII". It stops at the first character other than I, V or X. The
        // outer loop meets the lifted letters again but skips them, as wordStart is off.
        if (s[i] == 'I' || s[i] == 'V' || s[i] == 'X') {
            for (std::size_t j = i + 1; j < s.size(); ++j) {
                const char u = toUpper(s[j]);
                if (u != 'I' && u != 'V' && u != 'X') break;
                s[j] = u;
            }
        }
    }
    saveText(s, fo.RecvFld);
}

void rf_chr(TFuncOps& fo) {
    // The number is taken modulo 256: 65 and 321 both give "A", and -1 gives the byte 255.
    const char c = static_cast<char>(opInt(fo, 1) & 0xFF);
    SaveAlpha(std::string_view(&c, 1), 1, fo.RecvFld);
}

void rf_asc(TFuncOps& fo) {
    const TGetFldInfo info = opFld(fo, 1);
    // Stays 0 for an operand that is not alpha and for an empty text. The cast to unsigned char
    // below keeps codes from 128 up positive, so the result lies between 0 and 255.
    std::uint16_t code = 0;
    if (core::isAlphaOperand(info)) {
        const std::string s = GetStrValueNoTrim(info, mode());
        if (!s.empty()) code = static_cast<unsigned char>(s[0]);
    }
    SaveInt(code, fo.RecvFld);
}

void rf_loc(TFuncOps& fo) {
    const auto what = alphaOperand(fo, 1);
    if (!what) return;
    const OperandText whatText(*what, true);
    const auto in = memOrFld(fo, 2, 6);
    // memOrFld has already warned at this point; the 0 is the same answer as for a text that was
    // not found.
    if (!in) return SaveInt(0, fo.RecvFld);
    const OperandText inText(*in, false);
    (void)opInt(fo, 4);  // the end position is read and has no effect
    // An empty search text is answered here with 0, before any search is made.
    if (whatText.view().empty()) return SaveInt(0, fo.RecvFld);
    std::size_t at = 0;
    if (opLetter(fo, 5) == 'Y') {
        // Both sides are raised to capitals in copies. Since that changes no lengths, a position
        // found in the copy is also the position in the operand's own text.
        const std::string w = upper(std::string(whatText.view())), t = upper(std::string(inText.view()));
        at = core::posnext(t, w, static_cast<std::size_t>(std::max(opInt(fo, 3), 0)));
    } else {
        // A negative start is lifted to 0 before the cast; as a size_t it would turn into an
        // enormous position.
        at = core::posnext(inText.view(), whatText.view(), static_cast<std::size_t>(std::max(opInt(fo, 3), 0)));
    }
    SaveInt(static_cast<std::uint16_t>(at), fo.RecvFld);
}

// Takes count characters from a start counted from 1. From "ABCDE" with start 4 and count 10,
// substr(3, 10) runs to the end and gives "DE". A start below 1 is read as 1.
void rf_mid(TFuncOps& fo) {
    const auto in = memOrFld(fo, 1, 4);
    if (!in) return SaveLogical(false, fo.RecvFld);
    if (!core::isAlphaOperand(*in)) return wrongOperandType(fo);
    const OperandText text(*in, true);
    const std::int32_t start = std::max(opInt(fo, 2), 1);
    const std::int32_t count = opInt(fo, 3);
    const std::string_view s = text.view();
    // The start has to be checked before substr is called, because substr throws when the position
    // lies beyond the end of the text. Both cases here give an empty text.
    if (count < 1 || static_cast<std::size_t>(start) > s.size()) return SaveAlpha({}, 0, fo.RecvFld);
    const std::string_view part = s.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(count));
    SaveAlpha(part, part.size(), fo.RecvFld);
}

// The test is a template argument so that each use is a plain function that the dispatch tables
// can hold. Only the first character is judged, and an empty text gives false.
template <bool (*Test)(char)>
void firstCharIs(TFuncOps& fo) {
    if (!requireAlphaOperand(fo, 1)) return;
    const std::string s = opText(fo, 1);
    SaveLogical(!s.empty() && Test(s[0]), fo.RecvFld);
}
bool isLetter(char c) { return isUpper(c) || isLower(c); }

void rf_str(TFuncOps& fo) {
    TGetFldInfo info = opFld(fo, 1);
    // An operand without a type gives an empty text before the size and decimals are even read.
    if (!info.typ) return saveText({}, fo.RecvFld);
    const std::int32_t size = opInt(fo, 2);
    // An alpha value is never read past its own storage.
    if (size > 0 && (!core::isAlphaOperand(info) || size <= info.dsize)) info.dsize = size;
    // Without a third operand the field's own number of decimals stands. A given one is held
    // between 0 and 8, so -1 counts as 0 and 12 as 8.
    if (opGiven(fo, 3)) info.dec = static_cast<std::uint8_t>(std::clamp(opInt(fo, 3), 0, 8));
    saveText(GetStrValue(info, mode()), fo.RecvFld);
}

// The wrap buffer of the program: the memo the WRAP command fills as well.
core::WrapMemo& wrapMemo() { return core::controlState(framePrg()).Memo; }

// Wraps a text into the memo and answers with the number of lines. An 'A' operand with storage is
// read straight from memory, other alpha operands through their text value. The memo's old lines
// are replaced, so what rf_wrapo, rf_wrapl and rf_wraps say changes with each call.
void rf_wrap(TFuncOps& fo) {
    if (!requireAlphaOperand(fo, 1)) return;
    core::TPrgData& prg = framePrg();
    prg.WrapFldSpec = core::TSpecLinePtr{fo.Typ(1), fo.Loc(1)};
    const TGetFldInfo info = opFld(fo, 1);
    const bool nulTail = opLetter(fo, 3) == 'Y';
    std::string text;
    if (info.typ == 'A' && info.loc != 0 && info.dsize > 0) {
        auto bytes = core::addressSpace().bytes(info.loc, static_cast<std::size_t>(info.dsize));
        if (nulTail) {
            // bytes is a view of the field's own storage, so this changes the operand and not a
            // copy: trailing blanks and control characters in the field become NULs. The other
            // branch, working on a copy, can only shorten the text.
            std::size_t n = bytes.size();
            while (n > 0 && bytes[n - 1] <= 32) bytes[--n] = 0;
        }
        // A full field keeps its text: the wrap reads up to the first NUL or the field's end.
        text.assign(bytes.begin(), bytes.end());
    } else {
        text = GetStrValueNoTrim(info, mode());
        if (nulTail) while (!text.empty() && blankOrControl(text.back())) text.pop_back();
    }
    // Both branches need this cut: the text ends at its first NUL, whether the loop above wrote it
    // or the field already held it.
    if (const auto z = text.find('\0'); z != std::string::npos) text.resize(z);
    core::WrapMemo& memo = wrapMemo();
    // The operand counts character cells, while the wrapper measures in units of cellWidth, hence
    // the product. The width is kept in the memo next to the lines made with it.
    memo.width = opInt(fo, 2) * core::wordWrapper().cellWidth();
    memo.lines = core::wordWrapper().wrap(text, memo.width);
    SaveInt(static_cast<std::uint16_t>(memo.lines.size()), fo.RecvFld);
}

// Adds up the lengths of the first k lines: with lines of 10, 8 and 12 characters, k = 2 gives 18.
// It gives 0 for k = 0, for a negative k and for a k beyond the last line.
void rf_wrapo(TFuncOps& fo) {
    const auto& lines = wrapMemo().lines;
    const std::int32_t k = opInt(fo, 1);
    std::size_t total = 0;
    if (k >= 0 && static_cast<std::size_t>(k) <= lines.size())
        for (std::size_t i = 0; i < static_cast<std::size_t>(k); ++i) total += lines[i].size();
    SaveInt(static_cast<std::uint16_t>(total), fo.RecvFld);
}

void rf_wrapl(TFuncOps& fo) {
    const auto& lines = wrapMemo().lines;
    const std::int32_t k = opInt(fo, 1);
    // Lines are counted from 1. A number outside the memo gives null, which a program can tell
    // from a wrapped line that is empty.
    if (k < 1 || static_cast<std::size_t>(k) > lines.size()) return SaveNull(fo.RecvFld);
    saveText(lines[static_cast<std::size_t>(k - 1)].substr(0, kMaxWrapLine), fo.RecvFld);
}

void rf_wraps(TFuncOps& fo) {
    const auto& lines = wrapMemo().lines;
    const std::int32_t k = opInt(fo, 1);
    // Unlike rf_wrapl, a line number out of range gives 0 here, the same as an empty line.
    const std::size_t n = k >= 1 && static_cast<std::size_t>(k) <= lines.size() ? lines[static_cast<std::size_t>(k - 1)].size() : 0;
    SaveInt(static_cast<std::uint16_t>(n), fo.RecvFld);
}

// The position of the first non-blank, counted as the number of leading blanks (at least 1):
// programs take the character there, so a text with one leading blank gives that blank.
void rf_first_chr(TFuncOps& fo) {
    if (!requireAlphaOperand(fo, 1)) return;
    const std::string s = paddedText(opFld(fo, 1));
    std::size_t p = 0;
    while (p < s.size() && blankOrControl(s[p])) ++p;
    // "AB" has no leading blanks, so p goes from 0 to 1 and the answer is position 1 or "A".
    // Without the minimum, s[p - 1] below would read before the start of the text.
    p = std::max<std::size_t>(p, 1);
    if (opLetter(fo, 2) == 'L') return SaveInt(static_cast<std::uint16_t>(p), fo.RecvFld);
    // The comparison covers an empty text, where p is 1 but there is no character to take; a blank
    // is given instead.
    const char c = p <= s.size() ? s[p - 1] : ' ';
    SaveAlpha(std::string_view(&c, 1), 1, fo.RecvFld);
}

void rf_last_chr(TFuncOps& fo) {
    if (!requireAlphaOperand(fo, 1)) return;
    const std::string s = opTextNoTrim(fo, 1);
    // n serves both as the length without the trailing blanks and as the position, counted from 1,
    // of the last character left. When n is 0 the answers are position 0 and a blank.
    const std::size_t n = core::StripBlanksSize(s);
    if (opLetter(fo, 2) == 'L') return SaveInt(static_cast<std::uint16_t>(n), fo.RecvFld);
    const char c = n > 0 ? s[n - 1] : ' ';
    SaveAlpha(std::string_view(&c, 1), 1, fo.RecvFld);
}

// Counts the places, 0 to 4, at which the two codes agree. ROBERT and RUPERT both code as R163 and
// give 4; ROBIN codes as R150, agrees with them in R and 1 only, and gives 2. The '0' characters
// that fill a short code count as agreeing too.
void rf_difference(TFuncOps& fo) {
    const auto a = CalcSoundex(fo.Typ(1), fo.Loc(1));
    const auto b = CalcSoundex(fo.Typ(2), fo.Loc(2));
    std::uint16_t same = 0;
    for (std::size_t i = 0; i < 4; ++i)
        if (a[i] == b[i] && a[i] != 0) ++same;
    SaveInt(same, fo.RecvFld);
}

void rf_soundex(TFuncOps& fo) {
    const auto code = CalcSoundex(fo.Typ(1), fo.Loc(1));
    SaveAlpha(std::string_view(code.data(), code.size()), 4, fo.RecvFld);
}

void rf_LIKE(TFuncOps& fo) {
    if (!requireAlphaOperand(fo, 1) || !requireAlphaOperand(fo, 2)) return;
    SaveLogical(DoStrWildcardComp(opFld(fo, 1), opFld(fo, 2)), fo.RecvFld);
}

// Searches backwards for the last match that begins at or before the start position. In "ABCABC"
// the text "BC" is found at 5 without a start, and at 2 with start 4, since the start limits where
// a match begins, not where it ends.
void rf_end_loc(TFuncOps& fo) {
    if (!requireAlphaOperand(fo, 1)) return;
    std::string what = opText(fo, 1);
    const auto in = memOrFld(fo, 2, 6);
    if (!in) return SaveInt(0, fo.RecvFld);
    std::string text = in->typ ? GetStrValue(*in, mode()) : std::string{};
    if (opLetter(fo, 5) == 'Y') {
        what = upper(std::move(what));
        text = upper(std::move(text));
    }
    // Without a start the search begins one place past the end. No key fits there, so the loop
    // just steps down to the first place where it does.
    std::int32_t start = opInt(fo, 3);
    if (start <= 0) start = static_cast<std::int32_t>(text.size()) + 1;
    std::int32_t length = opInt(fo, 4);
    // The length says how much of the search text has to match. Zero or less, or more than there
    // is, means the whole of it; an empty search text leaves length at 0 and the result at 0.
    if (length <= 0) length = static_cast<std::int32_t>(what.size());
    length = std::min<std::int32_t>(length, static_cast<std::int32_t>(what.size()));
    std::uint16_t found = 0;
    if (length > 0) {
        const std::string_view key(what.data(), static_cast<std::size_t>(length));
        for (std::int32_t p = start; p >= 1; --p) {
            const auto at = static_cast<std::size_t>(p - 1);
            // The size check comes first because it also keeps substr from throwing when the start
            // lies beyond the text.
            if (at + key.size() <= text.size() && std::string_view(text).substr(at, key.size()) == key) {
                found = static_cast<std::uint16_t>(p);
                break;
            }
        }
    }
    SaveInt(found, fo.RecvFld);
}

void rf_hex(TFuncOps& fo) {
    const TGetFldInfo info = opFld(fo, 1);
    const auto v = static_cast<std::uint32_t>(info.typ ? GetIntValue(info, mode()) : 0);
    const int digits = info.typ == 'B' ? 2 : info.typ == 'I' ? 4 : 8;
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string s(static_cast<std::size_t>(digits), '0');
    for (int i = 0; i < digits; ++i) s[static_cast<std::size_t>(digits - 1 - i)] = kHex[(v >> (4 * i)) & 0xF];
    saveText(s, fo.RecvFld);
}

void rf_ltoc(TFuncOps& fo) {
    const TGetFldInfo info = opFld(fo, 1);
    const bool v = info.typ && GetBoolValue(info, mode()) != 0;
    SaveAlpha(v ? TrueStr : FalseStr, 5, fo.RecvFld);
}

// ".T." is judged by its second character, every other text by its first.
void rf_ctol(TFuncOps& fo) {
    std::string s = upper(opText(fo, 1));
    while (!s.empty() && blankOrControl(s.back())) s.pop_back();
    // "YES" is judged by Y and ".T." by T. Only the length and the leading point are checked for
    // the second form. A text of nothing but blanks is empty by now and gives false.
    const char c = s.size() == 3 && s[0] == '.' ? s[1] : s.empty() ? '\0' : s[0];
    SaveLogical(c == 'T' || c == 'Y', fo.RecvFld);
}

// Field n of a delimited text; quotes (" or ') hide delimiters. nullopt: fewer fields.
std::optional<std::string> delimitedField(std::string_view src, char delim, std::int32_t n) {
    std::size_t pos = 0;
    // Passes n - 1 delimiters to reach the field. For the second field of "a,b",c with its quotes,
    // the quoted part is jumped over in one step, the comma after it counts as the first
    // delimiter, and pos ends on c.
    for (std::int32_t seen = 0; seen < n - 1;) {
        // The text ran out before enough delimiters were seen. A text that ends with its delimiter
        // does not come here: "a," has a second field, and it is empty.
        if (pos >= src.size()) return std::nullopt;
        const char c = src[pos];
        if (c == '"' || c == '\'') {
            const auto close = src.find(c, pos + 1);
            // A quote without its partner takes in the rest of the text, so the next round finds
            // the end and gives nullopt. Quotes count anywhere in a field, not just at its start.
            pos = close == std::string_view::npos ? src.size() : close + 1;
            continue;
        }
        if (c == delim) ++seen;
        ++pos;
    }
    // A field that begins with a quote gives what stands between the quotes; anything between the
    // closing quote and the next delimiter is left out.
    if (pos < src.size() && (src[pos] == '"' || src[pos] == '\'')) {
        const auto close = src.find(src[pos], pos + 1);
        const auto end = close == std::string_view::npos ? src.size() : close;
        return std::string(src.substr(pos + 1, end - pos - 1));
    }
    // An unquoted field also ends at a control character, so a carriage return after the last
    // field does not become part of it.
    std::size_t end = pos;
    while (end < src.size() && src[end] != delim && static_cast<unsigned char>(src[end]) >= 32) ++end;
    return std::string(src.substr(pos, end - pos));
}

void rf_gfld(TFuncOps& fo) {
    core::TPrgData& prg = framePrg();
    std::string src;
    // The second operand, when given, names a file whose record buffer is the source; otherwise
    // the text of operand 4 is. Each step that fails on the way to the buffer gives null.
    if (opGiven(fo, 2)) {
        if (!data::Btrv) return SaveNull(fo.RecvFld);
        const std::int32_t h = data::Btrv->FindFileHandle(prg, fo.Typ(2), fo.Loc(2), false, false);
        if (h <= 0 || !data::Btrv->control(h)) return SaveNull(fo.RecvFld);
        const core::Addr buf = data::Btrv->GetFileBuffLoc(h);
        const std::int32_t size = data::Btrv->GetFileBuffSize(h);
        if (buf == 0 || size <= 0) return SaveNull(fo.RecvFld);
        // The buffer size is cut to the extent of the memory at that address, so the view never
        // runs past it.
        const auto bytes = core::addressSpace().bytes(buf, std::min<std::size_t>(static_cast<std::size_t>(size), core::addressSpace().extent(buf)));
        src.assign(bytes.begin(), bytes.end());
    } else {
        const TGetFldInfo text = opFld(fo, 4);
        if (!core::isAlphaOperand(text)) return SaveNull(fo.RecvFld);
        src = paddedText(text);
    }
    const std::string d = opTextNoTrim(fo, 3);
    // A missing delimiter means a comma. A field number below 1 is read as 1 in the call that
    // follows.
    const char delim = d.empty() ? ',' : d[0];
    const auto field = delimitedField(src, delim, std::max(opInt(fo, 1), 1));
    if (!field) return SaveNull(fo.RecvFld);
    saveText(*field, fo.RecvFld);
}

// True when the two numbers share a set bit in their low byte: 6 and 3 share the bit 2, while 256
// with 256 gives false because the mask drops it.
void rf_test(TFuncOps& fo) { SaveLogical((opInt(fo, 1) & opInt(fo, 2) & 0xFF) != 0, fo.RecvFld); }

// The first stored byte: of a text its first character, of a number its lowest byte.
std::optional<std::uint8_t> firstStoredByte(const TGetFldInfo& info) {
    if (info.typ == 'C' || info.typ == 'M') {
        const std::string s = GetStrValueNoTrim(info, mode());
        if (s.empty()) return std::nullopt;
        return static_cast<std::uint8_t>(s[0]);
    }
    // Memory is read only after the address, the size and the extent have shown that there is a
    // byte to read.
    if (info.loc == 0 || info.isize <= 0 || core::addressSpace().extent(info.loc) == 0) return std::nullopt;
    return core::addressSpace().bytes(info.loc, 1)[0];
}

void rf_isnum(TFuncOps& fo) {
    // Looks at the one stored byte and not at the value: "5A" gives true and "-5" false, and an
    // integer 53 gives true because its low byte is the code of the digit 5.
    const auto b = firstStoredByte(opFld(fo, 1));
    SaveLogical(b && *b >= '0' && *b <= '9', fo.RecvFld);
}

void rf_get_rec(TFuncOps& fo) {
    const TGetFldInfo info = opFld(fo, 1);
    const bool text = info.typ == 'A' || (info.typ == 'C' && (info.CBFldType == 'A' || info.CBFldType == 'M'));
    if (!text) return wrongOperandType(fo);
    const std::string s = GetStrValue(info, mode());
    const std::int32_t want = std::max(opInt(fo, 2), 1);
    std::size_t pos = 0;
    for (std::int32_t line = 1; line < want; ++line) {
        while (pos < s.size() && s[pos] != '\r' && s[pos] != '\0') ++pos;
        if (pos >= s.size() || s[pos] == '\0') return SaveNull(fo.RecvFld);
        pos += 2;  // the carriage return and the character after it
    }
    // pos can lie past the end after the step of 2, so this has to precede substr. A text that
    // ends with its line end therefore gives null for the line after it, while an empty line in
    // the middle gives an empty text.
    if (pos >= s.size()) return SaveNull(fo.RecvFld);
    std::size_t end = pos;
    while (end < s.size() && s[end] != '\r' && s[end] != '\0') ++end;
    saveText(s.substr(pos, end - pos), fo.RecvFld);
}

// The bytes an operand stores (an xBase field: its text).
std::string storedBytes(const TGetFldInfo& info) {
    if (info.typ == 'C') return GetStrValueNoTrim(info, mode());
    if (info.loc == 0 || info.isize <= 0) return {};
    // The declared size is cut to the extent of the memory, so an operand is never read past its
    // storage.
    const std::size_t n = std::min(static_cast<std::size_t>(info.isize), core::addressSpace().extent(info.loc));
    const auto b = core::addressSpace().bytes(info.loc, n);
    return std::string(b.begin(), b.end());
}

// A count beyond either operand's storage compares only what both hold.
void rf_comp_bin(TFuncOps& fo) {
    const std::string a = storedBytes(opFld(fo, 1));
    const std::string b = storedBytes(opFld(fo, 2));
    const std::size_t smaller = std::min(a.size(), b.size());
    const std::int32_t count = opInt(fo, 3);
    // A count of 0 or less means as much as both hold: operands of 4 and 10 bytes are compared
    // over 4, and so they are with a count of 6. If either holds nothing, no byte is compared and
    // the answer is true.
    const std::size_t n = count <= 0 ? smaller : std::min(static_cast<std::size_t>(count), smaller);
    SaveLogical(a.compare(0, n, b, 0, n) == 0, fo.RecvFld);
}

template <bool Enciphering>
void textCipher(TFuncOps& fo) {
    const auto in = memOrFld(fo, 2, 4);
    if (!in) return SaveLogical(false, fo.RecvFld);
    if (!core::isAlphaOperand(*in)) return wrongOperandType(fo);
    std::string text = GetStrValue(*in, mode());
    // Base64 holds no blanks: those are the padding of the field the text was kept in.
    if (!Enciphering)
        while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
    std::string phrase = opText(fo, 1);
    const std::int32_t method = opInt(fo, 3);
    const auto out = Enciphering ? encipherText(text, phrase, method) : decipherText(text, phrase, method);
    // The copy of the phrase is overwritten once the cipher has used it; out holds its own text
    // and does not depend on it.
    std::fill(phrase.begin(), phrase.end(), '\0');
    // A method other than 0 and 1 gives no value, and then nothing is saved to the receiving
    // field.
    if (out) saveText(*out, fo.RecvFld);
}

}  // namespace

// The number is what a call is dispatched by, so a changed number sends calls to another handler.
// Numbers 37 to 39 share firstCharIs, and 285 and 286 share textCipher, enciphering and
// deciphering.
void registerStringFunctions(core::Dispatch& tables) {
    tables.registerFunction(12, rf_fill);
    tables.registerFunction(13, rf_justify);
    tables.registerFunction(14, rf_trim);
    tables.registerFunction(15, rf_upper);
    tables.registerFunction(16, rf_lower);
    tables.registerFunction(17, rf_proper);
    tables.registerFunction(18, rf_chr);
    tables.registerFunction(19, rf_asc);
    tables.registerFunction(28, rf_loc);
    tables.registerFunction(29, rf_mid);
    tables.registerFunction(37, firstCharIs<isLetter>);
    tables.registerFunction(38, firstCharIs<isUpper>);
    tables.registerFunction(39, firstCharIs<isLower>);
    tables.registerFunction(44, rf_str);
    tables.registerFunction(72, rf_wrap);
    tables.registerFunction(78, rf_first_chr);
    tables.registerFunction(96, rf_last_chr);
    tables.registerFunction(102, rf_difference);
    tables.registerFunction(103, rf_soundex);
    tables.registerFunction(123, rf_LIKE);
    tables.registerFunction(131, rf_end_loc);
    tables.registerFunction(135, rf_hex);
    tables.registerFunction(136, rf_ltoc);
    tables.registerFunction(137, rf_ctol);
    tables.registerFunction(141, rf_wrapo);
    tables.registerFunction(142, rf_wrapl);
    tables.registerFunction(143, rf_wraps);
    tables.registerFunction(145, rf_gfld);
    tables.registerFunction(159, rf_test);
    tables.registerFunction(160, rf_isnum);
    tables.registerFunction(165, rf_get_rec);
    tables.registerFunction(175, rf_comp_bin);
    tables.registerFunction(285, textCipher<true>);
    tables.registerFunction(286, textCipher<false>);
}

}  // namespace qv::lang
