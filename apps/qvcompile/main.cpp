// qvcompile: compiles sources into run files without the developer's windows.
//   qvcompile [--debug] [--save-errors] [--no-warnings] [--lib DIR] [--ini FILE] [--dict DIR] SOURCE...
// Each SOURCE is a name or a pattern ("*.SRC"); the run files and .ERR files go beside the
// sources. With --dict the installation's data dictionary in DIR supplies the file fields;
// without it, the one DataDictPath names in the settings file beside the first source.
// Errors go to stderr; the exit status is 1 when any program had an error.
#include <cxxopts.hpp>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <optional>
#include <iostream>

#include <unistd.h>

#include "developer/compile/compile_driver.h"
#include "developer/compile/core_program_compiler.h"
#include "developer/compile/site_dictionary.h"
#include "developer/compile/site_phrases.h"
#include "library/reports/compile_template_fields.h"
#include "library/compiledict/installed_dictionary.h"
#include "platform/settings/ini_file.h"

namespace {

class StderrListener final : public qv::ui::CompileListener {
public:
    // oneLine: each message as "FILE:LINE: error: text" (editors jump to those) instead of
    // the errors page.
    explicit StderrListener(bool oneLine) : oneLine_(oneLine) {}
    void pageLine(const std::string& text, bool) override {
        if (!oneLine_) std::cerr << text << '\n';
    }
    void compileMessage(const qv::ui::CompileMessage& m) override {
        if (oneLine_)
            std::cerr << m.sourceName << ':' << m.line << ": " << (m.warning ? "warning: " : "error: ") << m.message
                      << m.detail << '\n';
    }
    void messageBox(const std::string& text, const std::string& caption) override {
        std::cerr << (caption.empty() ? "" : caption + ": ") << text << '\n';
    }

private:
    bool oneLine_;
};

std::pair<std::string, std::string> nowTexts() {
    const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    localtime_r(&t, &tm);
    char d[32], h[32];
    std::strftime(d, sizeof d, "%d/%m/%Y", &tm);
    std::strftime(h, sizeof h, "%H:%M", &tm);
    return {d, h};
}

}  // namespace

int main(int argc, char** argv) {
    cxxopts::Options opts("qvcompile", "Compiles program sources into run files");
    opts.add_options()("debug", "compile in debug mode")("save-errors", "write .ERR files")(
        "no-warnings", "leave warnings out")("verbose", "header and summary lines")(
        "gnu-errors", "each error as one FILE:LINE: message line (the default on a terminal)")(
        "lib", "library directory", cxxopts::value<std::string>())(
        "ini", "settings file with a \"Compiler Settings\" section", cxxopts::value<std::string>())(
        "dict", "data dictionary directory (default: DataDictPath of the QELPRO7.INI beside the first source)",
        cxxopts::value<std::string>())(
        "sources", "sources or patterns", cxxopts::value<std::vector<std::string>>())("h,help", "this text")(
        "version", "the version");
    opts.parse_positional({"sources"});
    opts.positional_help("SOURCE...");
    cxxopts::ParseResult args;
    try {
        args = opts.parse(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "qvcompile: " << e.what() << '\n';
        return 2;
    }
    if (args.count("version")) {
        std::cout << "qvcompile " << QV_VERSION << '\n';
        return 0;
    }
    if (args.count("help")) {
        std::cout << opts.help() << '\n';
        return 0;
    }
    if (!args.count("sources")) {
        std::cerr << opts.help() << '\n';
        return 2;
    }
    qv::lang::CompilerSettings settings;
    if (args.count("ini")) {
        auto ini = qv::platform::IniFile::load(args["ini"].as<std::string>());
        if (!ini) {
            std::cerr << "qvcompile: cannot read " << args["ini"].as<std::string>() << '\n';
            return 2;
        }
        settings = qv::lang::CompilerSettings::read(*ini);
    }
    {
        // Run files are enciphered under the site's phrases, as the run time there reads them.
        std::string failed;
        const auto& sources = args["sources"].as<std::vector<std::string>>();
        const std::optional<std::filesystem::path> ini =
            args.count("ini") ? std::optional<std::filesystem::path>(args["ini"].as<std::string>()) : std::nullopt;
        if (!qv::ui::useSitePhrases(ini, std::filesystem::path(sources.front()).parent_path(), failed)) {
            std::cerr << "qvcompile: " << failed << '\n';
            return 2;
        }
    }
    if (args.count("debug")) settings.debugMode = true;
    if (args.count("no-warnings")) settings.includeWarnings = false;
    if (args.count("lib")) {
        settings.libDirectory = args["lib"].as<std::string>();
        if (!settings.libDirectory.empty() && settings.libDirectory.back() != '/') settings.libDirectory += '/';
    }

    // #WINREPORT reads the template's fields through the report model.
    qv::reports::installReportTemplateReader();
    qv::ui::CoreProgramCompiler compiler(settings);
    std::unique_ptr<qv::data::InstalledDictionary> dictionary;
    std::optional<std::string> dictDir;
    if (args.count("dict")) {
        dictDir = args["dict"].as<std::string>();
    } else {
        // Without --dict: the dictionary the settings file beside the sources names.
        const auto& sources = args["sources"].as<std::vector<std::string>>();
        const std::optional<std::filesystem::path> ini =
            args.count("ini") ? std::optional<std::filesystem::path>(args["ini"].as<std::string>()) : std::nullopt;
        if (const auto file = qv::ui::siteSettingsFile(ini, std::filesystem::path(sources.front()).parent_path()))
            if (const auto dir = qv::ui::siteDictionary(*file)) {
                dictDir = dir->string();
                if (args.count("verbose"))
                    std::cerr << "qvcompile: data dictionary " << *dictDir << " (DataDictPath of " << file->string()
                              << ")\n";
            }
    }
    if (dictDir) {
        std::string failed;
        dictionary = qv::data::InstalledDictionary::open(*dictDir, failed);
        if (!dictionary) {
            std::cerr << "qvcompile: cannot open the data dictionary in " << *dictDir << ": " << failed << '\n';
            return 2;
        }
        if (args.count("verbose") && args.count("dict")) std::cerr << "qvcompile: data dictionary " << *dictDir << '\n';
        compiler.setDictionary(&dictionary->lookups());
    }
    // On a terminal the one-line form is the default.
    StderrListener listener(args.count("gnu-errors") > 0 || ::isatty(2));
    qv::ui::DriverOptions options;
    options.settings = settings;
    options.saveErrorFiles = args.count("save-errors") > 0;
    options.displayErrorsOnly = !args.count("verbose");
    options.displayFinalSpecs = args.count("verbose") > 0;
    options.dateTime = nowTexts;
    qv::ui::CompileDriver driver(compiler, listener, options);

    int status = 0;
    for (const auto& source : args["sources"].as<std::vector<std::string>>()) {
        const auto r = driver.compile(source);
        if (r.programs.empty() || r.label == qv::ui::ResultLabel::Fatal) status = 1;
        for (const auto& p : r.programs) {
            if (p.hardErrors > 0 || p.status == qv::ui::CompiledProgram::Status::SourceMissing) status = 1;
            else if (p.runFileWritten) std::cerr << p.runFile.string() << '\n';
        }
    }
    return status;
}
