/*
 * Stores the developer location and the recent directories in the registry store, and finds files,
 * programs and the text editor on disk. The lookups rest on findNoCase, which lets names written
 * for Windows match files on a file system that tells letter cases apart. Write functions save the
 * store themselves, so a caller needs no further step. Failed lookups come back as empty results
 * or a fallback name, not as exceptions from the directory search.
 */
#include "launcher/devloc/dev_location.h"

#include "platform/install/companion_files.h"

#include <algorithm>
#include <cctype>
#include <system_error>

namespace qv::ui::devloc {
namespace {

// The casts matter: std::tolower is undefined for negative values, which a plain char above 127
// can be.
bool equalNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(" \t");
    // A text of blanks only ends here, since substr would throw when given npos as its start.
    if (first == std::string_view::npos) return {};
    return std::string(s.substr(first, s.find_last_not_of(" \t") - first + 1));
}

}  // namespace

std::string withTrailingSeparator(std::string_view directory) {
    std::string out(directory);
    // An empty text is left alone because adding a separator would turn it into "/", the root
    // directory.
    if (!out.empty() && out.back() != '/' && out.back() != '\\') out += '/';
    return out;
}

std::optional<std::filesystem::path> findNoCase(const std::filesystem::path& directory, std::string_view name) {
    std::error_code ec;
    const auto exact = directory / name;
    if (std::filesystem::is_regular_file(exact, ec)) return exact;
    // A directory that is missing or cannot be read sets ec and ends the loop, giving nullopt.
    // When several names differ only in case, the first one the directory happens to list wins.
    for (std::filesystem::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
        if (equalNoCase(it->path().filename().string(), name) && it->is_regular_file(ec)) return it->path();
    }
    return std::nullopt;
}

bool holdsSettingsFile(std::string_view directory) {
    // Without this test an empty directory would make the lookup relative and search the current
    // directory.
    if (directory.empty()) return false;
    return findNoCase(std::filesystem::path(std::string(directory)), kSettingsFile).has_value();
}

std::string readDevLocation(const platform::RegistryStore& store) {
    return trimmed(store.readString(kDevLocKey, kDevLocValue, ""));
}

bool writeDevLocation(platform::RegistryStore& store, std::string_view directory) {
    // True only when the value was set and the store also reached its file; a failed set skips the
    // save.
    return store.writeString(kDevLocKey, kDevLocValue, directory) && store.save().ok();
}

std::vector<std::string> readPrevPaths(const platform::RegistryStore& store) {
    std::vector<std::string> out;
    // Entries are values named "1" to "32", read in that order; missing or empty ones are skipped,
    // so gaps close up.
    for (std::size_t i = 1; i <= kMaxPrevPaths; ++i) {
        const auto v = store.value(kPrevPathsKey, std::to_string(i));
        if (v && !v->empty()) out.push_back(*v);
    }
    return out;
}

void writePrevPaths(platform::RegistryStore& store, const std::vector<std::string>& paths) {
    // The whole key goes first: writing three paths over five would otherwise leave the old "4"
    // and "5" behind.
    store.deleteKey(kPrevPathsKey);
    for (std::size_t i = 0; i < paths.size() && i < kMaxPrevPaths; ++i) store.writeString(kPrevPathsKey, std::to_string(i + 1), paths[i]);
    (void)store.save();
}

void addPrevPath(std::vector<std::string>& paths, const std::string& path) {
    if (path.empty()) return;
    // Compared as exact text, so "/a" and "/a/" are two entries. Erasing before inserting keeps a
    // listed path from appearing twice.
    std::erase(paths, path);
    paths.insert(paths.begin(), path);
    if (paths.size() > kMaxPrevPaths) paths.resize(kMaxPrevPaths);
}

}  // namespace qv::ui::devloc

#include <cstdlib>
#include <unistd.h>

namespace qv::ui::devloc {

std::string programIn(std::string_view directory, std::string_view windowsName) {
    const std::filesystem::path dir(directory.empty() ? std::string(".") : std::string(directory));
    std::string stem(windowsName);
    // "QV7SETUP.EXE" gives the stem "QV7SETUP", and "qv7setup" if no file is found. The size test
    // keeps a bare ".exe" from becoming an empty name.
    if (stem.size() > 4 && equalNoCase(std::string_view(stem).substr(stem.size() - 4), ".exe")) stem.resize(stem.size() - 4);
    // Beside the directory's programs first, then where an installation keeps the rest.
    for (const auto& place : platform::companionDirectories(dir)) {
        if (auto exact = findNoCase(place, windowsName)) return exact->string();
        if (auto found = findNoCase(place, stem)) return found->string();
    }
    // An all-capitals Windows name becomes the usual lower-case program name; a name in
    // mixed case ("GridPour") keeps its case.
    if (std::none_of(stem.begin(), stem.end(), [](char c) { return std::islower(static_cast<unsigned char>(c)); }))
        for (auto& c : stem) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Built from the directory as given, not from dir, so an empty one yields the bare program
    // name.
    return withTrailingSeparator(std::string(directory)) + stem;
}

std::string findOnPath(std::string_view name) {
    if (name.empty()) return {};
    if (name.find('/') != std::string_view::npos) return std::string(name);
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        // Without a colon left, npos makes substr take the whole rest, and the loop ends after
        // that last element. An empty element stands for the current directory.
        const auto colon = rest.find(':');
        std::string dir(rest.substr(0, colon));
        if (dir.empty()) dir = ".";
        const std::string candidate = dir + "/" + std::string(name);
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return {};
}

std::vector<std::string> textEditorCommand() {
    std::string chosen;
    for (const char* var : {"VISUAL", "EDITOR"}) {
        const char* v = std::getenv(var);
        // A variable holding only blanks counts as unset, so a blank $VISUAL still lets $EDITOR
        // decide.
        if (v && !trimmed(v).empty()) {
            chosen = v;
            break;
        }
    }
    std::vector<std::string> words;
    std::string word;
    for (char c : chosen) {
        if (c == ' ' || c == '\t') {
            if (!word.empty()) words.push_back(std::move(word));
            // A moved-from string has no specified content, so it is cleared before the next word
            // is collected.
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    if (words.empty()) words.push_back("xdg-open");
    if (const auto found = findOnPath(words[0]); !found.empty()) words[0] = found;
    return words;
}

}  // namespace qv::ui::devloc
