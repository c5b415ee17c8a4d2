/*
 * Turns the text of a vocabulary table into a TableSource, line by line. The current [section]
 * header decides which Reader method parses a row; those methods take pieces off the front of a
 * string_view with the small helpers and append a finished row to its list. A malformed row is
 * reported with its line number and left out, and reading goes on with the next line. Syntax alone
 * is judged here, while ranges, duplicates and overlaps are left to checkTableSource.
 */
#include "language/vocabulary/generator/table_source.h"

#include <cctype>
#include <charconv>

namespace qv::lang::vocabgen {
namespace {

// Also drops the carriage return of a CRLF line. The casts are needed because isspace is undefined
// for negative char values.
std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

bool parseInt(std::string_view s, int& out) {
    s = trim(s);
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // The whole piece must be a number, so "12x" fails, as does a value too large for int. A minus
    // sign is accepted, which leaves range checks to the caller.
    return ec == std::errc() && p == s.data() + s.size();
}

// Takes a leading "quoted" word off `s`; false when `s` does not start with a quote.
bool takeQuoted(std::string_view& s, std::string& out) {
    s = trim(s);
    if (s.empty() || s.front() != '"') return false;
    auto close = s.find('"', 1);
    if (close == std::string_view::npos) return false;
    // There are no escapes, so a word cannot contain a quote. From "GO" 5 the closing quote is at
    // index 3, two characters are copied and " 5" remains. An empty pair of quotes succeeds with
    // an empty word, which callers must reject where it matters.
    out.assign(s.substr(1, close - 1));
    s.remove_prefix(close + 1);
    return true;
}

std::string_view takeWord(std::string_view& s) {
    s = trim(s);
    size_t n = 0;
    while (n < s.size() && !std::isspace(static_cast<unsigned char>(s[n]))) ++n;
    auto w = s.substr(0, n);
    s.remove_prefix(n);
    return w;
}

// Reads a pair such as 7:12 into a = 7 and b = 12. `a` may already be set when the second half
// fails.
bool parseTypePos(std::string_view w, int& a, int& b) {
    auto colon = w.find(':');
    return colon != std::string_view::npos && parseInt(w.substr(0, colon), a) &&
           parseInt(w.substr(colon + 1), b);
}

// Separators inside quotes do not split, so an option word may itself be ";" or "|". The result
// has at least one piece, and a trailing separator adds an empty last one. The pieces point into
// `s`.
std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    bool quoted = false;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '"') quoted = !quoted;
        else if (s[i] == sep && !quoted) {
            parts.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    }
    parts.push_back(s.substr(start));
    return parts;
}

class Reader {
public:
    Reader(std::vector<TableError>& errors) : errors_(errors) {}

    // Returns void so that parsers can report and leave in one `return fail(...)`.
    void fail(std::string msg) { errors_.push_back({line_, std::move(msg)}); }

    void numbered(std::string_view s, std::vector<NumberedWord>& into, bool letterExtra) {
        NumberedWord w;
        w.line = line_;
        auto num = takeWord(s);
        if (!parseInt(num, w.number)) return fail("bad number: " + std::string(num));
        s = trim(s);
        // A bare - keeps the slot's number but leaves its word empty.
        if (!s.empty() && s.front() == '-') {
            s.remove_prefix(1);
        } else if (!takeQuoted(s, w.word) || w.word.empty()) {
            return fail("expected a quoted word or -");
        }
        w.extra = std::string(trim(s));
        // The writer puts this text between single quotes as one char, so exactly one letter is
        // required.
        if (letterExtra && w.extra.size() != 1) return fail("expected one letter after " + w.word);
        into.push_back(std::move(w));
    }

    void operands(std::string_view s, CommandRow& row) {
        s = trim(s);
        auto comma = s.rfind(", special");
        // The marker, 9 characters long, counts only at the very end of the cell. It is removed
        // before the test for "none", so "none, special" gives a special row without operands.
        if (comma != std::string_view::npos && trim(s.substr(comma + 9)).empty()) {
            row.special = true;
            s = trim(s.substr(0, comma));
        }
        if (s == "none") return;
        for (auto part : split(s, ';')) {
            part = trim(part);
            OperandRow op;
            // The space or end after main is required, so "mainx" is not taken for the main
            // operand.
            if (part.substr(0, 4) == "main" && (part.size() == 4 || part[4] == ' ')) {
                op.main = true;
                part.remove_prefix(4);
            } else if (!takeQuoted(part, op.word) || op.word.empty()) {
                return fail("operand needs main or a quoted option word: " + std::string(part));
            }
            if (!parseTypePos(takeWord(part), op.type, op.pos))
                return fail("operand needs type:position: " + std::string(part));
            if (!trim(part).empty() && !takeQuoted(part, op.letters))
                return fail("bad letters in operand: " + std::string(part));
            if (!trim(part).empty()) return fail("trailing text in operand: " + std::string(part));
            row.operands.push_back(std::move(op));
        }
    }

    void defaults(std::string_view s, CommandRow& row) {
        s = trim(s);
        // An empty cell means no defaults, whereas an empty operand cell is an error and must say
        // "none".
        if (s.empty()) return;
        for (auto part : split(s, ';')) {
            DefaultRow d;
            if (!parseTypePos(takeWord(part), d.kind, d.pos))
                return fail("default needs kind:position: " + std::string(part));
            if (!trim(part).empty() && !takeQuoted(part, d.letters))
                return fail("bad letters in default: " + std::string(part));
            if (!trim(part).empty()) return fail("trailing text in default: " + std::string(part));
            row.defaults.push_back(std::move(d));
        }
    }

    void command(std::string_view s, std::vector<CommandRow>& into, bool withRecord) {
        auto cells = split(s, '|');
        // A row is "| a | b | ... |": the first and last pieces are empty.
        size_t want = withRecord ? 8 : 7;
        if (cells.size() != want || !trim(cells.front()).empty() || !trim(cells.back()).empty())
            return fail("a command row needs " + std::to_string(want - 2) + " cells");
        CommandRow row;
        row.line = line_;
        size_t c = 1;
        if (withRecord) row.record = std::string(trim(cells[c++]));
        auto kw = cells[c++];
        if (!takeQuoted(kw, row.keyword) || !trim(kw).empty()) return fail("keyword must be quoted");
        if (!parseInt(cells[c++], row.number)) return fail("bad command number");
        if (!parseInt(cells[c++], row.size)) return fail("bad operand-block size");
        // operands() and defaults() return nothing, so a grown error count is how a bad cell
        // shows. Both run, to report errors from each, and then the half-filled row is dropped.
        size_t before = errors_.size();
        operands(cells[c++], row);
        defaults(cells[c++], row);
        if (errors_.size() == before) into.push_back(std::move(row));
    }

    void position(std::string_view s, std::vector<NamedPosition>& into) {
        NamedPosition p;
        p.line = line_;
        if (!takeQuoted(s, p.keyword)) return fail("position row needs a quoted keyword");
        p.name = std::string(takeWord(s));
        if (p.name.empty() || !parseInt(takeWord(s), p.pos) || !trim(s).empty())
            return fail("position row is: \"KEYWORD\" name number");
        into.push_back(std::move(p));
    }

    void allowance(std::string_view s, std::vector<Allowance>& into) {
        Allowance a;
        a.line = line_;
        // Any rule name is accepted here; checkTableSource rejects the unknown ones.
        a.rule = std::string(takeWord(s));
        if (a.rule.empty() || !takeQuoted(s, a.keyword) || !trim(s).empty())
            return fail("allowance row is: rule \"KEYWORD\"");
        into.push_back(std::move(a));
    }

    TableSource read(std::string_view text) {
        TableSource src;
        std::string section;
        while (!text.empty()) {
            // Counted before blank and comment lines are skipped, so numbers match the file and
            // start at 1.
            ++line_;
            auto nl = text.find('\n');
            auto raw = text.substr(0, nl);
            text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
            auto s = trim(raw);
            // A # starts a comment only as the first character of a line; later in a row it is
            // data.
            if (s.empty() || s.front() == '#') continue;
            if (s.front() == '[' && s.back() == ']') {
                // The name is not checked here. An unknown section shows up as one error for each
                // row below it.
                section = std::string(s.substr(1, s.size() - 2));
                continue;
            }
            if (section == "options") numbered(s, src.options, false);
            else if (section == "traps") numbered(s, src.traps, false);
            else if (section == "functions") numbered(s, src.functions, false);
            else if (section == "if_options") numbered(s, src.ifOptions, true);
            else if (section == "trap_options") numbered(s, src.trapOptions, true);
            else if (section == "commands") command(s, src.commands, false);
            else if (section == "specials") command(s, src.specials, true);
            else if (section == "positions") position(s, src.positions);
            else if (section == "allow") allowance(s, src.allowances);
            else fail("line outside a known section: [" + section + "]");
        }
        return src;
    }

private:
    std::vector<TableError>& errors_;
    int line_ = 0;
};

}  // namespace

TableSource readTableSource(std::string_view text, std::vector<TableError>& errors) {
    // The rows hold their own strings, so `text` need not outlive the call.
    return Reader(errors).read(text);
}

}  // namespace qv::lang::vocabgen
