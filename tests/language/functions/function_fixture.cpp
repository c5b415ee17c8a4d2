/*
 * Compiles expressions and short programs against a live program and hands their results to the
 * function tests. A test first declares fields and runs statements, then eval compiles an
 * expression to an operand reference and evalOp turns that reference into a Result with type,
 * sizes, text, numbers and raw bytes. The dispatch table, the message table and the current
 * program are global, so SetUp must run before anything is compiled, and TearDown takes the
 * message table out again.
 */
#include "tests/language/functions/function_fixture.h"

#include "core/memory/address_space.h"
#include "core/program/run_time_globals.h"
#include "language/compiler/expr_front_ends.h"
#include "language/compiler/prg_compile_target.h"
#include "language/functions/dates/date_functions.h"
#include "language/functions/frame/function_table.h"
#include "language/functions/numbers/numeric_functions.h"
#include "library/functions/strings/string_functions.h"
#include "language/values/program_values.h"

namespace qv::test {

void FunctionProgram::SetUp() {
    CompiledProgram::SetUp();
    compareDecodedRuns_ = false;   // clocks, random numbers and files move between runs
    auto& d = core::dispatch();
    lang::registerFunctionFrame(d);
    lang::registerStringFunctions(d);
    lang::registerDateFunctions(d);
    lang::registerNumericFunctions(d);
    core::setMessageTable(&messages_);
}

void FunctionProgram::TearDown() {
    // The global table points at this fixture's own member, so it is cleared before the fixture is
    // destroyed.
    core::setMessageTable(nullptr);
    CompiledProgram::TearDown();
}

void FunctionProgram::declare(const std::vector<std::string>& lines) {
    // A failed assertion leaves only this helper; the calling test goes on and is reported as
    // failed.
    ASSERT_TRUE(compile(lines)) << ::testing::PrintToString(messages());
}

lang::OperandRef FunctionProgram::compileExpr(const std::string& expression) {
    lang::PrgCompileTarget target(*prg_);
    lang::CollectingDiagnostics diag;
    const auto op = lang::RTParseExpr(target, expression, diag);
    // An error is recorded without stopping, and the reference is still returned; evalOp answers a
    // reference of type 0 with an empty Result.
    EXPECT_EQ(diag.errors, 0) << expression << ::testing::PrintToString(diag.all.empty() ? std::string() : diag.all[0].message);
    return op;
}

Result FunctionProgram::eval(const std::string& expression) { return evalOp(compileExpr(expression)); }

Result FunctionProgram::evalOp(lang::OperandRef op) {
    Result r;
    if (op.typ == 0) return r;
    // The current program is a global, so it is set before the operand is looked up and its value
    // read.
    core::PrgData = prg_.get();
    core::TGetFldInfo info;
    prg_->GetFld(op.typ, op.loc, info);
    const lang::ValueMode mode = lang::valueMode(*prg_);
    r.typ = info.typ;
    r.dsize = info.dsize;
    r.dec = info.dec;
    if (!info.typ) return r;
    r.text = lang::GetStrValueNoTrim(info, mode);
    r.number = lang::GetNumValue(info, mode);
    r.integer = lang::GetIntValue(info, mode);
    // Raw bytes are copied only when the value has an address and a size; otherwise they stay
    // empty.
    if (info.loc && info.isize > 0) {
        const auto b = core::addressSpace().bytes(info.loc, static_cast<std::size_t>(info.isize));
        r.bytes.assign(b.begin(), b.end());
    }
    return r;
}

std::string FunctionProgram::runAndRead(const std::vector<std::string>& lines, const std::string& field) {
    // A fatal assertion cannot be used in a function that returns a value, so the failure is added
    // by hand and an empty text returned.
    if (!compile(lines)) {
        ADD_FAILURE() << ::testing::PrintToString(messages());
        return {};
    }
    runFrom("START");
    return text(field);
}

std::vector<std::string> FunctionProgram::boxTexts() const {
    std::vector<std::string> t;
    for (const auto& b : host_.boxes) t.push_back(b.text);
    return t;
}

void FunctionProgram::installMonthNames() {
    static const char* names[] = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};
    // Month 0 becomes message 93 and month 11 message 104, each with three trailing blanks.
    for (int m = 0; m < 12; ++m) messages_.texts[static_cast<std::uint16_t>(93 + m)] = std::string(names[m]) + "   ";
}

}  // namespace qv::test
