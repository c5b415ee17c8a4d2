/*
 * Carries out the commands by which programs start, leave and pass values to one another, with a
 * few small ones for sound and cursor. The handlers work on the running program in PrgData.
 * r_chain either notes the target in that program or starts a separate run time through
 * RunQELPrgInternal, while r_rap fills a numbered slot that DoRunRap later runs as a nested
 * program before putting PrgData back. r_parameters is the receiving side: it takes text passed
 * from another run time, or else follows the caller's WITH list, and stores the values in the
 * program's own fields.
 */
#include "core/chaining/chain_commands.h"

#include "core/chaining/chain_services.h"
#include "core/chaining/handle_storage.h"
#include "core/cipher/param_cipher.h"
#include "core/errors/error_report.h"
#include "core/errors/message_numbers.h"
#include "core/interpreter/dispatch.h"
#include "core/interpreter/exe_run_prg.h"
#include "core/memory/address_space.h"
#include "core/program/live_programs.h"
#include "core/program/prg_data.h"
#include "language/values/program_values.h"
#include "core/program/program_seams.h"
#include "core/program/run_time_globals.h"
#include "core/services/screen_services.h"
#include "core/startup/command_line.h"
#include "core/startup/param_string.h"
#include "core/startup/run_time_settings.h"
#include "platform/files/write_behind.h"
#include "platform/host.h"
#include "platform/ipc/control_socket.h"
#include "platform/paths/path_resolver.h"
#include "platform/process/process.h"

#include <cctype>
#include <exception>
#include <filesystem>
#include <memory>

namespace qv::core {

namespace fs = std::filesystem;

namespace {

// Hangs a ChainState on each program, so the RAP slots of two programs stay apart except where
// DoRunRap copies them.
struct ChainProgramState final : ProgramState {
    ChainState s;
};

// How long RunQELPrgInternal waits for an old-style child's window. With 0 it looks once and then
// gives the warning.
int childWaitSeconds = 30;

std::string upper(std::string s) {
    // toupper is undefined for negative values, which a plain char above 127 can be.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Zero bytes are removed only at the end, where they can pad a field; at the front only blanks go.
std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == 0)) s.pop_back();
    std::size_t b = 0;
    while (b < s.size() && s[b] == ' ') ++b;
    return s.substr(b);
}

// A drive colon counts too, so "C:PAY" is not put behind the default path.
bool hasDirectory(const std::string& name) { return name.find_first_of("\\/:") != std::string::npos; }

bool hasExtension(const std::string& name) {
    const auto slash = name.find_last_of("\\/:");
    // Only a dot after the last separator counts: "DATA.OLD\PAY" has no extension.
    return name.find('.', slash == std::string::npos ? 0 : slash + 1) != std::string::npos;
}

// A program's file name as a host path, looked up in any case.
std::string hostPath(const std::string& name) {
    const std::string dir = runTimeSettings().DfltPath;
    platform::PathSettings ps;
    ps.base = dir.empty() ? fs::current_path() : fs::path(dir);
    ps.defaultRoot = ps.base.root_path();
    auto resolved = platform::PathResolver(ps).resolve(name);
    // A name that cannot be resolved goes back unchanged, so the caller must still find out
    // whether the file exists.
    return resolved ? resolved->string() : name;
}

void reportEscaped(const std::string& what, const std::string& why) {
    // The message goes to the trace as well when it is on.
    DoWarnErrDirect(what + ": " + why);
}

// Splits a command tail at blanks, keeping double-quoted parts together; no shell sees it.
std::vector<std::string> splitTail(const std::string& tail) {
    std::vector<std::string> args;
    std::string cur;
    // any records that an argument has begun, which lets "" stand for an empty argument while a
    // run of blanks gives none: a "b c" "" yields three arguments, the last one empty. A quote
    // left open runs to the end of the tail.
    bool quoted = false, any = false;
    for (char c : tail) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (c == ' ' && !quoted) {
            if (any) args.push_back(cur);
            cur.clear();
            any = false;
        } else {
            cur += c;
            any = true;
        }
    }
    if (any) args.push_back(cur);
    return args;
}


// CHAIN operand positions.
constexpr std::int32_t rap_name_typ = 0;
constexpr std::int32_t rap_with_typ = 11;
constexpr std::int32_t rap_new_runtime = 17;
constexpr std::int32_t rap_no_delete = 18;
constexpr std::int32_t rap_no_save = 19;
// PARAM: the receiving fields.
constexpr std::int32_t param_list_typ = 0;
// A reference is one kind byte followed by a four-byte location.
constexpr std::size_t kRefSize = 5;

TSpecLinePtr refAt(const std::uint8_t* p) {
    // The location is stored low byte first: 0x10 0x02 0x00 0x00 gives 528. Building it from bytes
    // needs no alignment, and the unsigned shifts keep a high top byte from overflowing.
    const std::int32_t loc = static_cast<std::int32_t>(static_cast<std::uint32_t>(p[1]) | (static_cast<std::uint32_t>(p[2]) << 8) |
                                                       (static_cast<std::uint32_t>(p[3]) << 16) |
                                                       (static_cast<std::uint32_t>(p[4]) << 24));
    return TSpecLinePtr{static_cast<char>(p[0]), loc};
}

std::string upperTrimmed(std::string s) { return upper(trimmed(std::move(s))); }

bool contains(const std::string& s, std::string_view part) { return s.find(part) != std::string::npos; }

RunOldStyle oldStyleRunner = nullptr;

// Does nothing until setOldStyleRunner has supplied a runner.
void runOldStyleProgram(const std::string& name) {
    if (oldStyleRunner) oldStyleRunner(name);
}

}  // namespace

void setOldStyleRunner(RunOldStyle runner) { oldStyleRunner = runner; }

ChainState& chainState(TPrgData& prg) { return prg.state<ChainProgramState>().s; }

void setChildWindowWait(int seconds) { childWaitSeconds = seconds; }

// During entry the key itself is left alone and only flags are set, so changeArrows has no effect
// there. Outside entry an exchanged key is not marked as handled: Left comes back as 992 with
// handled still unset.
KeyHookResult ChkKeys(const KeyHookInput& in) {
    constexpr int kTab = 9, kEnter = 13, kLeft = 37, kUp = 38, kRight = 39, kDown = 40, kInsert = 45, kDelete = 46;
    KeyHookResult r;
    r.key = in.key;
    if (in.duringEnter) {
        if (in.key == kTab || in.key == kEnter) {
            r.enterExit = r.handled = true;
        } else if (in.onCheckBox && in.key == kUp) {
            r.doCheckUpArrow = r.enterExit = r.handled = true;
        } else if (in.onCheckBox && in.key == kDown) {
            r.enterExit = r.handled = true;
        }
        return r;
    }
    if (in.changeArrows) {
        switch (in.key) {
            case kLeft: r.key = 992; break;
            case kUp: r.key = 990; break;
            case kRight: r.key = 993; break;
            case kDown: r.key = 991; break;
            case kInsert: r.key = 994; break;
            case kDelete: r.key = 995; break;
            default: break;
        }
    }
    return r;
}

namespace {
KeyHook keyHook = nullptr;
}  // namespace

// Returns whether the hook was on before, so that a caller can put the earlier state back.
bool SetChkKeys(bool on) {
    const bool was = keyHook != nullptr;
    keyHook = on ? &ChkKeys : nullptr;
    return was;
}

KeyHook installedKeyHook() { return keyHook; }

void r_chain() {
    TPrgData* prg = PrgData;
    if (!prg) return;
    // The program chained to may read what this one wrote.
    platform::flushAllWrites();
    RunTimeSettings& settings = runTimeSettings();
    // r_parameters ignores the caller's WITH list while this is set, so a chain within this run
    // time must clear it.
    settings.NewRuntime = false;
    if (prg->GetSLTyp(rap_with_typ) != 0) prg->SLSetupWithFlds(rap_with_typ, *prg);
    std::string name = upperTrimmed(prg->GetSLString(rap_name_typ));
    if (!hasDirectory(name)) name = settings.DfltPath + name;
    if (prg->GetSLFlag(rap_new_runtime)) {
        std::vector<std::string> values;
        // The bound keeps a cut-off reference from being read: 12 bytes hold two, and the last 2
        // bytes are ignored. A zero kind byte ends the list sooner.
        for (std::size_t i = 0; (i + 1) * kRefSize <= prg->WithFlds.size(); ++i) {
            const TSpecLinePtr from = refAt(prg->WithFlds.data() + i * kRefSize);
            if (from.Typ == 0) break;
            values.push_back(prg->GetString(from.Typ, from.Loc));
        }
        // A comma or quote in a value would shift the child's fields: refused here.
        auto passed = buildPassedValues(values);
        if (!passed) {
            DoWarnErrDirect(passed.error());
            return;
        }
        // RunQELPrgInternal copies both flags into the child's parameter string, so they must be
        // set before the call.
        settings.ChainNoDelete = prg->GetSLFlag(rap_no_delete);
        settings.ChainNoSave = prg->GetSLFlag(rap_no_save);
        RunQELPrgInternal(name, *passed);
        return;
    }
    prg->ChainProgramName = name;
    // The name is decisive when it holds .RWN or .RUN; otherwise the target follows the caller.
    // "MENU" is new when chained from a WinPrg program and old from any other.
    const bool oldTarget = !contains(name, ".RWN") && (!prg->WinPrg || contains(name, ".RUN"));
    prg->ChainRunType = oldTarget ? ChainRunKind::ptOld : ChainRunKind::ptNew;
    // A main-menu program hands the chain to its form and ends the routine: the menu is not
    // waiting for the program it starts. Without a form to take it, it waits like any caller.
    if (prg->UseAsMainMenu() && prg->WinForm && prg->WinForm->postChain(!oldTarget)) {
        prg->ChainNextLineNum = -1;
        prg->ExitLoop = true;
        return;
    }
    // Set before the runner starts, so that it finds the caller already waiting with its position
    // kept. For a new-style target nothing is started here; the notes in prg are all this routine
    // leaves.
    prg->ChainWaiting = true;
    prg->ChainNextLineNum = prg->FPrgPtr;
    if (oldTarget) runOldStyleProgram(name);
}

void r_quit_prg() {
    if (TPrgData* prg = PrgData) prg->QuitPrg = true;
}

void r_quit_all() {
    // Both the setting and the global are set, and the host is told to terminate even when no
    // program is running.
    runTimeSettings().TerminateApp = TerminateApp = true;
    if (TPrgData* prg = PrgData) prg->QuitPrg = true;
    platform::host().terminateApplication();
}

void r_parameters() {
    TPrgData* prg = PrgData;
    if (!prg) return;
    const TSpecLinePtr listRef = prg->GetSLInfo(param_list_typ);
    if (listRef.Typ == 0) return;
    TGetFldInfo list;
    prg->GetFld(listRef.Typ, listRef.Loc, list);
    if (list.typ == 0 || list.isize <= 1) return;
    // One byte of the size does not count towards the references: 11 bytes give two fields.
    const std::size_t count = static_cast<std::size_t>(list.isize - 1) / kRefSize;
    if (count == 0) return;
    std::vector<TSpecLinePtr> receiving;
    {
        // The references are copied out first, so no view into the address space is still held
        // while fields are being stored.
        const auto bytes = addressSpace().bytes(list.loc, count * kRefSize);
        for (std::size_t i = 0; i < count; ++i) receiving.push_back(refAt(bytes.data() + i * kRefSize));
    }
    RunTimeSettings& settings = runTimeSettings();
    if (!settings.ParamPassStr.empty()) {
        // Values another run time passed: a piece of two characters or fewer leaves its field.
        const auto pieces = splitPassedValues(settings.ParamPassStr);
        // The passed text serves one PARAM only; a later one goes on to the caller's list.
        settings.ParamPassStr.clear();
        for (std::size_t i = 0; i < receiving.size() && i < pieces.size(); ++i) {
            if (!pieces[i]) continue;
            // A value is described by its location, so the text needs a place in the address
            // space, and the block has to last until SaveFldValue has run.
            AddressBlock text(pieces[i]->size());
            std::copy(pieces[i]->begin(), pieces[i]->end(), text.data());
            TGetFldInfo value;
            value.typ = 'A';
            value.loc = text.addr();
            value.dsize = value.isize = static_cast<std::int32_t>(pieces[i]->size());
            lang::SaveFldValue(*prg, receiving[i].Typ, receiving[i].Loc, value);
        }
        return;
    }
    TPrgData* caller = prg->LastPrg;
    // LastPrg may point to a program that has ended, so it is checked before anything is read
    // through it.
    if (!caller || !isLiveProgram(caller) || settings.NewRuntime) return;
    // The caller's WITH list: 5-byte references, ended by a zero kind byte.
    const auto& with = caller->WithFlds;
    // Fields are paired by position and the shorter list decides; receiving fields left over keep
    // their values. The caller reads each source and prg stores it, since each reference belongs
    // to its own program.
    for (std::size_t i = 0; i < receiving.size() && (i + 1) * kRefSize <= with.size(); ++i) {
        const TSpecLinePtr from = refAt(with.data() + i * kRefSize);
        if (from.Typ == 0) break;
        TGetFldInfo value;
        caller->GetFld(from.Typ, from.Loc, value);
        lang::SaveFldValue(*prg, receiving[i].Typ, receiving[i].Loc, value);
    }
}

void r_rap() {
    TPrgData* prg = PrgData;
    if (!prg) return;
    const std::int32_t n = prg->GetSLInt(5);
    if (n < 1 || n > 10) {
        DoWarnErr(beyond_rap_buffer);
        return;
    }
    // Slots are numbered 1 to 10 for the program and 0 to 9 in the array.
    TRapBuff& b = chainState(*prg).RapBuff[static_cast<std::size_t>(n - 1)];
    b.PrgName = prg->GetSLString(0);
    if (b.PrgName.size() > 60) b.PrgName.resize(60);
    // Only the reference to the WITH list is kept, so its fields are looked up when the slot is
    // run. RapPrg is stored with it because the reference has meaning only in this program.
    const TSpecLinePtr with = prg->GetSLInfo(11);
    b.WithTyp = with.Typ;
    b.WithLoc = with.Loc;
    b.RapPrg = prg;
}

void r_run_rap() {
    if (TPrgData* prg = PrgData) DoRunRap(prg->GetSLInt(0));
}

void DoRunRap(std::int32_t n) {
    TPrgData* cur = PrgData;
    if (!cur) return;
    if (n < 1 || n > 10) {
        DoWarnErr(beyond_rap_buffer);
        return;
    }
    const TRapBuff buff = chainState(*cur).RapBuff[static_cast<std::size_t>(n - 1)];
    std::string name = trimmed(buff.PrgName);
    if (name.empty()) return;
    // The program that filled the slot has to resolve its own WITH reference. If it has ended,
    // this step is left out and the nested program still runs.
    if (buff.RapPrg && isLiveProgram(buff.RapPrg)) buff.RapPrg->SetupWithFlds(buff.WithTyp, buff.WithLoc, *cur);
    if (!hasDirectory(name)) name = runTimeSettings().DfltPath + name;
    // "PAY" becomes "PAY.RUN", while "PAY.RWN" stays as it is.
    if (!hasExtension(name)) name += ".RUN";
    auto prg = std::make_unique<TPrgData>(hostPath(name), false, cur);
    if (!prg->ProgramFound) {
        // PrgData and the error subject return to the caller before the failed program is freed at
        // the return, so neither is left pointing to it.
        prg->Destroy();
        PrgData = cur;
        setErrorSubject(cur);
        return;
    }
    // The nested program can run what its caller defined. It gets a copy, so slots it fills itself
    // do not change the caller's.
    chainState(*prg).RapBuff = chainState(*cur).RapBuff;
    PrgData = prg.get();
    setErrorSubject(prg.get());
    screenServices().CreateBaseWindow(cur);
    // Nothing may escape from here: the steps below close the files and restore PrgData, and they
    // must run after a failure too.
    try {
        ExeRunPrg();
    } catch (const std::exception& e) {
        reportEscaped("The program " + name + " ended with an error", e.what());
    } catch (...) {
        reportEscaped("The program " + name + " ended with an error", "an unknown failure");
    }
    programSeams().closePrgFiles(*prg);
    // Worked out while prg still exists. LastPrg may have ended during the run, in which case
    // control goes back to cur.
    TPrgData* back = isLiveProgram(prg->LastPrg) ? prg->LastPrg : cur;
    prg->Destroy();
    prg.reset();
    PrgData = back;
    setErrorSubject(back);
}

// False means that the parameter string could not be built or the process could not be started.
// Once the child runs the result is true, even when its window fails to appear and a warning is
// shown. Empty passedValues travel as two single quotes, so the argument after them keeps its
// place.
bool RunQELPrgInternal(const std::string& name, const std::string& passedValues) {
    RunTimeSettings& s = runTimeSettings();
    const bool oldStyle = upper(name).size() >= 4 && upper(name).compare(upper(name).size() - 4, 4, ".RUN") == 0;
    HandleStorage* storage = formHandleStorage();
    // Comes before the child is started, as the wait below reads the handshake from this storage.
    if (oldStyle && storage) storage->SetupFormPtr();
    ParamString p;
    p.ChainNoDelete = s.ChainNoDelete;
    p.ChainNoSave = s.ChainNoSave;
    // A code of any other length is not passed on.
    if (s.CompanyCode.size() == 2) p.CompanyCode = s.CompanyCode;
    p.DfltPath = s.DfltPath;
    p.DfltRunPrg = name;
    p.RunFirstPrg = true;
    p.sServer = s.sServer;
    p.sUser = s.sUser;
    p.sPassword = s.sPassword.reveal();
    p.FileMgrInUse = s.FileMgrInUse;
    p.IniPath = s.IniPath;
    auto plain = buildParamString(p);
    if (!plain) {
        DoWarnErrDirect(plain.error());
        return false;
    }
    platform::ProcessRequest r;
    r.program = (fs::path(s.ExePath.empty() ? fs::path(runTimeDirectory()) : fs::path(s.ExePath)) / "qv7runtime").string();
    // The parameter string (with the logon) travels in the environment, never on the command line.
    r.arguments = {std::string(kParamFromEnvironment), passedValues.empty() ? "''" : passedValues, "extra_param"};
    r.environment = {{std::string(kParamStringVariable), EncryptParamStr(*plain)}};
    if (!s.IniPath.empty()) r.environment.emplace_back(std::string(kSettingsDirVariable), s.IniPath);
    r.workingDirectory = s.DfltPath;
    const auto child = platform::host().startProcess(r);
    if (!child) {
        DoWarnErrDirect("The run time could not be started for the program " + name + ".");
        return false;
    }
    // Only an old-style program is waited for, and only where there is storage to receive its
    // handshake.
    if (!oldStyle || !storage) return true;
    // The child names itself in the handshake once its base window is open; any other
    // process's answer is not ours.
    const auto deadline = platform::host().monotonicNow() + std::chrono::seconds(childWaitSeconds);
    // The handshake is looked at before the child's end and the deadline, so an answer that
    // arrives in the last round still counts.
    for (;;) {
        if (storage->handshake() == *child) break;
        // A poll without an answer does not count as an end; the loop goes on until the deadline.
        if (auto ended = platform::pollProcess(*child); ended && *ended) {
            DoWarnErrDirect("The program " + name + " ended in its new run time before it opened its window.");
            return true;
        }
        if (platform::host().monotonicNow() >= deadline) {
            DoWarnErrDirect("The program " + name + " did not open its window in its new run time within " +
                            std::to_string(childWaitSeconds) + " seconds.");
            return true;
        }
        // Handling events keeps this run time's own windows responsive during the wait, and the
        // short sleep keeps the loop from using the processor fully.
        platform::host().pumpEvents();
        platform::host().sleepFor(std::chrono::milliseconds(20));
    }
    (void)platform::askProcess(*child, "front");
    return true;
}

void r_run() {
    TPrgData* prg = PrgData;
    if (!prg) return;
    // The case of the name is kept here, as hostPath finds the file in any case.
    std::string name = trimmed(prg->GetSLString(0));
    const std::string tail = prg->GetSLTyp(5) ? trimmed(prg->GetSLString(5)) : std::string();
    if (!hasDirectory(name)) name = runTimeSettings().DfltPath + name;
    const bool started = chainServices().startFile(hostPath(name), splitTail(tail), runTimeSettings().DfltPath);
    // EXEC() answers it from the program: true when the start failed.
    prg->ExecPrgOk = !started;
}

void r_bell() { chainServices().beep(); }

namespace {
void playNamed(std::string name, bool addWav) {
    name = trimmed(std::move(name));
    // "ding" becomes "DING.WAV"; without addWav the name is used as given.
    if (addWav) {
        name = upper(name);
        if (name.find(".WAV") == std::string::npos) name += ".WAV";
    }
    if (name.empty()) return;
    if (!hasDirectory(name)) name = runTimeSettings().DfltPath + name;
    // A missing file plays nothing: there is no default sound in its place.
    const std::string path = hostPath(name);
    // With an error code, a path that cannot be examined counts as missing instead of throwing.
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return;
    // The beep stands in only for a file that exists but could not be played.
    if (!chainServices().playWave(path)) chainServices().beep();
}
}  // namespace

void r_sound() {
    if (TPrgData* prg = PrgData) playNamed(prg->GetSLString(15), false);
}

void r_play_wav() {
    if (TPrgData* prg = PrgData) playNamed(prg->GetSLString(0), true);
}

void r_cursor() {
    // The kind of the operand decides, not its value: 'Y' turns the wait cursor on, and any other
    // kind or a missing operand turns it off.
    if (TPrgData* prg = PrgData) chainServices().setWaitCursor(prg->GetSLTyp(11) == 'Y');
}

void r_up_arrow() {
    if (TPrgData* prg = PrgData) chainState(*prg).ClickStart = prg->FPrgPtr;
}

// Commands of older versions that programs still carry; they do nothing here.
void r_ignored() {}

// A handler registered earlier for one of the ignored numbers is kept, so subsystems that own such
// a number can register before this call.
void registerChainCommands(Dispatch& tables) {
    // Only where no subsystem has a handler of its own.
    for (std::uint32_t n : {0u, 114u, 105u, 39u, 96u, 111u, 117u, 118u, 119u, 132u, 148u, 157u, 158u, 180u, 182u, 195u})
        if (!tables.command(n)) tables.registerCommand(n, r_ignored);
    // From here on the numbers are registered without looking for an earlier handler.
    tables.registerCommand(48, r_chain);
    tables.registerCommand(87, r_quit_prg);
    tables.registerCommand(234, r_quit_all);
    tables.registerCommand(113, r_parameters);
    tables.registerCommand(76, r_rap);
    tables.registerCommand(77, r_run_rap);
    tables.registerCommand(86, r_run);
    tables.registerCommand(4, r_bell);
    tables.registerCommand(153, r_sound);
    tables.registerCommand(181, r_play_wav);
    tables.registerCommand(3, r_cursor);
    tables.registerCommand(108, r_up_arrow);
}

}  // namespace qv::core
