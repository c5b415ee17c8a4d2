/*
 * Cuts one source line at a time into coloured tokens. The constructor builds three sorted word
 * lists, and after that nothing in the object changes. tokenizeLine walks the line from left to
 * right, takes strings and comments whole, and hands each word to classifyIdentifier, which looks
 * it up in the lists. Lines must be fed in order, each with the state returned for the line
 * before, because a comment can run on. Blanks outside strings and comments yield no token, while
 * a word found in no list yields one with kNoClass.
 */
#include "developer/highlight/qel_tokenizer.h"

#include "language/vocabulary/vocabulary.h"

#include <algorithm>
#include <array>

namespace qv::ui::dev {
namespace {

// Changes ASCII letters only, whatever the locale, and leaves other bytes alone. The lists and the
// words looked up both pass through it, so they compare without regard to case.
std::string upper(std::string_view s) {
    std::string out(s);
    for (auto& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Makes a list fit for the binary search in contains(). The upper-casing has to come before the
// sort, or the order would no longer hold; duplicates must be adjacent for unique to drop them.
void finish(std::vector<std::string>& words) {
    for (auto& w : words) w = upper(w);
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
}

bool contains(const std::vector<std::string>& words, std::string_view word) {
    return std::binary_search(words.begin(), words.end(), upper(word));
}

// Digits are not part of a word: "FIELD1" is cut into the word "FIELD" and the delimiter "1". "#"
// is, so "#INC" is a single word.
bool identChar(char c) { return c == '#' || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

// The rows stand in the order of TokenClass, which serves as the index, so a new class needs its
// row in the same place and a higher kStyleCount. An index outside the table, kNoClass included,
// gives the look of row 0.
const StyleLook& defaultLook(int style) {
    static const std::array<StyleLook, kStyleCount> looks = {{
        {"Whitespace", 0x000000, false, false, false, kNoBackground},
        {"String", 0x800000, false, false, false, kNoBackground},
        {"Comment", 0x0000FF, false, true, false, kNoBackground},
        {"Identifier", 0x000000, false, false, false, kNoBackground},
        {"Integer", 0x008000, false, false, false, kNoBackground},
        {"Float", 0x008000, false, false, false, kNoBackground},
        {"Reserved words", 0x000000, false, false, false, kNoBackground},
        {"Delimeters", 0x000000, false, false, false, kNoBackground},
        {"Defines", 0x008000, false, false, false, kNoBackground},
        {"Assembler", 0x008000, false, false, false, kNoBackground},
        {"Html tags", 0x0000FF, false, false, false, kNoBackground},
        {"Html params", 0x0000FF, false, false, false, kNoBackground},
        {"Url", 0x0000FF, false, false, true, kNoBackground},
        {"BreakPoint", 0xFFFFFF, false, false, false, 0xFF0000},
        {"Error line", 0xFFFFFF, false, false, false, 0x800000},
        {"Options", 0xFF0000, true, false, false, kNoBackground},
        {"Functions", 0x008000, true, false, false, kNoBackground},
    }};
    return looks[static_cast<std::size_t>(style >= 0 && style < kStyleCount ? style : 0)];
}

QelTokenizer::QelTokenizer() {
    for (const auto& cmd : lang::CmdList()) {
        const std::string_view n = cmd.Name;
        // The signs among these could never match in tokenizeLine, as identChar accepts none of
        // them.
        if (n.empty() || n == "*" || n == ";" || n == "{" || n == "}" || n == "SEND_KEYS") continue;
        commands_.emplace_back(n);
    }
    for (const char* w : {"#ADD_FLDS", "#ALL_LOC", "#DONTCOMPILE", "#ENDP", "#FMT", "#FORCERWN", "#FORMSENCRYPTED",
                          "#INC", "#INCX", "#LIB", "#LIBX", "#MAINMENU", "#PROC", "#TDATA", "#UDC", "#UDF", "#UDX",
                          "#WINFORM", "#WINREPORT", "CALL_DGE", "MAG_BUTTON", "REGIONSOFF"})
        commands_.emplace_back(w);
    // The option and function tables are counted from 1 up to and including their Num constant,
    // and empty names are skipped.
    for (int i = 1; i <= lang::NumOptions; ++i) {
        const std::string_view w = lang::optionWord(i);
        if (w.empty() || w == "->" || w == "=" || w == "@" || w == "KEYPRESSES" || w == "NODELETE" || w == "NOSAVE" ||
            w == "WAITFOROS")
            continue;
        options_.emplace_back(w);
    }
    for (const char* w : {"CLICK", "EXTRADATA", "THEN"}) options_.emplace_back(w);
    for (int i = 1; i <= lang::NumFunctions; ++i) {
        const std::string_view w = lang::functionName(i);
        if (w.empty() || w == "ADD_OBJECT" || w == "DATE_SEPARATOR" || w == "DATE_TYPE" || w == "DSROK" ||
            w == "ENCRYPT" || w == "SROK" || w == "SYSOPS")
            continue;
        functions_.emplace_back(w);
    }
    for (const char* w : {"FOR", "MLE_COL", "MLE_ROW", "PARSE"}) functions_.emplace_back(w);
    // Has to come after the last word is added, because the lookups rely on sorted lists.
    finish(commands_);
    finish(options_);
    finish(functions_);
}

bool QelTokenizer::isCommand(std::string_view word) const { return contains(commands_, word); }
bool QelTokenizer::isOption(std::string_view word) const { return contains(options_, word); }
bool QelTokenizer::isFunction(std::string_view word) const { return contains(functions_, word); }

// The character after the word decides which list applies. Directly before "(" only a function
// name gets a colour, so "THEN(" stays plain. Elsewhere the word must have a blank, a tab or the
// line's edge before it, and a blank, a control character or the line's end after it: in "x=THEN"
// the word stays plain.
void QelTokenizer::classifyIdentifier(std::string_view line, std::size_t start, std::size_t end,
                                      std::vector<Token>& out) const {
    const std::string_view word = line.substr(start, end - start);
    const char next = end < line.size() ? line[end] : '\0';
    int cls = kNoClass;
    if (next == '(') {
        if (isFunction(word)) cls = kFunction;
    } else {
        const bool placed = start == 0 || line[start - 1] == ' ' || line[start - 1] == '\t';
        const bool ended = end >= line.size() || static_cast<unsigned char>(next) <= 32;
        if (placed && ended) {
            if (isOption(word)) cls = kOption;   // a word in both lists shows as an option
            else if (isCommand(word)) cls = kReserved;
        }
    }
    out.push_back({start, end - start, cls});
}

// Clears the vector first, so a caller can reuse it. The tokens come out in ascending order and do
// not overlap.
int QelTokenizer::tokenizeLine(std::string_view line, int state, std::vector<Token>& out) const {
    out.clear();
    std::size_t i = 0;
    const std::size_t n = line.size();
    if (state == kStateComment) {
        const auto close = line.find("*)");
        // Without a closing "*)" the whole line is comment. An empty line gives no token and ends
        // the comment, as it has no trailing backslash.
        if (close == std::string_view::npos) {
            if (n) out.push_back({0, n, kComment});
            return !line.empty() && line.back() == '\\' ? kStateComment : kStateNormal;
        }
        // The 2 takes in the "*)" itself: in "abc*) IF" it is found at 3, so the comment covers 5
        // characters and the scan goes on at 5.
        out.push_back({0, close + 2, kComment});
        i = close + 2;
    } else {
        // A statement that begins with "*" is a remark to the language: coloured as one, not
        // as the words and quotes it holds.
        const auto first = line.find_first_not_of(" \t");
        // Blanks before the star are left out of the token. A line that begins with "*)" is not a
        // remark and goes through the normal scan.
        if (first != std::string_view::npos && line[first] == '*' && line.substr(first, 2) != "*)") {
            out.push_back({first, n - first, kComment});
            return kStateNormal;
        }
    }
    while (i < n) {
        const char c = line[i];
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '\'') {
            // A doubled quote needs no special case, since the second part begins right where the
            // first ends: 'It''s' is one token of 7 characters, and 'A'#13#10'B' is one token too.
            // A quote that is never closed runs to the end of the line.
            std::size_t j = i;
            // Quoted parts and "#nn" character codes that follow directly make one string.
            while (j < n && (line[j] == '\'' || line[j] == '#')) {
                if (line[j] == '\'') {
                    const auto close = line.find('\'', j + 1);
                    j = close == std::string_view::npos ? n : close + 1;
                } else {
                    std::size_t k = j + 1;
                    while (k < n && line[k] >= '0' && line[k] <= '9') ++k;
                    // A "#" without digits does not belong to the string; the string ends before
                    // it and the main loop reads the "#" as the start of a word.
                    if (k == j + 1) break;
                    j = k;
                }
            }
            out.push_back({i, j - i, kString});
            i = j;
        } else if (c == '"') {
            std::size_t j = i + 1;
            for (; j < n; ++j) {
                if (line[j] != '"') continue;
                // A quote after an odd number of backslashes is escaped and does not close the
                // string: one backslash keeps it open, two are an escaped backslash and let it
                // close. The count stops at the opening quote.
                std::size_t slashes = 0;
                for (std::size_t k = j; k > i + 1 && line[k - 1] == '\\'; --k) ++slashes;
                if (slashes % 2 == 0) {
                    ++j;
                    break;
                }
            }
            out.push_back({i, std::min(j, n) - i, kString});
            i = std::min(j, n);
        } else if (identChar(c)) {
            std::size_t j = i;
            while (j < n && identChar(line[j])) ++j;
            classifyIdentifier(line, i, j, out);
            i = j;
        } else if (c == '/' && i + 1 < n && line[i + 1] == '/') {
            out.push_back({i, n - i, kComment});
            i = n;
        } else if (c == '(' && i + 1 < n && line[i + 1] == '*') {
            // The search starts past the opening "(*", so that the star in "(*)" does not count as
            // part of the closing mark.
            const auto close = line.find("*)", i + 2);
            if (close == std::string_view::npos) {
                out.push_back({i, n - i, kComment});
                return line.back() == '\\' ? kStateComment : kStateNormal;
            }
            out.push_back({i, close + 2 - i, kComment});
            i = close + 2;
        } else if (u >= 33) {
            out.push_back({i, 1, kDelimiter});   // digits too: one token each
            ++i;
        } else {
            ++i;   // blanks and tabs have no class
        }
    }
    return kStateNormal;
}

}  // namespace qv::ui::dev
