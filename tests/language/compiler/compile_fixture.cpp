#include "compile_fixture.h"

#include <cstring>

#include "core/control/control_commands.h"
#include "core/program/run_time_globals.h"
#include "core/runfile/le_codec.h"
#include "core/interpreter/exe_run_prg.h"
#include "language/expr/calc_expr.h"
#include "language/fieldcmds/field_commands.h"
#include "language/values/program_values.h"

namespace qv::test {
namespace {

core::TPrgData& P() { return *core::PrgData; }

// The user-command call: its real handler lives with the program runner; this one does the
// same two steps (remember the argument list, then GOSUB the command's label).
void r_user_cmd() {
    lang::UdFieldsTyp = static_cast<char>(P().GetSLTyp(4));
    lang::UdFieldsLoc = P().GetSLLoc(5);
    core::r_gosub();
}
void r_nothing() {}

}  // namespace

void CompiledProgram::WindowlessServices::RunWinPrg() { core::ExeRunPrg(); }

void CompiledProgram::SetUp() {
    scoped_ = std::make_unique<platform::ScopedHost>(host_);
    scopedScreens_ = std::make_unique<core::ScopedScreenServices>(screens_);
    tables_ = std::make_unique<core::ScopedDispatch>();
    auto& d = core::dispatch();
    core::registerControlCommands(d);
    lang::registerFieldCommands(d);
    d.registerCommand(75, r_user_cmd);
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
    scopedScreens_.reset();
    scoped_.reset();
}

void CompiledProgram::load(Style style, bool debug) {
    core::PrgData = nullptr;
    prg_.reset();
    RunFileBuilder b(style);
    if (debug) b.debug();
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

CompiledProgram::Record CompiledProgram::record(std::int32_t index) const {
    EXPECT_LT(index, prg_->RunCodeSize());
    if (index < 0 || index >= prg_->RunCodeSize()) return {};
    if (prg_->FOldRunPrgStyle) {
        const auto& r = prg_->OldCodeRTBuffer[static_cast<std::size_t>(index)];
        return {r.CmdNum, r.SLSize, r.SLPtr};
    }
    const auto& r = prg_->CodeRTBuffer[static_cast<std::size_t>(index)];
    return {r.CmdNum, r.SLSize, r.SLPtr};
}

std::int32_t CompiledProgram::specI32(std::int32_t index, int offset) const {
    const std::int32_t at = record(index).spec + offset;
    EXPECT_LE(at + 4, prg_->RunSpecSize());
    if (at < 0 || at + 4 > prg_->RunSpecSize()) return 0;
    return core::loadI32(prg_->SpecRTBuffer.data() + at);
}

std::uint8_t CompiledProgram::specByte(std::int32_t index, int offset) const {
    const std::int32_t at = record(index).spec + offset;
    if (at < 0 || at >= prg_->RunSpecSize()) return 0;
    return prg_->SpecRTBuffer[static_cast<std::size_t>(at)];
}

std::int32_t CompiledProgram::position(std::int32_t index) const {
    return prg_->FOldRunPrgStyle ? index * static_cast<std::int32_t>(core::runfile::PrgPtrOldSize) : index;
}

}  // namespace qv::test
