/*
 * Carries a data grid's requests to the running program and to the database layer. Record and file
 * calls go on to data::Btrv only while live() holds; field calls need just a live program, and
 * otherwise return a neutral result such as 0, false or empty text. Edited text and counters are
 * first copied into a temporary block in the program address space, because the value layer reads
 * its source through a field description with an address there. The operands prg, counter and
 * active must be set before the counter and field calls have any effect.
 */
#include "screens/gridbind/program_grid_host.h"

#include "core/memory/address_space.h"
#include "core/program/live_programs.h"
#include "core/program/prg_data.h"
#include "core/services/screen_services.h"
#include "data/dbfile/btrv.h"
#include "language/values/date_time.h"
#include "language/values/field_values.h"
#include "language/values/program_values.h"
#include "screens/forms/qel_form.h"

#include <cstring>

namespace qv::ui {

namespace {

core::TSpecLinePtr sl(GridOperand o) { return core::TSpecLinePtr{o.typ, o.loc}; }

// Strips blanks and zero bytes from the end only, in any mix: "AB", a blank, a zero byte and a
// blank become "AB". Leading blanks stay.
std::string rtrim(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

// The text as an alpha source for the value layer.
struct TextSource {
    // Empty text still asks for one byte, so an empty string gets a real address while its length
    // in info stays 0. If the allocation fails, info keeps its default state, so callers test
    // block before using info.
    explicit TextSource(const std::string& text) : block(std::max<std::size_t>(1, text.size())) {
        if (!block) return;
        std::memcpy(core::addressSpace().bytes(block.addr(), text.size()).data(), text.data(), text.size());
        info = lang::fieldInfo('A', block.addr(), static_cast<std::int32_t>(text.size()), static_cast<std::int32_t>(text.size()));
    }
    // Owns the bytes that info points at, so the TextSource must outlive each use of info.
    core::AddressBlock block;
    core::TGetFldInfo info;
};

}  // namespace

// The order matters: prg is tested for null, then looked up among the live programs, before
// anything is called through it.
bool ProgramGridHost::live() const { return prg && core::isLiveProgram(prg) && data::Btrv; }

bool ProgramGridHost::DoGetBool(char typ, std::int32_t loc) { return prg && core::isLiveProgram(prg) && prg->GetBool(typ, loc); }

bool ProgramGridHost::DoGetFileStatus(int which, std::int32_t h) { return live() && data::Btrv->GetFileStatus(which, h); }

char ProgramGridHost::DoGetFileType(std::int32_t h) { return live() ? data::Btrv->GetFileType(h) : 0; }

void ProgramGridHost::DoFindRec(std::int32_t h, char type, std::int32_t errLine, std::int32_t recNum, bool noClear, bool noLock,
                                bool keyOnly, GridOperand val, GridOperand doWhile, GridOperand doFor, std::int32_t keyNum) {
    if (!live()) return;
    data::Btrv->FindRec(h, type, errLine, recNum, noClear, noLock, keyOnly, sl(val), sl(doWhile), sl(doFor), keyNum);
}

bool ProgramGridHost::DoSaveRec(std::int32_t h, bool noClear, bool unlock) { return live() && data::Btrv->SaveRec(h, noClear, unlock); }

void ProgramGridHost::DoDeleteRec(std::int32_t h) {
    if (live()) data::Btrv->DelRec(h);
}

void ProgramGridHost::DoClearRec(std::int32_t h, bool recNumOnly, bool noCheck) {
    if (live()) data::Btrv->ClearBuffer(h, recNumOnly, noCheck);
}

// startAtEnd wins over a given start value: the search type is then 'L', though start is still
// passed along. The result is true only when the search leaves status 0.
bool ProgramGridHost::DoMoveStartValue(std::int32_t h, std::int32_t keyNum, GridOperand start, GridOperand doFor,
                                       GridOperand doWhile, bool startAtEnd, bool noLock) {
    if (!live()) return false;
    // From the START value (the first record at or after it), else from the first or last record.
    const char type = start.given() && !startAtEnd ? 'G' : startAtEnd ? 'L' : 'F';
    data::Btrv->FindRec(h, type, 0, 0, false, noLock, false, sl(start), sl(doWhile), sl(doFor), keyNum);
    return data::Btrv->Status() == 0;
}

void ProgramGridHost::DoPresetKey(std::int32_t h, std::string_view key) {
    if (!live()) return;
    data::Btrv->PresetKey(h, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(key.data()), key.size()));
}

void ProgramGridHost::DoSetKeyValueCB(std::int32_t h, std::int32_t keyNumber, std::string_view keyVal) {
    if (live()) data::Btrv->SetKeyValueCB(h, keyNumber, keyVal);
}

// Needs no live program, unlike the record calls. Without a database layer it answers NoMore, so a
// caller sees the end of the records and not a success.
std::int32_t ProgramGridHost::GetBtrvStatus(std::int32_t) { return data::Btrv ? data::Btrv->Status() : grid_status::NoMore; }

void ProgramGridHost::SetBtrvStatus(std::int32_t, std::int32_t v) {
    if (data::Btrv) data::Btrv->FStat = v;
}

std::int32_t ProgramGridHost::GetTotalNumRecs(std::int32_t h) { return live() ? data::Btrv->TotalNumRecs(h) : 0; }
std::int32_t ProgramGridHost::DoGetPosition(std::int32_t h) { return live() ? data::Btrv->GetPosition(h) : 0; }
std::int32_t ProgramGridHost::DoGetPercentage(std::int32_t h) { return live() ? data::Btrv->GetPercentage(h) : 0; }

// Returns the field's location, or -1 with f left untouched. A field that is no array counts as
// one element.
std::int32_t ProgramGridHost::DoFindWinFld(const std::string& name, GridFieldBinding& f) {
    if (!prg || !core::isLiveProgram(prg)) return -1;
    core::WinFldBinding b;
    const std::int32_t loc = prg->FindWinFld(name, b);
    if (loc < 0) return -1;
    f.typ = 'F';
    f.loc = loc;
    f.arrayOffset = b.ArrayElemOffset;
    f.elements = b.FldInfo.arrayNum > 0 ? b.FldInfo.arrayNum : 1;
    f.dsize = b.FldInfo.dsize;
    f.isize = b.FldInfo.isize;
    // For type 'C' the binding takes the type held in CBFldType instead of 'C' itself.
    f.fieldType = b.FldInfo.typ == 'C' ? b.FldInfo.CBFldType : b.FldInfo.typ;
    return loc;
}

std::string ProgramGridHost::DoGetWinString(char typ, std::int32_t loc, std::int32_t offset) {
    if (!prg || !core::isLiveProgram(prg)) return {};
    core::TGetFldInfo info;
    prg->GetFld(typ, loc, info);
    if (info.arrayNum > 0) {
        // offset counts from 0 and GetArrayLoc2 from 1, so offset 0 reads element 1. An element it
        // can't locate gives empty text.
        const auto e = lang::GetArrayLoc2(offset + 1, info);
        if (!e) return {};
        info = *e;
    }
    return rtrim(lang::GetStrValue(info, lang::valueMode(*prg)));
}

void ProgramGridHost::DoRefreshWinScreen() { core::screenServices().RefreshForm(); }

void ProgramGridHost::DoRunWinPrgLoc(std::int32_t loc) {
    if (loc < 0 || !prg || !core::isLiveProgram(prg)) return;
    if (auto& run = formProgramHooks().runWinPrgLoc) run(loc);
}

// True means the row may go on: it is also the answer when there is no label (loc below 0), no
// live program or no check hook. Otherwise the label runs first, and the check then reads the
// value it returned.
bool ProgramGridHost::runRowLabel(std::int32_t loc) {
    if (loc < 0 || !prg || !core::isLiveProgram(prg)) return true;
    DoRunWinPrgLoc(loc);
    auto& check = formProgramHooks().checkBoolRetValue;
    return check ? check() : true;
}

void ProgramGridHost::DoSaveFldValue(const GridFieldBinding& f, std::int32_t element, const std::string& text) {
    if (!prg || !core::isLiveProgram(prg)) return;
    core::TGetFldInfo target;
    prg->GetFld(f.typ, f.loc, target);
    if (target.arrayNum > 0) {
        // element counts from 0, as in DoGetWinString, so element 2 is stored in array element 3.
        // If that can't be located, nothing is saved.
        const auto e = lang::GetArrayLoc2(element + 1, target);
        if (!e) return;
        target = *e;
    }
    TextSource source(text);
    if (!source.block) return;
    lang::SaveFldValue(*prg, target, f.loc, source.info);
}

void ProgramGridHost::DoChgInGrid(bool) {}

// Accepts a counter of type 'I' or 'R' only.
bool ProgramGridHost::SetupListCntr(char t) { return t == 'I' || t == 'R'; }

std::int32_t ProgramGridHost::GetListCntr() {
    if (!prg || !core::isLiveProgram(prg) || !counter.given()) return 0;
    return prg->GetInt(counter.typ, counter.loc);
}

// Goes through SaveFldValue so that the value layer converts the integer to the target field's own
// type. The four bytes sit in a temporary cell, which must live until the save returns.
void ProgramGridHost::storeInt(GridOperand target, std::int32_t value) {
    if (!prg || !core::isLiveProgram(prg) || !target.given()) return;
    core::AddressBlock cell(4);
    if (!cell) return;
    std::memcpy(core::addressSpace().bytes(cell.addr(), 4).data(), &value, 4);
    const core::TGetFldInfo source = lang::fieldInfo('R', cell.addr(), 11, 4);
    lang::SaveFldValue(*prg, target.typ, target.loc, source);
}

void ProgramGridHost::PutListCntr(std::int32_t v) { storeInt(counter, v); }
void ProgramGridHost::PutActiveCount(std::int32_t v) { storeInt(active, v); }

double ProgramGridHost::DoGetNumValue(const std::string& text) {
    TextSource s(text);
    return s.block ? lang::GetNumValue(s.info) : 0;
}

std::int32_t ProgramGridHost::DoGetDateValue(const std::string& text) {
    TextSource s(text);
    if (!s.block) return 0;
    const lang::TQELDate d = lang::GetDateValue(s.info);
    std::int32_t packed = 0;
    // The date is handed over as its raw four bytes, not as a day count; this check stops the
    // build if the type's size ever changes.
    static_assert(sizeof(d) == 4);
    std::memcpy(&packed, &d, 4);
    return packed;
}

// Returns the element's raw bytes, with no conversion or trimming, for PutElement to write back.
// Here n counts from 1 and goes to GetArrayLoc2 unchanged, unlike the offsets in DoGetWinString
// and DoSaveFldValue; a field that is no array ignores n.
std::string ProgramGridHost::GetElement(const GridFieldBinding& f, std::int32_t n) {
    if (!prg || !core::isLiveProgram(prg)) return {};
    core::TGetFldInfo info;
    prg->GetFld(f.typ, f.loc, info);
    const auto e = info.arrayNum > 0 ? lang::GetArrayLoc2(n, info) : std::optional<core::TGetFldInfo>(info);
    if (!e || e->typ == 'C') return {};
    auto b = core::addressSpace().bytes(e->loc, static_cast<std::size_t>(e->isize));
    return std::string(b.begin(), b.end());
}

void ProgramGridHost::PutElement(const GridFieldBinding& f, std::int32_t n, const std::string& bytes) {
    if (!prg || !core::isLiveProgram(prg)) return;
    core::TGetFldInfo info;
    prg->GetFld(f.typ, f.loc, info);
    const auto e = info.arrayNum > 0 ? lang::GetArrayLoc2(n, info) : std::optional<core::TGetFldInfo>(info);
    if (!e || e->typ == 'C') return;
    auto b = core::addressSpace().bytes(e->loc, static_cast<std::size_t>(e->isize));
    // Fills the whole element: with a size of 8 and 5 bytes given, the last 3 become zero, so
    // nothing of the old value remains. Bytes beyond the element's size are dropped.
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i < bytes.size() ? bytes[i] : 0);
}

}  // namespace qv::ui
