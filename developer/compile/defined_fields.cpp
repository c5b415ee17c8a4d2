/*
 * Lists the fields a source text defines by compiling its DEFINE lines alone. CollectDefinedFields
 * picks those lines out, adds a QUIT, runs them through CoreProgramCompiler as editor text and
 * turns the image's field table into strings. Errors are swallowed, so the result is whatever
 * fields reached the image.
 */
#include "developer/compile/defined_fields.h"

#include "developer/compile/core_program_compiler.h"
#include "platform/codepage/codepage.h"

#include <sstream>

namespace qv::ui {
namespace {

class QuietReporter final : public CompileReporter {
public:
    void compileError(std::string_view, std::string_view, bool, std::string_view, int) override {}
    bool fatalStop() const override { return false; }
};

// The line from its DEFINE word on, or empty when neither of its first two words is DEFINE.
std::string defineFrom(const std::string& line) {
    const std::string upper = platform::cp1252ToUpper(line);
    std::istringstream words(upper);
    std::string first, second;
    words >> first >> second;
    std::size_t at = std::string::npos;
    if (first == "DEFINE") at = upper.find("DEFINE");
    else if (second == "DEFINE") at = upper.find("DEFINE", upper.find(first) + first.size());
    return at == std::string::npos ? std::string() : upper.substr(at);
}

}  // namespace

std::vector<DefinedField> CollectDefinedFields(const std::vector<std::string>& lines,
                                               const lang::CompileDictionary* dict, const std::string& exePath) {
    std::vector<std::string> defines;
    for (const auto& line : lines)
        if (std::string d = defineFrom(line); !d.empty()) defines.push_back(std::move(d));
    std::vector<DefinedField> out;
    if (defines.empty()) return out;
    // Added after the empty check, so a text without definitions is never compiled.
    defines.push_back("QUIT");
    CoreProgramCompiler compiler{lang::CompilerSettings{}};
    compiler.setDictionary(dict);
    if (!exePath.empty()) compiler.setExePath(exePath);
    ProgramSource source;
    source.programName = "DEFINED.SRC";
    // Passed as editor text, so no file named DEFINED.SRC is opened.
    source.editorText = std::move(defines);
    QuietReporter quiet;
    const CompiledProgram program = compiler.compile(source, quiet);
    for (const core::TFldSpec& f : program.image.fields) {
        if (out.size() >= kMaxDefinedFields) break;
        // Skipped entries do not count toward kMaxDefinedFields.
        if (f.FileFld || f.Typ == 0 || static_cast<unsigned char>(f.Name[0]) == 254) continue;
        // The name is a fixed-size array that may lack a terminator, so it is copied at full
        // length and its padding stripped.
        std::string name(f.Name, sizeof f.Name);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
        if (name.empty()) continue;
        out.push_back({name, std::string(1, f.Typ), std::to_string(f.Dsize), std::to_string(f.Dec),
                       std::to_string(f.ArrayNum)});
    }
    return out;
}

}  // namespace qv::ui
