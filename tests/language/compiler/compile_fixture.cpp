/*
 * Gives tests a small loaded program, compiles source lines into it, runs them on the interpreter
 * and lets the test read back fields, messages and raw records. SetUp puts the host, screens and
 * command tables in place before load builds the program, and TearDown takes them down in reverse.
 * Command handlers reach the program through core::PrgData, so that pointer has to follow prg_
 * whenever it is replaced. By default a run is made twice from one saved state, first on the
 * generic paths and then on the decoded ones, and the two resulting states are compared.
 */
#include "compile_fixture.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/control/control_commands.h"
#include "core/program/run_time_globals.h"
#include "core/runfile/le_codec.h"
#include "core/interpreter/decoded_commands.h"
#include "core/interpreter/exe_run_prg.h"
#include "core/interpreter/interpreter_seams.h"
#include "core/interpreter/udf_buffer.h"
#include "language/expr/calc_expr.h"
#include "language/expr/decoded_expr.h"
#include "language/fieldcmds/field_commands.h"
#include "language/values/program_values.h"

namespace qv::test {
namespace {

// Handlers take no arguments, so they find the program here; core::PrgData must be set.
core::TPrgData& P() { return *core::PrgData; }

// The user-command call: its real handler lives with the program runner; this one does the
// same two steps (remember the argument list, then GOSUB the command's label).
void r_user_cmd() {
    // The argument list is a type byte at offset 4 of the operand block and its location from
    // offset 5. Both are read first, while the call's own block is the current one.
    lang::UdFieldsTyp = static_cast<char>(P().GetSLTyp(4));
    lang::UdFieldsLoc = P().GetSLLoc(5);
    core::r_gosub();
}
// Serves commands that need no effect here, such as the 87 that load puts into the program.
void r_nothing() {}

}  // namespace

void CompiledProgram::WindowlessServices::RunWinPrg() { core::ExeRunPrg(); }

void CompiledProgram::SetUp() {
    scoped_ = std::make_unique<platform::ScopedHost>(host_);
    scopedScreens_ = std::make_unique<core::ScopedScreenServices>(screens_);
    tables_ = std::make_unique<core::ScopedDispatch>();
    // Taken only after tables_ exists, so the commands go into the tables that TearDown drops.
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
    // Windows style is the default; a test that wants another calls load again, which discards
    // this program.
    load(Style::Windows);
}

// The global pointer is cleared before the program is freed, and the program goes while the
// tables, screens and host it ran with are still there.
void CompiledProgram::TearDown() {
    core::PrgData = nullptr;
    prg_.reset();
    tables_.reset();
    scopedScreens_.reset();
    scoped_.reset();
}

// Replaces the program with a fresh one holding a field, a label and a single no-op record.
// Anything compiled earlier is gone, so call this before compile. A failed ASSERT returns only
// from this method, not from the test.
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

// Adds to whatever prg_ already holds, so several compiles can build on one another. The name TEST
// shows up in messages, as in "Form: TEST" for an empty source.
bool CompiledProgram::compile(const std::vector<std::string>& lines) {
    compiler_.strCompSource = lines;
    lang::PrgCompileTarget target(*prg_);
    return compiler_.RTCompileCode(target, diag_, "TEST");
}

namespace {

// What a run leaves of the program: its fields (specs, storage, the temporary area), its
// position and spec line, flags, stack, operand block and the boxes shown. Literal cells are
// left out: which cell an integer literal got is no part of any value.
struct ProgramSnapshot {
    // Kept in field order: sameFields pairs entries by index, and restore assigns the whole list
    // back, which drops fields the first run added.
    std::vector<core::TFldSpec> specs;
    std::vector<std::vector<std::uint8_t>> segments;
    // Each field's storage wherever it lies (fields added at run time have storage of their own).
    std::vector<std::pair<core::Addr, std::vector<std::uint8_t>>> storage;
    std::vector<std::uint8_t> temps;
    // Top of the stack first, as popStack hands the values out.
    std::vector<std::int32_t> stack;
    std::array<std::uint8_t, core::runfile::SpecLineSize> line{};
    std::int32_t used = 0, usedHldr = 0, prgPtr = 0, lastFld = 0, slLoc = 0, slSize = 0, udLoc = 0;
    // The order is fixed by the list in snapshot; restore reads the flags back by index, so the
    // two must change together.
    std::vector<bool> flags;
    char udTyp = 0;
    core::TSpecLinePtr baseFld{}, arrayFld{};   // the element resolved last
    lang::TFuncOps fo;
    std::size_t boxes = 0;
};

// The temporary area must be at least this long, as snapshot copies and restore rewrites exactly
// this many bytes from TempData.
constexpr std::size_t kTempBytesCompared = 65536;

// Reading the stack empties it, so the values are pushed back from the last popped to the first.
// Popping 3, 2, 1 and then pushing 1, 2, 3 leaves 3 on top again.
std::vector<std::int32_t> stackOf(core::TPrgData& prg) {
    std::vector<std::int32_t> v;
    std::int32_t x;
    while (core::interpreterSeams().popStack(prg, x)) v.push_back(x);
    for (auto it = v.rbegin(); it != v.rend(); ++it) core::interpreterSeams().pushStack(prg, *it);
    return v;
}

ProgramSnapshot snapshot(core::TPrgData& prg, std::size_t boxes) {
    ProgramSnapshot s;
    s.specs = prg.FieldList();
    for (auto& seg : prg.FDefPtr) {
        // A null segment still gets an entry, an empty one, so that an index means the same
        // segment here and in FDefPtr.
        const std::uint8_t* p = seg ? core::addressSpace().at(seg.addr()) : nullptr;
        s.segments.emplace_back(p, p ? p + seg.size() : nullptr);
    }
    for (const core::TFldSpec& f : s.specs) {
        const std::int32_t isize = f.Isize, elements = f.ArrayNum;   // packed: copied out
        const core::Addr pos = f.Pos;
        if (f.Name[0] == core::runfile::TempFieldMark || !f.RdyToUse || isize <= 0) continue;
        // An ArrayNum of 0 counts as one element: Isize 10 gives 10 bytes with ArrayNum 0 and 30
        // with ArrayNum 3.
        const std::size_t n = static_cast<std::size_t>(isize) * static_cast<std::size_t>(std::max(elements, 1));
        if (!core::addressSpace().valid(pos, n)) continue;
        const std::uint8_t* p = core::addressSpace().at(pos);
        s.storage.emplace_back(pos, std::vector<std::uint8_t>(p, p + n));
    }
    const std::uint8_t* t = core::addressSpace().at(prg.TempData);
    s.temps.assign(t, t + kTempBytesCompared);
    s.stack = stackOf(prg);
    s.line = prg.SpecLine();
    s.used = prg.TempDataUsed;
    s.usedHldr = prg.TempDataUsedHldr;
    s.prgPtr = prg.FPrgPtr;
    s.lastFld = prg.LastFldLoc;
    s.baseFld = prg.BaseFld;
    s.arrayFld = prg.ArrayFld;
    s.slLoc = prg.FSLLocHldr;
    s.slSize = prg.FSLSizeHldr;
    s.flags = {prg.QuitPrg, prg.EscPressed, prg.UDFReturn, prg.ExitLoop, prg.ForCmd, prg.TrapWaiting, prg.ChainWaiting};
    s.udTyp = lang::UdFieldsTyp;
    s.udLoc = lang::UdFieldsLoc;
    s.fo = core::callState(prg).FO;
    s.boxes = boxes;
    return s;
}

// Writes the saved state back over the program between the two runs. The spec line is cleared, not
// copied back.
void restore(core::TPrgData& prg, const ProgramSnapshot& s) {
    prg.ChangeFieldList() = s.specs;
    // Copies no more than both the saved and the present segment hold, and leaves alone a segment
    // that is null now or was null then.
    for (std::size_t k = 0; k < s.segments.size(); ++k)
        if (prg.FDefPtr[k] && !s.segments[k].empty())
            std::memcpy(core::addressSpace().at(prg.FDefPtr[k].addr()), s.segments[k].data(),
                        std::min(s.segments[k].size(), prg.FDefPtr[k].size()));
    // The saved addresses are checked again, since the run in between may have released a block.
    for (const auto& [at, bytes] : s.storage)
        if (core::addressSpace().valid(at, bytes.size())) std::memcpy(core::addressSpace().at(at), bytes.data(), bytes.size());
    std::memcpy(core::addressSpace().at(prg.TempData), s.temps.data(), s.temps.size());
    std::int32_t x;
    // Whatever the first run left on the stack is dropped before the saved values go on.
    while (core::interpreterSeams().popStack(prg, x)) {}
    for (std::int32_t v : s.stack) core::interpreterSeams().pushStack(prg, v);
    prg.ClearSpecLine();
    prg.TempDataUsed = s.used;
    prg.TempDataUsedHldr = s.usedHldr;
    prg.FPrgPtr = s.prgPtr;
    prg.LastFldLoc = s.lastFld;
    prg.QuitPrg = s.flags[0];
    prg.EscPressed = s.flags[1];
    prg.UDFReturn = s.flags[2];
    prg.ExitLoop = s.flags[3];
    prg.ForCmd = s.flags[4];
    prg.TrapWaiting = s.flags[5];
    prg.ChainWaiting = s.flags[6];
    lang::UdFieldsTyp = s.udTyp;
    lang::UdFieldsLoc = s.udLoc;
    core::callState(prg).FO = s.fo;
}

// The field specs with storage addresses that lie outside the program's own areas (blocks
// a run allocated, found at another address by the next run) replaced by their contents.
bool sameFields(const ProgramSnapshot& a, const ProgramSnapshot& b, std::string& why) {
    if (a.specs.size() != b.specs.size()) {
        why = "field counts differ";
        return false;
    }
    for (std::size_t i = 0; i < a.specs.size(); ++i) {
        // Copies, so that clearing Pos below leaves the snapshots untouched.
        core::TFldSpec x = a.specs[i], y = b.specs[i];
        if (x.Pos != y.Pos) {
            const auto bytesAt = [](const core::TFldSpec& f) {
                // std::max takes references, which cannot bind to members of a packed struct,
                // hence the locals.
                const std::int32_t isize = f.Isize, elements = f.ArrayNum;
                const core::Addr pos = f.Pos;
                const std::size_t n = static_cast<std::size_t>(std::max(isize, 0)) *
                                      static_cast<std::size_t>(std::max(elements, 1));
                // At least one byte is checked even for a field of no size. An address that is not
                // valid yields no bytes, so two such addresses count as equal.
                if (!core::addressSpace().valid(pos, std::max<std::size_t>(n, 1))) return std::vector<std::uint8_t>{};
                const std::uint8_t* p = core::addressSpace().at(pos);
                return std::vector<std::uint8_t>(p, p + n);
            };
            if (bytesAt(x) != bytesAt(y)) {
                why = "field " + std::to_string(i) + " holds other bytes";
                return false;
            }
            // The contents matched, so the addresses are taken out of the byte comparison that
            // follows.
            x.Pos = y.Pos = 0;
        }
        if (std::memcmp(&x, &y, sizeof x) != 0) {
            why = "field spec " + std::to_string(i) + " (" + std::string(x.Name, 15) + ") differs";
            return false;
        }
    }
    return true;
}

}  // namespace

// Takes a record index in either style, not the byte position that old-style jump fields hold.
// QuitPrg may still be set from an earlier run, and PrgData is set again afterwards so that later
// calls find prg_ whatever the run left there.
void CompiledProgram::runOnce(std::int32_t position) {
    prg_->FPrgPtr = position;
    prg_->QuitPrg = false;
    core::PrgData = prg_.get();
    core::ExeRunPrg();
    core::PrgData = prg_.get();
}

void CompiledProgram::runFrom(const std::string& label) {
    const std::int32_t n = prg_->GetLabelNumByName(label);
    // An unknown label ends runFrom here, but the calling test goes on.
    ASSERT_GT(n, 0) << label;
    const std::int32_t position = prg_->FixupLabel(n);
    if (!compareDecodedRuns_) {
        runOnce(position);
        return;
    }
    // The run with decoded expressions and commands must leave everything as the generic paths do.
    const ProgramSnapshot before = snapshot(*prg_, host_.boxes.size());
    const auto boxesBefore = host_.boxes;
    // Both switches are turned together, and this method leaves them on.
    lang::setDecodedExpressions(false);
    core::setDecodedCommands(false);
    runOnce(position);
    const ProgramSnapshot generic = snapshot(*prg_, host_.boxes.size());
    const auto genericBoxes = host_.boxes;
    restore(*prg_, before);
    // The boxes live in the host, so restore does not reset them. With one box before and one
    // shown per run, both runs then end with two; otherwise the second would end with three.
    host_.boxes = boxesBefore;
    lang::setDecodedExpressions(true);
    core::setDecodedCommands(true);
    runOnce(position);
    const ProgramSnapshot decoded = snapshot(*prg_, host_.boxes.size());
    std::string why;
    // These checks are EXPECTs, so one failing run lists every difference. The large byte vectors
    // go through EXPECT_TRUE, which keeps their contents out of the report.
    EXPECT_TRUE(sameFields(generic, decoded, why)) << label << ": " << why;
    EXPECT_TRUE(generic.segments == decoded.segments) << label << ": field storage differs";
    EXPECT_TRUE(generic.temps == decoded.temps) << label << ": temporary area differs";
    EXPECT_EQ(generic.stack, decoded.stack) << label;
    EXPECT_TRUE(generic.line == decoded.line) << label << ": spec line differs";
    EXPECT_EQ(generic.used, decoded.used) << label;
    EXPECT_EQ(generic.usedHldr, decoded.usedHldr) << label;
    EXPECT_EQ(generic.prgPtr, decoded.prgPtr) << label;
    EXPECT_EQ(generic.lastFld, decoded.lastFld) << label;
    EXPECT_TRUE(generic.baseFld.Typ == decoded.baseFld.Typ && generic.baseFld.Loc == decoded.baseFld.Loc &&
                generic.arrayFld.Typ == decoded.arrayFld.Typ && generic.arrayFld.Loc == decoded.arrayFld.Loc)
        << label << ": the element resolved last differs";
    EXPECT_EQ(generic.slLoc, decoded.slLoc) << label;
    EXPECT_EQ(generic.slSize, decoded.slSize) << label;
    EXPECT_EQ(generic.flags, decoded.flags) << label;
    EXPECT_EQ(generic.udTyp, decoded.udTyp) << label;
    EXPECT_EQ(generic.udLoc, decoded.udLoc) << label;
    EXPECT_TRUE(std::memcmp(&generic.fo, &decoded.fo, sizeof generic.fo) == 0) << label << ": operand block differs";
    EXPECT_EQ(genericBoxes.size(), host_.boxes.size()) << label;
    // The shorter list bounds the loop, since differing counts are reported above without
    // stopping.
    for (std::size_t i = 0; i < std::min(genericBoxes.size(), host_.boxes.size()); ++i)
        EXPECT_EQ(genericBoxes[i].text, host_.boxes[i].text) << label;
}

// Trailing blanks are cut, so a value padded to its field's size compares equal to the bare text,
// and an all-blank field gives an empty string.
std::string CompiledProgram::text(const std::string& field) {
    const std::int32_t loc = prg_->FindFldByName(field);
    EXPECT_GE(loc, 0) << field;
    std::string s = prg_->GetString('F', loc);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// The field must be defined; the result of the name lookup is passed on unchecked.
std::int32_t CompiledProgram::number(const std::string& field) {
    return prg_->GetInt('F', prg_->FindFldByName(field));
}

// Message and detail are joined without a separator, so expected texts must carry the detail
// directly at their end.
std::vector<std::string> CompiledProgram::messages() const {
    std::vector<std::string> m;
    for (const auto& d : diag_.all) m.push_back(d.message + d.text);
    return m;
}

// The two styles keep their records in different buffers. An index outside the program gives an
// all-zero Record.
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

// The whole 4 bytes must lie inside the spec buffer; otherwise the result is 0.
std::int32_t CompiledProgram::specI32(std::int32_t index, int offset) const {
    const std::int32_t at = record(index).spec + offset;
    EXPECT_LE(at + 4, prg_->RunSpecSize());
    if (at < 0 || at + 4 > prg_->RunSpecSize()) return 0;
    return core::loadI32(prg_->SpecRTBuffer.data() + at);
}

// Outside the buffer this gives 0 without a test failure, unlike specI32 past the end.
std::uint8_t CompiledProgram::specByte(std::int32_t index, int offset) const {
    const std::int32_t at = record(index).spec + offset;
    if (at < 0 || at >= prg_->RunSpecSize()) return 0;
    return prg_->SpecRTBuffer[static_cast<std::size_t>(at)];
}

// With 7-byte old-style records, record 3 is position 21; in a Windows-style program it is 3.
std::int32_t CompiledProgram::position(std::int32_t index) const {
    return prg_->FOldRunPrgStyle ? index * static_cast<std::int32_t>(core::runfile::PrgPtrOldSize) : index;
}

}  // namespace qv::test
