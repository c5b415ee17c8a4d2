/*
 * A word from the editor becomes a request to open its help page in the desktop's browser.
 * helpPageFor chooses a page and anchor from the language's vocabulary, and helpPageStart finds
 * the installed pages, checks that the file exists and builds the xdg-open request without running
 * it. The page string joins the two: a path relative to the help directory, then "#" and an anchor
 * made by helpAnchor.
 */
#include "developer/logic/help_pages.h"

#include "language/vocabulary/vocabulary.h"
#include "launcher/devloc/dev_location.h"
#include "platform/codepage/codepage.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

namespace qv::ui::dev {

namespace {

bool holdsPages(const std::filesystem::path& dir) {
    // The error code overload keeps a missing or unreadable directory from throwing; it simply
    // counts as having no pages.
    std::error_code ec;
    return std::filesystem::is_regular_file(dir / "index.html", ec);
}

// A file: URL of a path; the anchor after "#" stays as it is.
std::string fileUrl(const std::string& path, std::string_view anchor) {
    std::string url = "file://";
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            url.push_back(static_cast<char>(c));
        } else {
            // Room for "%", two digits and the closing zero; a space becomes "%20".
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            url += hex;
        }
    }
    if (!anchor.empty()) url += "#" + std::string(anchor);
    return url;
}

}  // namespace

std::string helpPagesDir(const std::string& exePath) {
    // Without an executable path the search starts from the current directory.
    const std::filesystem::path exe(exePath.empty() ? "." : exePath);
    for (const auto& dir : {exe / ".." / "share" / "doc" / "qv7", exe / ".." / ".." / "docs" / "html"}) {
        // The ".." parts are resolved, and the slash is needed because helpPageStart appends the
        // file name directly.
        if (holdsPages(dir)) return std::filesystem::weakly_canonical(dir).string() + "/";
    }
    return {};
}

std::string helpAnchor(std::string_view kind, std::string_view name) {
    std::string out(kind);
    out.push_back('-');
    // unsigned char matters: isalnum is undefined for negative values, which bytes above 127 could
    // otherwise give.
    for (unsigned char c : name) {
        if (std::isalnum(c) || c == '_') {
            out.push_back(static_cast<char>(c));
        } else {
            char hex[4];
            // "LEFT$" with kind "fn" gives "fn-LEFTx24". fileUrl adds anchors unescaped, so no
            // character that needs escaping may remain in the name.
            std::snprintf(hex, sizeof hex, "x%02X", c);
            out += hex;
        }
    }
    return out;
}

std::string helpPageFor(std::string_view text) {
    const std::string word = platform::cp1252ToUpper(helpWord(text));
    std::string_view rest = text;
    if (!rest.empty() && rest.front() == '#') rest.remove_prefix(1);
    // Skips the word itself, bounded by what is left, so that the next character can show whether
    // it is a call.
    rest.remove_prefix(std::min(rest.size(), word.size()));
    const bool called = !rest.empty() && rest.front() == '(';
    const bool function = lang::findFunction(word) != 0;
    const bool command = lang::findCommandEntry(word) != nullptr;
    // A name that is both function and command goes to the function page when "(" follows
    // directly, otherwise to the command page.
    if (function && (called || !command)) return "reference/functions.html#" + helpAnchor("fn", word);
    if (command) return "reference/commands.html#" + helpAnchor("cmd", word);
    return "index.html";
}

std::optional<platform::ProcessRequest> helpPageStart(const StartContext& c, std::string_view page) {
    const std::string dir = helpPagesDir(c.ExePath);
    if (dir.empty()) return std::nullopt;
    const auto hash = page.find('#');
    std::string file(page.substr(0, hash));
    std::error_code ec;
    // index.html is a sound fallback because helpPagesDir accepts a directory only if it holds
    // that file.
    if (!std::filesystem::is_regular_file(dir + file, ec)) file = "index.html";
    // The anchor belongs to the page asked for, so it is dropped when the index is shown instead.
    const std::string_view anchor =
        hash == std::string_view::npos || file == "index.html" ? std::string_view() : page.substr(hash + 1);
    platform::ProcessRequest r;
    r.program = devloc::findOnPath("xdg-open");
    if (r.program.empty()) r.program = "/usr/bin/xdg-open";
    r.arguments = {fileUrl(dir + file, anchor)};
    return r;
}

}  // namespace qv::ui::dev
