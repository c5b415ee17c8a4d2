#include "developer/compile/core_program_compiler.h"

#include <cstring>
#include <fstream>
#include <sstream>

#include "core/runfile/le_codec.h"
#include "developer/compile/developer_policy.h"
#include "developer/compile/run_file_target.h"
#include "language/compiler/rt_compile_messages.h"
#include "language/compiler/rt_compiler.h"
#include "language/source/physical_lines.h"
#include "language/source/statement_tokenizer.h"
#include "platform/paths/windows_name.h"

namespace qv::ui {
namespace {

class QuietDiagnostics final : public lang::Diagnostics {
public:
    void report(std::string_view, std::string_view, bool) override {}
};

// The shared compiler's reports, handed on to the driver.
class ReporterDiagnostics final : public lang::Diagnostics {
public:
    ReporterDiagnostics(CompileReporter& r, std::string source) : r_(r), source_(std::move(source)) {}
    void report(std::string_view message, std::string_view text, bool warning) override {
        // The shared compiler ends a compile that failed as a whole with this message; the
        // driver reports it itself and ends the run.
        if (message == lang::rtcomp_msg::FatalDuringCompile && text.empty()) {
            cancelled = true;
            return;
        }
        r_.compileError(message, text, warning, source_, 0);
    }
    bool cancelled = false;

private:
    CompileReporter& r_;
    std::string source_;
};

std::optional<std::vector<std::string>> readLines(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        auto nl = text.find('\n', start);
        auto end = nl == std::string::npos ? text.size() : nl;
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return lines;
}

std::string unquoted(std::string s) {
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front()) return s.substr(1, s.size() - 2);
    return s;
}

std::vector<std::uint8_t> alphaConstant(std::string_view text) {
    std::vector<std::uint8_t> e;
    core::ByteWriter w(e);
    w.chr('A');
    w.u8(0);
    w.u16(static_cast<std::uint16_t>(std::min<std::size_t>(text.size(), 0xFFFF)));
    w.bytes(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), std::min<std::size_t>(text.size(), 0xFFFF)));
    return e;
}

}  // namespace

MainSourceDirectives scanDirectives(const std::vector<std::string>& lines) {
    MainSourceDirectives d;
    lang::StatementSplitter sp;
    for (const auto& l : lines) sp.feed(l);
    sp.finish();
    QuietDiagnostics quiet;
    for (const auto& item : sp.items()) {
        if (item.kind == lang::SourceItem::Kind::Format || lang::isCommentStatement(item.text)) continue;
        auto ps = lang::parseStatement(item.text, quiet);
        if (!ps || ps->tokens.empty() || ps->tokens[0].size() < 2 || ps->tokens[0][0] != '#') continue;
        const std::string word = ps->tokens[0].substr(1);
        const std::string arg = ps->tokens.size() > 1 ? unquoted(ps->tokens[1]) : std::string();
        if (word == "DONTCOMPILE") d.dontCompile = true;
        else if (word == "FORCERWN") d.forceRwn = true;
        else if (word == "WINFORM") d.winForm = true;
        else if (word == "WINREPORT") d.winReport = true;
        else if (word == "MAINMENU") d.mainMenu = true;
        else if (word == "TDATA") {
            try {
                d.tdata = std::stoi(arg);
            } catch (const std::exception&) {
                d.tdata = 0;
            }
        } else if (word == "FORMSENCRYPTED") d.formsPhrase = arg;
        else if (word == "INC" || word == "INCX" || word == "LIB" || word == "LIBX") d.includeNames.push_back(arg);
    }
    return d;
}

CompiledProgram CoreProgramCompiler::compile(const ProgramSource& source, CompileReporter& reporter) {
    CompiledProgram out;
    std::vector<std::string> lines;
    if (source.editorText) {
        lines = *source.editorText;
    } else if (auto l = readLines(source.sourceFile)) {
        lines = std::move(*l);
    } else {
        out.status = CompiledProgram::Status::SourceMissing;
        return out;
    }
    const MainSourceDirectives d = scanDirectives(lines);
    if (d.dontCompile) {
        out.status = CompiledProgram::Status::NotCompiled;
        return out;
    }
    out.forceRun = d.forceRwn;
    out.hasMainForm = d.winForm;
    out.windowsStyle = d.winForm || d.winReport || d.forceRwn;

    // The QUIT after the main source's last command; include and library code follows it.
    lines.push_back(std::string(LastQuitLabel) + ": QUIT");

    lang::TRTCompilerFull compiler(settings_, developerPolicy());
    compiler.setDictionary(dict_);
    compiler.setPathResolver(resolver_);
    compiler.setSourcePath(platform::splitWindowsName(source.programName).directory);
    if (!exePath_.empty()) compiler.setExePath(exePath_);
    compiler.strCompSource = std::move(lines);

    RunFileTarget target(CompileStores::from(settings_), source.debug);
    target.setWindowsStyle(out.windowsStyle);
    ReporterDiagnostics diag(reporter, source.programName);
    compiler.RTCompileCode(target, diag, source.programName);
    if (diag.cancelled) {
        out.status = CompiledProgram::Status::Cancelled;
        return out;
    }

    core::TPci& h = target.image().pci;
    if (d.tdata && *d.tdata != 0) h.TempFldSize = *d.tdata;
    h.MainMenuPrg = d.mainMenu;
    if (d.formsPhrase) {
        const std::int32_t loc = target.putConst(alphaConstant(*d.formsPhrase));
        if (loc >= 0) {
            h.WinFormsEncrypted = true;
            h.WinEncryptLoc = loc;
        }
    }
    if (source.debug) {
        auto& names = target.image().prgNames;
        names.push_back(platform::windowsFileName(source.programName));
        for (const auto& n : d.includeNames) names.push_back(platform::windowsFileName(n));
    }
    out.image = std::move(target.image());
    return out;
}

}  // namespace qv::ui
