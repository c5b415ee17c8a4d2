#pragma once
// The steps of start-up that other parts of the run time carry out: the shared block, the
// system settings, the database object, the server connection, the dispatch tables, the
// dictionary, the memo file and the compiler. Each part installs its function here before
// start-up runs; a step whose function is empty is reported as missing and skipped.

#include "core/startup/run_time_settings.h"

#include <functional>
#include <string>

namespace qv::core {

struct StepResult {
    bool ok = true;
    // On failure, what to name in the message (the dictionary's file, say); never a secret.
    std::string detail;
    // The piece has told the user why the process ends; start-up adds no message of its own.
    bool reported = false;
    static StepResult success() { return {}; }
    static StepResult failure(std::string what) { return {false, std::move(what)}; }
};

// What a server connection is given; the password only through SecretText.
struct ServerLogon {
    std::string server;
    std::string port;
    std::string user;
    SecretText password;
};

struct DictionaryResult {
    StepResult result;
    bool fileManagerOpen = false;   // the file-manager store opened with the dictionary
    // No dictionary there at all: the run goes on without one and the first open of a file
    // that needs it says so.
    bool absent = false;
};

struct StartUpPieces {
    // The shared block of the data directory; `first` for a process not started by another.
    std::function<StepResult(bool first, const RunTimeSettings&)> openSharedBlock;
    // `SysData`; may set the date type and separator in the settings.
    std::function<StepResult(RunTimeSettings&)> createSysData;
    // `Btrv`, the database-file object; failure when its client library did not load.
    std::function<StepResult(const RunTimeSettings&)> createDatabase;
    // True when the data-file client talks to a server (only then is there a logon).
    std::function<bool()> serverLibrary;
    std::function<StepResult(const ServerLogon&)> connectServer;
    // The logon dialog; false when the user cancelled.
    std::function<bool(RunTimeSettings&)> logonDialog;
    std::function<StepResult()> fillDispatchTables;
    std::function<DictionaryResult(const RunTimeSettings&)> openDictionary;
    std::function<void()> closeDictionary;
    std::function<StepResult(const RunTimeSettings&)> openMemoFile;
    std::function<StepResult(const RunTimeSettings&)> prepareCompiler;
    // The installation's start-up program and the title settings (a first process only).
    std::function<StepResult(RunTimeSettings&)> runStartUpProgram;
};

// The process's pieces, filled by each part's registration before start-up.
StartUpPieces& startUpPieces();

}  // namespace qv::core
