/*
 * Pins the exact bytes that the expression compilers write, for both program styles. Small helpers
 * build the expected constants and code by hand, and each test compiles a text into a fresh
 * in-memory target and compares the whole constant space with them. Operands are put into that
 * space first and the finished code follows as an alpha constant, so the offset in a returned 'X'
 * operand is the total size of the constants before it. Later tests cover operands that need no
 * code, folding into immediates, user constants and the macro cache.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "language/compiler/expr_front_ends.h"
#include "language/compiler/memory_compile_target.h"
#include "language/source/user_constants.h"

namespace qv::lang {
namespace {

using Bytes = std::vector<std::uint8_t>;

void le32(Bytes& b, std::int32_t v) {
    // The cast to unsigned keeps the shift free of sign trouble: -5 comes out as FB FF FF FF.
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
}
// An operand is five bytes: its type, then its location as an offset into the constants or the
// field specs.
void ref(Bytes& b, char t, std::int32_t loc) {
    b.push_back(static_cast<std::uint8_t>(t));
    le32(b, loc);
}
// Five bytes in all, which is why consecutive R constants in the tests below sit at offsets 0, 5
// and 10.
Bytes rconst(std::int32_t v) {
    Bytes b{'R'};
    le32(b, v);
    return b;
}
Bytes aconst(std::string_view s) {
    // The high byte of the length is fixed at 0, so this helper holds for texts of up to 255
    // characters.
    Bytes b{'A', 0, static_cast<std::uint8_t>(s.size()), 0};
    b.insert(b.end(), s.begin(), s.end());
    return b;
}
// Twelve bytes: a 4-byte header and the double. dsize counts the characters as written, sign and
// point included: -5 has 2, and 1.25 has 4 with dec 2.
Bytes nconst(double v, std::uint8_t dec, std::uint16_t dsize) {
    Bytes b{'N', dec, static_cast<std::uint8_t>(dsize), static_cast<std::uint8_t>(dsize >> 8)};
    // Shifting the bits out of an integer gives the low byte first whatever the byte order of the
    // host.
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i) b.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    return b;
}
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
// Expression code around its steps, stored as an alpha constant.
Bytes exprConst(std::int32_t finalLoc, const Bytes& steps) {
    // The marker 253 and the final location make a 5-byte header before the steps, and 255 closes
    // the code. The stored length counts these six bytes too.
    Bytes code{253};
    le32(code, finalLoc);
    code.insert(code.end(), steps.begin(), steps.end());
    code.push_back(255);
    Bytes c{'A', 0, static_cast<std::uint8_t>(code.size()), static_cast<std::uint8_t>(code.size() >> 8)};
    c.insert(c.end(), code.begin(), code.end());
    return c;
}

// A and B are added in this order to every target, so their locations agree between fixtures of
// the same style.
struct Fixture {
    explicit Fixture(ProgramStyle style, MemoryCompileTarget::MissingField m = MemoryCompileTarget::MissingField::Report)
        : target(style, 64 * 1024, m) {
        a = target.addField("A");
        b = target.addField("B");
        target.addLabel("UF", 3);
    }
    // Fields are addressed by byte offset into the spec table, not by index, and the spec size
    // depends on the style.
    std::int32_t loc(std::int32_t field) const { return field * target.style().fldSpecSize; }
    MemoryCompileTarget target;
    CollectingDiagnostics diag;
    std::int32_t a = 0, b = 0;
};

class Golden : public ::testing::TestWithParam<bool> {
protected:
    bool oldStyle() const { return GetParam(); }
    ProgramStyle style() const { return oldStyle() ? ProgramStyle::oldStyle() : ProgramStyle::newStyle(); }
    // The temporaries come first in the spec table, so temporary n has the offset of spec n and
    // t(0) is 0.
    std::int32_t t(int n) const { return n * style().fldSpecSize; }
};

TEST_P(Golden, BuiltinCallWithNumberArgument) {
    Fixture f(style());
    auto r = RTParseExpr(f.target, "abs(-5)", f.diag);
    EXPECT_TRUE(f.diag.empty());
    Bytes step{2, 111};  // two bytes: count + 1, ABS is number 112
    if (!oldStyle()) step.push_back(0);
    ref(step, 'C', 0);
    le32(step, t(0));
    // The minus is taken into the constant, and a signed number becomes an N constant even when it
    // is whole. Its 12 bytes put the expression at offset 12.
    auto expected = cat({nconst(-5, 0, 2), exprConst(t(0), step)});
    EXPECT_EQ(f.target.constants(), expected);
    EXPECT_EQ(r, (OperandRef{'X', 12}));
}

TEST_P(Golden, PrecedenceWithinALevelIsLeftToRight) {
    Fixture f(style());
    auto r = RTParseExpr(f.target, "2*3^2", f.diag);
    // Multiply and power share a level, so 2*3 goes into t(0) first and the power step reads it
    // from there. The two 2s are stored separately, at offsets 0 and 10, and the code starts at
    // 15.
    Bytes steps{0, 3};
    ref(steps, 'C', 0);
    ref(steps, 'C', 5);
    le32(steps, t(0));
    steps.insert(steps.end(), {0, 5});
    ref(steps, 'F', t(0));
    ref(steps, 'C', 10);
    le32(steps, t(1));
    EXPECT_EQ(f.target.constants(), cat({rconst(2), rconst(3), rconst(2), exprConst(t(1), steps)}));
    EXPECT_EQ(r, (OperandRef{'X', 15}));
}

TEST_P(Golden, LowerLevelWaitsForHigher) {
    Fixture f(style());
    RTParseExpr(f.target, "A + B * 2", f.diag);
    // B * 2 is emitted first although A is read first. The plus then keeps its written order, with
    // A on the left and t(0) on the right.
    Bytes steps{0, 3};
    ref(steps, 'F', f.loc(f.b));
    ref(steps, 'C', 0);
    le32(steps, t(0));
    steps.insert(steps.end(), {0, 1});
    ref(steps, 'F', f.loc(f.a));
    ref(steps, 'F', t(0));
    le32(steps, t(1));
    EXPECT_EQ(f.target.constants(), cat({rconst(2), exprConst(t(1), steps)}));
}

TEST_P(Golden, StringOperators) {
    Fixture f(style());
    RTParseExpr(f.target, "'A'+\"B\" $ A", f.diag);
    // Either quote makes an alpha constant of 4 + 1 bytes, hence offsets 0 and 5. The $ step works
    // on the joined text in t(0).
    Bytes steps{0, 1};
    ref(steps, 'C', 0);
    ref(steps, 'C', 5);
    le32(steps, t(0));
    steps.insert(steps.end(), {0, 6});
    ref(steps, 'F', t(0));
    ref(steps, 'F', f.loc(f.a));
    le32(steps, t(1));
    EXPECT_EQ(f.target.constants(), cat({aconst("A"), aconst("B"), exprConst(t(1), steps)}));
}

TEST_P(Golden, ArrayElementKeepsItsReferencesAtRunTimeAndGivesThemBackInASource) {
    Fixture f(style());
    RTParseExpr(f.target, "a[2]", f.diag);
    // At run time the array and index references stay behind as 10 bytes between the constant and
    // the code. ParseExpr on the same text leaves no such gap, so everything after them lies 10
    // bytes lower.
    Bytes refs;
    ref(refs, 'F', f.loc(f.a));
    ref(refs, 'C', 0);
    Bytes step{180};
    ref(step, 'C', 0);
    le32(step, f.loc(f.a));
    le32(step, t(0));
    EXPECT_EQ(f.target.constants(), cat({rconst(2), refs, exprConst(t(0), step)}));

    Fixture g(style());
    ParseExpr(g.target, "A[2]", g.diag);
    EXPECT_EQ(g.target.constants(), cat({rconst(2), exprConst(t(0), step)}));
}

TEST_P(Golden, UserFunctionStepBaseComesFromTheProgram) {
    Fixture f(style());
    RTParseExpr(f.target, "UF(A, 1)", f.diag);
    // The step byte is the style's udfStart plus the number of arguments, here 2. The result
    // location is written twice, before the operands and after them.
    Bytes step{static_cast<std::uint8_t>(style().udfStart + 2)};
    le32(step, 3);
    le32(step, t(0));
    ref(step, 'F', f.loc(f.a));
    ref(step, 'C', 0);
    le32(step, t(0));
    EXPECT_EQ(f.target.constants(), cat({rconst(1), exprConst(t(0), step)}));
}

TEST_P(Golden, UnaryMinusOnAFieldWritesTheNegationMarker) {
    Fixture f(style());
    RTParseExpr(f.target, "-A", f.diag);
    // With no operator to carry it, the negation becomes a step of its own: operation 0, the
    // marker 'c' before A, and an empty second operand.
    Bytes move{0, 0, 'c'};
    ref(move, 'F', f.loc(f.a));
    ref(move, 0, 0);
    le32(move, t(0));
    EXPECT_EQ(f.target.constants(), exprConst(t(0), move));

    Fixture g(style());
    RTParseExpr(g.target, "B * -A", g.diag);
    // Inside a multiply the marker goes straight before the operand it negates, so there is no
    // extra step and no second temporary.
    Bytes mul{0, 3};
    ref(mul, 'F', g.loc(g.b));
    mul.push_back('c');
    ref(mul, 'F', g.loc(g.a));
    le32(mul, t(0));
    EXPECT_EQ(g.target.constants(), exprConst(t(0), mul));
}

INSTANTIATE_TEST_SUITE_P(Styles, Golden, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "OldStyle" : "NewStyle"; });

// A lone field or macro gives its own location and a literal only its constant, so no expression
// code is written. Outer parentheses leave no trace, and empty text gives type 0 without a
// message.
TEST(ExprOperands, SingleOperandsNeedNoCode) {
    struct Case { const char* text; char typ; Bytes consts; };
    // Built only to learn where A lies. Every new-style fixture puts it at the same place.
    Fixture probe(ProgramStyle::newStyle());
    const std::int32_t aLoc = probe.loc(probe.a);
    for (const auto& c : {Case{".T.", 'C', {'L', 1}}, Case{"FALSE", 'C', {'L', 0}}, Case{"((A))", 'F', {}},
                          Case{"'x y'", 'C', aconst("x y")}, Case{"%65", 's', {'A'}}, Case{"7!", 'C', {'I', 7, 0}},
                          Case{"200B", 'C', {'B', 200}}, Case{"-5R", 'C', {'R', 0xFB, 0xFF, 0xFF, 0xFF}},
                          Case{"12", 'C', rconst(12)}, Case{"1.25", 'C', nconst(1.25, 2, 4)},
                          Case{"-3", 'C', nconst(-3, 0, 2)}, Case{"&A", 'M', {}}, Case{"", 0, {}}}) {
        Fixture f(ProgramStyle::newStyle());
        auto r = RTParseExpr(f.target, c.text, f.diag);
        EXPECT_EQ(r.typ, c.typ) << c.text;
        EXPECT_EQ(f.target.constants(), c.consts) << c.text;
        if (c.typ == 'F' || c.typ == 'M') {
            EXPECT_EQ(r.loc, aLoc) << c.text;
        }
        EXPECT_TRUE(f.diag.empty()) << c.text;
    }
}

TEST(ExprOperands, BlankBeforeParenthesisIsNoCall) {
    Fixture f(ProgramStyle::newStyle());
    RTParseExpr(f.target, "ABS (-5)", f.diag);
    EXPECT_FALSE(f.diag.empty());  // a field ABS that does not exist, then a stray operand
}

TEST(ExprOperands, MissingArgumentsPassTypeZero) {
    Fixture f(ProgramStyle::newStyle());
    RTParseExpr(f.target, "UF(1,,3)", f.diag);
    EXPECT_TRUE(f.diag.empty());
    const auto& c = f.target.constants();
    // Two constants, then the code: header 5, step byte 20 + 3, label, result, operands.
    std::size_t code = 10 + 4 + 5;
    ASSERT_GT(c.size(), code + 9 + 15);
    EXPECT_EQ(c[code], 23);
    EXPECT_EQ(c[code + 9], 'C');
    EXPECT_EQ(c[code + 14], 0);  // the empty argument
    EXPECT_EQ(c[code + 19], 'C');
}

TEST(WholeSource, DeveloperFoldsIntegralConstantsIntoImmediates) {
    Fixture f(ProgramStyle::newStyle(), MemoryCompileTarget::MissingField::Declare);
    WholeSourceOptions opt;
    opt.limits = ExprLimits::developer();
    opt.fold = true;
    // A folded value travels in the location part of an 'N' operand and takes no constant space.
    // 5.5 has a fraction, so it stays a constant.
    EXPECT_EQ(ParseExpr(f.target, "5", f.diag, opt), (OperandRef{'N', 5}));
    EXPECT_TRUE(f.target.constants().empty());
    EXPECT_EQ(ParseExpr(f.target, "5.5", f.diag, opt).typ, 'C');
    EXPECT_EQ(f.target.constants(), nconst(5.5, 1, 3));
}

TEST(WholeSource, FoldsOnlyValuesThatFitThirtyTwoBits) {
    struct Case {
        const char* text;
        bool folded;
        std::int32_t value;
    };
    // The cases sit on both edges of a signed 32-bit value. The lowest is written as -2147483647 -
    // 1 because 2147483648 does not fit an int literal. Typed constants and "12." fold too, as
    // their values are whole.
    const Case cases[] = {{"2147483647", true, 2147483647}, {"-2147483648", true, -2147483647 - 1},
                          {"-2147483649", false, 0},        {"-3000000000", false, 0},
                          {"-7!", true, -7},                {"+200B", true, 200},
                          {"-70000R", true, -70000},        {"12.", true, 12}};
    for (const auto& c : cases) {
        Fixture f(ProgramStyle::newStyle(), MemoryCompileTarget::MissingField::Declare);
        WholeSourceOptions opt;
        opt.limits = ExprLimits::developer();
        opt.fold = true;
        const auto r = ParseExpr(f.target, c.text, f.diag, opt);
        EXPECT_TRUE(f.diag.empty()) << c.text;
        if (c.folded) {
            EXPECT_EQ(r, (OperandRef{'N', c.value})) << c.text;
            EXPECT_TRUE(f.target.constants().empty()) << c.text;
        } else {
            EXPECT_EQ(r.typ, 'C') << c.text;
            EXPECT_EQ(f.target.constants().size(), 12u) << c.text << ": the N constant stays";
        }
    }
}

TEST(WholeSource, DeclaresUnknownFieldsAndAppliesUserConstants) {
    Fixture f(ProgramStyle::newStyle(), MemoryCompileTarget::MissingField::Declare);
    auto uc = UserConstants::parse("LIMIT=B\n");
    WholeSourceOptions opt;
    opt.userConstants = &uc;
    auto r = ParseExpr(f.target, "NEWFLD", f.diag, opt);
    EXPECT_TRUE(f.diag.empty());
    // 60 temporaries, then A and B, make the new field number 62, and a new-style spec has 77
    // bytes: 62 * 77 = 4774.
    EXPECT_EQ(r, (OperandRef{'F', (60 + 2) * 77}));
    // LIMIT is replaced by B before the field lookup, otherwise Declare would create a field
    // called LIMIT.
    EXPECT_EQ(ParseExpr(f.target, "LIMIT", f.diag, opt), (OperandRef{'F', f.loc(f.b)}));
}

TEST(MacroCache, SameTextCompilesOnce) {
    Fixture f(ProgramStyle::newStyle());
    MacroExprCache cache;
    auto first = cache.resolve(f.target, "A + 1", f.diag);
    auto size = f.target.constants().size();
    // A second compile would append its constants again and return another offset, so an equal
    // operand and an unchanged size both show that the cache answered.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(cache.resolve(f.target, "A + 1", f.diag), first);
    EXPECT_EQ(f.target.constants().size(), size);
    cache.resolve(f.target, "NOSUCH + 1", f.diag);  // failed compiles are not kept
    EXPECT_EQ(cache.size(), 1u);
}

}  // namespace
}  // namespace qv::lang
