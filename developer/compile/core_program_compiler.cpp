/*
 * Compiles one program with the shared compiler and returns its image, status and form flags. The
 * source comes from the editor, the store or the disk; store and disk bytes are converted to
 * CP1252 and split into lines first. RTCompileCode then fills a RunFileTarget while
 * ReporterDiagnostics passes its messages to the driver's reporter. Header values taken from the
 * directives are set last, just before the image is moved out.
 */
#include "developer/compile/core_program_compiler.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "developer/compile/developer_policy.h"
#include "developer/compile/run_file_target.h"
#include "language/compiler/rt_compiler.h"
#include "platform/codepage/codepage.h"
#include "platform/codepage/source_text.h"
#include "platform/paths/windows_name.h"

namespace qv::ui {
namespace {

// The shared compiler's reports, handed on to the driver with the place they belong to.
class ReporterDiagnostics final : public lang::Diagnostics {
public:
    ReporterDiagnostics(CompileReporter& r, std::string program) : r_(r), program_(std::move(program)) {}
    void report(std::string_view message, std::string_view text, bool warning) override {
        r_.compileError(message, text, warning, program_, 0);
    }
    void reportAt(std::string_view message, std::string_view text, bool warning, const lang::SourcePlace& place) override {
        // An unnamed place falls back to the main program but keeps its line number.
        r_.compileError(message, text, warning, place.name.empty() ? std::string_view(program_) : place.name, place.line);
    }

private:
    CompileReporter& r_;
    std::string program_;
};

constexpr std::string_view kNotInCp1252 = "This character of the UTF-8 source has no place in the Windows character set (CP1252): ";

struct SourceLines {
    std::vector<std::string> lines;
    // Zero means that every character could be converted; otherwise lines stays empty.
    int badLine = 0;          // a UTF-8 character CP1252 lacks, on this line
    std::string badCharacter; // as "U+XXXX"
};

std::string codePointName(const std::string& utf8) {
    std::size_t pos = 0;
    const auto c = platform::decodeUtf8(utf8, pos);
    char buf[16];
    // At least four hex digits: code point 3A9 gives "U+03A9". Bytes that do not decode are shown
    // as U+FFFD. The buffer has room for eight digits.
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c.value_or(0xFFFD)));
    return buf;
}

SourceLines splitLines(const std::string& bytes) {
    const platform::SourceText source = platform::sourceTextToCp1252(bytes);
    SourceLines out;
    // One unconvertible character rejects the whole text, so no partly converted source is
    // compiled.
    if (source.badLine > 0) {
        out.badLine = source.badLine;
        out.badCharacter = codePointName(source.badCharacter);
        return out;
    }
    const std::string& text = source.cp1252;
    std::vector<std::string>& lines = out.lines;
    std::size_t start = 0;
    // Blank lines are kept so that line numbers stay true, but a final newline adds no line:
    // "A\r\n\r\nB\n" gives "A", "" and "B".
    while (start < text.size()) {
        auto nl = text.find('\n', start);
        auto end = nl == std::string::npos ? text.size() : nl;
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return out;
}

std::optional<SourceLines> readLines(const std::filesystem::path& file) {
    // Binary mode passes the bytes on unchanged; splitLines removes the carriage returns itself.
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream ss;
    // An empty file gives zero lines, which differs from the nullopt of a file that cannot be
    // opened.
    ss << in.rdbuf();
    return splitLines(ss.str());
}

// The main source's lines: from the store or the disk as the source says.
std::optional<SourceLines> mainSourceLines(const ProgramSource& source) {
    if (!source.fromStore) return readLines(source.sourceFile);
    // An entry the store lacks counts as a missing source; the disk is not tried instead.
    if (!source.storedText) return std::nullopt;
    return splitLines(*source.storedText);
}

}  // namespace

CompiledProgram CoreProgramCompiler::compile(const ProgramSource& source, CompileReporter& reporter) {
    CompiledProgram out;
    std::vector<std::string> lines;
    if (source.editorText) {
        // Editor lines are taken as they are, without the CP1252 conversion that file and store
        // text goes through.
        lines = *source.editorText;
    } else if (auto l = mainSourceLines(source)) {
        if (l->badLine > 0) {
            reporter.compileError(kNotInCp1252, l->badCharacter, false, source.programName, l->badLine);
            return out;
        }
        lines = std::move(l->lines);
    } else {
        out.status = CompiledProgram::Status::SourceMissing;
        return out;
    }

    lang::TRTCompilerFull compiler(settings_, developerPolicy());
    compiler.setDictionary(dict_);
    compiler.setPathResolver(resolver_);
    compiler.setSourcePath(platform::splitWindowsName(source.programName).directory);
    if (!exePath_.empty()) compiler.setExePath(exePath_);
    compiler.setProgress(reporter.progress());
    compiler.strCompSource = std::move(lines);

    RunFileTarget target(CompileStores::from(settings_), source.debug);
    ReporterDiagnostics diag(reporter, source.programName);
    compiler.RTCompileCode(target, diag, source.programName);
    // Checked before the directives: a cancelled compile returns with no image, and the driver
    // then ends the run.
    if (compiler.compileCancelled()) {
        out.status = CompiledProgram::Status::Cancelled;
        return out;
    }
    const auto& d = compiler.directives();
    if (d.dontCompile) {
        out.status = CompiledProgram::Status::NotCompiled;
        return out;
    }
    out.forceRun = d.forceRwn;
    out.hasMainForm = d.winForm;
    // The driver picks the run file's name and format by this flag.
    out.windowsStyle = target.windowsStyle();

    // Refers into the target's image, so the header must be complete before the image is moved out
    // below.
    core::TPci& h = target.image().pci;
    // An absent or zero tdata keeps the size already in the header.
    if (d.tdata && *d.tdata != 0) h.TempFldSize = *d.tdata;
    h.MainMenuPrg = d.mainMenu;
    // A negative location means the directive gave none, and the header keeps its value.
    if (d.winFormLoc >= 0) h.WinFormLoc = d.winFormLoc;
    if (d.formsPhraseLoc >= 0) {
        h.WinFormsEncrypted = true;
        h.WinEncryptLoc = d.formsPhraseLoc;
    }
    if (source.debug) {
        // The names the source numbers of the debug words refer to.
        auto& names = target.image().prgNames;
        // Appended in the compiler's list order, because the debug words refer to these names by
        // number; directories are dropped.
        for (const auto& n : compiler.sourceFileList()) names.push_back(platform::windowsFileName(n));
    }
    out.image = std::move(target.image());
    return out;
}

}  // namespace qv::ui
