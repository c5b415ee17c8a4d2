/*
 * Routes file dialogs and the opening of files and URLs through the installed host. The opener is
 * a fixed absolute path and its target a separate argument, so neither a PATH search nor a shell
 * takes part. helpCommand only builds the argument vector; openWithDesktop starts a process, also
 * for TQelBrowser.
 */
#include "platform/desktop/small_components.h"

#include "platform/host.h"

#include <cctype>

namespace qv::platform {

namespace {
constexpr const char* kOpener = "/usr/bin/xdg-open";
}

bool OpenSaveFileDialog(const std::string& defaultExt, const std::string& filter, bool open, std::string& fileName,
                        const std::string& title, const std::string& initialDir) {
    FileDialogRequest r;
    r.caption = title;
    r.initialDirectory = initialDir;
    r.initialName = fileName;
    r.filter = filter;
    r.save = !open;
    auto chosen = host().fileDialog(r);
    if (!chosen) return false;
    std::string name = *chosen;
    // A name typed without an extension gets the default one.
    const auto slash = name.find_last_of("\\/");
    // The search starts after the last separator, so a dot in a folder does not count: /a.b/file
    // with txt becomes /a.b/file.txt.
    if (!defaultExt.empty() && name.find('.', slash == std::string::npos ? 0 : slash + 1) == std::string::npos)
        name += "." + defaultExt;
    if (name.size() > 260) name.resize(260);
    fileName = name;
    return true;
}

std::vector<std::string> helpCommand(const std::string& helpFile, const std::string& keyword) {
    if (helpFile.empty()) return {};
    std::string target = helpFile;
    std::string k = keyword;
    while (!k.empty() && k.front() == ' ') k.erase(0, 1);
    if (!k.empty()) {
        // Anchors are names: anything else is percent-encoded.
        std::string anchor;
        static constexpr char hex[] = "0123456789ABCDEF";
        // Unsigned, so that isalnum gets a valid value and c >> 4 stays within 0 to 15. "Save as"
        // becomes Save%20as.
        for (unsigned char c : k) {
            if (std::isalnum(c) || c == '-' || c == '_' || c == '.') anchor += static_cast<char>(c);
            else {
                anchor += '%';
                anchor += hex[c >> 4];
                anchor += hex[c & 15];
            }
        }
        target = "file://" + (helpFile.front() == '/' ? helpFile : "/" + helpFile) + "#" + anchor;
    }
    return {kOpener, target};
}

bool openWithDesktop(const std::string& target) {
    if (target.empty()) return false;
    ProcessRequest r;
    r.program = kOpener;
    r.arguments = {target};
    return host().startProcess(r).has_value();
}

void TQelBrowser::setURL(const std::string& url) {
    url_ = url;
    // The URL is kept even when the start fails; opened counts successful starts.
    if (!designing && !url.empty() && openWithDesktop(url)) ++opened;
}

}  // namespace qv::platform
