/*
 * Turns the developer's directories and login into process requests that a caller can run; nothing
 * is started here. Run files go through the run time: runtimeStart and utilityStart both end in
 * startWith, which packs the values into a parameter string and can fail. The report designer and
 * the other tools are started directly, so their requests come back without an error path.
 */
#include "developer/logic/program_starts.h"

#include "core/startup/command_line.h"
#include "core/startup/designer_line.h"
#include "core/startup/param_string.h"
#include "launcher/devloc/dev_location.h"
#include "platform/install/companion_files.h"

#include <filesystem>

namespace qv::ui::dev {
namespace {

std::string orWorking(const std::string& value, const StartContext& c) { return value.empty() ? c.workingDir : value; }

// An empty fileMgr leaves that field of the parameter string unset, which is how a utility start
// differs from a program start. An error from buildChildLaunch is passed on to the caller, and no
// request is made.
platform::Result<platform::ProcessRequest> startWith(const StartContext& c, const std::string& program,
                                                     std::optional<bool> fileMgr) {
    core::ParamString p;
    p.DfltPath = orWorking(c.DfltPath, c);
    p.DfltRunPrg = program;
    p.RunFirstPrg = true;
    p.sServer = c.sServer;
    p.sUser = c.sUser;
    p.sPassword = c.sPassword;
    p.FileMgrInUse = fileMgr;
    p.IniPath = orWorking(c.IniPath, c);
    auto launch = core::buildChildLaunch(p, "extra_param", "QELPRO7");
    if (!launch) return platform::fail(launch.error());
    platform::ProcessRequest r;
    // The program path is worked out from ExePath, while empty data and settings directories fall
    // back to the working directory.
    r.program = devloc::programIn(c.ExePath, "QV7RUNTIME.EXE");
    r.arguments = std::move(launch->arguments);
    r.environment = std::move(launch->environment);
    return r;
}

}  // namespace

platform::Result<platform::ProcessRequest> runtimeStart(const StartContext& c, const std::string& program) {
    return startWith(c, program, c.FileMgrInUse);
}

platform::Result<platform::ProcessRequest> utilityStart(const StartContext& c, const std::string& runFile) {
    // When no companion file is found, the plain path ExePath + runFile is still passed on, so a
    // missing utility is not reported here.
    const auto file = platform::findCompanion(runFile, c.ExePath);
    return startWith(c, file ? file->string() : c.ExePath + runFile, std::nullopt);
}

const std::vector<UtilityEntry>& utilityPrograms() {
    // An "&" in a caption marks the letter after it as the menu's access key, so two entries
    // should not be told apart by it.
    static const std::vector<UtilityEntry> entries = {
        {"Maintain Data&base", "WQELDATAM.RWN"},
        {"&Maintain Data Dictionary", "WQELDMGR.RWN"},
        {"Maintain Defined Fields", "WQELDFLD.RWN"},
        {"Edit File Locations", "wqelfloc.rwn"},
        {"Create/Initialize File", "wqelinit.rwn"},
        {"C&urrent Configuration", "WQELCONFIG.RWN"},
        {"&Import/Export FDs (QEL Merge)", "WQELMERGE.RWN"},
        {"File Manager Maintenance", "WQELFILEMGR.RWN"},
        {"Data File &Analysis", "WQELFLRECS.RWN"},
        {"File Descriptor Entity Relationships", "WQELRELATE.RWN"},
        {"Check File &Integrity", "wqelchkint.rwn"},
        {"&FD differences", "wqelfddiff.rwn"},
        {"Create &DDF's", "wqelddf.rwn"},
        {"Export File/&Quick Report", "wqelexpqr.rwn"},
        {"I&mport File/Globally Change", "wqelimpgc.rwn"},
    };
    return entries;
}

platform::ProcessRequest reportDesignerStart(const StartContext& c) {
    platform::ProcessRequest r;
    r.program = devloc::programIn(c.ExePath, "rptforge.EXE");
    // The order is the designer's parameter order, so a new value cannot be put in between. An
    // empty server or user still takes its place in the list.
    r.arguments = {orWorking(c.DataDictPath, c), "0", "N", orWorking(c.IniPath, c), orWorking(c.DfltPath, c),
                   c.sServer, c.sUser, "[@env]", std::string(core::kDesignerPort)};
    // The designer splits its line at blanks; a value with one is quoted so that it stays whole.
    for (auto& a : r.arguments) a = core::quoteDesignerArgument(a);
    // Added after the quoting loop, so the password is passed on exactly as it was typed.
    r.environment.emplace_back(std::string(kReportPasswordVariable), c.sPassword);
    return r;
}

platform::ProcessRequest toolStart(const StartContext& c, ToolProgram tool) {
    const char* name = "";
    switch (tool) {
        case ToolProgram::Setup: name = "QV7SETUP.EXE"; break;
        case ToolProgram::ReindexBtrieve: name = "qv7rndxbtrv.exe"; break;
        case ToolProgram::ReindexCodeBase: name = "qv7rndxCB.exe"; break;
        case ToolProgram::XlsIntake: name = "XlsIntake.exe"; break;
        case ToolProgram::GridPour: name = "GridPour.exe"; break;
    }
    platform::ProcessRequest r;
    r.program = devloc::programIn(c.ExePath, name);
    return r;
}

// A blank wins over a bracket: "#LEN(X)" gives "LEN", and "#OPEN FILE" gives "OPEN".
std::string helpWord(std::string_view text) {
    std::string s(text);
    if (!s.empty() && s[0] == '#') s.erase(0, 1);
    const auto blank = s.find(' ');
    if (blank != std::string::npos) return s.substr(0, blank);
    const auto paren = s.find('(');
    return paren == std::string::npos ? s : s.substr(0, paren);
}

}  // namespace qv::ui::dev
