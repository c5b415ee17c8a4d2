#include "platform/paths/path_resolver.h"

#include "platform/codepage/codepage.h"
#include "platform/files/write_behind.h"
#include "platform/paths/windows_name.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

namespace qv::platform {
namespace fs = std::filesystem;
namespace {

bool entryExists(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0;
}

bool isSymlink(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// "/srv/app/" and "/srv/app/." are "/srv/app".
fs::path tidy(const fs::path& p) {
    fs::path n = p.lexically_normal();
    if (!n.has_filename() && n.has_relative_path()) n = n.parent_path();
    return n;
}

// The entry of `dir` that `component` names: itself when it exists, else the first (in name
// order) that equals it ignoring case; nullopt when none does.
std::optional<std::string> matchOnDisk(const fs::path& dir, const std::string& componentUtf8,
                                       std::string_view componentCp1252) {
    if (entryExists(dir / componentUtf8)) return componentUtf8;
    // The folder is read in a buffer of our own rather than through a directory stream: a
    // name not found reads the whole folder, which may hold thousands of entries, and most
    // are turned away by their length before anything is converted or copied.
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> best;
    const std::size_t want = componentCp1252.size();
    alignas(8) char buffer[8192];
    for (;;) {
        const long got = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
        if (got <= 0) break;
        for (long at = 0; at < got;) {
            const auto* e = reinterpret_cast<const struct dirent64*>(buffer + at);
            at += e->d_reclen;
            const std::string_view name(e->d_name);
            if (name == "." || name == "..") continue;
            // A character of the code page takes one to three bytes of UTF-8.
            if (name.size() < want || name.size() > 3 * want) continue;
            const bool ascii = std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
            if (ascii) {
                if (!cp1252EqualNoCase(name, componentCp1252)) continue;
            } else {
                const auto asCp1252 = utf8ToCp1252Exact(name);
                if (!asCp1252 || !cp1252EqualNoCase(*asCp1252, componentCp1252)) continue;
            }
            if (!best || name < *best) best = std::string(name);
        }
    }
    ::close(fd);
    return best;
}

bool within(const fs::path& inner, const fs::path& root) {
    auto i = inner.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++i) {
        if (r->empty()) continue;  // the trailing "" of "/srv/app/"
        if (i == inner.end() || *i != *r) return false;
    }
    return true;
}

// Where a path really leads, following every symbolic link in the part that exists; the
// part that does not exist yet is taken as written. nullopt for a broken link or a loop,
// which a later create would follow to wherever it points.
std::optional<fs::path> realLocation(const fs::path& p) {
    fs::path real = "/";
    bool missing = false;
    for (const auto& part : p.relative_path()) {
        if (missing) {
            real /= part;
            continue;
        }
        fs::path next = real / part;
        if (!entryExists(next)) {
            missing = true;
            real = std::move(next);
        } else if (isSymlink(next)) {
            std::error_code ec;
            real = fs::canonical(next, ec);
            if (ec) return std::nullopt;
        } else {
            real = std::move(next);
        }
    }
    return real;
}

}  // namespace

namespace {
std::map<char, fs::path>& roots() {
    static std::map<char, fs::path> table;
    return table;
}
}  // namespace

void setDriveRoots(std::map<char, fs::path> table) { roots() = std::move(table); }
const std::map<char, fs::path>& driveRoots() { return roots(); }

PathResolver::PathResolver(PathSettings settings) : settings_(std::move(settings)) {}

Result<fs::path> PathResolver::resolve(std::string_view windowsName) const { return resolveImpl(windowsName, nullptr); }

Result<fs::path> PathResolver::resolveWithin(std::string_view windowsName, const std::vector<fs::path>& roots) const {
    return resolveImpl(windowsName, &roots);
}

Result<fs::path> PathResolver::resolveImpl(std::string_view name, const std::vector<fs::path>* roots) const {
    // A name resolved is about to be opened, listed or copied: gathered lines go down first.
    flushAllWrites();
    const std::string quoted = "\"" + std::string(name) + "\"";
    if (name.empty()) return fail("Empty file name");
    if (name.find('\0') != std::string_view::npos) return fail("Invalid file name " + quoted);
    // A newline or other control character read from data would make a file nobody can name.
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return fail("Invalid file name (it holds a control character): " + quoted);
    if (name.size() >= PATH_MAX) return fail("File name too long: " + quoted);

    // Where the name starts from, and how far ".." may climb (a drive root, like Windows,
    // stops it; a relative name may climb above its base).
    fs::path anchor;
    fs::path floor = "/";
    std::string_view rest = name;
    if (const char drive = windowsDriveLetter(name)) {
        const auto mapped = settings_.drives.find(drive);
        const auto& roots = driveRoots();
        const auto root = roots.find(drive);
        if (mapped != settings_.drives.end()) anchor = mapped->second;
        else if (root != roots.end()) anchor = root->second;
        else if (settings_.unmappedDrivesToDefaultRoot) anchor = settings_.defaultRoot;
        // Mapping every letter to "/" would give programs the whole machine by accident.
        if (anchor.empty())
            return fail(std::string("Drive ") + drive + ": is not mapped to a directory (section [" +
                        kDriveRootsSection + "] of the settings file)");
        floor = anchor;
        rest.remove_prefix(2);
    } else if (name.size() >= 2 && name[0] == '\\' && name[1] == '\\') {
        return fail("Network file names are not supported: " + quoted);
    } else if (name[0] == '/') {
        anchor = "/";
    } else if (name[0] == '\\') {
        if (settings_.defaultRoot.empty()) return fail("No directory for the root of " + quoted);
        anchor = settings_.defaultRoot;
        floor = anchor;
    } else {
        std::error_code ec;
        anchor = settings_.base.empty() ? fs::current_path(ec) : fs::absolute(settings_.base, ec);
        if (ec) return fail("No base directory for " + quoted + ": " + ec.message());
    }
    anchor = tidy(fs::absolute(anchor));
    floor = tidy(fs::absolute(floor));

    const bool windowsForm = name[0] != '/';
    fs::path current = anchor;
    bool onDisk = true;   // every component so far exists, so the next one is worth looking up
    std::size_t pos = 0;
    while (pos <= rest.size()) {
        std::size_t end = pos;
        while (end < rest.size() && !isWindowsSeparator(rest[end])) ++end;
        std::string_view component = rest.substr(pos, end - pos);
        pos = end + 1;
        // Windows drops trailing blanks and dots of a name ("CUST.DAT   " from a padded field
        // is CUST.DAT); Linux names are taken as they are.
        if (windowsForm && component != "." && component != "..")
            while (!component.empty() && (component.back() == ' ' || component.back() == '.')) component.remove_suffix(1);
        if (component.empty() || component == ".") continue;
        if (component == "..") {
            if (current != floor && current.has_relative_path()) current = current.parent_path();
            onDisk = entryExists(current);
            continue;
        }
        const std::string utf8 = cp1252ToUtf8(component);
        if (utf8.size() > NAME_MAX) return fail("File name too long: " + quoted);
        std::optional<std::string> found;
        if (onDisk) found = matchOnDisk(current, utf8, component);
        if (found) {
            current /= *found;
        } else {
            current /= utf8;
            onDisk = false;
        }
    }
    if (current.native().size() >= PATH_MAX) return fail("File name too long: " + quoted);

    if (roots) {
        const auto real = realLocation(current);
        if (!real) return fail("File name leads through a broken link: " + quoted);
        bool inside = false;
        for (const auto& root : *roots) {
            std::error_code ec;
            const fs::path realRoot = fs::weakly_canonical(fs::absolute(root), ec);
            if (!ec && within(*real, realRoot)) inside = true;
        }
        if (!inside) return fail("File name is outside the permitted directories: " + quoted);
    }
    return current;
}

}  // namespace qv::platform
