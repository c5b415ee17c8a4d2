/*
 * Carries a run-time process from its command line to the point where a program can run, as a
 * fixed sequence driven by run(). Steps read the input copy, fill the caller's settings object and
 * append to the outcome's step list; a step that stops the run has already marked the process as
 * ending, so run() just hands back the outcome. Order matters: the working directory decides where
 * the settings file is sought, that file supplies cipher phrases and paths, and the shared block,
 * database and dictionary are opened with the values gathered so far. A child process takes part
 * of its settings from its parent's parameter string.
 */
#include "core/startup/startup_plan.h"

#include "core/cipher/cipher_phrases.h"
#include "core/errors/error_report.h"
#include "core/startup/settings_file_io.h"
#include "core/startup/settings_reader.h"
#include "core/startup/startup_texts.h"
#include "core/startup/user_config_file.h"
#include "platform/codepage/codepage.h"
#include "platform/host.h"
#include "platform/paths/path_resolver.h"
#include "platform/settings/ini_file.h"
#include "platform/settings/registry_store.h"

#include <map>

namespace qv::core {
namespace fs = std::filesystem;
namespace text = startup_text;

namespace {

// A logon value the user or the settings really gave (the placeholder and blanks do not count).
bool given(std::string_view value) { return !value.empty() && value != kNotGiven; }

// Cuts at the first dot, not the last, so "/opt/bin/qel6hzn.bin.1" gives "QEL6HZN". The upper case
// lets the result be compared directly with kHznExecutable.
std::string stemUpper(std::string_view exeName) {
    std::string name(exeName);
    if (const auto slash = name.find_last_of('/'); slash != std::string::npos) name.erase(0, slash + 1);
    if (const auto dot = name.find('.'); dot != std::string::npos) name.erase(dot);
    return platform::cp1252ToUpper(name);
}

}  // namespace

// Returns the first report of that name. A step can be noted twice: a failed change of directory
// is followed by the closing "working directory" entry, and the failure is the one found here. The
// pointer holds until `steps` changes.
const StepReport* StartUpOutcome::find(std::string_view step) const {
    for (const auto& report : steps)
        if (report.step == step) return &report;
    return nullptr;
}

// The settings and the pieces are kept by reference and must outlive the plan. The input is the
// plan's own copy, because changeTo updates its current directory during the run.
StartUpPlan::StartUpPlan(StartUpInput input, RunTimeSettings& settings, const StartUpPieces& pieces)
    : in_(std::move(input)), s_(settings), pieces_(pieces) {}

void StartUpPlan::note(std::string step, StepState state, std::string text) {
    out_.steps.push_back(StepReport{std::move(step), state, std::move(text)});
}

// An empty optional means the piece is not installed. Callers test `r && !r->ok`, so a missing
// piece lets start-up go on, while a failed one is noted here and left to the caller to judge.
template <class F, class... A>
std::optional<StepResult> StartUpPlan::callPiece(std::string_view step, const F& piece, A&&... args) {
    if (!piece) {
        note(std::string(step), StepState::Missing, "not available in this build");
        return std::nullopt;
    }
    StepResult result = piece(std::forward<A>(args)...);
    note(std::string(step), result.ok ? StepState::Done : StepState::Failed, result.detail);
    return result;
}

// Returns false in every case, so that a step can report, mark the end and stop with a single
// `return endWith(...)`. The exit code is 1; a refused command line uses 2 instead.
bool StartUpPlan::endWith(std::string_view message) {
    DoWarnErrDirect(message);
    s_.TerminateApp = true;
    out_.ended = true;
    out_.exitCode = 1;
    return false;
}

// The remembered directory moves only when the real change succeeded or no change function was
// given. Later relative lookups start from it, so it must not run ahead of the process's own
// directory. A failure is noted but does not end start-up.
bool StartUpPlan::changeTo(const fs::path& dir) {
    if (in_.changeDirectory && !in_.changeDirectory(dir)) {
        note("working directory", StepState::Failed, "cannot change to " + dir.string());
        return false;
    }
    in_.currentDir = dir;
    return true;
}

bool StartUpPlan::checkCommandLine() {
    const auto refuse = [&](const std::string& message) {
        DoWarnErrDirect("qv7runtime: " + message);
        s_.TerminateApp = true;
        out_.ended = true;
        out_.exitCode = 2;
        return false;
    };
    // A child's arguments are not checked here; readChildStart judges them later.
    if (line_.form == CommandLineForm::Child) return true;
    // These prefixes are near misses of the real marker: "/runprg=MENU" and "-runprg:MENU" are
    // refused, while "/runprg:MENU" passes. The comparison is case-sensitive.
    for (const std::string& arg : in_.args)
        if (arg.starts_with("--") || arg.starts_with("-runprg") || arg.starts_with("/runprg="))
            return refuse("the argument \"" + arg + "\" is not understood (a program is named /runprg:NAME)");
    // The checks below index args[0] and args[1], so they are kept to the forms that carry a data
    // directory.
    if (line_.form != CommandLineForm::DataDir && line_.form != CommandLineForm::DataDirRunPrg) return true;
    // The marker in capitals names no program (the default one runs), as it always did; a
    // second argument without any marker is a slip.
    if (line_.form == CommandLineForm::DataDirRunPrg && !line_.runPrg &&
        platform::cp1252ToUpper(in_.args[1]).find("/RUNPRG:") == std::string::npos)
        return refuse("the argument \"" + in_.args[1] + "\" is not understood (a program is named /runprg:NAME)");
    if (!findDirectoryNoCase(in_.args[0], in_.currentDir))
        return refuse("the data directory \"" + in_.args[0] + "\" does not exist");
    return true;
}

// The settings object belongs to the caller and may hold flags from an earlier run, so they are
// put back before any step reads them. ExePath is set here because readSettingsFile uses it as the
// dictionary path when the file gives none.
void StartUpPlan::clearRunState() {
    s_.TxtFileOn = s_.StartUpRun = s_.TerminateApp = s_.MainMenuPrgActive = false;
    s_.RunFirstPrg = s_.NewRuntime = s_.DuringROPStartUp = false;
    s_.ChainNoDelete = s_.ChainNoSave = false;
    s_.BaseFormCntr = 0;
    s_.ParamPassStr.clear();
    s_.ExePath = withSlash(in_.exeDir);
}

// The result holds a directory on every path, the current one when nothing better is found. A
// stored path counts only if it exists and contains the settings file; otherwise the current
// directory is offered to the store as the new value, which the next start will then read.
std::optional<fs::path> StartUpPlan::developerLocation() {
    auto store = platform::RegistryStore::openFile(in_.registryFile);
    if (!store) {
        note("developer location", StepState::Failed, store.error());
        return in_.currentDir;
    }
    const std::string path = store->readString(text::kDevLocKey, text::kDevLocValue, "");
    if (!path.empty()) {
        if (const auto dir = findDirectoryNoCase(path, in_.currentDir); dir && findFileNoCase(*dir, text::kSettingsFileName)) {
            note("developer location", StepState::Done);
            return *dir;
        }
    }
    // No usable value: this directory becomes the developer location.
    if (store->writeString(text::kDevLocKey, text::kDevLocValue, withSlash(in_.currentDir))) {
        if (auto saved = store->save(); !saved) {
            note("developer location", StepState::Failed, saved.error());
            return in_.currentDir;
        }
    }
    note("developer location", StepState::Done, "registry value written");
    return in_.currentDir;
}

// With no argument, the QEL6HZN executable goes to its own directory and other names go to the
// developer location. With one to three, the first argument wins if it holds the settings file;
// failing that, a single argument falls back to the developer location, and two or three leave the
// directory as it was. More than three change nothing.
bool StartUpPlan::settleWorkingDirectory() {
    const auto count = in_.args.size();
    if (count == 0) {
        if (stemUpper(in_.exeName) == text::kHznExecutable)
            changeTo(in_.exeDir);
        else if (auto dev = developerLocation())
            changeTo(*dev);
    } else if (count <= 3) {
        const auto dir = findDirectoryNoCase(in_.args[0], in_.currentDir);
        if (dir && findFileNoCase(*dir, text::kSettingsFileLower))
            changeTo(*dir);
        else if (count == 1)
            if (auto dev = developerLocation()) changeTo(*dev);
    }
    // Taken after the changes above, so it names the directory that is really in effect.
    s_.DfltPath = withSlash(in_.currentDir);
    s_.IniPath.clear();
    // The placeholder marks a logon value as not given: given() rejects it, and logOn sends an
    // empty string in its place. A child's parameters or the settings may replace it before then.
    s_.sServer = std::string(kNotGiven);
    s_.sUser = std::string(kNotGiven);
    s_.sPassword = SecretText(std::string(kNotGiven));
    s_.CompanyCode.clear();
    note("working directory", StepState::Done, s_.DfltPath);
    return true;
}

// The order is forced by the data: the phrases must be installed before the parameter string can
// be deciphered, and the string then supplies the directories and logon values used by the later
// steps.
bool StartUpPlan::readChild() {
    // The parameter string is enciphered under the site's phrase: the settings file (the
    // parent's, else the one the usual search finds) is read for it first.
    std::optional<fs::path> settings;
    // The directory named in the environment is tried first, then the current one, then the system
    // directory. Finding no file, or one that does not load, is not an error yet; readChildStart
    // is still tried.
    if (const auto it = in_.environment.find(std::string(kSettingsDirVariable)); it != in_.environment.end())
        settings = findFileNoCase(it->second, text::kSettingsFileName);
    if (!settings) settings = findFileNoCase(in_.currentDir, text::kSettingsFileName);
    if (!settings && !in_.systemDir.empty()) settings = findFileNoCase(in_.systemDir, text::kSettingsFileName);
    if (settings) {
        if (auto ini = platform::IniFile::load(*settings)) setCipherPhrases(cipherPhrasesFrom(*ini));
    }
    auto started = readChildStart(line_);
    if (!started) {
        // The hint depends on the word "deciphered" in readChildStart's error text. Rewording that
        // message would silently drop the hint about the phrase.
        if (settings && started.error().find("deciphered") != std::string::npos)
            return endWith(started.error() + " Its Parameter Phrase ([Cipher Phrases] in " + settings->string() +
                           ") does not match the one of the run time that started it.");
        return endWith(started.error());
    }
    childStart_ = std::move(started).value();
    out_.child = true;
    const ParamString& p = childStart_->params;
    s_.ParamPassStr = childStart_->ParamPassStr;
    // A data directory that cannot be found is noted, and DfltPath keeps the value from
    // settleWorkingDirectory.
    if (!p.DfltPath.empty()) {
        if (const auto dir = findDirectoryNoCase(p.DfltPath, in_.currentDir)) {
            s_.DfltPath = withSlash(*dir);
            changeTo(*dir);
        } else {
            note("data directory", StepState::Failed, "not found: " + p.DfltPath);
        }
    }
    s_.sServer = p.sServer;
    s_.sUser = p.sUser;
    s_.sPassword = SecretText(p.sPassword);
    // A directory that is not found is kept as the parent wrote it, so that findSettingsFile
    // searches there and names it in its message.
    if (!p.IniPath.empty()) {
        const auto dir = findDirectoryNoCase(p.IniPath, in_.currentDir);
        s_.IniPath = dir ? withSlash(*dir) : p.IniPath;
    }
    // A child joins the block with `first` false and before its settings file is read, so the
    // piece sees only the settings known up to this point.
    if (auto shared = callPiece("shared block", pieces_.openSharedBlock, false, s_); shared && !shared->ok)
        return endWith(text::kNoChildStorage);
    return true;
}

// IniPath is non-empty here only when a child received one, and then it is the sole place
// searched. Otherwise the data directory comes before the system directory, and IniPath records
// which of them held the file, since the per-user file is sought there too.
bool StartUpPlan::findSettingsFile() {
    std::optional<fs::path> file;
    if (!s_.IniPath.empty()) {
        file = findFileNoCase(s_.IniPath, text::kSettingsFileName);
    } else if ((file = findFileNoCase(s_.DfltPath, text::kSettingsFileName))) {
        s_.IniPath = s_.DfltPath;
    } else if (!in_.systemDir.empty() && (file = findFileNoCase(in_.systemDir, text::kSettingsFileName))) {
        s_.IniPath = withSlash(in_.systemDir);
    }
    if (!file) {
        // Where it looked, so that a user can tell a wrong directory from a missing file.
        std::string tried = !s_.IniPath.empty() ? s_.IniPath : s_.DfltPath;
        if (s_.IniPath.empty() && !in_.systemDir.empty()) tried += ", " + withSlash(in_.systemDir);
        s_.IniPath.clear();
        note("settings file", StepState::Failed, "not found in " + tried);
        return endWith(std::string(text::kNoSettingsFile) + " (looked in " + tried + ")");
    }
    out_.settingsFile = *file;
    s_.StartUpRun = out_.child;
    note("settings file", StepState::Done, file->string());
    return true;
}

bool StartUpPlan::readSettingsFile() {
    auto ini = platform::IniFile::load(out_.settingsFile);
    if (!ini) return endWith(ini.error());
    // Without it every path falls back to the program's own directory, and the failure that
    // follows would name that directory, far from the cause.
    if (!ini->sectionExists("Setup") && !ini->sections().empty())
        DoWarnErrDirect("The settings file " + out_.settingsFile.string() + " has no [Setup] section.");
    // The phrases come first: the shared settings below are deciphered with them.
    setCipherPhrases(cipherPhrasesFrom(*ini));
    // Drive letters reach only the directories the site names ("C=/srv/app").
    std::map<char, fs::path> drives;
    // Keys "C" and "c:" both mean drive C, and the later one read replaces the earlier. "CD", "1"
    // or a key without a directory is noted and ignored.
    for (const std::string& key : ini->keys(platform::kDriveRootsSection)) {
        const std::string letter = platform::cp1252ToUpper(key);
        const std::string root = ini->readString(platform::kDriveRootsSection, key, "");
        if ((letter.size() == 1 || (letter.size() == 2 && letter[1] == ':')) && letter[0] >= 'A' && letter[0] <= 'Z' &&
            !root.empty())
            drives[letter[0]] = fs::path(root);
        else
            note("drive roots", StepState::Failed, "ignored: " + key);
    }
    // Installed before the path lookups below, because DefaultPath and DataDictPath may be written
    // with drive letters.
    platform::setDriveRoots(std::move(drives));
    const SetupKeys keys = readSetupSettings(*ini, s_);
    // This replaces the data directory settled so far, including one a child got from its parent.
    // The change comes before the dictionary path is looked up, so a relative DataDictPath starts
    // from the new directory.
    if (!keys.DefaultPath.empty()) {
        if (const auto dir = findDirectoryNoCase(keys.DefaultPath, in_.currentDir)) {
            s_.DfltPath = withSlash(*dir);
            if (*dir != in_.currentDir) changeTo(*dir);
        } else {
            note("DefaultPath", StepState::Failed, "not found: " + keys.DefaultPath);
        }
    }
    // Three cases: no key means the program's own directory, a key with an empty value means the
    // data directory, and otherwise the named directory is used.
    if (!keys.DataDictPathGiven) {
        s_.DataDictPath = s_.ExePath;
    } else if (keys.DataDictPath.empty()) {
        s_.DataDictPath = s_.DfltPath;
    } else {
        const auto dir = findDirectoryNoCase(keys.DataDictPath, in_.currentDir);
        // A missing directory is the dictionary's failure to report, with its name (and a
        // separator, so the message names the directory and not "DICTFILELOC.DBF").
        s_.DataDictPath = dir ? withSlash(*dir) : keys.DataDictPath;
        // back() is valid because an empty path was handled by the branch above.
        if (!dir && s_.DataDictPath.back() != '\\' && s_.DataDictPath.back() != '/') s_.DataDictPath += '\\';
    }
    // The shared settings are read from one place: this file, or the per-user file when
    // SeparateConfig is set. In the second case reading waits for readUserConfig.
    separateConfig_ = keys.SeparateConfig;
    if (!separateConfig_) SharedReadSettings(*ini, s_);
    note("settings", StepState::Done);
    return true;
}

// Must follow findSettingsFile, which fills IniPath. Nothing here ends start-up: without a
// readable per-user file, the shared settings keep the values they already have.
void StartUpPlan::readUserConfig() {
    if (!separateConfig_) return;
    s_.UserConfigFile = GetUserConfigFile(s_.IniPath, in_.userName, in_.computerName);
    if (s_.UserConfigFile.empty()) {
        note("user settings", StepState::Skipped, "no per-user file");
        return;
    }
    auto ini = platform::IniFile::load(fs::path(s_.IniPath) / s_.UserConfigFile);
    if (!ini) {
        note("user settings", StepState::Failed, ini.error());
        return;
    }
    SharedReadSettings(*ini, s_);
    note("user settings", StepState::Done, s_.UserConfigFile);
}

// A child already joined the block in readChild, so opening it again as a first process is
// skipped.
bool StartUpPlan::openFirstSharedBlock() {
    if (out_.child) return true;
    if (auto shared = callPiece("shared block", pieces_.openSharedBlock, true, s_); shared && !shared->ok) {
        // If the piece has already told the user, the process ends without a second message but
        // with the same exit code.
        if (!shared->reported) return endWith(text::kNoFirstStorage);
        s_.TerminateApp = out_.ended = true;
        out_.exitCode = 1;
        return false;
    }
    return true;
}

// Runs after the settings files are read, so that the parent's values override them. An absent
// CompanyCode leaves the current one in place. For a first process, a default program that is not
// the main menu is marked to run first; finish() uses both flags to decide on the main form.
void StartUpPlan::takeChildFields() {
    if (childStart_) {
        const ParamString& p = childStart_->params;
        s_.ChainNoDelete = p.ChainNoDelete;
        s_.ChainNoSave = p.ChainNoSave;
        if (p.CompanyCode) s_.CompanyCode = *p.CompanyCode;
        if (!p.DfltRunPrg.empty()) s_.DfltRunPrg = platform::cp1252ToUpper(p.DfltRunPrg);
        if (p.RunFirstPrg) {
            s_.RunFirstPrg = s_.NewRuntime = true;
            s_.FirstPrgMainMenu = false;
        }
    } else if (!s_.FirstPrgMainMenu && !s_.DfltRunPrg.empty()) {
        s_.RunFirstPrg = true;
    }
}

bool StartUpPlan::createObjects() {
    if (auto sys = callPiece("system settings", pieces_.createSysData, s_); sys && !sys->ok) {
        s_.TerminateApp = out_.ended = true;
        out_.exitCode = 1;
        return false;
    }
    // The code is padded or cut to three characters and its second and third are taken: "A01"
    // gives "01", "ABCDE" gives "BC", and an empty default gives two spaces. This waits for
    // createSysData, which can change the settings, and precedes the database, which receives
    // them.
    if (s_.CompanyCode.empty()) {
        std::string code = s_.DfltCompanyCode;
        code.resize(3, ' ');
        s_.CompanyCode = code.substr(1, 2);
    }
    if (auto db = callPiece("database", pieces_.createDatabase, s_); db && !db->ok) {
        s_.TerminateApp = out_.ended = true;
        out_.exitCode = 1;
        return false;
    }
    return true;
}

// There are three ways on: a child uses its parent's values, a first process with server, user and
// silent logon set connects directly, and anything else goes through the dialog. Without a server
// library the step is skipped and counts as success.
bool StartUpPlan::logOn() {
    if (!pieces_.serverLibrary || !pieces_.serverLibrary()) {
        note("server logon", StepState::Skipped, "local data files");
        return true;
    }
    auto logon = [&]() {
        ServerLogon l;
        l.server = given(s_.sServer) ? s_.sServer : std::string();
        l.port = s_.sProcessID;
        l.user = given(s_.sUser) ? s_.sUser : std::string();
        // The placeholder is no password: never send it to a server.
        l.password = SecretText(s_.sPassword.is(kNotGiven) ? std::string() : s_.sPassword.reveal());
        return l;
    };
    const auto fail = [&]() {
        s_.TerminateApp = out_.ended = true;
        out_.exitCode = 1;
        return false;
    };
    if (out_.child) {
        auto r = callPiece("server logon", pieces_.connectServer, logon());
        // A missing connect piece counts as success here; only a reported failure ends the child,
        // and no message box is shown for it.
        return !r || r->ok ? true : fail();
    }
    // The password is not part of the test, so a silent logon without one is tried with an empty
    // password.
    if (given(s_.sServer) && given(s_.sUser) && s_.sSilentLogon) {
        auto r = callPiece("server logon", pieces_.connectServer, logon());
        if (r && !r->ok) {
            platform::MessageBoxRequest box;
            box.caption = std::string(text::kMainCaption);
            box.text = std::string(text::kServerPrefix) + s_.sServer + std::string(text::kServerSuffix);
            box.icon = platform::MsgIcon::Warning;
            platform::host().showMessage(box);
            return fail();
        }
        return true;
    }
    if (!pieces_.logonDialog) {
        // Going on would put the files on this machine's disks instead of the server's.
        note("server logon", StepState::Failed, "no logon form in a run without windows");
        platform::MessageBoxRequest box;
        box.caption = std::string(text::kMainCaption);
        box.text = "The server logon needs the logon form, which a run without windows cannot show: give the "
                   "server, the user and CS Silent=1 in [User Options] of the settings file.";
        box.icon = platform::MsgIcon::Warning;
        platform::host().showMessage(box);
        return fail();
    }
    // No connectServer call follows, so a true result from the dialog is taken to mean that the
    // logon is complete.
    if (!pieces_.logonDialog(s_)) {
        note("server logon", StepState::Failed, "cancelled");
        return fail();
    }
    note("server logon", StepState::Done);
    return true;
}

bool StartUpPlan::openDictionary() {
    // The result is noted but not tested, so a failure here does not stop start-up.
    callPiece("dispatch tables", pieces_.fillDispatchTables);
    // Cleared first, so that the early returns below leave the file manager marked as not in use.
    s_.FileMgrInUse = false;
    if (!pieces_.openDictionary) {
        note("dictionary", StepState::Missing, "not available in this build");
        return true;
    }
    const DictionaryResult dict = pieces_.openDictionary(s_);
    // An absent dictionary is tolerated, while one that is there but fails to open ends the
    // process. closeDictionary runs on both paths and so must cope with a dictionary that did not
    // open.
    if (!dict.result.ok && dict.absent) {
        if (pieces_.closeDictionary) pieces_.closeDictionary();
        note("dictionary", StepState::Skipped, "none: " + dict.result.detail);
        return true;
    }
    if (!dict.result.ok) {
        note("dictionary", StepState::Failed, dict.result.detail);
        platform::MessageBoxRequest box;
        box.caption = std::string(text::kFatalCaption);
        box.text = std::string(text::kNoDictionary) + dict.result.detail;
        box.icon = platform::MsgIcon::Error;
        platform::host().showMessage(box);
        if (pieces_.closeDictionary) pieces_.closeDictionary();
        s_.TerminateApp = out_.ended = true;
        out_.exitCode = 1;
        return false;
    }
    note("dictionary", StepState::Done);
    // The store opened with the dictionary is in use; a child takes its parent's choice.
    s_.FileMgrInUse = dict.fileManagerOpen;
    // The parent's choice can switch off a store that opened here, but cannot switch on one that
    // did not.
    if (childStart_ && dict.fileManagerOpen && childStart_->params.FileMgrInUse)
        s_.FileMgrInUse = *childStart_->params.FileMgrInUse;
    return true;
}

void StartUpPlan::finish() {
    if (s_.UseBtrvMemos) callPiece("memo file", pieces_.openMemoFile, s_);
    // Computed before the "/runprg:" handling below, so it reflects FirstPrgMainMenu as the
    // settings and the child's fields left it.
    out_.showMainForm = !s_.FirstPrgMainMenu && !s_.RunFirstPrg;

    // "/runprg:" names the program to run as the main menu.
    if (line_.form == CommandLineForm::DataDirRunPrg && line_.runPrg) {
        s_.DfltRunPrg = *line_.runPrg;
        s_.FirstPrgMainMenu = true;
    }

    // Must come after createSysData, which may set the date type and separator. With '/' as
    // separator, type 'Y' gives "yy/mm" and "yyyy/mm"; other types give "mm/yy" and "mm/yyyy".
    const std::string sep(1, s_.SysDateSeparator);
    if (s_.SysDateType == 'Y') {
        s_.Date5Str = "yy" + sep + "mm";
        s_.Date7Str = "yyyy" + sep + "mm";
    } else {
        s_.Date5Str = "mm" + sep + "yy";
        s_.Date7Str = "mm" + sep + "yyyy";
    }
    s_.DBAPrgs = findFileNoCase(in_.exeDir, text::kDbaProgram).has_value();

    // A child runs the program it was started for at once: no start-up program, no compiler.
    if (out_.child) {
        note("start-up program", StepState::Skipped, "started by another run time");
    } else {
        // A failed start-up program ends the process before the compiler is prepared. The
        // compiler's own failure is only noted.
        if (auto r = callPiece("start-up program", pieces_.runStartUpProgram, s_); r && !r->ok) {
            s_.TerminateApp = out_.ended = true;
            out_.exitCode = 1;
            return;
        }
        callPiece("compiler", pieces_.prepareCompiler, s_);
    }
    out_.workingDirectory = in_.currentDir;
}

// The outcome, run flags and child start are cleared first, so that a repeated run does not report
// leftovers of the previous one.
StartUpOutcome StartUpPlan::run() {
    out_ = StartUpOutcome{};
    clearRunState();
    // The view points into in_.environment, which the plan leaves unchanged, so it stays valid for
    // the whole run.
    std::optional<std::string_view> envParams;
    if (const auto it = in_.environment.find(std::string(kParamStringVariable)); it != in_.environment.end())
        envParams = it->second;
    line_ = parseCommandLine(in_.args, envParams);
    childStart_.reset();

    if (!checkCommandLine()) return done();
    settleWorkingDirectory();
    if (line_.form == CommandLineForm::Child && !readChild()) return done();
    if (!findSettingsFile() || !readSettingsFile()) return done();
    // Has to come before the shared block and the other pieces, which are handed the settings.
    readUserConfig();
    if (!openFirstSharedBlock()) return done();
    takeChildFields();
    if (!createObjects() || !logOn() || !openDictionary()) return done();
    finish();
    return done();
}

// The common way out, early or late, so the outcome names the directory in effect even when
// start-up stopped halfway.
StartUpOutcome StartUpPlan::done() {
    out_.workingDirectory = in_.currentDir;
    return out_;
}

}  // namespace qv::core
