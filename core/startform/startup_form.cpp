/*
 * Runs the start-up program through the hooks, then copies the title, help file and main-form
 * options from the settings file into the run time settings. Two settings flags are switched off
 * meanwhile and put back on success and on a caught failure alike. A standard exception on the way
 * leads to one warning, TerminateApp and a failed step.
 */
#include "core/startform/startup_form.h"

#include "core/errors/error_report.h"
#include "platform/host.h"
#include "platform/install/companion_files.h"
#include "platform/settings/ini_file.h"

#include <cctype>
#include <exception>
#include <stdexcept>

namespace qv::core {

namespace fs = std::filesystem;

namespace {

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Only the file's own name is upper-cased, so name must come in upper case. A directory that can't
// be opened gives an empty path, just like a missing file.
fs::path fileNoCase(const fs::path& dir, const std::string& name) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir.empty() ? "." : dir, ec))
        if (upper(e.path().filename().string()) == name) return e.path();
    return {};
}

}  // namespace

fs::path startUpProgramFile(const fs::path& exeDir) {
    // Installed, it lives with the plug-ins rather than among the programs.
    return platform::findCompanion(std::string(kStartUpProgram) + ".RWN", exeDir).value_or(fs::path());
}

StepResult StartUpFormCreate(RunTimeSettings& s, const StartUpFormHooks& hooks) {
    // A start that is already being given up runs nothing more and adds no failure of its own.
    if (s.TerminateApp) return StepResult::success();
    // The start-up program is always read from the disk and is not the first program.
    const bool runFirst = s.RunFirstPrg, fileMgr = s.FileMgrInUse;
    s.RunFirstPrg = s.FileMgrInUse = false;
    s.DuringStartUpRun = s.StartUpRun = true;
    // StartUpRun is left true; only DuringStartUpRun is cleared again.
    const auto restore = [&] {
        s.DuringStartUpRun = false;
        s.FileMgrInUse = fileMgr;
        s.RunFirstPrg = runFirst;
    };
    try {
        // An installation without one has nothing to run here.
        if (const fs::path program = startUpProgramFile(s.ExePath); !program.empty() && hooks.runStartUpProgram)
            hooks.runStartUpProgram(program);
        auto ini = platform::IniFile::load(fileNoCase(s.IniPath, "QELPRO7.INI"));
        if (!ini) throw std::runtime_error(ini.error());
        const std::string title = ini->readString("Setup", "Titlebar", "");
        if (!title.empty()) {
            s.MainFormCaption = title + " [" + s.IniPath + "]";
            s.ApplicationTitle = title;
        }
        s.GloHelpFileName = ini->readString("Setup", "HelpFileName", "");
        s.HideMainForm = ini->readBool("Setup", "HideMainForm", false);
        if (s.HideMainForm) (void)platform::host().keepOffTaskbar(true);
        // Comes before restore, so the program is freed while the start-up flags still stand.
        if (hooks.freeStartUpProgram) hooks.freeStartUpProgram();
    } catch (const std::exception&) {
        restore();
        DoWarnErrDirect(kPathingProblem);
        s.TerminateApp = true;
        StepResult r = StepResult::failure("start-up program");
        // The warning has already been shown, so the step is marked as reported.
        r.reported = true;
        return r;
    }
    restore();
    return StepResult::success();
}

}  // namespace qv::core
