/*
 * Turns the spec-line operands into an OpenRequest, opens the file through TBtrv and records the
 * outcome in the program's own OpenState. The result is stored before it is examined, so
 * OpenResult reports failures too. Only a successful open in the newer form goes on to write the
 * handle into FNUM.
 */
#include "library/filecmds/do_open.h"

#include "data/dictionary/dict_globals.h"
#include "language/values/program_values.h"

#include <cstring>

namespace qv::data {

namespace {

struct OpenState final : core::ProgramState {
    std::int32_t OpenResult = 0;
};

// Type 0 marks an operand that was not given; its text is then empty and its location is not read.
std::string operandText(core::TPrgData& prg, std::int32_t offset) {
    return prg.GetSLTyp(offset) != 0 ? rtrim(prg.GetSLString(offset)) : std::string();
}

}  // namespace

OpenRequest ReadOpenOperands(core::TPrgData& prg) {
    using namespace open_operand;
    OpenRequest r;
    r.fileName = operandText(prg, Name);
    r.ext = operandText(prg, Ext);
    r.lock = static_cast<char>(prg.GetSLTyp(Lock));
    r.errLabel = prg.GetSLLoc(Err);
    r.owner = operandText(prg, Owner);
    r.path = operandText(prg, Path);
    r.fd = operandText(prg, Fd);
    r.type = static_cast<char>(prg.GetSLTyp(Type));
    if (prg.GetSLTyp(Size) != 0) r.size = prg.GetSLInt(Size);
    if (prg.GetSLTyp(Buff) != 0) {
        core::TGetFldInfo buff;
        prg.GetSLFld(Buff, buff);
        // A descriptor lacking a type or a location leaves r.buff at its default.
        if (buff.typ != 0 && buff.loc != 0) r.buff = buff;
    }
    r.create = prg.GetSLFlag(Create);
    r.updateTyp = static_cast<char>(prg.GetSLTyp(Update));
    r.updateLoc = prg.GetSLLoc(Update + 1);
    r.addAllFlds = prg.GetSLFlag(AddAllFlds);
    return r;
}

void DoOpen(TBtrv& btrv, core::TPrgData& prg, bool oldType) {
    std::int32_t handle = 0;
    const std::int32_t result = btrv.Open(&prg, ReadOpenOperands(prg), handle);
    prg.state<OpenState>().OpenResult = result;
    if (result != kOpenOk) {
        // A locked file also runs the program's RLCK trap, if a hook is installed. FNUM keeps its
        // former value after a failed open.
        if (btrv.Status() == keyed::status::FileLocked && btrv.hooks().runTrap) btrv.hooks().runTrap(prg, kTrapRLCK);
        return;
    }
    if (oldType || prg.GetSLTyp(open_operand::Fnum) == 0) return;
    // The handle goes into FNUM as a 16-bit integer of display size 5.
    core::AddressBlock cell(2);
    if (!cell) return;
    const auto value = static_cast<std::uint16_t>(handle);
    // Low byte first: handle 300 (0x012C) is stored as 0x2C, 0x01.
    cell.data()[0] = static_cast<std::uint8_t>(value);
    cell.data()[1] = static_cast<std::uint8_t>(value >> 8);
    core::TGetFldInfo source;
    source.typ = 'I';
    source.loc = cell.addr();
    source.dsize = 5;
    source.isize = 2;
    lang::SaveFldValue(prg, static_cast<char>(prg.GetSLTyp(open_operand::Fnum)), prg.GetSLLoc(open_operand::Fnum + 1),
                       source);
}

std::int32_t OpenResult(core::TPrgData& prg) { return prg.state<OpenState>().OpenResult; }
void SetOpenResult(core::TPrgData& prg, std::int32_t value) { prg.state<OpenState>().OpenResult = value; }

}  // namespace qv::data
