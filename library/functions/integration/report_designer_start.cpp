/*
 * Starts the report designer as a separate process and answers whether the host could start it.
 * Blank directories are first replaced by the current one, then the program is searched for by
 * name, and last a fixed row of quoted arguments is built and handed over. The search and the
 * argument list are public functions that keep no state.
 */
#include "library/functions/integration/report_designer_start.h"

#include "core/interpreter/dispatch.h"
#include "core/startup/designer_line.h"
#include "core/startup/run_time_settings.h"
#include "data/dictionary/dict_globals.h"
#include "language/functions/frame/function_frame.h"
#include "language/functions/frame/result_setters.h"
#include "language/values/number_text.h"
#include "platform/host.h"


namespace qv::lang {
namespace {

namespace fs = std::filesystem;

std::string trimmed(std::string_view s) { return std::string(trim(s)); }

// A directory that is given comes back unchanged, without a slash added; only the current
// directory gets one. If that cannot be read the result is empty, hence the test before back().
std::string orCurrent(const std::string& dir) {
    if (!trimmed(dir).empty()) return dir;
    std::error_code ec;
    std::string cwd = fs::current_path(ec).string();
    if (!cwd.empty() && cwd.back() != '/') cwd += '/';
    return cwd;
}

// 274 EXEC_RB(template)
void rf_exec_rb(TFuncOps& fo) {
    clearNumFld();
    const auto& s = core::runTimeSettings();
    const std::string dict = orCurrent(data::DataDictPath);
    auto program = designerProgramIn(dict);
    if (!program) {
        std::error_code ec;
        // On Linux this link names the running executable. If it cannot be read the path is empty,
        // the search finds nothing and the answer is false.
        program = designerProgramIn(fs::read_symlink("/proc/self/exe", ec).parent_path());
    }
    if (!program) {
        SaveLogical(false, fo.RecvFld);
        return;
    }
    platform::ProcessRequest r;
    r.program = program->string();
    r.arguments = designerArguments(dict, orCurrent(s.IniPath), orCurrent(s.DfltPath), trimmed(opString(fo, 1)), s.sProcessID);
    SaveLogical(platform::host().startProcess(r).has_value(), fo.RecvFld);
}

}  // namespace

std::vector<std::string> designerArguments(const std::string& dictDir, const std::string& iniDir, const std::string& dataDir,
                                           const std::string& templateName, const std::string& processId) {
    // The designer receives these by position, so the order and the count must hold. An empty
    // template name is replaced by its placeholder to keep the later arguments in place.
    std::vector<std::string> a = {dictDir, "0", "R", iniDir, dataDir, templateName.empty() ? "~~" : templateName, "~~", "[~~]", processId};
    for (auto& v : a) v = core::quoteDesignerArgument(v);
    return a;
}

// An unreadable directory gives nothing instead of throwing, and a directory bearing the program's
// name is passed over. If several files match, the first one met wins, and the iteration order is
// unspecified.
std::optional<fs::path> designerProgramIn(const fs::path& directory) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(directory, ec)) {
        const std::string n = data::upper(e.path().filename().string());
        if ((n == "RPTFORGE.EXE" || n == "RPTFORGE") && e.is_regular_file(ec)) return e.path();
    }
    return std::nullopt;
}

void registerReportDesignerStart(core::Dispatch& tables) { tables.registerFunction(274, rf_exec_rb); }

}  // namespace qv::lang
