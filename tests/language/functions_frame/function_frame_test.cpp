/*
 * Checks the path of a function call from expression code through the function table to its
 * handler, and the way the result comes back. Probe handlers are registered under numbers of their
 * own, the expression is written with temporary 1 as its receive field, and an assignment then
 * copies the result into a target field. The probes are plain functions, so they share the
 * variables redirectTo and reached with the tests. Where a test needs given field contents, it
 * sets them between load and start.
 */
#include "language/functions/frame/function_frame.h"
#include "language/functions/frame/function_table.h"
#include "language/functions/frame/result_setters.h"
#include "language/values/field_values.h"
#include "language/vocabulary/vocabulary.h"
#include "tests/language/fieldcmds/field_program_fixture.h"

namespace qv::lang::testing {
namespace {

// Probe handlers registered over stand-ins for a test.
constexpr std::uint32_t kProbeTrue = 300, kProbeAlpha = 301, kProbeRedirect = 302, kProbeAlphaOnly = 303,
                        kProbeShiftOwn = 304;
// Tells probeRedirect which field to point at; a test must set it before the program runs.
std::int32_t redirectTo = 0;
// Outlives a single test, so the fixture's constructor empties it.
std::vector<std::uint32_t> reached;

void probeTrue(TFuncOps& fo) { SaveLogical(true, fo.RecvFld); }
// The count of 3 decides the length, not the end of the literal: "ABC" is stored and remembered.
void probeAlpha(TFuncOps& fo) { SaveAlpha("ABCDEF", 3, fo.RecvFld); }
void probeRedirect(TFuncOps& fo) {
    // This 5 goes to the original receive field and must not show up as the result, because the
    // frame has to use RecvFld as it stands after the handler returns.
    SaveRec(5, fo.RecvFld);
    fo.RecvFld = redirectTo;
}
void probeAlphaOnly(TFuncOps& fo) {
    // For a wrong operand type the warning and the false result are already taken care of here, so
    // the handler must leave without storing anything.
    if (!requireAlphaOperand(fo, 1)) return;
    SaveAlpha(opString(fo, 1), opString(fo, 1).size(), fo.RecvFld);
}
// Stores operand 1's text from its second character on back into operand 1's own field (by
// both alpha setters, as operand 2 picks), the text read straight from that field's storage.
void probeShiftOwn(TFuncOps& fo) {
    // Gives the call its own result first. The alpha setter has to come after it, because the last
    // value stored is the one RETVAL hands back.
    SaveLogical(true, fo.RecvFld);
    const std::string_view text = *GetStrView(opFld(fo, 1));
    // Still a view into the field, so source and target overlap, shifted by one byte. Operand 1
    // must be a nonempty text, as substr(1) throws on an empty one.
    const std::string_view rest = text.substr(1);
    if (opInt(fo, 2) == 0) return SaveAlpha(rest, rest.size(), fo.Loc(1));
    // The lambda captures the view, not the characters, so the bytes are read when the setter
    // calls it.
    SaveAlphaFilled(rest.size(), fo.Loc(1), [rest](std::span<std::uint8_t> out) { std::copy(rest.begin(), rest.end(), out.begin()); });
}
void probeDate(TFuncOps& fo) {
    reached.push_back(2);
    SaveByte(9, fo.RecvFld);
}

class FunctionFrameTest : public FieldProgramTest {
protected:
    FunctionFrameTest() {
        // Must run before the probes are registered, since they take the place of entries it
        // makes. GoogleTest builds a new fixture for each test, so this happens again every time.
        registerFunctionFrame(core::dispatch());
        core::registerFunction(kProbeTrue, probeTrue);
        core::registerFunction(kProbeAlpha, probeAlpha);
        core::registerFunction(kProbeRedirect, probeRedirect);
        core::registerFunction(kProbeAlphaOnly, probeAlphaOnly);
        core::registerFunction(kProbeShiftOwn, probeShiftOwn);
        reached.clear();
    }
    // Fields are named by the byte offset of their spec, hence the multiplication by the spec
    // size.
    std::int32_t tmp(int n) const { return n * b.fieldSpecSize(); }
    // X = f(operands): the call's result lands in temporary 1.
    void assignCall(std::int32_t target, std::uint16_t function, std::vector<OperandRef> operands = {}) {
        ExprCodeWriter w;
        w.header(tmp(1));
        // A failed ASSERT here leaves this helper but not the calling test, which goes on without
        // the assignment.
        ASSERT_TRUE(w.builtin(function, operands, tmp(1)));
        w.end();
        const auto code = b.constTyped('A', 0, static_cast<std::uint16_t>(w.size()), w.bytes());
        cmd(15, ops().ref('F', target).ref('X', code));
    }
};

TEST_F(FunctionFrameTest, EveryNumberHasAHandlerButFax) {
    // A table of its own, so the probes put into the shared one cannot hide what the frame
    // registers.
    core::Dispatch tables;
    registerFunctionFrame(tables);
    for (int n = 1; n <= NumFunctions; ++n) {
        if (static_cast<std::uint32_t>(n) == kFaxFunctionNumber) EXPECT_EQ(tables.function(n), nullptr);
        else EXPECT_NE(tables.function(n), nullptr) << n;
    }
    EXPECT_FALSE(isFunctionStandIn(tables, kRetvalFunctionNumber));
    EXPECT_FALSE(isFunctionStandIn(tables, kNopFunctionNumber));
    EXPECT_TRUE(isFunctionStandIn(tables, 2));
    // Function numbers start at 1; element 0 and the one after the last must read as null instead
    // of reaching outside the table.
    EXPECT_EQ(tables.function(0), nullptr);
    EXPECT_EQ(tables.function(NumFunctions + 1), nullptr);
}

TEST_F(FunctionFrameTest, AFunctionNotYetAvailableSaysWhichAndReturnsFalse) {
    const auto x = b.field("X", 'L', 3);
    const auto y = b.field("Y", 'A', 4);
    assignCall(x, 7);   // SQRT
    assignCall(y, 2);   // DATE
    load();
    auto s = bytes(x);
    // Starts as true, so the 0 found afterwards proves that the call stored a false.
    s[0] = 255;
    start();
    EXPECT_EQ(bytes(x)[0], 0);
    EXPECT_EQ(text(y), ".F. ");  // a logical false shown in an alpha field
    ASSERT_EQ(host_.boxes.size(), 2u);
    EXPECT_EQ(host_.boxes[0].text, functionNotAvailableText(7));
    EXPECT_NE(host_.boxes[0].text.find("SQRT"), std::string::npos);
    EXPECT_NE(host_.boxes[1].text.find("DATE"), std::string::npos);
    EXPECT_TRUE(quitReached);
}

TEST_F(FunctionFrameTest, TheCodeStoresNumberMinusOneAndReachesThatElement) {
    core::registerFunction(2, probeDate);
    const auto x = b.field("X", 'B', 3);
    ExprCodeWriter w;
    w.header(tmp(1));
    ASSERT_TRUE(w.builtin(2, {}, tmp(1)));
    w.end();
    EXPECT_EQ(w.bytes()[6], 1);  // after the 5-byte header: count byte 1, then the code 1
    const auto code = b.constTyped('A', 0, static_cast<std::uint16_t>(w.size()), w.bytes());
    cmd(15, ops().ref('F', x).ref('X', code));
    run();
    // The probe pushes its own number, so a single 2 means that element was reached exactly once.
    EXPECT_EQ(reached, (std::vector<std::uint32_t>{2}));
    EXPECT_EQ(bytes(x)[0], 9);
}

TEST_F(FunctionFrameTest, RetvalHandsBackTheLastValue) {
    const auto logical = b.field("LOG", 'L', 3);
    const auto alphaX = b.field("ALPHA", 'A', 5);
    const auto asInt = b.field("ASINT", 'R', 10);
    assignCall(logical, kProbeTrue);
    // The order of these assignments matters, since RETVAL repeats the value of the call before
    // it. The second RETVAL follows the first, so reading the value must not use it up.
    assignCall(logical, kRetvalFunctionNumber);
    assignCall(asInt, kRetvalFunctionNumber);
    assignCall(alphaX, kProbeAlpha);
    assignCall(alphaX, kRetvalFunctionNumber);
    load();
    start();
    // The receive of RETVAL holds 255 as a logical: true, and 255 as an integer.
    EXPECT_EQ(bytes(logical)[0], 255);
    EXPECT_EQ(intOf(asInt), 1);
    EXPECT_EQ(text(alphaX), "ABC  ");
    const auto& last = lastFunctionValue(*prg);
    EXPECT_EQ(last.FOValTyp, 'A');
    EXPECT_EQ(last.FOValStr, "ABC");
}

TEST_F(FunctionFrameTest, FaxAndNopStoreNothing) {
    const auto x = b.field("X", 'A', 4);
    const auto y = b.field("Y", 'A', 4);
    // Temporary 1 holds a known value before the call, so the assignment shows what the
    // call left there.
    cmd(15, ops().ref('F', tmp(1)).ref('C', alpha("KEPT")));
    // Neither call may touch temporary 1: the second assignment also relies on the first having
    // left "KEPT" there.
    assignCall(x, kFaxFunctionNumber);
    assignCall(y, kNopFunctionNumber);
    run();
    EXPECT_EQ(text(x), "KEPT");
    EXPECT_EQ(text(y), "KEPT");
    EXPECT_TRUE(host_.boxes.empty());
}

TEST_F(FunctionFrameTest, AHandlerMayPointTheResultAtAnotherField) {
    const auto other = b.field("OTHER", 'A', 3);
    const auto x = b.field("X", 'A', 3);
    redirectTo = other;
    assignCall(x, kProbeRedirect);
    load();
    setText(other, "OTH");
    start();
    EXPECT_EQ(text(x), "OTH");
}

// A text taken from the storage it is stored into is stored and remembered as it was read,
// by either alpha setter.
TEST_F(FunctionFrameTest, ATextStoredOverItsOwnFieldIsTheTextAsRead) {
    const auto own0 = b.field("OWN0", 'A', 5);
    const auto own1 = b.field("OWN1", 'A', 5);
    const auto done = b.field("DONE", 'L', 3);
    const auto last0 = b.field("LAST0", 'A', 5);
    assignCall(done, kProbeShiftOwn, {OperandRef{'F', own0}, OperandRef{'C', num(0)}});
    // Has to stand between the two shifting calls, or it would pick up the text of the second.
    assignCall(last0, kRetvalFunctionNumber);
    assignCall(done, kProbeShiftOwn, {OperandRef{'F', own1}, OperandRef{'C', num(1)}});
    load();
    setText(own0, "ABCDE");
    setText(own1, "VWXYZ");
    start();
    // The shorter text is padded: the fifth byte becomes a blank and does not keep the old E.
    EXPECT_EQ(text(own0), "BCDE ");
    EXPECT_EQ(text(last0), "BCDE ");
    EXPECT_EQ(text(own1), "WXYZ ");
    // The logical stored first is still the call's result, although a text went to another field
    // after it.
    EXPECT_EQ(bytes(done)[0], 1);
    const auto& last = lastFunctionValue(*prg);
    EXPECT_EQ(last.FOValTyp, 'A');
    EXPECT_EQ(last.FOValStr, "WXYZ");
}

TEST_F(FunctionFrameTest, AWrongOperandTypeIsWarning26AndFalse) {
    const auto x = b.field("X", 'A', 5);
    const auto n = b.field("N", 'R', 10);
    assignCall(x, kProbeAlphaOnly, {OperandRef{'C', alpha("HI")}});
    assignCall(n, kProbeAlphaOnly, {OperandRef{'C', num(3)}});
    run();
    EXPECT_EQ(text(x), "HI   ");
    EXPECT_EQ(intOf(n), 0);
    // One box for two calls: the alpha operand passes quietly and the numeric one warns once.
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{"MSG 26"}));
}

}  // namespace
}  // namespace qv::lang::testing
