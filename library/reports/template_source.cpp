/*
 * Finds a program's report template and reads it, using the phrase from the program's constants
 * when its forms are enciphered. The file-manager store, when in use, is the only place looked in;
 * otherwise up to three directories are tried in turn. The extension is always replaced to suit
 * the kind of template. On success the name comes back with the report; on failure a message has
 * been shown and the result is empty.
 */
#include "library/reports/template_source.h"

#include "core/errors/error_report.h"
#include "core/program/run_time_globals.h"
#include "core/startup/run_time_settings.h"
#include "data/dbfile/btrv.h"
#include "data/dictionary/dict_globals.h"
#include "data/store/file_mgr_store.h"
#include "library/reports/report_texts.h"
#include "platform/paths/path_resolver.h"
#include "platform/paths/windows_name.h"
#include "reports/model/template_io.h"

#include <cstdio>
#include <filesystem>

namespace qv::reports {

namespace fs = std::filesystem;

namespace {

bool hasDirectory(const std::string& name) {
    return name.find_first_of("\\/:") != std::string::npos;
}

// A Windows name that exists as a file: a rooted one through the data paths' drive roots,
// any other inside `dir`.
std::optional<fs::path> existing(const std::string& name, const fs::path& dir) {
    if (name.empty()) return std::nullopt;
    std::optional<fs::path> found;
    // Without a directory the data path rules apply; with one, that directory is the base and also
    // supplies the root. Only a regular file counts as found.
    if (dir.empty()) {
        if (auto p = data::resolveDataPath(name)) found = *p;
    } else {
        platform::PathSettings s;
        s.base = dir;
        s.defaultRoot = dir.root_path();
        if (auto p = platform::PathResolver(s).resolve(name)) found = *p;
    }
    std::error_code ec;
    if (!found || !fs::is_regular_file(*found, ec)) return std::nullopt;
    return found;
}

std::string formPhrase(core::TPrgData& prg) {
    const std::int32_t loc = prg.FormEncryptPhraseLoc();
    // A location outside the constants gives an empty phrase instead of reading past them.
    if (loc < 0 || loc >= prg.ConstSize()) return {};
    std::string s = prg.GetString('C', loc);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// The reason a template did not load goes to the error output; the warning keeps its text.
void reason(const std::string& name, const std::string& why) { std::fprintf(stderr, "report %s: %s\n", name.c_str(), why.c_str()); }

LoadedTemplate failed(const std::string& warning) {
    core::DoWarnErrDirect(warning);
    return {};
}

}  // namespace

LoadedTemplate loadProgramTemplate(core::TPrgData& prg, const std::string& raw) {
    const bool enciphered = prg.FormsEncrypted();
    const std::string phrase = enciphered ? formPhrase(prg) : std::string();
    const auto& settings = core::runTimeSettings();
    const fs::path programDir = fs::path(prg.CurrentPrgName).parent_path();

    if (core::FileMgrInUse && data::Btrv) {
        const std::string name = platform::changeWindowsExtension(raw, enciphered ? "RCY" : "RTM");
        auto& cb = data::Btrv->dictionary();
        std::string bytes;
        std::string why = "not in the store";
        if (data::FindMgrFile(cb, name) && data::LoadStreamFromCBFld(cb, bytes)) {
            auto r = enciphered ? loadEncipheredTemplate(bytes, phrase) : loadTemplate(bytes);
            if (r) return {std::move(*r), name};
            why = r.error();
        }
        reason(name, why);
        return failed(text::kLoadPrefix + name + (enciphered ? text::kStoreEncipheredFailed : text::kStorePlainFailed));
    }

    // A name without a directory is looked for in the first directory, and named with it.
    std::string name = platform::changeWindowsExtension(raw, enciphered ? "RCY" : "RTM");
    const std::string bare = platform::windowsFileName(name);
    fs::path firstDir;
    if (enciphered) {
        const bool rooted = name.find(":\\") != std::string::npos || name.find("\\\\") != std::string::npos;
        if (!rooted) firstDir = settings.DfltPath.empty() ? fs::current_path() : fs::path(settings.DfltPath);
    } else if (!hasDirectory(name)) {
        firstDir = programDir;
    }
    std::optional<fs::path> file = existing(name, firstDir);
    // Done after the search, since existing() takes the directory separately; from here on the
    // name serves the messages and the result.
    if (!firstDir.empty()) name = (firstDir / name).string();
    // The fallbacks use the file name alone, so a directory written in the name no longer counts.
    if (!file && !programDir.empty()) file = existing(bare, programDir);
    if (!file && !settings.IniPath.empty()) file = existing(bare, settings.IniPath);
    if (!file) {
        core::DoErrMsgBox(text::kNotFound + name, text::kBoxCaption, true);
        return {};
    }
    auto r = loadTemplateFile(*file, phrase);
    if (r) return {std::move(*r), name};
    reason(name, r.error());
    return failed(enciphered ? text::kRcyPrefix + name + text::kRcyFailed : text::kLoadPrefix + name + text::kRtmFailed);
}

}  // namespace qv::reports
