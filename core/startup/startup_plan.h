#pragma once
// The start of a run-time process as one testable plan: from the command line, the
// environment, the executable's directory and the host it works out the working directory,
// the settings file and every process-wide setting, runs the steps other parts supply, and
// says whether the process goes on (and how the main form starts) or ends.
//
// The plan changes no process state itself except through its input: the working directory
// through `changeDirectory`, messages through the host, the cipher phrases it installs.

#include "core/startup/command_line.h"
#include "core/startup/run_time_settings.h"
#include "core/startup/startup_pieces.h"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qv::core {

struct StartUpInput {
    std::vector<std::string> args;                 // argv[1..]
    std::map<std::string, std::string> environment;
    std::filesystem::path exeDir;
    std::string exeName;                           // argv[0]'s file name
    std::filesystem::path currentDir;              // the working directory at start
    // Stands in for the Windows system directory, the last place the settings file is looked for.
    std::filesystem::path systemDir;
    std::filesystem::path registryFile;            // the registry stand-in's file
    std::string userName;
    std::string computerName;
    // Changes the process's working directory; empty: only remembered (tests).
    std::function<bool(const std::filesystem::path&)> changeDirectory;
};

// The input of a real process: argv, the process environment, the executable's directory,
// the current directory, the registry stand-in of the current user.
StartUpInput processStartUpInput(int argc, char** argv);
// The input processStartUpInput last made (a restart of the run time starts with it again).
const StartUpInput& processStartInput();

enum class StepState { Done, Skipped, Missing, Failed };

// One line of what start-up did; names and outcomes only, never a setting's value.
struct StepReport {
    std::string step;
    StepState state = StepState::Done;
    std::string note;
};

struct StartUpOutcome {
    bool ended = false;          // the process ends; no program runs
    int exitCode = 0;
    bool child = false;          // started by another run time or the developer
    std::filesystem::path workingDirectory;
    // <IniPath>QELPRO7.INI as it is on disk: where the recent-files list and sizes are saved.
    std::filesystem::path settingsFile;
    bool showMainForm = false;   // the menu form with its hint label
    std::vector<StepReport> steps;

    const StepReport* find(std::string_view step) const;
};

class StartUpPlan {
public:
    StartUpPlan(StartUpInput input, RunTimeSettings& settings, const StartUpPieces& pieces);

    StartUpOutcome run();

private:
    void clearRunState();
    bool settleWorkingDirectory();
    // A parameter the run time cannot use, or a data directory that is not there, ends the
    // start with status 2 before anything is read.
    bool checkCommandLine();
    bool changeTo(const std::filesystem::path& dir);
    std::optional<std::filesystem::path> developerLocation();
    bool readChild();
    bool findSettingsFile();
    bool readSettingsFile();
    void readUserConfig();
    bool openFirstSharedBlock();
    void takeChildFields();
    bool createObjects();
    bool logOn();
    bool openDictionary();
    void finish();
    StartUpOutcome done();
    bool endWith(std::string_view text);   // a warning, then the process ends
    void note(std::string step, StepState state, std::string text = {});
    // Runs a piece: Missing when it is not installed.
    template <class F, class... A>
    std::optional<StepResult> callPiece(std::string_view step, const F& piece, A&&... args);

    StartUpInput in_;
    RunTimeSettings& s_;
    const StartUpPieces& pieces_;
    StartUpOutcome out_;
    RuntimeCommandLine line_;
    std::optional<ChildStart> childStart_;
    bool separateConfig_ = false;
};

}  // namespace qv::core
