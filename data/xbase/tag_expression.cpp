/*
 * Turns the text of a tag or filter expression into a tree of nodes and computes that tree on raw
 * record bytes. Parsing settles names, argument counts and value types up front, so evaluation
 * reports no errors and relies on the shape of the tree. Keys are built in steps: a value becomes
 * text, the text is brought to a fixed width, and the segments worked out at parse time tell which
 * stretches of it turn into ordered number bytes. The tree points into the caller's column list,
 * so that list must stay in place while the expression is in use, and each record must have the
 * layout it describes.
 */
#include "data/xbase/tag_expression.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "data/xbase/julian_date.h"

namespace qv::data::xbase {

// The parser picks between Concat and ConcatTrim, or Add and Sub, from the operand types. A new
// function needs an entry here, a branch in call() and a case in eval().
enum class Op {
    Field, Literal, Concat, ConcatTrim, Add, Sub, Not, And, Or, Compare, Contains,
    Str, Dtos, Dtoc, Ctod, Val, Iif, Upper, Deleted, Substr, Trim, Left, Right
};

// Eq and ExactEq differ for texts alone, in compareValues(); related() treats them alike for
// numbers, dates and logical values.
enum class Rel { Eq, ExactEq, Ne, Lt, Le, Gt, Ge };

// One operation of the tree. Which members carry meaning depends on op, and eval() reads them
// without checking, so whoever builds a node must fill in what its op needs.
struct TagExpression::Node {
    Op op = Op::Literal;
    ValueKind kind = ValueKind::Char;
    // Fixed when parsing, as the widest text the node is counted on to give. A trimmed result may
    // be shorter, and keyText() pads it again.
    int length = 0;  // fixed text length of a Char result
    // Set for Op::Field and borrowed from the column list given to parse(). Reallocating or
    // destroying that list leaves this pointer dangling.
    const FieldDef* field = nullptr;
    ExprValue literal;
    int a = 0, b = 0;  // STR length/decimals, SUBSTR start/length, LEFT/RIGHT count
    Rel rel = Rel::Eq;
    std::vector<std::unique_ptr<Node>> args;
};

namespace {

using Node = TagExpression::Node;

// Recursive descent with one method per precedence level, each returning an owned subtree, or null
// once fail() has recorded a reason. pos_ moves forward through the text and stays at or below its
// size, which the unsigned subtractions and substr calls depend on.
class Parser {
public:
    Parser(std::string_view text, const std::vector<FieldDef>& fields) : s_(text), fields_(fields) {}

    // Parses the whole text as one expression. why is written on failure and left untouched on
    // success.
    std::unique_ptr<Node> parseAll(std::string& why) {
        auto n = logical();
        skipSpace();
        // The grammar stops quietly at the first thing it cannot use, so leftovers must be
        // rejected here: in "A = B = C" the second "=" is one, since comparisons do not chain. The
        // position reported counts from 1.
        if (n && pos_ != s_.size()) fail("unexpected text at " + std::to_string(pos_ + 1));
        if (!error_.empty()) { why = error_; return nullptr; }
        return n;
    }

private:
    // Keeps the first reason. Outer levels may fail again while unwinding, and their messages
    // would hide the real cause.
    void fail(std::string why) { if (error_.empty()) error_ = std::move(why); }
    void skipSpace() { while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_; }
    // Matches w without regard to case in the expression, but w itself must be upper case. Leading
    // blanks stay consumed even without a match, which is harmless because blanks between tokens
    // mean nothing.
    bool eatWord(std::string_view w) {
        skipSpace();
        if (s_.size() - pos_ < w.size()) return false;
        for (std::size_t i = 0; i < w.size(); ++i)
            if (std::toupper(static_cast<unsigned char>(s_[pos_ + i])) != w[i]) return false;
        pos_ += w.size();
        return true;
    }
    bool eat(char c) {
        skipSpace();
        if (pos_ < s_.size() && s_[pos_] == c) { ++pos_; return true; }
        return false;
    }

    // Builds a node with a logical result. r is null for .NOT., which then has a single argument.
    static std::unique_ptr<Node> logicalNode(Op op, std::unique_ptr<Node> l, std::unique_ptr<Node> r) {
        auto n = std::make_unique<Node>();
        n->op = op;
        n->kind = ValueKind::Logical;
        n->length = 1;
        n->args.push_back(std::move(l));
        if (r) n->args.push_back(std::move(r));
        return n;
    }

    // .OR. binds loosest, then .AND., .NOT., the comparisons, "+" and "-".
    std::unique_ptr<Node> logical() {
        // Parentheses and function arguments come back through here, so this count limits how deep
        // they recurse. The outermost expression takes one of the 64 levels. Error returns skip
        // the decrement, which does no harm because an error ends the parse.
        if (++depth_ > 64) { fail("expression nested too deeply"); return nullptr; }
        auto left = conjunction();
        while (left && eatWord(".OR.")) {
            auto right = conjunction();
            if (!right) return nullptr;
            if (left->kind != ValueKind::Logical || right->kind != ValueKind::Logical) { fail(".OR. needs logical values"); return nullptr; }
            // The tree so far becomes the left child, so equal operators group from the left: A
            // .OR. B .OR. C is (A .OR. B) .OR. C.
            left = logicalNode(Op::Or, std::move(left), std::move(right));
        }
        --depth_;
        return left;
    }

    std::unique_ptr<Node> conjunction() {
        auto left = negation();
        while (left && eatWord(".AND.")) {
            auto right = negation();
            if (!right) return nullptr;
            if (left->kind != ValueKind::Logical || right->kind != ValueKind::Logical) { fail(".AND. needs logical values"); return nullptr; }
            left = logicalNode(Op::And, std::move(left), std::move(right));
        }
        return left;
    }

    std::unique_ptr<Node> negation() {
        if (eatWord(".NOT.")) {
            // A run of .NOT. calls itself without passing through logical(), so it has to count
            // its own depth.
            if (++depth_ > 64) { fail("expression nested too deeply"); return nullptr; }
            auto inner = negation();
            --depth_;
            if (!inner) return nullptr;
            if (inner->kind != ValueKind::Logical) { fail(".NOT. needs a logical value"); return nullptr; }
            return logicalNode(Op::Not, std::move(inner), nullptr);
        }
        // .NOT. covers a whole comparison: .NOT. X = 1 negates the result of X = 1. To the right
        // of a relation, .NOT. needs parentheses, because additive() does not accept it.
        return comparison();
    }

    // Consumes a relation sign if one is next. "$" is reported through contains, with Eq as a
    // filler value so that the result counts as found.
    std::optional<Rel> relation(bool& contains) {
        skipSpace();
        contains = false;
        const std::string_view rest = s_.substr(pos_);
        struct Word { std::string_view text; Rel rel; };
        // Tried in order, so the two-character signs must come before their one-character
        // beginnings. With "<" ahead of "<=", the "=" would be left over and break the right
        // operand.
        static constexpr Word words[] = {{"==", Rel::ExactEq}, {"<>", Rel::Ne}, {"!=", Rel::Ne}, {"<=", Rel::Le},
                                         {">=", Rel::Ge},      {"=", Rel::Eq},  {"#", Rel::Ne},  {"<", Rel::Lt},
                                         {">", Rel::Gt}};
        if (rest.starts_with("$")) { ++pos_; contains = true; return Rel::Eq; }
        for (const auto& w : words)
            if (rest.starts_with(w.text)) { pos_ += w.text.size(); return w.rel; }
        return std::nullopt;
    }

    std::unique_ptr<Node> comparison() {
        auto left = additive();
        if (!left) return nullptr;
        bool contains = false;
        const auto rel = relation(contains);
        if (!rel) return left;
        auto right = additive();
        if (!right) return nullptr;
        // No conversion between types takes place, so a number column compared with a text literal
        // is refused here. compareValues() counts on this and looks at the left operand's kind
        // alone.
        if (left->kind != right->kind) { fail("a comparison needs two values of one type"); return nullptr; }
        if (contains && left->kind != ValueKind::Char) { fail("$ needs two texts"); return nullptr; }
        // True and false have no order; compareValues() passes related() just equal or different
        // for them.
        if (left->kind == ValueKind::Logical && *rel != Rel::Eq && *rel != Rel::ExactEq && *rel != Rel::Ne) {
            fail("logical values compare only for equality");
            return nullptr;
        }
        auto n = logicalNode(contains ? Op::Contains : Op::Compare, std::move(left), std::move(right));
        n->rel = *rel;
        return n;
    }

    // Reads a chain of "+" and "-" from left to right with equal rank, and chooses the operation
    // from the operand types. A date plus or minus a number moves by days, and a date minus a date
    // gives the number of days between them. A number plus a date is refused.
    std::unique_ptr<Node> additive() {
        auto left = primary();
        while (left) {
            bool minus = false;
            if (eat('+')) minus = false;
            else if (peekMinus()) minus = true;
            else break;
            auto right = primary();
            if (!right) return nullptr;
            auto n = std::make_unique<Node>();
            const ValueKind l = left->kind, r = right->kind;
            if (l == ValueKind::Char && r == ValueKind::Char) {
                n->op = minus ? Op::ConcatTrim : Op::Concat;
                n->kind = ValueKind::Char;
                n->length = left->length + right->length;
            } else if (l == ValueKind::Num && r == ValueKind::Num) {
                n->op = minus ? Op::Sub : Op::Add;
                n->kind = ValueKind::Num;
                // The same width that text() uses when it prints a computed number, so the key
                // text of such a number fills its length exactly.
                n->length = 20;
            } else if (l == ValueKind::Date && r == ValueKind::Num) {
                n->op = minus ? Op::Sub : Op::Add;
                n->kind = ValueKind::Date;
                n->length = 8;
            } else if (minus && l == ValueKind::Date && r == ValueKind::Date) {
                n->op = Op::Sub;
                n->kind = ValueKind::Num;
                n->length = 20;
            } else {
                fail(std::string("\"") + (minus ? "-" : "+") + "\" needs two texts or two numbers");
                return nullptr;
            }
            n->args.push_back(std::move(left));
            n->args.push_back(std::move(right));
            left = std::move(n);
        }
        return left;
    }

    // Despite the name, consumes the minus sign when it finds one. The arrow of an alias is left
    // alone.
    bool peekMinus() {
        skipSpace();
        if (pos_ < s_.size() && s_[pos_] == '-' && s_.substr(pos_, 2) != "->") { ++pos_; return true; }
        return false;
    }

    // Accepts a plain whole-number literal from 0 to 4096. Widths must be known at parse time
    // because key lengths are fixed, so a column or even 2+3 is refused. Writing the range test as
    // a negation also turns away a value that is not a number.
    std::optional<int> constantInt(const std::unique_ptr<Node>& n) {
        if (!n || n->op != Op::Literal || n->kind != ValueKind::Num) {
            fail("a length must be a number");
            return std::nullopt;
        }
        const double v = n->literal.number;
        if (!(v >= 0 && v <= 4096) || v != std::floor(v)) { fail("a length is out of range"); return std::nullopt; }
        return static_cast<int>(v);
    }

    std::unique_ptr<Node> primary() {
        skipSpace();
        if (pos_ >= s_.size()) { fail("expression ends too early"); return nullptr; }
        const char c = s_[pos_];
        // Parentheses leave no node of their own, so (NAME) gives the same tree as NAME.
        if (c == '(') {
            ++pos_;
            auto n = logical();
            if (!eat(')')) { fail("missing )"); return nullptr; }
            return n;
        }
        if (c == '"' || c == '\'') {
            // The text runs to the next quote of the same sort, with no escape sign. A text
            // containing one sort of quote has to be enclosed in the other.
            const auto end = s_.find(c, pos_ + 1);
            if (end == std::string_view::npos) { fail("unterminated text"); return nullptr; }
            auto n = std::make_unique<Node>();
            n->literal.text = std::string(s_.substr(pos_ + 1, end - pos_ - 1));
            n->length = static_cast<int>(n->literal.text.size());
            pos_ = end + 1;
            return n;
        }
        // A minus reaches this point just where an operand is expected, so it is the sign of a
        // literal. In A-1 additive() has already taken it as an operator, while A--1 subtracts -1.
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '-') {
            std::size_t start = pos_++;
            // A point followed by a letter ends the number, because it opens a dotted word: in
            // QTY>5.AND.PAID the literal is 5 and .AND. stays whole.
            while (pos_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[pos_])) ||
                                        (s_[pos_] == '.' && !(pos_ + 1 < s_.size() && std::isalpha(static_cast<unsigned char>(s_[pos_ + 1]))))))
                ++pos_;
            if (pos_ - start == 1 && s_[start] == '-') { fail("a number is missing after -"); return nullptr; }
            auto n = std::make_unique<Node>();
            n->kind = ValueKind::Num;
            n->literal.kind = ValueKind::Num;
            n->literal.number = std::strtod(std::string(s_.substr(start, pos_ - start)).c_str(), nullptr);
            n->length = 20;
            return n;
        }
        if (eatWord(".T.") || eatWord(".F.")) {
            auto n = std::make_unique<Node>();
            n->kind = ValueKind::Logical;
            n->literal.kind = ValueKind::Logical;
            // pos_ now stands just after the closing point, so two back is the letter T or F.
            n->literal.logical = std::toupper(static_cast<unsigned char>(s_[pos_ - 2])) == 'T';
            n->length = 1;
            return n;
        }
        if (!(std::isalpha(static_cast<unsigned char>(c)) || c == '_')) { fail(std::string("unexpected character ") + c); return nullptr; }
        std::size_t start = pos_;
        while (pos_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '_')) ++pos_;
        std::string name(s_.substr(start, pos_ - start));
        for (auto& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        // An opening parenthesis decides between function and column, so a column named LEFT can
        // still be used as long as none follows it.
        if (eat('(')) return call(name);
        // A column, optionally written with its table's alias ("CUST->NAME").
        skipSpace();
        if (s_.substr(pos_, 2) == "->") {
            pos_ += 2;
            skipSpace();
            start = pos_;
            while (pos_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '_')) ++pos_;
            // The column name replaces the alias, which is dropped without being checked:
            // CUST->NAME and NAME give the same node.
            name = std::string(s_.substr(start, pos_ - start));
            // The name is in upper case by now, so the column list must hold upper-case names for
            // the exact comparison below to match.
            for (auto& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        }
        for (const auto& f : fields_)
            if (f.name == name) {
                if (f.type == 'M') { fail("memo column " + name + " cannot be used in an expression"); return nullptr; }
                auto n = std::make_unique<Node>();
                n->op = Op::Field;
                // Points at the list element itself, not at a copy; this is where the lifetime tie
                // to the caller's list comes from.
                n->field = &f;
                n->length = f.length;
                n->kind = f.type == 'C' ? ValueKind::Char
                          : f.type == 'D' ? ValueKind::Date
                          : f.type == 'L' ? ValueKind::Logical
                                          : ValueKind::Num;
                return n;
            }
        fail("unknown column " + name);
        return nullptr;
    }

    // Parses the arguments, the opening parenthesis being already consumed, then checks them and
    // fills in one node. Constant widths move into a and b and their argument nodes are dropped,
    // so eval() finds just the values it has to compute. The node starts as Char, and branches
    // with another result type must set kind.
    std::unique_ptr<Node> call(const std::string& name) {
        std::vector<std::unique_ptr<Node>> args;
        if (!eat(')')) {
            do {
                auto a = logical();
                if (!a) return nullptr;
                args.push_back(std::move(a));
            } while (eat(','));
            if (!eat(')')) { fail("missing ) after the arguments of " + name); return nullptr; }
        }
        auto n = std::make_unique<Node>();
        auto need = [&](std::size_t lo, std::size_t hi) {
            if (args.size() < lo || args.size() > hi) { fail("wrong number of arguments for " + name); return false; }
            return true;
        };
        // Reads args[i] without a bounds check, so need() has to succeed first; the || chains
        // below keep that order.
        auto kindOf = [&](std::size_t i, ValueKind k) {
            if (args[i]->kind != k) { fail("wrong argument type for " + name); return false; }
            return true;
        };
        if (name == "STR") {
            if (!need(1, 3) || !kindOf(0, ValueKind::Num)) return nullptr;
            n->op = Op::Str;
            // STR(QTY) without widths gives ten characters and no decimals.
            n->a = 10;
            n->b = 0;
            if (args.size() > 1) { auto v = constantInt(args[1]); if (!v) return nullptr; n->a = *v; }
            if (args.size() > 2) { auto v = constantInt(args[2]); if (!v) return nullptr; n->b = *v; }
            // The upper limit keeps the result well inside the 96-byte buffer of formatStr().
            if (n->a < 1 || n->a > 64) { fail("STR length out of range"); return nullptr; }
            n->length = n->a;
            args.resize(1);
        } else if (name == "DTOS") {
            if (!need(1, 1) || !kindOf(0, ValueKind::Date)) return nullptr;
            n->op = Op::Dtos;
            n->length = 8;
        } else if (name == "DTOC") {
            if (!need(1, 1) || !kindOf(0, ValueKind::Date)) return nullptr;
            n->op = Op::Dtoc;
            n->length = 8;
        } else if (name == "CTOD") {
            if (!need(1, 1) || !kindOf(0, ValueKind::Char)) return nullptr;
            n->op = Op::Ctod;
            n->kind = ValueKind::Date;
            n->length = 8;
        } else if (name == "VAL") {
            if (!need(1, 1) || !kindOf(0, ValueKind::Char)) return nullptr;
            n->op = Op::Val;
            n->kind = ValueKind::Num;
            n->length = 20;
        } else if (name == "IIF") {
            if (!need(3, 3) || !kindOf(0, ValueKind::Logical)) return nullptr;
            if (args[1]->kind != args[2]->kind) { fail("IIF needs two values of one type"); return nullptr; }
            n->op = Op::Iif;
            n->kind = args[1]->kind;
            // The key must have room for either branch, so the longer one sets the width.
            n->length = std::max(args[1]->length, args[2]->length);
        } else if (name == "UPPER") {
            if (!need(1, 1) || !kindOf(0, ValueKind::Char)) return nullptr;
            n->op = Op::Upper;
            n->length = args[0]->length;
        } else if (name == "DELETED") {
            if (!need(0, 0)) return nullptr;
            n->op = Op::Deleted;
            n->kind = ValueKind::Logical;
            n->length = 1;
        } else if (name == "SUBSTR") {
            if (!need(2, 3) || !kindOf(0, ValueKind::Char)) return nullptr;
            auto st = constantInt(args[1]);
            if (!st) return nullptr;
            // Positions count from 1, and a start of 0 is taken as 1, so that eval() can subtract
            // 1 without going below zero.
            n->a = std::max(1, *st);
            // Without a length the rest of the text is taken: from position 4 of a 10-character
            // column that is 10 - 4 + 1 = 7. A start beyond the end gives 0 rather than a negative
            // width.
            n->b = std::max(0, args[0]->length - n->a + 1);
            if (args.size() > 2) { auto l = constantInt(args[2]); if (!l) return nullptr; n->b = *l; }
            n->op = Op::Substr;
            n->length = n->b;
            args.resize(1);
        } else if (name == "TRIM" || name == "RTRIM") {
            if (!need(1, 1) || !kindOf(0, ValueKind::Char)) return nullptr;
            n->op = Op::Trim;
            n->length = args[0]->length;
        } else if (name == "LEFT" || name == "RIGHT") {
            if (!need(2, 2) || !kindOf(0, ValueKind::Char)) return nullptr;
            auto l = constantInt(args[1]);
            if (!l) return nullptr;
            n->op = name == "LEFT" ? Op::Left : Op::Right;
            n->a = *l;
            n->length = *l;
            args.resize(1);
        } else {
            fail("unknown function " + name);
            return nullptr;
        }
        n->args = std::move(args);
        return n;
    }

    std::string_view s_;
    const std::vector<FieldDef>& fields_;
    std::size_t pos_ = 0;
    int depth_ = 0;
    std::string error_;
};

// Right-aligns v in len characters with dec decimals. A number that does not fit becomes all
// asterisks, as in dBASE: 1234.5 with length 5 and one decimal needs six characters and gives
// "*****". A result cut off by the buffer is still longer than the widths used here, so it takes
// the same path.
std::string formatStr(double v, int len, int dec) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%*.*f", len, dec, v);
    std::string s(buf);
    if (static_cast<int>(s.size()) > len) return std::string(static_cast<std::size_t>(len), '*');
    return s;
}

double fieldNumber(std::string_view raw) {
    // strtod needs a terminating zero, which a slice of a record lacks; without the copy it could
    // read on into the next column. Blank text gives 0, and trailing non-numeric text is ignored,
    // so VAL("12AB") is 12.
    std::string t(raw);
    return std::strtod(t.c_str(), nullptr);
}

// MM/DD/YY, as dBASE shows dates by default.
std::string dateText(long julian) {
    // Day numbers of 0 and below stand for an empty date. dateFromText() turns this blank form
    // back into 0.
    if (julian <= 0) return "  /  /  ";
    int y = 0, m = 0, d = 0;
    ymdFromJulian(julian, y, m, d);
    char buf[16];
    // Each remainder keeps its part to two digits, so the result has the eight characters that
    // call() promises for DTOC.
    std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", m % 100, d % 100, y % 100);
    return buf;
}

// MM/DD/YY or MM/DD/YYYY; two-digit years are of the 1900s. 0 for anything else.
long dateFromText(std::string_view t) {
    // k tells which of month, day and year is being read. digits counts the characters of each
    // part, since the value alone cannot tell a missing part from a zero.
    int part[3] = {0, 0, 0}, digits[3] = {0, 0, 0}, k = 0;
    for (char c : t) {
        // Blanks ahead of a part are skipped. After the digits of a part, a blank ends the reading
        // instead.
        if (c == ' ' && digits[k] == 0) continue;
        if (c >= '0' && c <= '9') { part[k] = part[k] * 10 + (c - '0'); ++digits[k]; }
        else if ((c == '/' || c == '-' || c == '.') && k < 2) ++k;
        else if (c == ' ') break;
        else return 0;
    }
    if (k != 2 || digits[0] == 0 || digits[1] == 0 || digits[2] == 0) return 0;
    const int year = digits[2] <= 2 ? 1900 + part[2] : part[2];
    return julianFromYmd(year, part[0], part[1]);
}

// Orders texts as if the shorter one were filled up with blanks, so "AB" and "AB  " are equal.
// Bytes compare as unsigned; with a signed char, those above 127 would sort before the letters.
int compareTexts(std::string_view a, std::string_view b) {
    const std::size_t n = std::max(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(i < a.size() ? a[i] : ' ');
        const auto y = static_cast<unsigned char>(i < b.size() ? b[i] : ' ');
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

// Turns a three-way result, negative, zero or positive, into the answer for one relation.
bool related(Rel rel, int c) {
    switch (rel) {
    case Rel::Eq:
    case Rel::ExactEq: return c == 0;
    case Rel::Ne: return c != 0;
    case Rel::Lt: return c < 0;
    case Rel::Le: return c <= 0;
    case Rel::Gt: return c > 0;
    case Rel::Ge: return c >= 0;
    }
    return false;
}

ExprValue eval(const Node& n, std::span<const char> rec);

// Evaluates both sides and compares them by the type that the parser made sure they share. Dates
// compare as their day numbers.
bool compareValues(const Node& n, std::span<const char> rec) {
    const ExprValue l = eval(*n.args[0], rec), r = eval(*n.args[1], rec);
    switch (n.args[0]->kind) {
    case ValueKind::Char:
        // "=" is true when the left text begins with the right one; "==" wants both equal.
        if (n.rel == Rel::ExactEq) return l.text == r.text;
        if (n.rel == Rel::Eq || n.rel == Rel::Ne) {
            // Blanks count here, unlike in the ordering relations: "SMITH" = "SM" is true, "SM" =
            // "SMITH" is false, and an empty right text matches everything. "<>" is the exact
            // opposite of "=".
            const bool begins = l.text.compare(0, r.text.size(), r.text) == 0 && l.text.size() >= r.text.size();
            return n.rel == Rel::Eq ? begins : !begins;
        }
        return related(n.rel, compareTexts(l.text, r.text));
    case ValueKind::Logical: return related(n.rel, l.logical == r.logical ? 0 : 1);
    case ValueKind::Num:
    case ValueKind::Date: return related(n.rel, l.number < r.number ? -1 : l.number > r.number ? 1 : 0);
    }
    return false;
}

// Computes one node by first computing its arguments on the same record. The casts and argument
// indexes rest on the parser's checks. Computed numbers and dates leave text empty, so callers
// wanting text go through TagExpression::text().
ExprValue eval(const Node& n, std::span<const char> rec) {
    ExprValue v;
    v.kind = n.kind;
    switch (n.op) {
    case Op::Literal:
        return n.literal;
    case Op::Field: {
        // Looks straight into the record without a length check, so rec must reach at least to the
        // end of this column.
        const auto raw = std::string_view(rec.data() + n.field->offset, static_cast<std::size_t>(n.field->length));
        switch (n.kind) {
        case ValueKind::Char: v.text = std::string(raw); break;
        // The raw characters are kept beside the number so that text() can return the column as it
        // is stored, with its own width and decimals.
        case ValueKind::Num: v.number = fieldNumber(raw); v.text = std::string(raw); break;
        case ValueKind::Date: v.number = static_cast<double>(date4long(raw)); v.text = std::string(raw); break;
        case ValueKind::Logical: v.logical = raw[0] == 'T' || raw[0] == 't' || raw[0] == 'Y' || raw[0] == 'y'; break;
        }
        return v;
    }
    case Op::Concat: v.text = eval(*n.args[0], rec).text + eval(*n.args[1], rec).text; return v;
    case Op::ConcatTrim: {
        // dBASE's "-" on texts: the left text's trailing blanks move to the end.
        std::string left = eval(*n.args[0], rec).text;
        std::size_t blanks = 0;
        while (!left.empty() && left.back() == ' ') { left.pop_back(); ++blanks; }
        // Putting the blanks back keeps the total width: "AB  " - "C" gives "ABC  ", five
        // characters like the two operands together.
        v.text = left + eval(*n.args[1], rec).text + std::string(blanks, ' ');
        return v;
    }
    case Op::Add: v.number = eval(*n.args[0], rec).number + eval(*n.args[1], rec).number; return v;
    case Op::Sub: v.number = eval(*n.args[0], rec).number - eval(*n.args[1], rec).number; return v;
    case Op::Not: v.logical = !eval(*n.args[0], rec).logical; return v;
    case Op::And: v.logical = eval(*n.args[0], rec).logical && eval(*n.args[1], rec).logical; return v;
    case Op::Or: v.logical = eval(*n.args[0], rec).logical || eval(*n.args[1], rec).logical; return v;
    case Op::Compare: v.logical = compareValues(n, rec); return v;
    case Op::Contains: {
        // The left operand is the text looked for: "AB" $ NAME asks whether NAME contains AB.
        // Trailing blanks of a column on the left are part of the search.
        const std::string needle = eval(*n.args[0], rec).text, hay = eval(*n.args[1], rec).text;
        v.logical = hay.find(needle) != std::string::npos;
        return v;
    }
    case Op::Dtoc: v.text = dateText(static_cast<long>(eval(*n.args[0], rec).number)); return v;
    case Op::Ctod: v.number = static_cast<double>(dateFromText(eval(*n.args[0], rec).text)); return v;
    case Op::Val: v.number = fieldNumber(eval(*n.args[0], rec).text); return v;
    case Op::Str: v.text = formatStr(eval(*n.args[0], rec).number, n.a, n.b); return v;
    case Op::Dtos: v.text = date4assign(static_cast<long>(eval(*n.args[0], rec).number)); return v;
    // Just the chosen branch is evaluated. It can be returned as it is, because both branches have
    // the kind of this node.
    case Op::Iif: return eval(*n.args[eval(*n.args[0], rec).logical ? 1 : 2], rec);
    case Op::Upper:
        v.text = eval(*n.args[0], rec).text;
        for (auto& c : v.text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return v;
    // The first byte of a dBASE record is its deletion mark, an asterisk when deleted. An empty
    // record counts as not deleted.
    case Op::Deleted: v.logical = !rec.empty() && rec[0] == '*'; return v;
    case Op::Substr: {
        const auto s = eval(*n.args[0], rec).text;
        const auto start = static_cast<std::size_t>(n.a - 1);
        // With SUBSTR("ABCDEF",3,2) start is 2 and the result "CD". The test is needed because the
        // text may be shorter than its parsed length, after TRIM for instance, and substr throws
        // when the start lies beyond the end.
        v.text = start < s.size() ? s.substr(start, static_cast<std::size_t>(n.b)) : std::string();
        return v;
    }
    case Op::Trim: {
        v.text = eval(*n.args[0], rec).text;
        while (!v.text.empty() && v.text.back() == ' ') v.text.pop_back();
        return v;
    }
    case Op::Left: v.text = eval(*n.args[0], rec).text.substr(0, static_cast<std::size_t>(n.a)); return v;
    case Op::Right: {
        const auto s = eval(*n.args[0], rec).text;
        // A count larger than the text takes all of it; without the limit the subtraction below
        // would wrap around. Trailing blanks count as characters, so RIGHT("ABC  ",2) is two
        // blanks.
        const auto k = std::min(s.size(), static_cast<std::size_t>(n.a));
        v.text = s.substr(s.size() - k);
        return v;
    }
    }
    return v;
}

}  // namespace

// Parses the text, then works out once how its key text divides into text and number segments,
// which storedKey() and storedKeyLength() use from then on. fields must outlive the returned
// expression.
std::optional<TagExpression> TagExpression::parse(std::string_view text, const std::vector<FieldDef>& fields,
                                                  std::string& why) {
    Parser p(text, fields);
    auto root = p.parseAll(why);
    if (!root) return std::nullopt;
    TagExpression e;
    e.root_ = std::move(root);
    e.source_ = std::string(text);
    // The parts of the key text, for its stored form: a joined text splits into its pieces.
    std::vector<Segment> parts;
    // Walks the pieces of a "+" join from left to right. For NAME+STR(QTY,5)+CODE with columns of
    // 10 and 3 characters it gives text 10, number 5, text 3. A lambda cannot name itself, so it
    // receives itself as self.
    auto flatten = [&](auto& self, const Node& n) -> void {
        if (n.op == Op::Concat) {
            self(self, *n.args[0]);
            self(self, *n.args[1]);
        } else if (n.op == Op::Str) {
            parts.push_back(Segment{true, n.length});
        } else if (!parts.empty() && !parts.back().number) {
            // Neighbouring texts merge into one segment, since their bytes are stored unchanged
            // anyway. A "-" join counts as a single text, because the blanks it moves shift where
            // its right part begins.
            parts.back().textLength += n.length;
        } else {
            parts.push_back(Segment{false, n.length});
        }
    };
    if (e.root_->kind == ValueKind::Num) parts.push_back(Segment{true, e.keyLength()});
    else if (e.root_->kind == ValueKind::Char) flatten(flatten, *e.root_);
    else parts.push_back(Segment{false, e.keyLength()});
    e.segments_ = std::move(parts);
    return e;
}

// Defined here because destroying the unique_ptr needs the complete Node, which the header just
// declares. Moving leaves root_ null, so a moved-from expression must not be evaluated before it
// is assigned again.
TagExpression::TagExpression(TagExpression&&) noexcept = default;
TagExpression& TagExpression::operator=(TagExpression&&) noexcept = default;
TagExpression::~TagExpression() = default;

ExprValue TagExpression::evaluate(std::span<const char> record) const { return eval(*root_, record); }

std::string TagExpression::text(std::span<const char> record) const {
    const ExprValue v = evaluate(record);
    switch (v.kind) {
    case ValueKind::Char: return v.text;
    case ValueKind::Logical: return v.logical ? "T" : "F";
    case ValueKind::Date: return date4assign(static_cast<long>(v.number));
    case ValueKind::Num:
        // A column returns its stored characters. Other numeric results may have no text at all, a
        // literal among them, so they are printed in 20 characters with four decimals; values that
        // differ beyond the fourth decimal get the same key.
        if (root_->op == Op::Field) return v.text;
        return formatStr(v.number, 20, 4);
    }
    return {};
}

std::string TagExpression::keyText(std::span<const char> record) const {
    std::string s = text(record);
    // Pads trimmed results with blanks and cuts longer ones, so that each segment can be found by
    // its width.
    s.resize(static_cast<std::size_t>(keyLength()), ' ');
    return s;
}

// For an expression that is not logical this is false, because the logical member keeps its
// default.
bool TagExpression::truth(std::span<const char> record) const { return evaluate(record).logical; }

int TagExpression::keyLength() const {
    switch (root_->kind) {
    case ValueKind::Logical: return 1;
    case ValueKind::Date: return 8;
    default: return root_->length;
    }
}

ValueKind TagExpression::kind() const { return root_->kind; }

namespace {

// Eight bytes whose unsigned order is the numbers' order: the sign bit flipped for positive
// values, every bit for negative ones.
void appendOrderedNumber(std::string& out, std::string_view text) {
    std::string t(text);
    double v = 0;
    if (t.find('*') != std::string::npos) v = HUGE_VAL;  // too wide for its column
    else v = std::strtod(t.c_str(), nullptr);
    // A small negative result can print as -0.0000, whose sign bit would otherwise sort it below 0
    // as a different key.
    if (v == 0 || std::isnan(v)) v = 0;  // -0 and 0 are one key
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    // Positive doubles already order by their bits and need just the top bit to lie above the
    // negatives. Negative ones order backwards, so all their bits are flipped. The leading bytes
    // become 40 0F for -1, 80 00 for 0 and BF F0 for 1.
    bits = (bits >> 63) ? ~bits : bits | (std::uint64_t{1} << 63);
    // The highest byte goes first whatever the machine's byte order, so that comparing bytes from
    // the left compares the numbers.
    for (int i = 7; i >= 0; --i) out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
}

}  // namespace

// Cuts the key text into its segments by width, copying texts and converting numbers. The input
// may be a full key text or just its beginning.
std::string TagExpression::storedKey(std::string_view keyText) const {
    std::string out;
    std::size_t pos = 0;
    for (const auto& seg : segments_) {
        // Stops before a segment that has no characters; converting an empty number piece would
        // add the bytes of 0 to a prefix.
        if (pos >= keyText.size()) break;
        const auto piece = keyText.substr(pos, static_cast<std::size_t>(seg.textLength));
        pos += piece.size();
        if (seg.number) {
            appendOrderedNumber(out, piece);
        } else {
            out.append(piece);
            if (piece.size() < static_cast<std::size_t>(seg.textLength)) break;  // a prefix
        }
    }
    return out;
}

// Gives the same bytes as storedKey(keyText(record)). The shortcut for a plain text column avoids
// evaluating the tree and needs the record to cover that column.
std::string TagExpression::storedKeyOf(std::span<const char> record) const {
    // The commonest tag, one character column: its bytes are the stored key.
    const Node& n = *root_;
    if (n.op == Op::Field && n.kind == ValueKind::Char && segments_.size() == 1 && !segments_[0].number &&
        segments_[0].textLength == keyLength()) {
        std::string key(record.data() + n.field->offset, static_cast<std::size_t>(n.field->length));
        key.resize(static_cast<std::size_t>(keyLength()), ' ');
        return key;
    }
    return storedKey(keyText(record));
}

int TagExpression::storedKeyLength() const {
    int n = 0;
    // Can differ from keyLength(), since a number takes eight bytes whatever its text width:
    // segments of text 10, number 5 and text 3 have 18 characters of key text but 21 stored bytes.
    for (const auto& seg : segments_) n += seg.number ? 8 : seg.textLength;
    return n;
}

}  // namespace qv::data::xbase
