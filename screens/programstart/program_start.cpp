/*
 * Starts, links, replaces and frees the programs of a run. RunOldPrg and RunNewPrg find the file,
 * load an instance into programs_, let takeOver make it current and tie it to a chaining caller,
 * and then run it. Old-style programs run in runOldStyle, which returns once the program has ended
 * or is left waiting; Windows-style ones run their START routine or are passed to the windowed
 * part. freePrg ends a program, and its teardown comes back through RunnerSeams. Runs nest, so
 * depth_ counts them and ended instances stay in ended_ until it is back at zero.
 */
#include "screens/programstart/program_start.h"

#include "core/chaining/chain_commands.h"
#include "core/chaining/handle_storage.h"
#include "core/errors/error_report.h"
#include "core/interpreter/exe_run_prg.h"
#include "library/output/output_destination.h"
#include "library/output/visual_control.h"
#include "core/program/live_programs.h"
#include "core/program/prg_data.h"
#include "core/program/program_seams.h"
#include "core/program/run_time_globals.h"
#include "core/settings/sys_data.h"
#include "library/version3/version3_commands.h"
#include "data/dbfile/btrv.h"
#include "data/store/file_mgr_store.h"
#include "platform/codepage/codepage.h"
#include "data/store/store_chooser.h"
#include "platform/host.h"
#include "screens/forms/form_files.h"
#include "screens/oldstyle/cell_screen_services.h"
#include "screens/programstart/windowed_part.h"
#include "screens/programstart/program_functions.h"
#include "screens/programstart/program_start_texts.h"
#include "screens/programstart/win_routines.h"

#include <algorithm>
#include <exception>

namespace qv::ui {

namespace fs = std::filesystem;
using core::PrgData;
using core::TPrgData;

namespace {

// Not owned. While it is null, programStart() falls back on a runner of its own.
ProgramStart* installed = nullptr;

// Holds no runner pointer: each call asks programStart() again, so the one static instance keeps
// working when another runner is installed.
class RunnerSeams final : public core::ProgramSeams {
public:
    bool inProgramList(const TPrgData& prg) override { return programStart().listed(&prg); }
    TPrgData* findProgram(const std::string& name) override {
        // The runner's own programs come first; other loaded programs are searched when none of
        // them has the name.
        if (TPrgData* running = programStart().findRunning(name)) return running;
        return findLoadedProgram(name);
    }
    void resumeWinCaller(TPrgData& caller) override {
        core::setErrorSubject(&caller);
        RunWinPrgLocChain(caller.ChainNextLineNum);
    }
    // Starts no code, unlike resumeWinCaller: an old-style caller is made current again by
    // runOldStyle and goes on in its own loop.
    void resumeOldCaller(TPrgData& caller, bool) override { core::setErrorSubject(&caller); }
    void endPrintJob(TPrgData& prg) override { core::EndOutput(prg); }
    void closeMainForm() override { programStart().closeMainForm(); }
    void clearSharedHandleSlot(TPrgData& prg) override {
        if (!prg.WinPrg) programStart().oldStyleEnded(prg);
    }
    void closeOldStyleScreen(TPrgData& prg) override {
        if (prg.WinPrg) return;
        oldstyle::programScreenEnding(prg.CurrentPrgName);
        core::programWindows(prg).Destroy(prg.NoBaseWind);
    }
    std::optional<MemArea> memoryArea(int number) override {
        const core::ExtraMemArea* a = core::SysData ? core::SysData->memArea(number) : nullptr;
        if (!a) return std::nullopt;
        return MemArea{a->loc, static_cast<std::int32_t>(core::SysData->MemAreaAllocated)};
    }
    std::optional<StoreEntry> storeRunEntry(const std::string& name) override {
        if (!data::Btrv) return std::nullopt;
        return data::StoreRunEntry(data::Btrv->dictionary(), name);
    }
    void closePrgFiles(TPrgData& prg) override {
        if (!data::Btrv) return;
        // The database object closes the files of the current program; an ending program
        // need not be current (the last ones go when the run time closes).
        TPrgData* const current = PrgData;
        PrgData = &prg;
        data::Btrv->ClosePrgFiles();
        PrgData = current;
    }
};

std::string joined(std::string_view a, const std::string& b, std::string_view c) {
    std::string s(a);
    s += b;
    s += c;
    return s;
}

// Turns an escaped exception into a run error and sets QuitPrg. That flag also makes runOldStyle
// pass over a pending chain, so a program that failed while ChainWaiting was set is ended instead
// of starting its target.
void reportEscaped(std::string_view what) {
    TPrgData* prg = PrgData;
    std::string text(start_text::kEscapedPrefix);
    if (prg) text += prg->CurrentPrgName;
    text += ": ";
    text += what;
    core::DoRunErrDirect(text);
    if (prg && core::isLiveProgram(prg)) prg->QuitPrg = true;
}

// The name of the main form a Windows-style program names; empty without one.
std::string mainFormName(TPrgData& prg) {
    const std::int32_t loc = prg.FormNameLoc();
    // Valid positions run from 0 to ConstSize() - 1: with a size of 100, both -1 and 100 mean that
    // there is no main form. A name of blanks alone is trimmed to empty below and counts as none
    // too.
    if (loc < 0 || loc >= prg.ConstSize()) return {};
    std::string name = prg.GetString('C', loc);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

// While the store is in use run files are looked up only there (the loader reads them from it).
RunFileFound findRunFile(const std::string& name, RunStyle style, const RunFilePlaces& places) {
    // In the store case path holds the store's name for the program, not a place on disk. An empty
    // path means not found in both cases, while remembered is filled first so that the error
    // message can name the file.
    if (!core::FileMgrInUse) return SearchRunFile(name, style, places);
    RunFileFound found;
    found.remembered = runFileName(name, style);
    if (core::programSeams().storeRunEntry(found.remembered)) found.path = fs::path(found.remembered);
    return found;
}

}  // namespace

ProgramStart& programStart() {
    if (installed) return *installed;
    static ProgramStart fallback(core::runTimeSettings());
    return fallback;
}

void setProgramStart(ProgramStart* runner) {
    installed = runner;
    // The unary plus turns each lambda into a plain function pointer. Neither captures runner, so
    // the hooks stay usable after it is replaced or set to null.
    core::setOldStyleRunner(+[](const std::string& runFile) { programStart().RunOldPrg(runFile); });
    core::setReplaceProgram(+[](TPrgData& current, const std::string& runFile) {
        return programStart().replaceOldPrg(current, runFile);
    });
}

core::ProgramSeams& programStartSeams() {
    static RunnerSeams seams;
    return seams;
}

ProgramStart::ProgramStart(core::RunTimeSettings& settings) : settings_(settings) {}

ProgramStart::~ProgramStart() {
    // Teardowns hand control to callers; at the end of the process nobody runs any more.
    ++depth_;
    // Destroys the programs while the list still holds them, because a teardown may ask the runner
    // about it through the seams. The instances themselves are deleted later, with the vectors.
    for (auto& p : programs_) p->Destroy();
    --depth_;
    if (installed == this) installed = nullptr;
}

RunFilePlaces ProgramStart::places() const {
    RunFilePlaces p;
    p.dataDir = settings_.DfltPath.empty() ? fs::current_path() : fs::path(settings_.DfltPath);
    // A current program "/apps/acc/MENU.RUN" gives "/apps/acc"; without a current program
    // callerDir stays empty.
    if (PrgData && !PrgData->CurrentPrgName.empty()) p.callerDir = fs::path(PrgData->CurrentPrgName).parent_path();
    p.settingsDir = settings_.IniPath;
    return p;
}

std::optional<std::string> ProgramStart::pickFromFileManager(const std::string& title) {
    if (!data::Btrv) return std::nullopt;
    std::string chosen = data::GetLoadFromFileName(data::Btrv->dictionary(), data::fileMgrDialog(), "RUN", title);
    if (chosen.empty()) return std::nullopt;
    return chosen;
}

bool ProgramStart::listed(const TPrgData* prg) const {
    // Compares addresses and does not follow prg, so null or a pointer to an already deleted
    // program may be passed.
    return std::any_of(programs_.begin(), programs_.end(), [&](const auto& p) { return p.get() == prg; });
}

TPrgData* ProgramStart::findRunning(const std::string& name) const {
    // Directory and extension are taken off the running program's name but not off the wanted one:
    // "menu " finds "/apps/MENU.RUN", while "menu.run" does not. Trailing blanks and NULs are
    // dropped from both sides, and case is ignored.
    const auto bare = [](const std::string& n) {
        std::string s = bareName(n);
        while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
        return platform::cp1252ToUpper(s);
    };
    std::string wanted = name;
    while (!wanted.empty() && (wanted.back() == ' ' || wanted.back() == '\0')) wanted.pop_back();
    wanted = platform::cp1252ToUpper(wanted);
    for (const auto& p : programs_)
        if (p->ProgramFound && core::isLiveProgram(p.get()) && bare(p->CurrentPrgName) == wanted) return p.get();
    return nullptr;
}

std::vector<RunningProgram> ProgramStart::running() const {
    std::vector<RunningProgram> list;
    for (const auto& p : programs_)
        if (p->ProgramFound) list.push_back({p->CurrentPrgName, !p->WinPrg, p.get()});
    return list;
}

// The id is the address that running() gave out. It is looked up before use, so an id whose
// program has ended since leads to the warning.
void ProgramStart::restore(const void* id) {
    auto it = std::find_if(programs_.begin(), programs_.end(), [&](const auto& p) { return p.get() == id; });
    if (it == programs_.end() || !(*it)->ProgramFound) {
        core::DoWarnErrDirect(start_text::kNotInListToRestore);
        return;
    }
    TPrgData* prg = it->get();
    // A program waiting for the one it chained to: that one comes forward instead.
    for (std::size_t guard = 0; guard < programs_.size(); ++guard) {
        TPrgData* next = prg->ChainedTo;
        // Follows a link only if both ends agree and the target is still listed and live. If A
        // waits for B and B waits for C, restoring A brings C forward. The guard limits the steps
        // to the number of programs, so links that form a ring cannot loop forever.
        if (!prg->ChainWaiting || !next || !listed(next) || !core::isLiveProgram(next) || next->ChainedFrom != prg) break;
        prg = next;
    }
    makeCurrent(prg);
    if (prg->WinPrg) {
        core::screenServices().RefreshForm();
    } else if (const core::TWindow* base = core::programWindows(*prg).BaseWind) {
        core::screenServices().BringWindowToFront(base->handle);
    }
}

void ProgramStart::makeCurrent(TPrgData* prg) {
    PrgData = prg;
    core::setErrorSubject(prg);
}

void ProgramStart::failedFirstStart() {
    // A run whose first program cannot start has failed, however it was named.
    if (!PrgData) firstStartFailed_ = true;
    // takeOver clears RunFirstPrg once a program has loaded, so a later failure returns here and
    // leaves the application running.
    if (!settings_.RunFirstPrg) return;
    firstStartFailed_ = true;
    // Both copies of the flag are set because RunOldPrg and RunNewPrg test both before they start
    // anything.
    settings_.TerminateApp = core::TerminateApp = true;
    platform::host().terminateApplication();
}

bool ProgramStart::takeOver(TPrgData* prg, TPrgData* caller) {
    if (settings_.RunFirstPrg) {
        prg->ThisIsFirstPrg = true;
        settings_.RunFirstPrg = false;
    }
    // If A chained to B, A.ChainedTo becomes B, B.ChainedFrom becomes A, and A's waiting flag is
    // cleared. The old-style and formless starts set that flag again from the returned value once
    // B counts as added.
    const bool chained = caller && caller->ChainWaiting;
    if (chained) {
        prg->ChainedFrom = caller;
        caller->ChainedTo = prg;
        caller->ChainWaiting = false;
    }
    makeCurrent(prg);
    return chained;
}

void ProgramStart::freePrg(TPrgData* prg) {
    // A called program is not one of the runner's: its list frees it when nothing runs in it.
    if (prg && core::isLiveProgram(prg) && prg->CallPrg && endCalledProgram(prg)) return;
    auto it = std::find_if(programs_.begin(), programs_.end(), [&](const auto& p) { return p.get() == prg; });
    if (it == programs_.end()) {
        if (!prg) return;
        core::DoWarnErrDirect(start_text::kNotInListToRemove);
        // A program unknown to the list is still torn down if it is live, after the warning.
        if (core::isLiveProgram(prg)) prg->Destroy();
        return;
    }
    // Nobody keeps pointing at an ended program: a later pick from the list or a wait
    // must not follow it (nor a new program that happens to take its place).
    for (const auto& p : programs_) {
        if (p->ChainedTo == prg) p->ChainedTo = nullptr;
        if (p->ChainedFrom == prg) p->ChainedFrom = nullptr;
    }
    ++depth_;
    // Moved out of programs_ before Destroy, because the teardown may resume a caller that starts
    // or frees other programs and so changes the list. listed() already answers false for this
    // program by then.
    ended_.push_back(std::move(*it));
    programs_.erase(it);
    ended_.back()->Destroy();
    // The teardown may have switched the error subject to a resumed caller, so it is set back to
    // whatever program is current now.
    if (core::PrgData) core::setErrorSubject(core::PrgData);
    --depth_;
    collect();
}

void ProgramStart::collect() {
    // A nested run leaves depth_ at 1 or more and deletes nothing; the outermost one, back at 0,
    // deletes everything that ended meanwhile.
    if (depth_ == 0) ended_.clear();
}

void ProgramStart::freeAll() {
    // Called programs go first, as they are not in programs_. The rest end newest first, and
    // back() is read afresh on each pass because a teardown may remove more than one.
    freeCalledPrograms();
    while (!programs_.empty()) freePrg(programs_.back().get());
    makeCurrent(nullptr);
}

void ProgramStart::RunOldPrg(const std::string& runFile) {
    if (settings_.TerminateApp || core::TerminateApp) return;
    // Stays on through the search and the load; each way out below has to clear it again.
    settings_.DuringROPStartUp = true;
    const RunFileFound found = findRunFile(runFile, RunStyle::Old, places());
    if (!found.path) {
        core::DoErrMsgBox(joined(start_text::kRunFilePrefix, found.remembered, start_text::kRunFileSuffix),
                          start_text::kRunFileCaption, true);
        // Releases a caller that was chaining, so it does not wait for a program that never
        // started.
        if (PrgData) PrgData->ChainWaiting = false;
        settings_.DuringROPStartUp = false;
        failedFirstStart();
        return;
    }
    ++depth_;
    TPrgData* caller = PrgData;
    programs_.push_back(std::make_unique<TPrgData>(found.path->string(), false, caller));
    TPrgData* prg = programs_.back().get();
    if (!prg->ProgramFound) {
        // depth_ is still raised, so this moves the instance to ended_; collect() deletes it after
        // the decrement if no outer run is left.
        freePrg(prg);
        settings_.DuringROPStartUp = false;
        --depth_;
        collect();
        failedFirstStart();
        return;
    }
    const bool chained = takeOver(prg, caller);
    prg->PrgAdded = true;
    // takeOver cleared this flag while linking. The caller waits again from here until runOldStyle
    // clears it at the end of the new program.
    if (chained) caller->ChainWaiting = true;
    settings_.DuringROPStartUp = false;
    registerBaseForm();
    core::screenServices().CreateBaseForm();
    core::screenServices().CreateBaseWindow(caller);
    runOldStyle(prg);
    --depth_;
    collect();
}

// Loads the new instance and prepares the change, but does not run it. QuitPrg makes the current
// program leave its loop, and runOldStyle then finds the replacing_ and replacement_ pair and
// swaps the two. Passing LastPrg as the caller gives the new instance the same program to return
// to.
bool ProgramStart::replaceOldPrg(TPrgData& current, const std::string& runFile) {
    ++depth_;
    programs_.push_back(std::make_unique<TPrgData>(runFile, false, current.LastPrg));
    TPrgData* next = programs_.back().get();
    if (!next->ProgramFound) {
        freePrg(next);
        makeCurrent(&current);
        --depth_;
        collect();
        return false;
    }
    // The mark moves to the new instance before the old one ends: its end must not end
    // the application.
    next->ThisIsFirstPrg = current.ThisIsFirstPrg;
    current.ThisIsFirstPrg = false;
    next->ChainedFrom = current.ChainedFrom;
    // The caller now waits for the new instance.
    if (current.ChainedFrom && listed(current.ChainedFrom) && current.ChainedFrom->ChainedTo == &current)
        current.ChainedFrom->ChainedTo = next;
    next->PrgAdded = true;
    replacing_ = &current;
    replacement_ = next;
    current.QuitPrg = true;
    // The old program has to stay current, since runOldStyle recognises the replacement by PrgData
    // being equal to replacing_.
    makeCurrent(&current);
    --depth_;
    return true;
}

void ProgramStart::registerBaseForm() {
    // Once per process, as the base form is made once: the slot tells the other run times
    // (and a waiting parent, through the handshake) that this one has its window.
    if (baseFormRegistered_) return;
    if (core::HandleStorage* storage = core::formHandleStorage()) storage->registerHandle(core::ownHandle(), true);
    // oldStyleEnded clears this again with the last old-style program, so a later start registers
    // anew.
    baseFormRegistered_ = true;
}

void ProgramStart::oldStyleEnded(TPrgData& prg) {
    // Any other loaded old-style program keeps the slot. The ending one is left out of the search
    // because it may still be in the list, as it is in the destructor.
    for (const auto& p : programs_)
        if (p.get() != &prg && !p->WinPrg && p->ProgramFound) return;
    if (!baseFormRegistered_) return;
    if (core::HandleStorage* storage = core::formHandleStorage()) storage->ResetHandleValue(core::ownHandle());
    baseFormRegistered_ = false;
}

void ProgramStart::runOldStyle(TPrgData* prg) {
    // The key hook is on while old-style programs run, and back as it was after this one.
    struct KeyHookOn {
        // Switches the hook on and keeps its former state, which the destructor restores on every
        // return. A nested run finds true and restores true; the outermost one restores the
        // original state.
        bool was = core::SetChkKeys(true);
        ~KeyHookOn() { core::SetChkKeys(was); }
    } keyHookOn;
    for (;;) {
        // What escapes the loop ends the program, with its message and trace line; the
        // handing back below still runs.
        try {
            core::ExeRunPrg();
        } catch (const std::exception& e) {
            reportEscaped(e.what());
        } catch (...) {
            reportEscaped(start_text::kEscapedUnknown);
        }
        // Read again after the run, since the commands just executed may have made another program
        // current or ended them all.
        TPrgData* cur = PrgData;
        if (!cur) return;
        if (cur == replacing_ && replacement_) {
            // RUN: the new instance takes the old one's place and runs.
            TPrgData* next = replacement_;
            replacing_ = replacement_ = nullptr;
            // The caller now belongs to the new instance, so the link is cut before the free;
            // otherwise the old program's teardown could hand control back to it too early.
            cur->ChainedFrom = nullptr;
            freePrg(cur);
            makeCurrent(next);
            core::screenServices().CreateBaseWindow(nullptr);
            continue;
        }
        if (cur->ChainWaiting && !cur->QuitPrg) {
            // May free cur, for instance when the target is missing, so cur is tested for life
            // before its fields are read again.
            RunNewPrg(cur->ChainProgramName);
            // Without a base window the old-style caller goes on here once its target is done.
            if (core::isLiveProgram(cur) && PrgData == cur && !cur->ChainWaiting && !cur->QuitPrg) continue;
            return;
        }
        // The program that chained here takes precedence over LastPrg. Both pointers are checked
        // for life because the program they name may have ended first.
        TPrgData* caller = core::isLiveProgram(cur->ChainedFrom) ? cur->ChainedFrom
                           : core::isLiveProgram(cur->LastPrg) ? cur->LastPrg
                                                               : nullptr;
        if (caller) caller->ChainWaiting = false;
        freePrg(cur);
        // Tested a second time because the teardown in between may have ended the caller as well.
        if (caller && core::isLiveProgram(caller)) makeCurrent(caller);
        (void)prg;
        return;
    }
}

void ProgramStart::RunNewPrg(const std::string& runFile) {
    if (settings_.TerminateApp || core::TerminateApp) return;
    const RunFileFound found = findRunFile(runFile, RunStyle::New, places());
    if (!found.path) {
        if (core::FileMgrInUse)
            core::DoErrMsgBox(joined(start_text::kStorePrefix, runFile, start_text::kStoreSuffix),
                              start_text::kStoreCaption, true);
        else
            core::DoErrMsgBox(joined(start_text::kRwnPrefix, found.remembered, start_text::kRwnSuffix),
                              start_text::kRwnCaption, true);
        TPrgData* cur = PrgData;
        if (cur) cur->ChainWaiting = false;
        failedFirstStart();
        // A CHAIN to a missing Windows-style program ends the caller.
        if (cur) freePrg(cur);
        return;
    }
    ++depth_;
    ++core::LastClientCntr;
    TPrgData* caller = PrgData;
    programs_.push_back(std::make_unique<TPrgData>(found.path->string(), true, caller));
    TPrgData* prg = programs_.back().get();
    // Balances the ++depth_ above on every way out. It has to come last, as collect() may delete
    // prg.
    const auto stop = [&] {
        --depth_;
        collect();
    };
    if (!prg->ProgramFound) {
        freePrg(prg);
        // The caller is released from its wait and made current again, so it goes on as if the
        // chain had not been tried.
        if (caller && core::isLiveProgram(caller)) {
            caller->ChainWaiting = false;
            makeCurrent(caller);
        }
        failedFirstStart();
        return stop();
    }
    const bool chained = takeOver(prg, caller);
    if (prg->UseAsMainMenu()) {
        settings_.MainMenuPrgActive = core::MainMenuPrgActive = true;
        core::MainMenuPrgPtr = prg;
    }
    prg->WinForm = nullptr;
    if (const std::string form = mainFormName(*prg); !form.empty()) {
        // Without a form application the program is freed here, before any of its code has run.
        if (!windowedPart().ensureFormApplication()) {
            core::DoErrMsgBox(joined(start_text::kNeedsFormPrefix, prg->CurrentPrgName, start_text::kNeedsFormSuffix),
                              start_text::kRwnCaption, true);
            freePrg(prg);
            failedFirstStart();
            return stop();
        }
        // A main form that does not load is a start that failed, as a missing program is.
        if (windowedPart().startWithMainForm(*prg, form, chained, caller) == MainFormOutcome::Failed) failedFirstStart();
        return stop();
    }
    prg->PrgAdded = true;
    if (chained) caller->ChainWaiting = true;
    prg->ExitLoop = false;
    if (prg->QuitPrg) {
        freePrg(prg);
        return stop();
    }
    RunWinRtn(start_text::kStartLabel);
    // START may already have freed the program, so life is tested first. A program that has not
    // quit stays loaded after this returns, and one with QuitMsg set is not freed here.
    if (core::isLiveProgram(prg) && prg->QuitPrg && !prg->QuitMsg) freePrg(prg);
    stop();
}

}  // namespace qv::ui
