#include "compile_fixture.h"

#include <cstring>

#include "core/program/run_time_globals.h"
#include "core/runfile/le_codec.h"
#include "core/interpreter/exe_run_prg.h"
#include "language/expr/calc_expr.h"
#include "language/values/program_values.h"

namespace qv::test {
namespace {

core::TPrgData& P() { return *core::PrgData; }
std::int32_t at(int off) { return core::loadI32(P().FSpecLine.data() + off); }
char byteAt(int off) { return static_cast<char>(P().FSpecLine[off]); }
bool cond(int off) { return P().GetSLBool(off); }
std::int32_t caseValue = 0;

// Old-style programs hold code positions as byte offsets of 7-byte records.
std::int32_t position(std::int32_t v) { return P().FOldRunPrgStyle ? v / 7 : v; }
void jumpCell(std::int32_t cellLoc) { P().FPrgPtr = position(core::loadI32(P().SpecRTBuffer.data() + cellLoc)); }
void storeInt(int off, std::int32_t v) {
    core::TGetFldInfo info;
    P().GetSLFld(off, info);
    if (info.typ == 'R') core::storeI32(core::addressSpace().at(info.loc), v);
}

void r_assign() {
    core::TGetFldInfo src;
    P().GetSLFld(5, src);
    lang::SaveFldValue(P(), static_cast<char>(P().FSpecLine[0]), at(1), src);
}
void r_if() {
    const bool c = cond(10);
    const char a = byteAt(15);
    if (c) {
        if (a == 'G') P().FPrgPtr = P().FixupLabel(at(16));
    } else if (a == 'D') {
        P().FPrgPtr = position(at(0));
    } else if (a == 'T') {
        ++P().FPrgPtr;
    }
}
void r_abs_jmp() { jumpCell(at(0)); }
void r_abs_direct_jmp() { P().FPrgPtr = position(at(0)); }
void r_while() { if (!cond(4)) P().FPrgPtr = position(at(0)); }
void r_loop_if() { if (cond(4)) P().FPrgPtr = position(at(0)); }
void r_exit_if() { if (cond(4)) jumpCell(at(0)); }
void r_select() { caseValue = P().GetSLInt(0); }
void r_case() { if (at(11) != caseValue) P().FPrgPtr = position(at(0)); }
void r_for() {
    const bool win = P().WinPrg;
    std::int32_t counter = P().GetSLInt(14);
    const std::int32_t stop = P().GetSLInt(4), step = P().GetSLInt(9);
    if (!win) {
        counter += step;
        storeInt(14, counter);
    }
    if ((step < 0 && counter < stop) || (step >= 0 && counter > stop)) P().FPrgPtr = position(at(0));
}
void r_next() { storeInt(14, P().GetSLInt(14) + P().GetSLInt(9)); }
void r_on() {
    const std::int32_t v = P().GetSLInt(0);
    const int n = static_cast<std::uint8_t>(P().FSpecLine[6]);
    const int k = (v <= 0 || v > n) ? n : v;
    P().FPrgPtr = P().FixupLabel(at(7 + 4 * (k - 1)));
}
void r_goto() { P().FPrgPtr = P().FixupLabel(at(0)); }
void r_nothing() {}

}  // namespace

void CompiledProgram::SetUp() {
    scoped_ = std::make_unique<platform::ScopedHost>(host_);
    tables_ = std::make_unique<core::ScopedDispatch>();
    auto& d = core::dispatch();
    d.registerCommand(15, r_assign);
    d.registerCommand(59, r_if);
    d.registerCommand(66, r_abs_jmp);
    d.registerCommand(69, r_abs_direct_jmp);
    d.registerCommand(192, r_abs_direct_jmp);
    d.registerCommand(67, r_while);
    d.registerCommand(70, r_loop_if);
    d.registerCommand(71, r_exit_if);
    d.registerCommand(68, r_select);
    d.registerCommand(147, r_case);
    d.registerCommand(72, r_for);
    d.registerCommand(220, r_next);
    d.registerCommand(30, r_on);
    d.registerCommand(22, r_goto);
    d.registerCommand(87, r_nothing);
    d.registerCommand(0, r_nothing);
    lang::registerExprCommands(d);
    lang::installExpressionEvaluator();
    lang::installValueReader();
    lang::installRTParseExpr();
    load(Style::Windows);
}

void CompiledProgram::TearDown() {
    core::PrgData = nullptr;
    prg_.reset();
    tables_.reset();
    scoped_.reset();
}

void CompiledProgram::load(Style style) {
    core::PrgData = nullptr;
    prg_.reset();
    RunFileBuilder b(style);
    b.field("OLD", 'A', 10);
    b.label("BASE");
    b.command(87, Ops().zeros(5));
    auto bytes = b.build();
    prg_ = std::make_unique<core::TPrgData>(bytes, "T.RUN", style == Style::Windows, nullptr);
    ASSERT_TRUE(prg_->ProgramFound);
    core::PrgData = prg_.get();
}

bool CompiledProgram::compile(const std::vector<std::string>& lines) {
    compiler_.strCompSource = lines;
    lang::PrgCompileTarget target(*prg_);
    return compiler_.RTCompileCode(target, diag_, "TEST");
}

void CompiledProgram::runFrom(const std::string& label) {
    const std::int32_t n = prg_->GetLabelNumByName(label);
    ASSERT_GT(n, 0) << label;
    prg_->FPrgPtr = prg_->FixupLabel(n);
    prg_->QuitPrg = false;
    core::PrgData = prg_.get();
    core::ExeRunPrg();
    core::PrgData = prg_.get();
}

std::string CompiledProgram::text(const std::string& field) {
    const std::int32_t loc = prg_->FindFldByName(field);
    EXPECT_GE(loc, 0) << field;
    std::string s = prg_->GetString('F', loc);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::int32_t CompiledProgram::number(const std::string& field) {
    return prg_->GetInt('F', prg_->FindFldByName(field));
}

std::vector<std::string> CompiledProgram::messages() const {
    std::vector<std::string> m;
    for (const auto& d : diag_.all) m.push_back(d.message + d.text);
    return m;
}

}  // namespace qv::test
