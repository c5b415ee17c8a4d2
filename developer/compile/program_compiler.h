// What the compile driver asks of the compiler for one program: compile its main source
// (with includes, libraries and formats) into a run-file image and report every problem.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/runfile/run_file_reader.h"
#include "language/compiler/compile_progress.h"

namespace qv::ui {

struct ProgramSource {
    std::string programName;                    // as listed: the main source's full name
    std::filesystem::path sourceFile;           // where its text is read from
    std::optional<std::vector<std::string>> editorText;  // an editor page's text instead
    // Read from the file-manager store instead of the disk: its bytes, nullopt when the
    // store has no such entry.
    bool fromStore = false;
    std::optional<std::string> storedText;
    bool debug = false;
};

// Where the compiler reports; the driver counts, lists and files each report.
class CompileReporter {
public:
    virtual ~CompileReporter() = default;
    virtual void compileError(std::string_view message, std::string_view detail, bool warning,
                              std::string_view sourceName, int line) = 0;
    // The fatal-stop state (a stop request, or the error list could not be kept).
    virtual bool fatalStop() const = 0;
    // Where the compile tells its progress; nullptr when nobody shows it.
    virtual lang::CompileProgress* progress() { return nullptr; }
};

struct CompiledProgram {
    enum class Status {
        Compiled,        // the passes ran; errors, if any, were reported
        NotCompiled,     // #DONTCOMPILE in the main source
        SourceMissing,   // the main source could not be loaded
        Cancelled,       // a failure escaped the passes: the run ends
    };
    Status status = Status::Compiled;
    core::RunFileImage image;        // sizes are completed by the writer
    bool windowsStyle = false;       // #WINFORM, #WINREPORT or #FORCERWN
    bool hasMainForm = false;        // #WINFORM
    bool forceRun = false;           // #FORCERWN
};

class ProgramCompiler {
public:
    virtual ~ProgramCompiler() = default;
    virtual CompiledProgram compile(const ProgramSource& source, CompileReporter& reporter) = 0;
};

}  // namespace qv::ui
