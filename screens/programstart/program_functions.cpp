/*
 * Loads programs beside the running one, runs their labelled routines on request and frees them
 * once nothing runs in them. Scripts hold such a program by an integer reference, which is turned
 * back into a pointer and checked for life before a call. Each call makes the target current, runs
 * the routine and makes the caller current again. Two lists share the ownership: one for loaded
 * programs, one for those removed while a routine of theirs was still running. The busy count of
 * an entry decides which way a removal goes, so every run must raise it before and lower it after.
 */
#include "screens/programstart/program_functions.h"

#include "core/errors/error_report.h"
#include "core/errors/message_numbers.h"
#include "core/errors/run_error.h"
#include "core/memory/address_space.h"
#include "core/interpreter/dispatch.h"
#include "core/program/held_blocks.h"
#include "core/program/live_programs.h"
#include "core/program/prg_data.h"
#include "core/program/program_seams.h"
#include "core/program/reset_fields.h"
#include "core/program/run_time_globals.h"
#include "core/startup/run_time_settings.h"
#include "data/dictionary/dict_globals.h"
#include "language/functions/frame/function_frame.h"
#include "language/functions/frame/result_setters.h"
#include "platform/paths/windows_name.h"
#include "screens/forms/form_files.h"
#include "screens/objectrefs/object_refs.h"
#include "screens/programstart/program_start.h"
#include "screens/programstart/win_routines.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace qv::ui {

using core::PrgData;
using core::TPrgData;
using lang::TFuncOps;

namespace {

// Entries are held by pointer so that their address stays the same when they move between the two
// lists; a run in progress keeps a plain pointer to its entry.
struct Called {
    std::unique_ptr<TPrgData> prg;
    int busy = 0;          // routines of it running now
    bool removed = false;  // off the list; freed once not busy
};

std::vector<std::unique_ptr<Called>>& callPrgArray() {
    static std::vector<std::unique_ptr<Called>> list;
    return list;
}
std::vector<std::unique_ptr<Called>>& removedBusy() {
    static std::vector<std::unique_ptr<Called>> list;
    return list;
}

std::string upperTrimmed(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Looks in both lists, because a program removed while it runs can still be called or end itself,
// and its busy count must be found then too.
Called* entryOf(const TPrgData* prg) {
    for (auto* list : {&callPrgArray(), &removedBusy()})
        for (auto& c : *list)
            if (c->prg.get() == prg) return c.get();
    return nullptr;
}

// The reference may be older than the end of its program, so the pointer is used only if it is
// still among the live programs; otherwise the result is null.
TPrgData* liveProgram(std::int32_t ref) {
    auto* p = static_cast<TPrgData*>(referenced(ref));
    return p && core::isLiveProgram(p) ? p : nullptr;
}

// The current program and the subject of error reports change together, so that an error is
// reported against the program that is running.
void makeCurrent(TPrgData* prg) {
    PrgData = prg;
    core::setErrorSubject(prg);
}

// Frees a called program that no routine runs in; the program current now stays current.
void destroy(std::unique_ptr<Called> c) {
    // Null when the program being freed is the current one. Otherwise the current program is
    // remembered here and put back at the end, provided it is still live after Destroy.
    TPrgData* current = PrgData == c->prg.get() ? nullptr : PrgData;
    TPrgData* p = c->prg.get();
    // Its end hands control to nobody: the caller goes on where it called.
    p->LastPrg = nullptr;
    p->ChainedFrom = nullptr;
    if (PrgData == p) PrgData = current;
    forgetReference(p);
    p->Destroy();
    c->prg.reset();
    makeCurrent(current && core::isLiveProgram(current) ? current : PrgData);
}

// Takes the program off the list; frees it now or when its last routine returns.
void remove(Called* entry) {
    auto& list = callPrgArray();
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& c) { return c.get() == entry; });
    if (it == list.end()) return;
    // The entry leaves the list before anything is destroyed, so code that runs during the
    // destruction no longer finds it there.
    std::unique_ptr<Called> owned = std::move(*it);
    list.erase(it);
    owned->removed = true;
    if (owned->busy > 0) removedBusy().push_back(std::move(owned));
    else destroy(std::move(owned));
}

// Called after each run. If a routine calls another one in the same program, busy goes 1, 2, 1, 0;
// a removal made in the inner one takes effect only at 0, when no routine needs the program's
// storage any more.
void settle(Called* entry) {
    if (!entry || entry->busy > 0 || !entry->removed) return;
    auto& list = removedBusy();
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& c) { return c.get() == entry; });
    if (it == list.end()) return;
    std::unique_ptr<Called> owned = std::move(*it);
    list.erase(it);
    destroy(std::move(owned));
}

// Runs the routine at pos in target as the current program; the caller is current again after.
void runIn(TPrgData& target, std::int32_t pos, TPrgData* caller) {
    // Null when the target is live but not a called program; then nothing is counted and settle
    // has nothing to free.
    Called* entry = entryOf(&target);
    if (entry) ++entry->busy;
    makeCurrent(&target);
    RunWinPrgLoc(pos);
    if (entry) --entry->busy;
    // The routine may have ended the caller, so it is made current again only if it is still live.
    makeCurrent(caller && core::isLiveProgram(caller) ? caller : nullptr);
    settle(entry);
}

std::string bareUpper(const std::string& name) { return upperTrimmed(bareName(name)); }

void rf_load_prg(TFuncOps& fo) {
    TPrgData& caller = lang::framePrg();
    std::string name = lang::opText(fo, 1);
    if (name.empty()) return lang::SaveRec(0, fo.RecvFld);
    name = platform::changeWindowsExtension(name, "RWN");
    std::string path;
    // With the file manager in use the store is asked for the entry and the name itself serves as
    // the path. Otherwise the name must resolve to a regular file on disk. An empty path
    // afterwards means not found and gives 0.
    if (core::FileMgrInUse) {
        if (core::programSeams().storeRunEntry(name)) path = name;
    } else if (const auto resolved = data::dataPathResolver().resolve(name)) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(*resolved, ec)) path = resolved->string();
    }
    if (path.empty()) return lang::SaveRec(0, fo.RecvFld);
    ++core::LastClientCntr;
    auto entry = std::make_unique<Called>();
    entry->prg = std::make_unique<TPrgData>(path, true, &caller);
    TPrgData* prg = entry->prg.get();
    makeCurrent(&caller);
    // A program that was not found still goes through destroy, so that its reference and its links
    // to the caller are cleared before it is freed.
    if (!prg->ProgramFound) {
        destroy(std::move(entry));
        return lang::SaveRec(0, fo.RecvFld);
    }
    prg->CallPrg = true;
    prg->WinForm = nullptr;
    prg->LastPrg = nullptr;
    callPrgArray().push_back(std::move(entry));
    // The reference is taken before START runs, because START may remove its own program; the
    // result is then 0 instead of a reference to something freed.
    const std::int32_t ref = referenceOf(prg);
    if (const std::int32_t start = prg->GetLabelByName("START"); start >= 0) runIn(*prg, start, &caller);
    lang::SaveRec(core::isLiveProgram(prg) ? ref : 0, fo.RecvFld);
}

// True says only that the label exists and its routine was run; a value computed by the routine
// does not come back this way.
void rf_call_prg(TFuncOps& fo) {
    TPrgData& caller = lang::framePrg();
    TPrgData* target = liveProgram(lang::opInt(fo, 1));
    if (!target) return;
    const std::int32_t pos = target->GetLabelByName(upperTrimmed(lang::opString(fo, 2)));
    if (pos < 0) return lang::SaveLogical(false, fo.RecvFld);
    runIn(*target, pos, &caller);
    lang::SaveLogical(true, fo.RecvFld);
}

// Calls a routine with up to seven arguments and can return a value. Operand 1 is the reference, 2
// the label and 3 to 9 the arguments; the routine leaves its value in FromFld.
void rf_tllfc(TFuncOps& fo) {
    TPrgData& caller = lang::framePrg();
    const std::int32_t ref = lang::opInt(fo, 1);
    if (ref == 0) {
        core::DoWarnErrDirect("The TLL handle was 0 so the routine was not loaded correctly");
        return lang::SaveLogical(false, fo.RecvFld);
    }
    TPrgData* target = liveProgram(ref);
    if (!target) return lang::SaveLogical(false, fo.RecvFld);
    std::array<core::TGetFldInfo, 7> values{};
    std::int32_t count = 0;
    // Stops at the first operand not given: with 3, 4 and 6 present, count is 2 and operand 6 is
    // not passed.
    for (std::size_t k = 3; k <= 9 && lang::opGiven(fo, k); ++k) values[static_cast<std::size_t>(count++)] = lang::opFld(fo, k);
    const std::string label = upperTrimmed(lang::opString(fo, 2));
    const std::int32_t pos = target->GetLabelByName(label);
    if (pos < 0) {
        makeCurrent(&caller);
        return lang::SaveLogical(false, fo.RecvFld);
    }
    if (count > 0) {
        target->TLLFldInfoArray = values;
        target->TLLCall = true;
        target->TLLFldNum = count;
    }
    // The target's own link is kept and put back after the call, since LastPrg points to the
    // caller only while the routine runs. FromFld is cleared so that a value from an earlier call
    // is not taken for this one's.
    TPrgData* lastPrg = target->LastPrg;
    target->LastPrg = &caller;
    target->FromFld = {};
    Called* entry = entryOf(target);
    if (entry) ++entry->busy;
    makeCurrent(target);
    RunWinPrgLoc(pos);
    if (entry) --entry->busy;
    // The target's fields are touched only while it is live. If the routine left no value, the
    // result is this flag instead.
    const bool alive = core::isLiveProgram(target);
    core::TGetFldInfo result{};
    if (alive) {
        target->LastPrg = lastPrg;
        target->TLLCall = false;
        target->TLLFldNum = 0;
        result = target->FromFld;
    }
    makeCurrent(core::isLiveProgram(&caller) ? &caller : nullptr);
    // The value lives in the called program's storage, which stays until settle frees it.
    if (result.typ != 0) lang::SaveOperandValue(result, fo.RecvFld);
    else lang::SaveLogical(alive, fo.RecvFld);
    settle(entry);
}

// Names are compared without directory, extension or case, so Orders.RWN matches "orders". With
// two copies loaded, the one loaded first is returned.
void rf_is_prg_loaded(TFuncOps& fo) {
    const std::string wanted = bareUpper(lang::opText(fo, 1));
    for (const auto& c : callPrgArray())
        if (core::isLiveProgram(c->prg.get()) && bareUpper(c->prg->CurrentPrgName) == wanted)
            return lang::SaveRec(referenceOf(c->prg.get()), fo.RecvFld);
    lang::SaveRec(0, fo.RecvFld);
}

void rf_remove_prg(TFuncOps& fo) {
    TPrgData& caller = lang::framePrg();
    const std::int32_t ref = lang::opInt(fo, 1);
    // Reference 0 removes all called programs. The loop ends even if some are busy, since remove
    // takes each off this list either way.
    if (ref == 0) {
        while (!callPrgArray().empty()) remove(callPrgArray().front().get());
        makeCurrent(&caller);
        return lang::SaveLogical(true, fo.RecvFld);
    }
    auto& list = callPrgArray();
    // Only the list of loaded programs is searched, so the reference of an ordinary running
    // program, or of one already removed, gives false.
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& c) { return referenceOf(c->prg.get()) == ref; });
    if (it == list.end()) return lang::SaveLogical(false, fo.RecvFld);
    remove(it->get());
    makeCurrent(&caller);
    lang::SaveLogical(true, fo.RecvFld);
}

// The field is the first operand and the program the second, the reverse of the order
// CheckResetFieldFunction takes them in.
void rf_reset_field(TFuncOps& fo) {
    TPrgData& prg = lang::framePrg();
    const std::string field = upperTrimmed(lang::opText(fo, 1));
    const std::string program = upperTrimmed(lang::opText(fo, 2));
    lang::SaveLogical(CheckResetFieldFunction(prg, program, field), fo.RecvFld);
}

void rf_form_ptr(TFuncOps& fo) { lang::SaveRec(referenceOf(lang::framePrg().WinForm), fo.RecvFld); }

void rf_get_progcount(TFuncOps& fo) {
    lang::SaveRec(static_cast<std::int32_t>(programStart().running().size()), fo.RecvFld);
}

void saveText(const std::string& text, TFuncOps& fo) { lang::SaveAlpha(text, text.size(), fo.RecvFld); }

void rf_whoami(TFuncOps& fo) { saveText(lang::framePrg().CurrentPrgName, fo); }
void rf_exe_path(TFuncOps& fo) { saveText(core::runTimeSettings().ExePath, fo); }
void rf_get_ini_path(TFuncOps& fo) { saveText(core::runTimeSettings().IniPath, fo); }

}  // namespace

void registerProgramFunctions(core::Dispatch& tables) {
    tables.registerFunction(211, rf_reset_field);
    tables.registerFunction(215, rf_load_prg);
    tables.registerFunction(216, rf_call_prg);
    tables.registerFunction(217, rf_form_ptr);
    tables.registerFunction(218, rf_is_prg_loaded);
    tables.registerFunction(219, rf_remove_prg);
    tables.registerFunction(226, rf_exe_path);
    tables.registerFunction(227, rf_whoami);
    tables.registerFunction(243, rf_get_ini_path);
    tables.registerFunction(245, rf_tllfc);
    tables.registerFunction(298, rf_get_progcount);
}

std::int32_t calledProgramCount() { return static_cast<std::int32_t>(callPrgArray().size()); }

// The first loop frees idle programs and moves busy ones to the other list, so the second loop has
// to follow it. That one frees them whatever their busy count.
void freeCalledPrograms() {
    TPrgData* current = PrgData;
    while (!callPrgArray().empty()) remove(callPrgArray().front().get());
    // What still runs is unwinding with the run time; it goes now.
    while (!removedBusy().empty()) {
        std::unique_ptr<Called> owned = std::move(removedBusy().back());
        removedBusy().pop_back();
        destroy(std::move(owned));
    }
    if (current && core::isLiveProgram(current)) makeCurrent(current);
}

// A program removed but still running is not found, as only the list of loaded ones is searched.
TPrgData* findLoadedProgram(const std::string& name) {
    const std::string wanted = bareUpper(name);
    for (const auto& c : callPrgArray())
        if (core::isLiveProgram(c->prg.get()) && bareUpper(c->prg->CurrentPrgName) == wanted) return c->prg.get();
    return nullptr;
}

namespace {

// Storage of its own that the field's Pos starts, outside the program's field segments.
bool ownsBlock(const TPrgData& prg, const core::TFldSpec& f) {
    // A segment at 1000 of size 200 covers 1000 to 1199, so a field at 1100 lies inside it and
    // owns nothing. Outside the segments, the field must also start its block exactly; a position
    // further in belongs to a block that something else started.
    if (!f.Alloc || f.FileFld || f.Pos == 0) return false;
    for (const auto& seg : prg.FDefPtr)
        if (seg && f.Pos >= seg.addr() && f.Pos < seg.addr() + seg.size()) return false;
    return core::addressSpace().blockOf(f.Pos).start == f.Pos;
}

}  // namespace

bool CheckResetFieldFunction(TPrgData& prg, const std::string& programName, const std::string& fieldName) {
    TPrgData* other = core::programSeams().findProgram(programName);
    if (!other || !core::isLiveProgram(other)) return false;
    const std::string name = upperTrimmed(fieldName);
    if (name.empty()) return false;
    core::TFldSpec theirs{};
    if (!other->FindFldByNameFS(name, theirs)) return false;
    const std::int32_t loc = prg.FindFldByName(name);
    if (loc < 0) return false;
    // A program's field already has its own definition and value, so there is nothing to copy.
    if (other == &prg) return true;
    if (!core::copyableField(theirs)) return false;
    // The other program may end first: the field takes a copy of its value rather than a
    // share of its storage.
    core::TFldSpec mine = prg.GetFieldDirectRT(loc);
    // The old block's address is noted before the copy changes the field, and released only after
    // the copy succeeded; if memory runs out, the old value is still there. Dividing loc by the
    // size of a field definition gives the field's index: at a size of 50, loc 150 is field 3.
    const core::Addr owned = ownsBlock(prg, mine) ? static_cast<core::Addr>(mine.Pos) : 0;
    if (!core::takeCopyOf(mine, theirs)) throw core::RunError(core::no_memory_avail, name);
    if (owned) core::releaseFieldBlock(prg, loc / prg.PrgFldSpecSize, owned);
    prg.FldsAllocated = true;
    // mine is a local copy of the definition, so the program sees the new storage only once it is
    // written back.
    prg.PutFieldDirectRT(loc, mine);
    return true;
}

// Also true for a program already removed but still running: it is freed when its last routine
// returns.
bool endCalledProgram(TPrgData* prg) {
    Called* entry = entryOf(prg);
    if (!entry) return false;
    if (!entry->removed) remove(entry);
    return true;
}

}  // namespace qv::ui
