// Fetching commands and the command's spec line, and the readers of spec-line operands.

#include "core/program/prg_data.h"

#include "core/memory/byte_copy.h"
#include "core/runfile/run_file_codec.h"

#include <algorithm>
#include <cstring>

namespace qv::core {

namespace {
[[noreturn]] void badPosition(std::int32_t pos) {
    throw RunError::direct("Program position " + std::to_string(pos) + " is outside the program");
}
[[noreturn]] void badSpecLine(std::int32_t pos) {
    throw RunError::direct("The operands of the command at " + std::to_string(pos) + " lie outside the run file's spec buffer");
}
}  // namespace

// The order matters: GetPrgInfo fills in the spec line's place and size that GetSL then loads.
void TPrgData::GetCmd() {
    GetPrgInfo(PrgInfo);
    GetSL(PrgInfo.SLPtr, PrgInfo.SLSize);
}

// Copies the command at FPrgPtr into `dest` and converts the old record layout to the present one,
// so the callers see a single format.
void TPrgData::GetPrgInfo(TPrgPtr& dest) {
    if (FPrgPtr < 0 || FPrgPtr >= FPci.CodeSize || FPrgPtr >= MaxRTCodeSize) badPosition(FPrgPtr);
    if (FOldRunPrgStyle) {
        const TPrgPtrOld& r = OldCodeRTBuffer[FPrgPtr];
        std::uint16_t cmd = r.CmdNum;
        // Old files have ENTER and MENU the other way round.
        if (cmd == 14) cmd = 33;
        else if (cmd == 33) cmd = 14;
        dest = TPrgPtr{cmd, r.Exit, r.SLSize, r.SLPtr};
    } else {
        dest = CodeRTBuffer[FPrgPtr];
    }
    // From here on FPrgPtr names the next command, which is why GetSL reports FPrgPtr - 1 when the
    // operands are bad.
    ++FPrgPtr;
}

void TPrgData::ResetPrgPtr(std::int32_t specOffset) {
    JumpToCodeLoc(GetSLLoc(specOffset));
}

// Loads the operands of one command into FSpecLine and remembers their place, so that PutSL can
// write them back.
void TPrgData::GetSL(std::int32_t specLoc, std::int32_t size) {
    // The size in the command does not count the debug bytes that follow the operands.
    if (FPci.DebugFlg) size += static_cast<std::int32_t>(runfile::DebugBytes);
    // Must come before the first write to the line: open scopes that rely on the present bytes
    // take their copy now.
    lineWillChange();
    linePending_ = false;
    // The sum is taken in 64 bits, so a large location cannot wrap round and pass the test.
    if (specLoc < 0 || size < 0 || std::int64_t{specLoc} + size > static_cast<std::int64_t>(SpecRTBuffer.size()) ||
        size > static_cast<std::int32_t>(FSpecLine.size())) {
        // The line is emptied before the error is raised, so that nothing can read the previous
        // command's operands afterwards.
        FSpecLine.fill(0);
        specLineUsed_ = 0;
        badSpecLine(FPrgPtr - 1);
    }
    // Every command starts from a clean line, so no handler can see a previous command's
    // bytes: the operands, then zeros as far as the line was in use.
    const auto n = static_cast<std::size_t>(size);
    copyBytes(FSpecLine.data(), SpecRTBuffer.data() + specLoc, n);
    // If the last line used 40 bytes and this one has 12, bytes 12 to 39 are zeroed; those beyond
    // 39 are zero already.
    if (specLineUsed_ > size) zeroBytes(FSpecLine.data() + n, static_cast<std::size_t>(specLineUsed_ - size));
    specLineUsed_ = size;
    FSLLocHldr = specLoc;
    FSLSizeHldr = size;
    if (FPci.DebugFlg && size >= 4) {
        // The last four bytes are the source line and the program number: in a line of 20 bytes
        // they are at 16 and 18.
        PrgLineNum = loadU16(FSpecLine.data() + size - 4);
        PrgNum = loadU16(FSpecLine.data() + size - 2);
        if (FOldRunPrgStyle) std::memset(FSpecLine.data() + size - 4, 0, 4);
    }
}

// What GetSL would have copied; DeferSL was only given a location that GetSL took before.
void TPrgData::loadDeferredLine() const {
    // Cleared before the checks, so a line that cannot be loaded stays empty and is not tried
    // again. Unlike GetSL, a bad range raises no error here.
    linePending_ = false;
    const std::int32_t specLoc = FSLLocHldr, size = FSLSizeHldr;
    if (specLoc < 0 || size < 0 || std::int64_t{specLoc} + size > static_cast<std::int64_t>(SpecRTBuffer.size()) ||
        size > static_cast<std::int32_t>(FSpecLine.size())) {
        FSpecLine.fill(0);
        specLineUsed_ = 0;
        return;
    }
    const auto n = static_cast<std::size_t>(size);
    copyBytes(FSpecLine.data(), SpecRTBuffer.data() + specLoc, n);
    if (specLineUsed_ > size) zeroBytes(FSpecLine.data() + n, static_cast<std::size_t>(specLineUsed_ - size));
    specLineUsed_ = size;
    if (FPci.DebugFlg && size >= 4 && FOldRunPrgStyle) std::memset(FSpecLine.data() + size - 4, 0, 4);
}

void TPrgData::PutSL() {
    // A deferred line has to be loaded first, or the bytes of an earlier command would be written
    // over this one's operands.
    loadPendingLine();
    CodeWritten();
    if (FSLLocHldr < 0 || FSLSizeHldr < 0 ||
        std::int64_t{FSLLocHldr} + FSLSizeHldr > static_cast<std::int64_t>(SpecRTBuffer.size()))
        return;
    std::memcpy(SpecRTBuffer.data() + FSLLocHldr, FSpecLine.data(),
                std::min<std::size_t>(static_cast<std::size_t>(FSLSizeHldr), FSpecLine.size()));
}

// Hands back the location itself when it lies in the spec buffer, otherwise -1.
std::int32_t TPrgData::GetSLAbs(std::int32_t location) const {
    return location >= 0 && location < static_cast<std::int32_t>(SpecRTBuffer.size()) ? location : -1;
}

// Writes to the spec buffer, not to the current line; a refused range returns false with nothing
// written.
bool TPrgData::PutSLAbs(std::int32_t location, std::int32_t size, const std::uint8_t* bytes) {
    if (location < 0 || size < 0 || std::int64_t{location} + size - 1 > FPci.SpecSize ||
        std::int64_t{location} + size > static_cast<std::int64_t>(SpecRTBuffer.size()))
        return false;
    std::memcpy(SpecRTBuffer.data() + location, bytes, static_cast<std::size_t>(size));
    CodeWritten();
    return true;
}

// Copies only the bytes in use and records how many, which is what RestoreSpecLine needs to
// rebuild the rest as zeros.
TSaveSpecLine TPrgData::SaveSpecLine() const {
    loadPendingLine();
    TSaveSpecLine s;
    copyBytes(s.line.data(), FSpecLine.data(), static_cast<std::size_t>(specLineUsed_));
    s.used = specLineUsed_;
    s.FSLSizeHldr = FSLSizeHldr;
    s.FSLLocHldr = FSLLocHldr;
    s.FPrgPtr = FPrgPtr;
    s.PrgInfo = PrgInfo;
    return s;
}

// Puts back the program position and command as well as the line, so execution goes on from the
// saved point.
void TPrgData::RestoreSpecLine(const TSaveSpecLine& saved) {
    lineWillChange();
    linePending_ = false;
    const std::int32_t used = std::clamp<std::int32_t>(saved.used, 0, static_cast<std::int32_t>(FSpecLine.size()));
    copyBytes(FSpecLine.data(), saved.line.data(), static_cast<std::size_t>(used));
    // A longer line may have been loaded since the save; its tail must not survive behind the
    // restored operands.
    if (specLineUsed_ > used) zeroBytes(FSpecLine.data() + used, static_cast<std::size_t>(specLineUsed_ - used));
    specLineUsed_ = used;
    FSLSizeHldr = saved.FSLSizeHldr;
    FSLLocHldr = saved.FSLLocHldr;
    FPrgPtr = saved.FPrgPtr;
    PrgInfo = saved.PrgInfo;
}

// Empties the bytes but keeps the remembered place and size, so a PutSL after this would write
// zeros there.
void TPrgData::ClearSpecLine() {
    lineWillChange();
    linePending_ = false;
    FSpecLine.fill(0);
    specLineUsed_ = 0;
}

// The open scopes that have not copied the line all saw it as it is now (a write would
// have made them copy it): they copy it together, innermost first, down to the first
// scope that already has its copy.
void TPrgData::copyLineForScopes() {
    // A copy taken while the line is still deferred would hold the wrong command's bytes.
    loadPendingLine();
    for (SpecLineScope* s = topLineScope_; s && !s->copied_; s = s->outer_) {
        copyBytes(s->saved_.line.data(), FSpecLine.data(), static_cast<std::size_t>(specLineUsed_));
        s->saved_.used = specLineUsed_;
        s->copied_ = true;
    }
}

void TPrgData::SpecLineScope::restore() {
    if (copied_) {
        // Every outer scope has its copy already, so this write owes nobody one.
        prg_.RestoreSpecLine(saved_);
        return;
    }
    // Nobody wrote to the line while this scope was open, so its bytes still stand and only the
    // positions go back.
    prg_.FSLSizeHldr = saved_.FSLSizeHldr;
    prg_.FSLLocHldr = saved_.FSLLocHldr;
    prg_.FPrgPtr = saved_.FPrgPtr;
    prg_.PrgInfo = saved_.PrgInfo;
}

// Outside the line the kind is 0, which the resolver takes as no operand.
std::uint8_t TPrgData::GetSLTyp(std::int32_t offset) const {
    loadPendingLine();
    return offset >= 0 && offset < static_cast<std::int32_t>(FSpecLine.size()) ? FSpecLine[offset] : 0;
}

std::int32_t TPrgData::GetSLLoc(std::int32_t offset) const {
    loadPendingLine();
    if (offset < 0 || offset + 4 > static_cast<std::int32_t>(FSpecLine.size())) return 0;
    return loadI32(FSpecLine.data() + offset);
}

bool TPrgData::GetSLFlag(std::int32_t offset) const { return GetSLTyp(offset) == 'Y'; }

// A reference takes five bytes, the kind letter and then a 32-bit location: at offset 10 the kind
// is byte 10 and the location bytes 11 to 14.
TSpecLinePtr TPrgData::GetSLInfo(std::int32_t offset) const {
    return TSpecLinePtr{static_cast<char>(GetSLTyp(offset)), GetSLLoc(offset + 1)};
}

void TPrgData::PutSLInfo(std::int32_t offset, const TSpecLinePtr& ref) {
    if (offset < 0 || offset + 5 > static_cast<std::int32_t>(FSpecLine.size())) return;
    // Load first, then announce the change: open scopes must copy the complete line as it was
    // before this write.
    loadPendingLine();
    lineWillChange();
    encodeSpecLinePtr(FSpecLine.data() + offset, ref);
    // The used length has to cover the new reference, or a later GetSL would not zero it. With 10
    // bytes in use, a reference at 15 raises it to 20.
    specLineUsed_ = std::max(specLineUsed_, offset + 5);
}

void TPrgData::GetSLFld(std::int32_t offset, TGetFldInfo& info) {
    const TSpecLinePtr r = GetSLInfo(offset);
    GetFld(r.Typ, r.Loc, info);
}

// Like the readers after it, this takes the reference off the line before resolving it, since
// resolving may run an expression.
std::int32_t TPrgData::GetSLInt(std::int32_t offset) {
    const TSpecLinePtr r = GetSLInfo(offset);
    return GetInt(r.Typ, r.Loc);
}

char TPrgData::GetSLChr(std::int32_t offset) {
    const TSpecLinePtr r = GetSLInfo(offset);
    return GetChr(r.Typ, r.Loc);
}

std::string TPrgData::GetSLString(std::int32_t offset) {
    const TSpecLinePtr r = GetSLInfo(offset);
    return GetString(r.Typ, r.Loc);
}

long double TPrgData::GetSLNum(std::int32_t offset) {
    const TSpecLinePtr r = GetSLInfo(offset);
    return GetNum(r.Typ, r.Loc);
}

bool TPrgData::GetSLBool(std::int32_t offset) {
    const TSpecLinePtr r = GetSLInfo(offset);
    return GetBool(r.Typ, r.Loc);
}

// Two references in a row: for offset 5, X is read at 5 and Y at 10.
TPrgData::Point TPrgData::GetSLAt(std::int32_t offset) {
    Point p;
    p.X = GetSLInt(offset);
    p.Y = GetSLInt(offset + 5);
    return p;
}

// Both references are taken off the line before either is resolved; GetMemOrFld tries the memory
// area first.
bool TPrgData::GetSLMemOrFld(std::int32_t fldOffset, std::int32_t memOffset, TGetFldInfo& info) {
    const TSpecLinePtr f = GetSLInfo(fldOffset);
    const TSpecLinePtr m = GetSLInfo(memOffset);
    return GetMemOrFld(f.Typ, f.Loc, info, m.Loc, m.Typ);
}

}  // namespace qv::core
