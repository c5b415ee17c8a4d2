/*
 * Compiles expression text into an operand, which is a field, a constant, or step code stored in
 * the constant buffer under type X. The entry points hand the text to a recursive routine that
 * splits it into tokens and reduces function calls first, then array references, then operators,
 * innermost parentheses first; each step writes its result to a fresh temporary that later steps
 * read. Arguments and subscripts recurse with the same State, so their steps land earlier in the
 * same code. The last constant and the last array reference are kept in members that the next
 * operand overwrites, so they must be used at once. Errors are reported, then thrown, and end at
 * the entry points as an empty result.
 */
#include "language/compiler/expr_compiler.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cstring>
#include <limits>
#include <list>

#include "language/compiler/compiler_messages.h"
#include "language/source/statement_tokenizer.h"
#include "language/source/user_constants.h"
#include "language/vocabulary/vocabulary.h"

namespace qv::lang {
namespace {

// Operators of one level run left to right, so * / and ^ have no precedence among themselves, and
// neither have .AND. and .OR.
struct OpInfo {
    std::string_view text;
    std::uint8_t code;
    int level;
};

// Operator texts, their codes and levels (1 binds first).
constexpr OpInfo kOps[] = {
    {"*", 3, 1},   {"/", 4, 1},   {"^", 5, 1},    {"+", 1, 2},     {"-", 2, 2},   {"=", 7, 3},
    {"<", 8, 3},   {">", 9, 3},   {"<>", 10, 3},  {"><", 10, 3},   {"#", 10, 3},  {">=", 11, 3},
    {"=>", 11, 3}, {"<=", 12, 3}, {"=<", 12, 3},  {"$", 6, 3},     {".NOT.", 14, 4}, {".N.", 14, 4},
    {".AND.", 13, 5}, {".A.", 13, 5}, {".OR.", 15, 5}, {".O.", 15, 5},
};

const OpInfo* findOp(std::string_view t) {
    for (const auto& op : kOps)
        if (op.text == t) return &op;
    return nullptr;
}

// Anything made only of operator characters is an operator token, known or not.
bool looksLikeOperator(std::string_view t) {
    if (findOp(t)) return true;
    if (t.empty()) return false;
    // A run such as "==" has no table entry but still counts as an operator, so nested reports it
    // as a bad operator instead of trying it as an operand.
    return std::all_of(t.begin(), t.end(), [](char c) { return c == '<' || c == '=' || c == '>'; });
}

// Low byte first: 300 is stored as 2C 01.
void put16(std::vector<std::uint8_t>& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

bool allDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// from_chars accepts no leading plus, so it is removed first. Trailing characters and overflow
// both fail.
bool parseInt64(std::string_view s, long long& out) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

}  // namespace

// The compile of one top-level expression: its code and its temporaries.
struct ExprCompiler::State {
    ExprCodeWriter writer;
    // Index of the temporary taken last, -1 before the first.
    std::int32_t tempCtr = -1;
    // Byte offset of the temporary the latest step wrote; compileTop puts the final one in the
    // code header.
    std::int32_t lastTarget = -1;
    // The whole top-level text, so that a size error deep inside a subscript still shows the full
    // expression.
    std::string text;
    std::int32_t depth = 0;  // calls and subscripts nested around the text being compiled
};


ExprCompiler::ExprCompiler(CompileTarget& target, Diagnostics& diag, ExprCompileConfig config)
    : target_(target), diag_(diag), config_(config), style_(target.style()) {}

// Never returns, so the code after a call to it may rely on the tested condition.
void ExprCompiler::fail(std::string_view message, std::string_view text) {
    diag_.error(message, text);
    errorsRecorded_ = true;
    throw Failed{};
}

// Unlike SaveConst it leaves lastConst_ alone and fails by itself when the buffer is full.
std::int32_t ExprCompiler::putConst(std::span<const std::uint8_t> entry) {
    auto off = target_.putConst(entry);
    if (off < 0) fail(compiler_msg::ConstBufferFull, {});
    return off;
}

std::int32_t ExprCompiler::SaveConst(char type, std::string_view data, std::uint8_t dec, std::uint16_t size) {
    std::vector<std::uint8_t> e;
    e.push_back(static_cast<std::uint8_t>(type));
    switch (type) {
    case 'A':
        e.push_back(0);
        put16(e, static_cast<std::uint16_t>(data.size()));
        e.insert(e.end(), data.begin(), data.end());
        break;
    case 'N':
        e.push_back(dec);
        put16(e, size);
        e.insert(e.end(), data.begin(), data.end());
        break;
    case 'B': case 'L': case 'I': case 'R':
        e.insert(e.end(), data.begin(), data.end());
        break;
    default:  // raw bytes: array references, one-character constants
        // assign replaces the type byte pushed above, so raw entries hold the data alone.
        e.assign(data.begin(), data.end());
        break;
    }
    auto off = target_.putConst(e);
    if (off < 0) return -1;
    // The value starts at 0; ExprField sets it right after saving a number, and foldNumeric reads
    // it.
    lastConst_ = LastConst{off, type, e.size(), 0, dec};
    return off;
}

// An empty result means failure. Failed has been reported where it was thrown, so only other
// exceptions need a message here.
TParseResult ExprCompiler::compile(std::string_view text) {
    try {
        return compileTop(text);
    } catch (const Failed&) {
        return {};
    } catch (const std::exception&) {
        diag_.error(compiler_msg::FatalProblem, text);
        errorsRecorded_ = true;
        return {};
    }
}

// Treats the text as one field reference, with no operators or calls outside a subscript. With no
// State around it, CmpField compiles a subscript as an expression of its own.
TParseResult ExprCompiler::compileField(std::string_view text) {
    try {
        std::string t = config_.upcase ? UpCaseLine(text) : std::string(text);
        return CmpField(nullptr, t);
    } catch (const Failed&) {
        return {};
    } catch (const std::exception&) {
        diag_.error(compiler_msg::FatalProblem, text);
        errorsRecorded_ = true;
        return {};
    }
}

// Returns a lone operand as it stands and otherwise stores the steps as one constant. The header
// is written with a zero target first, because the final temporary is known only after the last
// step.
TParseResult ExprCompiler::compileTop(std::string_view raw) {
    State st{ExprCodeWriter(style_.udfStart, !style_.wordFunctionCodes), -1, -1, {}};
    st.text = config_.upcase ? UpCaseLine(raw) : std::string(raw);
    st.writer.header(0);
    TParseResult r = nested(st, st.text);
    if (st.writer.size() == kHeaderSize) return r;  // a single operand needs no code
    // The header can name only a temporary as the result, so a result that lies anywhere else is
    // first moved into one.
    if (!(r.typ == 'F' && r.loc == st.lastTarget)) {
        auto target = nextTemp(st);
        checkRoom(st, kOperatorStepSize);
        st.writer.op(ExprOp::Move, r, {}, target);
        st.lastTarget = target;
    }
    checkRoom(st, 1);
    st.writer.end();
    auto code = st.writer.take();
    auto final = static_cast<std::uint32_t>(st.lastTarget);
    // Puts the final offset, low byte first, into the four header bytes after the first.
    for (int i = 0; i < 4; ++i) code[1 + i] = static_cast<std::uint8_t>(final >> (8 * i));
    auto off = SaveConst('A', std::string_view(reinterpret_cast<const char*>(code.data()), code.size()));
    if (off < 0) fail(compiler_msg::ConstBufferFull, {});
    return {'X', off};
}

// Temporaries are addressed like fields, by number times spec size: with a size of 100 the third
// one is at 200. None is given back within a top-level expression, so numTempFlds limits its steps
// in total, not just its nesting.
std::int32_t ExprCompiler::nextTemp(State& st) {
    if (st.tempCtr + 1 >= style_.numTempFlds) fail(compiler_msg::TooComplex, {});
    ++st.tempCtr;
    return st.tempCtr * style_.fldSpecSize;
}

// To be called before each write with the size of that step. The writer's size includes the
// header, so the limit covers the whole code.
void ExprCompiler::checkRoom(State& st, std::size_t stepBytes) {
    // Room is kept for the end byte.
    if (st.writer.size() + stepBytes + 1 > config_.limits.codeSize) fail(compiler_msg::TooComplex, st.text);
}

// Turns a whole-number constant into an operand that carries the value itself and removes the
// constant from the buffer. "12" was saved as an R entry of 5 bytes; those are dropped and the
// operand becomes N with 12 in loc. Decimals, text and logical values stay as they are.
TParseResult ExprCompiler::foldNumeric(TParseResult op) {
    const LastConst c = lastConst_;
    // Only the constant saved last may be folded, because dropConstTail cuts from the end of the
    // buffer. Clearing lastConst_ afterwards keeps the same entry from being dropped twice.
    if (op.typ != 'C' || op.loc != c.offset) return op;
    bool integral = c.type == 'B' || c.type == 'I' || c.type == 'R' || (c.type == 'N' && c.dec == 0);
    if (!integral) return op;
    double v = c.value;
    if (v > std::numeric_limits<std::int32_t>::max() || v < std::numeric_limits<std::int32_t>::min()) return op;
    target_.dropConstTail(c.size);
    lastConst_ = {};
    return {'N', static_cast<std::int32_t>(v)};  // truncates toward zero
}

namespace {

// A token starts as Raw text and becomes an Operand once its op is valid. neg is a pending minus
// sign, used up by the step that reads the operand or by negate.
struct Tok {
    enum Kind { Open, Close, Op, Raw, Operand } kind = Raw;
    std::string text;
    OperandRef op;
    bool neg = false;
};

}  // namespace

// Reduces the text to one operand and appends the steps needed to st. Called again for each
// argument and subscript, before the step that uses it is written.
TParseResult ExprCompiler::nested(State& st, std::string_view text) {
    // Each call or subscript needs a temporary of its own, so nesting deeper than the
    // temporaries can never compile; refusing it here bounds the recursion and the passes
    // over the text before either grows with the source.
    if (st.depth > style_.numTempFlds) fail(compiler_msg::TooComplex, st.text);
    // The destructor lowers the depth on every way out, early returns and exceptions included.
    struct Level {
        std::int32_t& depth;
        explicit Level(std::int32_t& d) : depth(++d) {}
        ~Level() { --depth; }
    } level(st.depth);
    // The added parentheses make the whole text a group, so the group loop below needs no special
    // case for the outermost level.
    std::string wrapped = "(" + std::string(text) + ")";
    auto parts = ParseParts(wrapped, config_.limits.tokens, diag_);
    if (!parts) {
        errorsRecorded_ = true;
        throw Failed{};
    }
    // Done before the tokens are classified, so the replaced text decides what kind a token is.
    if (config_.userConstants)
        for (auto& p : *parts)
            if (!p.text.empty() && std::isalpha(static_cast<unsigned char>(p.text[0])))
                config_.userConstants->ChkUserConstants(p.text);

    // A list, because the operator pass keeps iterators to tokens while their neighbours are
    // erased.
    std::list<Tok> toks;
    std::size_t groups = 0;
    int depth = 0;
    for (auto& p : *parts) {
        Tok t;
        t.text = p.text;
        if (p.text == "(") {
            t.kind = Tok::Open;
            ++groups;
            ++depth;
        } else if (p.text == ")") {
            t.kind = Tok::Close;
            // Catches a closing parenthesis that comes too early, which a mere count at the end
            // would miss.
            if (--depth < 0) fail(compiler_msg::ParensUnbalanced, text);
        } else if (looksLikeOperator(p.text)) {
            t.kind = Tok::Op;
        }
        toks.push_back(std::move(t));
    }
    if (depth != 0) fail(compiler_msg::ParensUnbalanced, text);
    if (groups > config_.limits.maxGroups) fail(compiler_msg::TooComplex, text);

    // 1. Function calls, in order of appearance.
    auto pit = parts->begin();
    // Tokens and parts are walked in step. This holds only while no token has been erased, so
    // calls and arrays must be finished before the group loop.
    for (auto it = toks.begin(); it != toks.end(); ++it, ++pit) {
        if (!pit->call) continue;
        const std::string& t = it->text;
        // From the first opening to the last closing parenthesis: "F(A,G(B))" gives the name F and
        // the arguments "A,G(B)", and G is met when that argument is compiled.
        auto open = t.find('(');
        auto close = t.rfind(')');
        std::string name = t.substr(0, open);
        std::string argText = t.substr(open + 1, close - open - 1);
        auto args = ParseArgs(argText, config_.limits.tokens, diag_);
        if (!args) {
            errorsRecorded_ = true;
            throw Failed{};
        }
        // Built-in functions come first; a user function is looked up only when the name is no
        // built-in.
        int fn = findFunction(name);
        std::optional<std::int32_t> label;
        if (fn == 0) {
            label = target_.userFunction(name);
            if (!label) fail(compiler_msg::BadFunction, name);
        }
        std::vector<OperandRef> ops;
        for (const auto& a : *args) {
            // An omitted argument becomes an empty operand, so the ones after it keep their
            // positions.
            OperandRef r = a.empty() ? OperandRef{} : nested(st, a);
            if (fn != 0 && config_.foldArguments) r = foldNumeric(r);
            ops.push_back(r);
        }
        // Taken after the arguments, whose steps are already written by now, so the call finds
        // their temporaries filled.
        auto recv = nextTemp(st);
        if (fn != 0) {
            if (!style_.wordFunctionCodes && fn > 256) fail(compiler_msg::BadFunction, name);
            checkRoom(st, builtinStepSize(ops.size(), !style_.wordFunctionCodes));
            if (!st.writer.builtin(static_cast<std::uint16_t>(fn), ops, recv)) fail(compiler_msg::TooComplex, text);
        } else {
            checkRoom(st, udfStepSize(ops.size()));
            if (!st.writer.udf(*label, recv, ops, recv)) fail(compiler_msg::TooComplex, text);
        }
        st.lastTarget = recv;
        it->kind = Tok::Operand;
        it->op = {'F', recv};
    }

    // 2. Array references, in order of appearance.
    pit = parts->begin();
    for (auto it = toks.begin(); it != toks.end(); ++it, ++pit) {
        if (!pit->array || pit->call) continue;
        // Besides its result, CmpField leaves the base and the element in arrayBase_ and
        // arrayElem_, which the step below reads.
        auto ref = CmpField(&st, it->text);
        std::uint8_t kind = ref.typ == 'Y' ? expr_step::ArrayElement
                          : ref.typ == 'y' ? expr_step::ArrayElementRef
                          : ref.typ == 'q' ? expr_step::ArrayElementMacro : 0;
        if (kind == 0) fail(compiler_msg::BadArray, it->text);
        auto target = nextTemp(st);
        checkRoom(st, kArrayStepSize);
        st.writer.array(kind, arrayElem_, arrayBase_.loc, target);
        // The step has the base and element in itself, so the two references CmpField just stored
        // can go. They are still the end of the buffer, since nothing was saved after them.
        if (config_.reclaimArrayConstants) target_.dropConstTail(2 * kOperandRefSize);
        st.lastTarget = target;
        it->kind = Tok::Operand;
        it->op = {'F', target};
    }

    // Compiles raw text on first use and remembers the operand, so asking twice does not store a
    // constant twice.
    auto resolve = [&](Tok& t) -> OperandRef {
        if (t.kind == Tok::Raw) {
            t.op = ExprField(st, t.text);
            t.kind = Tok::Operand;
        }
        return t.op;
    };
    auto negate = [&](Tok& t) {
        // A lone negated operand: move it, negated, into a temporary.
        auto target = nextTemp(st);
        checkRoom(st, kOperatorStepSize + 1);
        st.writer.op(ExprOp::Move, resolve(t), {}, target, true);
        st.lastTarget = target;
        t.op = {'F', target};
        t.neg = false;
    };

    // 3. A single operand is the result.
    std::size_t operands = 0;
    Tok* single = nullptr;
    for (auto& t : toks)
        if (t.kind != Tok::Open && t.kind != Tok::Close) {
            ++operands;
            single = &t;
        }
    // Nothing but parentheses, as for an empty text, gives an empty operand and no error.
    if (operands == 0) return {};
    // Parentheses around a lone operand cost no step: "((A))" is the same as A.
    if (operands == 1 && single->kind != Tok::Op) return resolve(*single);

    // 4. Parenthesis groups, the most recently opened first.
    while (true) {
        // The last opening parenthesis has no other group inside it, so the next closing one is
        // its match.
        auto open = toks.end();
        for (auto it = toks.begin(); it != toks.end(); ++it)
            if (it->kind == Tok::Open) open = it;
        if (open == toks.end()) break;
        auto close = std::next(open);
        while (close != toks.end() && close->kind != Tok::Close) ++close;
        if (close == toks.end()) fail(compiler_msg::ParensUnbalanced, text);

        // Unary signs: a sign with no operand on its left marks the operand on its right.
        for (auto it = std::next(open); it != close;) {
            auto prev = std::prev(it);
            bool noLeft = prev == open || prev->kind == Tok::Op;
            auto nx = std::next(it);
            if (it->kind == Tok::Op && (it->text == "-" || it->text == "+") && noLeft && nx != close &&
                nx->kind != Tok::Op) {
                // In A*-B the sign follows an operator, so B is marked and the sign token goes. A
                // plus is just dropped. Of two signs in a row only the one next to the operand is
                // absorbed; the other fails below as an operator without a left operand.
                if (it->text == "-") nx->neg = !nx->neg;
                it = toks.erase(it);
            } else {
                ++it;
            }
        }

        std::vector<std::list<Tok>::iterator> ops;
        for (auto it = std::next(open); it != close; ++it)
            if (it->kind == Tok::Op) ops.push_back(it);
        if (ops.size() > config_.limits.maxOpsPerGroup) fail(compiler_msg::TooComplex, text);
        // The stable sort keeps operators of one level in written order, so A-B+C subtracts first.
        // Unknown operators get level 0 and come to the front, so they are reported before this
        // group writes an operator step.
        std::stable_sort(ops.begin(), ops.end(), [](auto a, auto b) {
            const OpInfo* x = findOp(a->text);
            const OpInfo* y = findOp(b->text);
            return (x ? x->level : 0) < (y ? y->level : 0);
        });
        for (auto opIt : ops) {
            const OpInfo* info = findOp(opIt->text);
            if (!info) fail(compiler_msg::BadOperator, opIt->text);
            bool unary = info->code == static_cast<std::uint8_t>(ExprOp::Not);
            auto right = std::next(opIt);
            // Operators run by level, so the neighbour must already be an operand. In A=.NOT.B the
            // = runs first, finds .NOT. on its right and is refused; A=(.NOT.B) works because the
            // inner group is reduced before.
            if (right == close || right->kind == Tok::Op) fail(compiler_msg::BadOperator, opIt->text);
            OperandRef a{}, b{};
            bool negA = false;
            if (!unary) {
                auto left = std::prev(opIt);
                if (left == open || left->kind == Tok::Op) fail(compiler_msg::BadOperator, opIt->text);
                a = resolve(*left);
                negA = left->neg;
                toks.erase(left);
            }
            b = resolve(*right);
            bool negB = right->neg;
            toks.erase(right);
            auto target = nextTemp(st);
            // Each negated operand makes the step one byte longer.
            checkRoom(st, kOperatorStepSize + (negA ? 1 : 0) + (negB ? 1 : 0));
            st.writer.op(static_cast<ExprOp>(info->code), a, b, target, negA, negB);
            st.lastTarget = target;
            // The operator token itself becomes the operand with the result. For A+B*C the product
            // goes to temporary 0, the * token now stands for it, and the + then adds A and
            // temporary 0 into temporary 1.
            opIt->kind = Tok::Operand;
            opIt->op = {'F', target};
            opIt->text.clear();
        }
        // The group must now hold exactly one operand.
        std::size_t left = 0;
        for (auto it = std::next(open); it != close; ++it) ++left;
        // Two operands with no operator between them, or an empty inner group, end here.
        if (left != 1) fail(compiler_msg::FatalProblem, text);
        auto only = std::next(open);
        resolve(*only);
        // A sign left over when no operator took the operand, as in (-A), needs a step of its own
        // before the group is dissolved.
        if (only->neg) negate(*only);
        toks.erase(open);
        toks.erase(close);
    }
    // Catches text that balances only thanks to the added parentheses: "A)+(B" becomes "(A)+(B)"
    // and leaves three tokens.
    if (toks.size() != 1) fail(compiler_msg::FatalProblem, text);
    return resolve(toks.front());
}

// Returns F, M or q with the field's byte offset for a plain reference; with a subscript, Y, y or
// q with the offset of the stored base and element pair. st is null when there is no surrounding
// expression.
TParseResult ExprCompiler::CmpField(State* st, std::string_view t) {
    // An object reference: '@...' in quotes.
    if (t.size() > 2 && (t[0] == '"' || t[0] == '\'') && t[1] == '@') {
        auto body = t.substr(1);
        if (!body.empty() && body.back() == t[0]) body.remove_suffix(1);
        auto off = SaveConst('A', body);
        if (off < 0) fail(compiler_msg::ConstBufferFull, {});
        return {'C', off};
    }
    std::string_view name = t;
    std::optional<OperandRef> elem;
    auto lb = t.find('[');
    if (lb != std::string_view::npos) {
        // The last closing bracket is taken, so the subscript of "A[B[1]]" is "B[1]".
        auto rb = t.rfind(']');
        if (rb == std::string_view::npos || rb < lb) fail(compiler_msg::BracketsUnmatched, t.substr(lb));
        auto sub = t.substr(lb + 1, rb - lb - 1);
        // Inside an expression the subscript's steps join the surrounding code; alone it becomes
        // separate code.
        elem = st ? nested(*st, sub) : compileTop(sub);
        name = t.substr(0, lb);
    }
    char kind = 'F';
    if (!name.empty() && name[0] == '&') {
        kind = 'M';
        name.remove_prefix(1);
    } else if (!name.empty() && name[0] == '@') {
        kind = 'q';
        name.remove_prefix(1);
    }
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    if (name.empty()) fail(compiler_msg::NoOperand, t);
    std::int32_t number = target_.fieldNumber(name, diag_);
    // A negative number is turned into field 0 and compiling goes on, so the offset is never
    // negative.
    if (number < 0) number = 0;
    std::int32_t loc = number * style_.fldSpecSize;
    if (!elem) return {kind, loc};

    // Set only after the subscript is compiled, since an array inside the subscript uses the same
    // two members. An @ base is stored as M; only the returned letter still tells it apart.
    arrayBase_ = {kind == 'q' ? 'M' : kind, loc};
    arrayElem_ = *elem;
    std::vector<std::uint8_t> two;
    expr_codec::storeOperand(two, arrayBase_);
    auto first = putConst(std::span(two));
    std::vector<std::uint8_t> e2;
    expr_codec::storeOperand(e2, arrayElem_);
    putConst(std::span(e2));
    char refKind = kind == 'F' ? 'Y' : kind == 'M' ? 'y' : 'q';
    return {refKind, first};
}

// Compiles one operand that is neither a call nor a group. The order of the tests matters: the
// words TRUE and FALSE, for instance, must be recognised before the rule that takes anything
// starting with a letter as a field name.
TParseResult ExprCompiler::ExprField(State& st, std::string_view t) {
    (void)st;
    auto save = [&](char type, std::string_view data, std::uint8_t dec = 0, std::uint16_t size = 0) {
        auto off = SaveConst(type, data, dec, size);
        if (off < 0) fail(compiler_msg::ConstBufferFull, {});
        return off;
    };
    if (t.empty()) return {};
    // %65 is the single character with code 65, saved raw without a type byte. Codes above 255 and
    // a lone % are refused.
    if (t[0] == '%') {
        long long v = 0;
        if (!allDigits(t.substr(1)) || !parseInt64(t.substr(1), v) || v > 255) fail(compiler_msg::BadNumber, t);
        char c = static_cast<char>(v);
        return {'s', save('s', std::string_view(&c, 1))};
    }
    if (t == ".T." || t == ".Y." || t == "TRUE" || t == ".TRUE.") return {'C', save('L', std::string_view("\x01", 1))};
    // The explicit length is needed: without it the view would end at the zero byte and be empty.
    if (t == ".F." || t == ".N." || t == "FALSE" || t == ".FALSE.") return {'C', save('L', std::string_view("\0", 1))};

    char first = t[0];
    bool signOrDigit = first == '-' || first == '+' || std::isdigit(static_cast<unsigned char>(first));
    char last = t.back();
    // A suffix picks the stored type: ! a 16-bit integer, B a byte from 0 to 255, R a 32-bit
    // integer. "-5!" is saved as FB FF, while "-5B" is out of range and fails.
    if (t.size() > 1 && signOrDigit && (last == '!' || last == 'B' || last == 'R')) {
        // Digits all the way to the suffix: "1E5R" or "-B" are no typed constants.
        std::string_view body = t.substr(0, t.size() - 1);
        if (body.front() == '-' || body.front() == '+') body.remove_prefix(1);
        if (allDigits(body)) {
            long long v = 0;
            if (!parseInt64(t.substr(0, t.size() - 1), v)) fail(compiler_msg::BadNumber, t);
            std::vector<std::uint8_t> b;
            char type = last == '!' ? 'I' : last == 'B' ? 'B' : 'R';
            if (type == 'I') {
                if (v < -32768 || v > 32767) fail(compiler_msg::BadNumber, t);
                put16(b, static_cast<std::uint16_t>(v));
            } else if (type == 'B') {
                if (v < 0 || v > 255) fail(compiler_msg::BadNumber, t);
                b.push_back(static_cast<std::uint8_t>(v));
            } else {
                if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
                    fail(compiler_msg::BadNumber, t);
                put32(b, static_cast<std::uint32_t>(v));
            }
            auto off = save(type, std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
            // Must follow save, which resets the value to 0; foldNumeric would otherwise fold
            // every number to 0.
            lastConst_.value = static_cast<double>(v);
            return {'C', off};
        }
    }
    if (first == '"' || first == '\'') {
        auto body = t.substr(1);
        if (!body.empty() && body.back() == first) body.remove_suffix(1);
        return {'C', save('A', body)};
    }
    if (std::isalpha(static_cast<unsigned char>(first)) || first == '@' || first == '&' || first == '_')
        return CmpField(&st, t);
    if (std::isdigit(static_cast<unsigned char>(first)) || first == '-') {
        auto point = t.find('.');
        auto digits = t.substr(first == '-' ? 1 : 0);
        // Only digits and at most one point may pass. from_chars alone would also take an exponent
        // such as "1E5".
        bool shapeOk = !digits.empty() && std::count(digits.begin(), digits.end(), '.') <= 1 &&
                       std::all_of(digits.begin(), digits.end(), [](char c) {
                           return c == '.' || std::isdigit(static_cast<unsigned char>(c));
                       }) &&
                       digits != ".";
        if (!shapeOk) fail(compiler_msg::BadNumber, t);
        // An unsigned whole number becomes a 32-bit R constant and fails above 2147483647. A
        // leading minus or a decimal point leads to the 8-byte form below instead.
        if (point == std::string_view::npos && first != '-') {
            long long v = 0;
            if (!parseInt64(t, v) || v > std::numeric_limits<std::int32_t>::max()) fail(compiler_msg::BadNumber, t);
            std::vector<std::uint8_t> b;
            put32(b, static_cast<std::uint32_t>(v));
            auto off = save('R', std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
            lastConst_.value = static_cast<double>(v);
            return {'C', off};
        }
        double v = 0;
        auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
        if (ec != std::errc() || p != t.data() + t.size()) fail(compiler_msg::BadNumber, t);
        // Digits after the point: "12.50" has 5 characters with the point at 2, so 2 decimals are
        // recorded along with a size of 5. "7." has none, so foldNumeric can still treat it as
        // whole.
        auto dec = point == std::string_view::npos ? 0 : t.size() - point - 1;
        std::vector<std::uint8_t> b;
        std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
        for (int i = 0; i < 8; ++i) b.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
        auto off = save('N', std::string_view(reinterpret_cast<const char*>(b.data()), b.size()),
                        static_cast<std::uint8_t>(std::min<std::size_t>(dec, 255)),
                        static_cast<std::uint16_t>(std::min<std::size_t>(t.size(), 65535)));
        lastConst_.value = v;
        return {'C', off};
    }
    fail(compiler_msg::NoOperand, t);
}

}  // namespace qv::lang
