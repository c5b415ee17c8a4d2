#pragma once
// An installation in a temporary directory, as a user sets one up: a settings file, a
// dictionary with the application's files, the data files themselves, and programs written
// as sources, compiled by qvcompile and run by qv7runtime --batch.

#include "data/dictionary/dictionary_builder.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace qv::test {

class Installation {
public:
    // settingsLines: the settings file's lines after "[Setup]" and its dictionary path.
    explicit Installation(const std::vector<std::string>& settingsLines = {});
    ~Installation();
    Installation(const Installation&) = delete;
    Installation& operator=(const Installation&) = delete;

    const std::filesystem::path& dir() const { return tmp_.path(); }
    std::filesystem::path path(std::string_view name) const { return tmp_.path() / name; }

    // Builds the dictionary DICT with these files; keyed ones are created empty beside the
    // settings, xBase ones with their tags.
    void describe(const data::DictionaryContent& content);
    // The example files: CUSTOMER and ORDERS keyed (buffers CUST and ORD), CLIENTS an xBase
    // table (buffer CLI); see the definition for their fields and keys.
    static data::DictionaryContent exampleFiles();

    // Writes NAME.SRC and compiles it against the dictionary; extra arguments go first.
    ProcessResult compile(const std::string& name, const std::string& source,
                          const std::vector<std::string>& extra = {}) const;
    // Runs qv7runtime --batch on the directory with /runprg:RUNFILE.
    ProcessResult run(const std::string& runFile, const std::vector<std::string>& extra = {},
                      const ProcessOptions& options = {}) const;
    // Compiles NAME and runs NAME.RUN; a failed compile is reported in the result's err.
    ProcessResult compileAndRun(const std::string& name, const std::string& source) const;

    // The lines a program wrote with TRACE WRITE to a log file (trace lines of the
    // commands and trailing blanks left out).
    std::vector<std::string> logLines(const std::string& logName) const;

    // The environment every program here runs with: its own configuration directory.
    std::map<std::string, std::string> environment() const;
    // For a program started here by hand: this directory and that environment.
    ProcessOptions processOptions() const;
    // Starts argv (argv[0] a path) in this directory with that environment, left running for
    // the caller to wait for or kill; its pid, or -1.
    pid_t spawn(const std::vector<std::string>& argv) const;

    // The settings file QELPRO7.INI as it stands, and replaced.
    std::string settings() const;
    void setSettings(const std::string& text) const;

private:
    TempDir tmp_;
};

// "a   b" -> "a b".
std::string squeezed(const std::string& s);

// The stamps of the checks at open in `dir` (NAME-checked) whose file is not there, and any
// stamp's temporary file: what a change to the files must never leave behind.
std::vector<std::string> strayStamps(const std::filesystem::path& dir);

}  // namespace qv::test
