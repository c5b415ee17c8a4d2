// The compile driver: the program list of a name or pattern, one compile per program with
// its header lines, run file and summary, and the end state the developer's main form reads
// (the errors-page caption, the result label, whether Run is allowed and which run file).
// Headless: the compile screen shows what the listener receives.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "developer/compile/compile_store.h"
#include "developer/compile/error_list.h"
#include "developer/compile/program_compiler.h"
#include "language/compiler/compiler_settings.h"

namespace qv::ui {

namespace driver_msg {
inline constexpr const char* NoFileName = "You haven't specified a file name to be compiled.";
inline constexpr const char* NoPrograms = "No programs were found to be compiled.";
inline constexpr const char* FatalCaption = "Fatal Error";
inline constexpr const char* MainSourceMissing = "Main source file could not be opened";
inline constexpr const char* FatalDuringCompile = "Fatal error during compilation process.";
inline constexpr const char* NotCompiled = "#DontCompile - Not Compiled";
inline constexpr const char* UserExit = "*** USER EXIT BEFORE COMPLETION *** ";
}  // namespace driver_msg

inline constexpr const char* CaptionNoErrors = "No &Errors";
inline constexpr const char* CaptionErrors = "&Errors";
inline constexpr const char* CaptionWarnErrors = "Warn &Errors";

enum class ResultLabel { None, Complete, Warnings, Errors, Fatal };
// "Compilation complete", "Compiled with warnings", "Compiled with errors", "Fatal Error, ..."
const char* resultLabelText(ResultLabel label);

struct DriverOptions {
    lang::CompilerSettings settings;
    bool displayErrorsOnly = true;
    bool displayFinalSpecs = true;
    bool saveErrorFiles = false;
    // "Date: <date>  Time: <time>" texts in the system's short formats.
    std::function<std::pair<std::string, std::string>()> dateTime;
    // The file-manager store while it is in use (not owned); nullptr: sources and run files
    // are on the disk.
    CompileStore* store = nullptr;
};

class CompileListener {
public:
    virtual ~CompileListener() = default;
    virtual void programStarted(const std::string& /*name*/) {}
    // One line added to the errors page; `large` for the two header lines of a program.
    virtual void pageLine(const std::string& /*text*/, bool /*large*/) {}
    virtual void messageBox(const std::string& /*text*/, const std::string& /*caption*/) {}
    // Each error or warning as it is listed.
    virtual void compileMessage(const CompileMessage& /*m*/) {}
    // Polled between programs and after each format line: the stop button (waiting window
    // messages are let through here).
    virtual bool stopRequested() { return false; }
    // The progress of the text being compiled: it begins with `lines` lines; a statement
    // line was compiled; a format line (from 0 in its text) was stored.
    virtual void textStarted(int /*lines*/) {}
    virtual void statementDone() {}
    virtual void formatLineStored(int /*line*/) {}
};

struct ProgramResult {
    std::string name;
    CompiledProgram::Status status = CompiledProgram::Status::Compiled;
    int hardErrors = 0;
    int warnings = 0;
    bool runFileWritten = false;
    std::filesystem::path runFile;
};

struct CompileRunResult {
    std::string errorsCaption = CaptionErrors;
    ResultLabel label = ResultLabel::None;
    bool runAllowed = false;
    std::filesystem::path runFileName;
    std::vector<ProgramResult> programs;
};

class CompileDriver {
public:
    CompileDriver(ProgramCompiler& compiler, CompileListener& listener, DriverOptions options);

    // The programs a Compile of `name` would take (host names, sorted); "FORMSOURCE_" names
    // are taken as they are. A name without "." gets ".SRC"; an empty one is "*.SRC". With a
    // store, the store's source entries whose names match the name's file part.
    static std::vector<std::string> programList(std::string name, CompileStore* store = nullptr);

    // One press of Compile. `editorText`: the text of the editor page for a "FORMSOURCE_" name.
    CompileRunResult compile(const std::string& name, const std::vector<std::string>* editorText = nullptr);

    // Every line the errors page holds after the last compile.
    const std::vector<std::string>& pageLines() const { return page_; }

private:
    class Reporter;
    ProgramResult compileOneProgram(const std::string& name, bool fromEditor,
                                    const std::vector<std::string>* editorText, bool& cancelled,
                                    CompiledProgram& out);
    void addLine(const std::string& text, bool large = false);
    void writeFinalSpecs(const core::RunFileImage& image, int warnings, int hard);

    ProgramCompiler& compiler_;
    CompileListener& listener_;
    DriverOptions options_;
    std::vector<std::string> page_;
    bool errorsRecorded_ = false;
    bool fatalStop_ = false;
};

}  // namespace qv::ui
