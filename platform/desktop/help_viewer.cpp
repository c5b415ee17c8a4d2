/*
 * Hands a help file to an outside viewer chosen by its extension, whatever its case. A keyword
 * wins over a context number, and with neither the file is opened whole. Nothing is reported back:
 * an unknown extension or a missing viewer ends the call quietly.
 */
#include "platform/desktop/help_viewer.h"

#include "platform/desktop/small_components.h"
#include "platform/host.h"
#include "platform/process/command_line.h"

#include <cctype>
#include <filesystem>
#include <vector>

namespace qv::platform {

namespace {

void startViewer(const std::string& program, std::vector<std::string> arguments) {
    ProcessRequest r;
    r.program = program;
    r.arguments = std::move(arguments);
    (void)host().startProcess(r);
}

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

void showHelpFile(const std::string& file, const std::string& keyword, std::optional<std::int32_t> context) {
    if (file.empty()) return;
    const std::string ext = upper(std::filesystem::path(file).extension().string());
    if (ext == ".CHM") {
        if (keyword.empty() && !context) {
            (void)openWithDesktop(file);
            return;
        }
        const auto viewer = findOnPath("HH.EXE");
        if (!viewer) return;
        // The keyword names a page inside the file: guide.chm with print gives
        // guide.chm::/print.htm. In the other branch the context is set, because the case with
        // neither has returned above.
        if (!keyword.empty()) startViewer(*viewer, {file + "::/" + keyword + ".htm"});
        else startViewer(*viewer, {"-mapid", std::to_string(*context), file});
    } else if (ext == ".HLP") {
        std::error_code ec;
        const std::filesystem::path viewer = std::filesystem::current_path(ec) / "xphlp32.exe";
        // ec is tested first because is_regular_file overwrites it.
        if (ec || !std::filesystem::is_regular_file(viewer, ec)) return;
        if (!keyword.empty()) startViewer(viewer.string(), {"-k", keyword, file});
        else if (context) startViewer(viewer.string(), {"-n", std::to_string(*context), file});
        else startViewer(viewer.string(), {file});
    }
}

}  // namespace qv::platform
