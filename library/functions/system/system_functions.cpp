/*
 * Answers the interpreter's questions about the machine and the process, and acts on them: memory,
 * environment, time, starting programs, shortcuts and the registry file. registerSystemFunctions
 * enters the handlers by number; each reads its operands from TFuncOps, and those with an answer
 * save it to RecvFld. rf_sysops is a second dispatcher that picks an action by its first operand.
 * State that outlives a call sits in function-local statics: the last tick, the automation slots
 * and the form menu callbacks.
 */
#include "library/functions/system/system_functions.h"

#include "core/errors/error_report.h"
#include "core/interpreter/dispatch.h"
#include "core/program/prg_data.h"
#include "core/chaining/handle_storage.h"
#include "core/program/run_time_globals.h"
#include "core/startup/command_line.h"
#include "core/startup/startup_plan.h"
#include "core/shared/file_names.h"
#include "core/startup/run_time_settings.h"
#include "data/dbfile/btrv.h"
#include "data/dictionary/dict_files.h"
#include "data/dictionary/dict_globals.h"
#include "language/functions/frame/function_frame.h"
#include "language/functions/frame/result_setters.h"
#include "library/functions/system/window_functions.h"
#include "platform/desktop/process_top.h"
#include "platform/desktop/shell_link.h"
#include "platform/host.h"
#include "platform/ipc/control_socket.h"
#include "platform/process/command_line.h"
#include "platform/process/process.h"
#include "platform/settings/registry_store.h"

#include <malloc.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <thread>

namespace qv::lang {
namespace {

namespace fs = std::filesystem;

void saveText(const std::string& text, std::int32_t recv) { SaveAlpha(text, text.size(), recv); }

// Takes off blanks alone, not tabs or line ends. Once a first non-blank is found, a last one
// exists too, so the subtraction needs no further check.
std::string trimmed(std::string s) {
    const auto a = s.find_first_not_of(' ');
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// A figure from /proc/self/status or /proc/meminfo, in kilobytes; 0 when not there.
std::uint64_t procKb(const char* file, std::string_view key) {
    std::ifstream in(file);
    // The colon must follow the key directly, so a key that is merely the beginning of a longer
    // name does not match. strtoull skips the blanks before the figure and stops at the unit after
    // it.
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, key.size(), key) == 0 && line.size() > key.size() && line[key.size()] == ':')
            return std::strtoull(line.c_str() + key.size() + 1, nullptr, 10);
    return 0;
}

// 11 CO
void rf_co(TFuncOps& fo) {
    clearNumFld();
    std::string code = core::runTimeSettings().CompanyCode;
    // Makes the code exactly two characters, padding a short one with blanks and cutting a long
    // one, so that the length of 2 in the save holds.
    code.resize(2, ' ');
    SaveAlpha(code, 2, fo.RecvFld);
}

// 67 AVAIL: the address space still free to this process, capped at 2^31 - 1, divided.
void rf_avail(TFuncOps& fo) {
    std::int64_t divisor = opInt(fo, 1);
    // A divisor of 0 is read as 1, which gives plain bytes and avoids a division by zero.
    if (divisor == 0) divisor = 1;
    std::uint64_t free = procKb("/proc/meminfo", "MemAvailable") * 1024;
    rlimit lim{};
    // Only a process with a limit on its address space gets this second figure; the smaller of the
    // two counts.
    if (getrlimit(RLIMIT_AS, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY) {
        const std::uint64_t used = procKb("/proc/self/status", "VmSize") * 1024;
        // The subtraction is unsigned, so a process already over its limit must be caught here, or
        // the difference would come out enormous.
        const std::uint64_t left = lim.rlim_cur > used ? lim.rlim_cur - used : 0;
        free = std::min(free, left);
    }
    // The cap comes before the division: with 8 GB free and a divisor of 1024 the answer is
    // 2147483647 / 1024 = 2097151, not the true number of kilobytes. It also makes the cast to 32
    // bits fit.
    const std::int64_t bytes = static_cast<std::int64_t>(std::min<std::uint64_t>(free, std::numeric_limits<std::int32_t>::max()));
    clearNumFld();
    SaveRec(static_cast<std::int32_t>(bytes / divisor), fo.RecvFld);
}

// 115 OS
void rf_os(TFuncOps& fo) {
    clearNumFld();
    utsname u{};
    uname(&u);
    // The zeros stand for whatever part of the release text sscanf cannot read.
    unsigned major = 0, minor = 0, build = 0;
    std::sscanf(u.release, "%u.%u.%u", &major, &minor, &build);
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(opChr(fo, 1))));
    // The minor number becomes two decimals: release 6.8.0 gives 6 + 0.08 and so 6.08,
    // right-aligned in five places. Other letters give "6.8.0" and the system's name.
    if (letter == 'D') saveText("DOS " + fmt::format("{:5.2f}", major + minor / 100.0), fo.RecvFld);
    else saveText(fmt::format("{}.{}.{} {}", major, minor, build, u.sysname), fo.RecvFld);
}

// 116 VER
void rf_ver(TFuncOps& fo) {
    clearNumFld();
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(opChr(fo, 1))));
    saveText(letter == 'N' ? "7ix R16" : "&Velmor QEL Vantage 7ix R16 For Windows", fo.RecvFld);
}

// 121 GETENV
void rf_getenv(TFuncOps& fo) {
    clearNumFld();
    // Old-style programs get an empty text where the others get a message, both for a missing name
    // and for a missing value.
    const bool oldStyle = framePrg().FOldRunPrgStyle;
    const std::string name = trimmed(opString(fo, 1));
    if (name.empty()) {
        saveText(oldStyle ? "" : "No Value Provided", fo.RecvFld);
        return;
    }
    const char* v = std::getenv(name.c_str());
    // A variable that is set but empty is answered like one that is not set.
    if (!v || !*v) saveText(oldStyle ? "" : "No Value Found", fo.RecvFld);
    else saveText(v, fo.RecvFld);
}

// 126 MEM: the working set in kilobytes.
void rf_mem(TFuncOps& fo) {
    clearNumFld();
    SaveRec(static_cast<std::int32_t>(procKb("/proc/self/status", "VmRSS")), fo.RecvFld);
}

// 236 SETENV
void rf_setenv(TFuncOps& fo) {
    clearNumFld();
    const std::string name = trimmed(opString(fo, 1));
    if (name.empty()) {
        saveText("No Value Provided", fo.RecvFld);
        return;
    }
    // setenv refuses a name with an equals sign, and the check gives false before it is called. An
    // existing value is replaced. The value operand is not trimmed, and setenv copies it, so the
    // temporary string may go away.
    const bool ok = name.find('=') == std::string::npos && ::setenv(name.c_str(), opString(fo, 2).c_str(), 1) == 0;
    SaveLogical(ok, fo.RecvFld);
}

// 238 CRLF
void rf_crlf(TFuncOps& fo) {
    clearNumFld();
    std::int32_t n = opInt(fo, 1);
    if (n < 1) n = 1;
    if (n > 4096) n = 4096;  // a field holds no more; beyond it the text is only cut
    std::string s;
    for (std::int32_t i = 0; i < n; ++i) s += "\r\n";
    saveText(s, fo.RecvFld);
}

// 239 GET_COMP_NAME, 240 GET_USER_NAME
void rf_get_comp_name(TFuncOps& fo) {
    clearNumFld();
    // The array starts out zeroed and the call may fill all but its last byte, so the name is
    // terminated even if it had to be cut.
    char name[256] = {};
    saveText(gethostname(name, sizeof name - 1) == 0 && *name ? name : "No name returned", fo.RecvFld);
}

void rf_get_user_name(TFuncOps& fo) {
    clearNumFld();
    // The user is the one the process acts as, which can differ from the one who logged in. The
    // entry lies in storage that later calls may overwrite, so the name is copied at once. USER is
    // asked only when there is no entry.
    const passwd* pw = getpwuid(geteuid());
    std::string name = pw && pw->pw_name ? pw->pw_name : "";
    if (name.empty())
        if (const char* u = std::getenv("USER")) name = u;
    saveText(name.empty() ? "No name returned" : name, fo.RecvFld);
}

// 314 ISREMOTESESSION: a session reached over the network.
void rf_isremotesession(TFuncOps& fo) {
    clearNumFld();
    // The SSH server sets this variable for the sessions it opens, so a remote desktop reached in
    // another way answers false.
    const char* ssh = std::getenv("SSH_CONNECTION");
    SaveLogical(ssh && *ssh, fo.RecvFld);
}

// 315 TRIMMEMSIZE: hands freed memory back to the system.
void rf_trimmemsize(TFuncOps& fo) {
    clearNumFld();
    // The return value of malloc_trim only tells whether memory could be given back; the answer is
    // true either way.
    malloc_trim(0);
    SaveLogical(true, fo.RecvFld);
}

// 317-319
void rf_tickcount(TFuncOps& fo) {
    clearNumFld();
    // Ticks are milliseconds and the answer is in seconds, rounded down. The largest tick divided
    // by 1000 is 4294967, so the cast to a signed number is always in range.
    SaveRec(static_cast<std::int32_t>(systemTickCount() / 1000), fo.RecvFld);
}

void rf_lasttickcount(TFuncOps& fo) {
    clearNumFld();
    SaveRec(static_cast<std::int32_t>(LastTickGLO() / 1000), fo.RecvFld);
}

void rf_resetlasttickcount(TFuncOps& fo) {
    clearNumFld();
    // The new tick is stored first, and the answer is read back from it, so a later LASTTICKCOUNT
    // gives the same number until the next reset.
    LastTickGLO() = systemTickCount();
    SaveRec(static_cast<std::int32_t>(LastTickGLO() / 1000), fo.RecvFld);
}

// 300 FREE_TMEM
void rf_free_tmem(TFuncOps& fo) {
    clearNumFld();
    SaveLogical(true, fo.RecvFld);
}

// 321 EXEC_TOP_WAIT: starts the command (argv, never a shell) and waits as asked: 0 not
// at all, a negative number until it ends, else at most that many seconds.
void rf_exec_top_wait(TFuncOps& fo) {
    clearNumFld();
    auto args = platform::splitCommandLine(opString(fo, 1));
    const std::int32_t wait = opInt(fo, 2);
    bool started = false;
    if (!args.empty()) {
        std::optional<std::string> program;
        // A bare name is looked for on the search path. A name with a slash, a backslash or a
        // colon is a location and goes through the data path resolver, so it is found by the same
        // rules as the data files.
        if (args[0].find_first_of("/\\:") == std::string::npos) program = platform::findOnPath(args[0]);
        else if (auto p = data::dataPathResolver().resolve(args[0])) program = p->string();
        if (program) {
            platform::ProcessRequest req;
            req.program = *program;
            req.arguments.assign(args.begin() + 1, args.end());
            // Rounds of 100 ms for the program's first window: a window that comes to the
            // front is kept on top and ends the wait.
            const std::uint64_t before = platform::host().foregroundWindow();
            const auto raise = [before] {
                const std::uint64_t now = platform::host().foregroundWindow();
                // Until the front window changes this gives false and the rounds go on. Zero means
                // that no window is in front and does not count as a change.
                return now != 0 && now != before && platform::host().makeWindowTopmost(now);
            };
            const platform::ProcessTopResult r = platform::CreateProcessTop(req, wait, opInt(fo, 3), raise);
            // Tells about the start alone: a program that is still running when the wait is over,
            // or that ended with an error, still gives 1. The thread below takes the process
            // number by value because r is gone when this function returns.
            started = r.started;
            // A child left running is reaped when it ends, never left as a zombie.
            if (r.started && !r.ended) std::thread([p = static_cast<pid_t>(r.pid)] { (void)platform::waitProcess(p); }).detach();
        }
    }
    SaveInt(started ? 1 : 0, fo.RecvFld);
}

// 282 OLECALL: four automation slots. The spreadsheet application's automation server does
// not exist here, so starting it says so once and the slot stays empty.
struct AutomationSlots {
    std::array<bool, 4> held{};
    bool warned = false;
};
AutomationSlots& automationSlots() {
    // One set of slots serves the whole process, so the warning, once given, is not repeated for
    // another program or another slot.
    static AutomationSlots slots;
    return slots;
}

void rf_oleCall(TFuncOps& fo) {
    clearNumFld();
    auto& slots = automationSlots();
    const std::int32_t slot = opInt(fo, 1);
    std::string object = trimmed(opString(fo, 2));
    std::string command = trimmed(opString(fo, 3));
    // Both words are made capitals in place so that the comparisons below ignore case.
    for (auto* t : {&object, &command})
        std::transform(t->begin(), t->end(), t->begin(), [](unsigned char c) { return std::toupper(c); });
    // Checked before any indexing: slots are counted from 1, so slot 4 uses element 3.
    const bool inRange = slot >= 1 && slot <= 4;
    if ((object == "ACTIVE" || object == "DESTROY") && inRange) {
        slots.held[static_cast<std::size_t>(slot - 1)] = false;
    } else if (object == "EXCEL" && (command == "STARTEXCEL" || command == "SHOWEXCEL") && !slots.warned) {
        slots.warned = true;
        core::DoWarnErrDirect("OLECALL: no spreadsheet automation server is available on this system.");
    }
}

// 295 RESTART_RUNTIME: the same executable with the same arguments; the parameter string of
// a child run time goes through the environment again, never onto the command line.
void rf_restart_runtime(TFuncOps&) {
    clearNumFld();
    const core::StartUpInput& in = core::processStartInput();
    // With the error code read_symlink does not throw, and a failure ends in a warning with the
    // program still running.
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) {
        core::DoWarnErrDirect("The run time could not be started again: " + ec.message());
        return;
    }
    platform::ProcessRequest req;
    req.program = exe.string();
    req.arguments = in.args;
    const auto params = in.environment.find(std::string(core::kParamStringVariable));
    if (params != in.environment.end()) req.environment.emplace_back(params->first, params->second);
    req.workingDirectory = in.currentDir.string();
    // The new process has to be started before this one ends. If the start fails, the user keeps
    // the run time that is already open.
    if (!platform::host().startProcess(req)) {
        core::DoWarnErrDirect("The run time could not be started again.");
        return;
    }
    platform::host().terminateApplication();
}

// 297 GET_TEMPMEM: two boxes with the temporary area's figures and the working set.
void rf_get_tempmem(TFuncOps&) {
    clearNumFld();
    const core::TPrgData& prg = framePrg();
    platform::MessageBoxRequest box;
    box.caption = "unit8";
    box.topmost = true;
    box.text = fmt::format("Amount of memory used: {} {} {} {}", prg.TempRemain(), prg.TempDataUsed,
                           core::TempDataAreaSize, prg.TempDataUsed);
    platform::host().showMessage(box);
    // The pattern ",.#": thousands separated, one decimal only when there is one.
    const double kb = std::round(static_cast<double>(procKb("/proc/self/status", "VmRSS")) * 10.0) / 10.0;
    std::string whole = fmt::format("{}", static_cast<std::uint64_t>(kb));
    // Works from the right end so that the places still to come do not shift: "1234567" becomes
    // "1234,567" at 4 and then "1,234,567" at 1. Up to three digits the loop does not run.
    for (int i = static_cast<int>(whole.size()) - 3; i > 0; i -= 3) whole.insert(static_cast<std::size_t>(i), ",");
    const int tenth = static_cast<int>(std::lround((kb - std::floor(kb)) * 10.0)) % 10;
    box.text = "Memory used: " + whole + (tenth ? fmt::format(".{}", tenth) : "") + " K";
    platform::host().showMessage(box);
}

// 304 REGREADLOCAL: the local machine's keys, read only; they stand in a registry file in the
// system directory (QV7_SYSTEM_DIR, else /etc/qv7).
void rf_regreadlocal(TFuncOps& fo) {
    clearNumFld();
    const std::string key = trimmed(opString(fo, 1));
    // Without a key nothing is saved, while a key that is not found saves an empty text.
    if (key.empty()) return;
    std::string value;
    const fs::path file = core::processStartInput().systemDir / platform::RegistryStore::fileName;
    std::error_code ec;
    // value keeps its empty text if the file is not there, cannot be opened or has no such entry,
    // so a program sees one answer for all of these.
    if (fs::is_regular_file(file, ec))
        if (auto store = platform::RegistryStore::openFile(file))
            value = store->value(key, trimmed(opString(fo, 2))).value_or(std::string{});
    saveText(value, fo.RecvFld);
}

// SYSOPS 0: the next run-time process of the data directory comes forward.
bool bringNextRuntimeForward() {
    core::HandleStorage* storage = core::formHandleStorage();
    // Without a handle storage there are no other processes to ask, and that counts as success.
    // The answer is true in the other cases too, whether or not a next process was found or
    // reacted.
    if (!storage) return true;
    const std::int32_t self = core::ownHandle();
    // The second argument tells the storage whether this process is the first one it lists.
    const auto next = storage->nextProcess(self, storage->firstProcess() == self);
    if (next) (void)platform::askProcess(static_cast<pid_t>(*next), "front");
    return true;
}

// SYSOPS 12: a desktop shortcut; S puts it among the programs started at log-in.
bool makeShortcut(TFuncOps& fo) {
    platform::TFastShellLink link;
    const std::string where = trimmed(opString(fo, 2));
    // Just a capital S means the start-up folder; a small s, an empty operand or anything else
    // puts the shortcut on the desktop.
    link.CreateIn.Folder = where == "S" ? platform::ShellFolder::sfStartup : platform::ShellFolder::sfDesktop;
    link.CreateIn.Subfolder = trimmed(opString(fo, 3));
    link.LinkName = trimmed(opString(fo, 4));
    link.LinkTarget = trimmed(opString(fo, 5));
    link.ParamString = trimmed(opString(fo, 6));
    link.WorkingDirectory = trimmed(opString(fo, 7));
    // The icon is set only when the operand is given, so that otherwise the link keeps its own
    // default.
    if (opGiven(fo, 8)) link.IconLoc = trimmed(opString(fo, 8));
    auto made = link.Execute();
    if (!made) {
        core::DoWarnErrDirect("The shortcut could not be made: " + made.error());
        return false;
    }
    return true;
}

// 146 SYSOPS
void rf_sysops(TFuncOps& fo) {
    clearNumFld();
    auto& s = core::runTimeSettings();
    switch (opInt(fo, 1)) {
    case 2: SaveLogical(data::Btrv && data::Btrv->FileMgrActive(), fo.RecvFld); return;
    case 3: {
        std::string dir = trimmed(opString(fo, 2));
        // The directory is joined to the name as plain text, so a separator is needed between
        // them. An empty directory stays empty, as a lone separator would point to the root.
        if (!dir.empty() && dir.back() != '\\' && dir.back() != '/') dir += '\\';
        saveText(core::UniqueFilename(dir, trimmed(opString(fo, 3)), {},
                                      [](const std::string& name) {
                                          // Tells UniqueFilename whether a proposed name is taken.
                                          // The name is resolved like a data file first, and one
                                          // that cannot be resolved counts as free.
                                          auto p = data::dataPathResolver().resolve(name);
                                          std::error_code ec;
                                          return p && fs::exists(*p, ec);
                                      }),
                 fo.RecvFld);
        return;
    }
    case 4: {
        auto p = data::dataPathResolver().resolve(trimmed(opString(fo, 2)));
        std::error_code ec;
        SaveLogical(p && fs::is_directory(*p, ec), fo.RecvFld);
        return;
    }
    case 5: {
        auto p = data::dataPathResolver().resolve(trimmed(opString(fo, 2)));
        std::error_code ec;
        // The return value is not used: create_directories gives false for a directory that was
        // there already. The test after it gives true for a new and an existing directory alike.
        if (p) fs::create_directories(*p, ec);
        SaveLogical(p && fs::is_directory(*p, ec), fo.RecvFld);
        return;
    }
    case 6: {
        // Read before the switch is changed, because the answer is the old setting, which a
        // program can use to put it back later.
        const bool previous = core::FileMgrInUse;
        data::SetFileMgrInUse(opBool(fo, 2));
        SaveLogical(previous, fo.RecvFld);
        return;
    }
    case 10: SaveLogical(s.NewRuntime, fo.RecvFld); return;
    case 11: SaveLogical(s.UseFileMgr, fo.RecvFld); return;
    case 0: SaveLogical(bringNextRuntimeForward(), fo.RecvFld); return;
    case 1: SaveLogical(platform::host().applicationMayEnd(), fo.RecvFld); return;
    case 12: SaveLogical(makeShortcut(fo), fo.RecvFld); return;
    case 7: case 8: case 9: {
        const FormMenuOps& ops = formMenuOps();
        const std::int32_t action = opInt(fo, 1);
        // The menu actions are callbacks that may be unset, and calling an empty one would throw,
        // so the one asked for is checked first. The warning names the action, and the answer is
        // false.
        if ((action == 7 && !ops.addItem) || (action == 8 && !ops.attachPopup) || (action == 9 && !ops.createPopup)) {
            core::DoWarnErrDirect(fmt::format("SYSOPS action {} is not available in this run time.", action));
            SaveLogical(false, fo.RecvFld);
            return;
        }
        bool done = false;
        if (action == 7)
            done = ops.addItem(trimmed(opString(fo, 2)), trimmed(opString(fo, 3)), trimmed(opString(fo, 4)),
                               trimmed(opString(fo, 5)));
        else if (action == 8)
            done = ops.attachPopup(trimmed(opString(fo, 2)), trimmed(opString(fo, 3)));
        else
            done = ops.createPopup(trimmed(opString(fo, 2)));
        SaveLogical(done, fo.RecvFld);
        return;
    }
    default: SaveLogical(true, fo.RecvFld); return;
    }
}

}  // namespace

// Gives the one set of callbacks by reference, so that code elsewhere can fill it in; SYSOPS 7 to
// 9 use what is there at the time of the call.
FormMenuOps& formMenuOps() {
    static FormMenuOps ops;
    return ops;
}

// The tick starts at the moment of the first call, not at program start. LASTTICKCOUNT without an
// earlier reset therefore gives the time it was first asked.
std::uint32_t& LastTickGLO() {
    static std::uint32_t tick = systemTickCount();
    return tick;
}

// Milliseconds since the system started, time asleep included: 5 seconds and 250000000 nanoseconds
// give 5250. The cut to 32 bits makes the count begin again at 0 after about 49.7 days, so two
// ticks should be compared by unsigned subtraction, not by size.
std::uint32_t systemTickCount() {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    const std::uint64_t ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<std::uint32_t>(ms);
}

// Each number is the one a call is dispatched by and has to stay with its handler. The window
// functions are entered in the same tables by their own function at the end, so one call here sets
// up both groups.
void registerSystemFunctions(core::Dispatch& tables) {
    tables.registerFunction(11, rf_co);
    tables.registerFunction(67, rf_avail);
    tables.registerFunction(115, rf_os);
    tables.registerFunction(116, rf_ver);
    tables.registerFunction(121, rf_getenv);
    tables.registerFunction(126, rf_mem);
    tables.registerFunction(146, rf_sysops);
    tables.registerFunction(236, rf_setenv);
    tables.registerFunction(238, rf_crlf);
    tables.registerFunction(239, rf_get_comp_name);
    tables.registerFunction(240, rf_get_user_name);
    tables.registerFunction(300, rf_free_tmem);
    tables.registerFunction(314, rf_isremotesession);
    tables.registerFunction(315, rf_trimmemsize);
    tables.registerFunction(317, rf_tickcount);
    tables.registerFunction(318, rf_lasttickcount);
    tables.registerFunction(319, rf_resetlasttickcount);
    tables.registerFunction(321, rf_exec_top_wait);
    tables.registerFunction(282, rf_oleCall);
    tables.registerFunction(295, rf_restart_runtime);
    tables.registerFunction(297, rf_get_tempmem);
    tables.registerFunction(304, rf_regreadlocal);
    registerWindowFunctions(tables);
}

}  // namespace qv::lang
