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

void CompiledProgram::SetUp() {
    scoped_ = std::make_unique<platform::ScopedHost>(host_);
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
