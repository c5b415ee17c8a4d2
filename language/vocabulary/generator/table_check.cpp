/*
 * Checks a parsed vocabulary table against the layout rules and reports each breach with the line
 * of its row. Numbered lists are checked for sequence and duplicates, then each command and
 * special row is checked on its own, and last the allowances and named positions are matched
 * against the collected keywords. Row checks turn a type and position into a byte span through the
 * two extent functions, then compare spans with the block size and with each other. Nothing stops
 * at the first error, so one run shows as many as it can.
 */
#include "language/vocabulary/generator/table_check.h"

#include <map>
#include <set>

namespace qv::lang::vocabgen {

int operandExtent(int type) {
    switch (type) {
    case 1: case 2: case 3: case 5: case 6: case 10: case 12: case 15:
    case 17: case 18: case 20: case 22: case 33: case 34:
        return 5;                       // type letter + 32-bit location
    case 4: case 16: case 19:
        return 4;                       // label number
    case 7: case 8: case 9: case 23: case 25: case 26: case 29: case 37:
        return 1;                       // flag or letter
    case 24:
        return 10;                      // column operand, row operand
    case 28: case 32: case 35: case 36:
        return 6;                       // letter + operand
    case 30:
        return 5;                       // letter + label number
    default:
        // Zero marks a known type with no bytes of its own to compare: checkCommand still checks
        // its position but leaves it out of the overlap test.
        if (type >= 101 && type <= 136) return 0;  // laid out by the structure compiler
        return -1;
    }
}

// Kinds are a separate set from operand types even where numbers match: 23 takes 5 bytes here but
// 1 byte as an operand type.
int defaultExtent(int kind) {
    switch (kind) {
    case 7: case 8: case 9: case 26: case 37: return 1;
    case 23: return 5;                  // 's' operand of a one-character constant
    default: return -1;
    }
}

namespace {

bool needsLetters(int type) { return type == 9 || type == 23 || type == 36 || type == 37; }

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

struct Span {
    int from, to;       // [from, to)
    std::string what;
};

// Half-open ends let neighbours touch: [0,5) and [5,10) do not intersect, [0,5) and [4,8) do.
bool intersects(const Span& a, const Span& b) { return a.from < b.to && b.from < a.to; }

void checkNumbered(const std::vector<NumberedWord>& list, int first, const char* what,
                   std::vector<TableError>& errors) {
    std::set<std::string> seen;
    int expect = first;
    for (const auto& w : list) {
        if (w.number != expect)
            errors.push_back({w.line, std::string(what) + " number " + std::to_string(w.number) +
                                          " out of sequence, expected " + std::to_string(expect)});
        // Continues from the number found rather than the one expected, so a single gap gives a
        // single error: 1, 2, 5, 6 reports just the 5.
        expect = w.number + 1;
        // Empty words mark unreachable slots and may repeat, so they skip the duplicate test.
        if (!w.word.empty() && !seen.insert(w.word).second)
            errors.push_back({w.line, std::string("duplicate ") + what + " " + quoted(w.word)});
    }
}

// Checks one row by itself. `extentAllowed` lifts just the upper bound on positions; negative
// positions and overlaps are still errors.
void checkCommand(const CommandRow& row, const std::set<std::string>& optionWords,
                  bool extentAllowed, std::vector<TableError>& errors) {
    auto fail = [&](const std::string& m) { errors.push_back({row.line, quoted(row.keyword) + ": " + m}); };
    if (row.size < 0 || row.size > 255) fail("operand-block size must be 0 to 255");
    if (row.number < 0 || row.number > 65535) fail("command number out of range");

    std::vector<Span> spans;
    std::set<std::string> words;
    for (size_t i = 0; i < row.operands.size(); ++i) {
        const auto& op = row.operands[i];
        std::string name = op.main ? "main" : quoted(op.word);
        if (op.main && i != 0) fail("the main operand must be the first entry");
        if (!op.main && !optionWords.count(op.word)) fail("unknown option word " + name);
        if (!op.main && !words.insert(op.word).second) fail("option " + name + " given twice");
        int ext = operandExtent(op.type);
        if (ext < 0) {
            fail(name + " has unknown compile type " + std::to_string(op.type));
            // Without an extent neither the bounds nor the overlap test can be worked out, so the
            // row goes on to its next operand.
            continue;
        }
        if (needsLetters(op.type) && op.letters.empty()) fail(name + " needs its letters");
        // The end may equal the block size: with size 8, a 5-byte type fits at position 3 (3 + 5 =
        // 8) but not at 4.
        if (op.pos < 0 || (!extentAllowed && op.pos + ext > row.size))
            fail(name + " at " + std::to_string(op.pos) + " (" + std::to_string(ext) +
                 " bytes) runs past the block of " + std::to_string(row.size));
        if (ext == 0) continue;
        // Operands that start on the same byte count as alternatives, whatever their lengths:
        // [0,5) and [0,1) pass, [0,5) and [1,2) do not. Comparing with earlier spans alone tests
        // each pair once.
        Span s{op.pos, op.pos + ext, name};
        for (const auto& other : spans)
            if (intersects(s, other) && s.from != other.from)
                fail(name + " overlaps " + other.what + " without being an alternative of it");
        spans.push_back(s);
    }

    std::vector<Span> dspans;
    for (const auto& d : row.defaults) {
        std::string name = "default " + std::to_string(d.kind) + ":" + std::to_string(d.pos);
        int ext = defaultExtent(d.kind);
        if (ext < 0) {
            fail(name + " has unknown kind");
            continue;
        }
        if ((d.kind == 9 || d.kind == 23) && d.letters.empty()) fail(name + " needs its letters");
        if (d.pos < 0 || (!extentAllowed && d.pos + ext > row.size))
            fail(name + " runs past the block of " + std::to_string(row.size));
        // A default may fill an operand's bytes if it starts where the operand starts. Two
        // defaults may not share any byte, even with equal starts.
        Span s{d.pos, d.pos + ext, name};
        for (const auto& other : spans)
            if (intersects(s, other) && s.from != other.from)
                fail(name + " overlaps " + other.what + " without being an alternative of it");
        for (const auto& other : dspans)
            if (intersects(s, other)) fail(name + " overlaps " + other.what);
        dspans.push_back(s);
    }
}

}  // namespace

void checkTableSource(const TableSource& src, std::vector<TableError>& errors) {
    checkNumbered(src.options, 1, "option", errors);
    checkNumbered(src.traps, 1, "trap", errors);
    checkNumbered(src.functions, 1, "function", errors);
    checkNumbered(src.ifOptions, 0, "IF modifier", errors);
    checkNumbered(src.trapOptions, 0, "TRAP modifier", errors);

    std::set<std::string> optionWords;
    for (const auto& o : src.options) optionWords.insert(o.word);

    // Keywords excused from the block-size bound. The set must be complete before the command loop
    // reads it.
    std::set<std::string> extentAllowed;
    for (const auto& a : src.allowances) {
        if (a.rule == "extent") extentAllowed.insert(a.keyword);
        else errors.push_back({a.line, "unknown rule to allow: " + a.rule});
    }

    std::map<std::string, int> keywords;
    for (const auto& row : src.commands) {
        // emplace keeps the first entry, so a repeated keyword is reported with the line where it
        // first appeared.
        auto [it, fresh] = keywords.emplace(row.keyword, row.line);
        if (!fresh)
            errors.push_back({row.line, "duplicate keyword " + quoted(row.keyword) + " (first on line " +
                                            std::to_string(it->second) + ")"});
        checkCommand(row, optionWords, extentAllowed.count(row.keyword) > 0, errors);
    }
    std::set<std::string> records;
    for (const auto& row : src.specials) {
        if (row.record.empty() || !records.insert(row.record).second)
            errors.push_back({row.line, "special record needs a unique name: " + row.record});
        // Special records get no extent allowance, even if their keyword has one in the command
        // list.
        checkCommand(row, optionWords, false, errors);
    }
    // Has to follow the command loop, which fills `keywords`.
    for (const auto& a : src.allowances)
        if (!keywords.count(a.keyword))
            errors.push_back({a.line, "allowance for unknown keyword " + quoted(a.keyword)});

    std::map<std::string, int> sizes;
    // For a repeated keyword the first row's size counts, as emplace ignores later ones.
    for (const auto& row : src.commands) sizes.emplace(row.keyword, row.size);
    std::set<std::string> names;
    for (const auto& p : src.positions) {
        auto it = sizes.find(p.keyword);
        if (it == sizes.end()) errors.push_back({p.line, "position for unknown keyword " + quoted(p.keyword)});
        else if (p.pos < 0 || p.pos >= it->second)
            errors.push_back({p.line, p.name + " lies outside the block of " + quoted(p.keyword)});
        if (!names.insert(p.name).second) errors.push_back({p.line, "duplicate position name " + p.name});
    }
}

}  // namespace qv::lang::vocabgen
