/*
 * Passes the zip component's settings through an ini file, and adds to, extracts from and lists
 * archives with libzip. writeZipOptions and readZipOptions are the two ends of that file and must
 * agree on section and key names. zipAdd, zipExtract and zipList each open the archive anew and
 * keep no state between calls. Adding and extracting share the same pattern and exclusion helpers,
 * and trouble comes back in a ZipOutcome. Added files reach the archive when zip_close succeeds;
 * dropping the handle before that leaves it unchanged.
 */
#include "screens/forms/zip_worker.h"

#include "platform/settings/ini_file.h"

#include <zip.h>

#include <fnmatch.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <memory>
#include <system_error>

namespace qv::ui {

namespace fs = std::filesystem;

namespace {

// Sections of the options file. The two list names double as key prefixes, so the first pattern is
// key FileList0 in section FileList.
constexpr const char* kOptions = "ZipOptions";
constexpr const char* kFiles = "FileList";
constexpr const char* kExcluded = "FileListExcl";

// fnmatch takes a backslash as an escape, so Windows patterns need forward slashes before they are
// matched.
std::string slashed(std::string s) {
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A Windows file pattern against a name: "*.*" is every name, case does not count.
bool matches(std::string spec, const std::string& name) {
    spec = slashed(spec);
    // Taken literally, "*.*" would demand a dot and miss a name such as README.
    if (spec == "*.*") spec = "*";
    if (auto at = spec.rfind("/*.*"); at != std::string::npos && at + 4 == spec.size()) spec.replace(at, 4, "/*");
    // Without FNM_PATHNAME a star also spans slashes, so *.txt matches docs/a.txt as well as
    // a.txt.
    return fnmatch(spec.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
}

bool excluded(const ZipOptions& o, const std::string& entry) {
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole name is taken.
    // Testing the last part as well lets a.txt exclude docs/a.txt.
    const std::string file = entry.substr(entry.rfind('/') + 1);
    for (const auto& spec : o.FileListExcl)
        if (!spec.empty() && (matches(spec, entry) || matches(spec, file))) return true;
    return false;
}

// Suffixes are written ".zip:.jpg" (or with ";" or ","); stored, never compressed.
bool storedSuffix(const ZipOptions& o, const std::string& entry) {
    const auto dot = entry.rfind('.');
    if (dot == std::string::npos) return false;
    const std::string suffix = lower(entry.substr(dot));
    std::string item;
    for (std::size_t i = 0; i <= o.ExtAddStoreSuffixes.size(); ++i) {
        // One step past the end a separator is supplied, so the last suffix is compared too: in
        // ".zip:.jpg" the second item is tested at i = 9.
        const char c = i < o.ExtAddStoreSuffixes.size() ? o.ExtAddStoreSuffixes[i] : ':';
        if (c == ':' || c == ';' || c == ',' || c == ' ') {
            if (!item.empty() && (item[0] == '.' ? item : "." + item) == suffix) return true;
            item.clear();
        } else {
            item += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return false;
}

// The files one pattern names under root, as entry names relative to it; with
// recurse, those of the directories below the pattern's directory too.
std::vector<std::string> filesOf(const fs::path& root, const std::string& spec, bool recurse) {
    std::vector<std::string> found;
    const std::string s = slashed(spec);
    const auto slash = s.rfind('/');
    // dir keeps its final slash: docs\*.txt splits into "docs/" and "*.txt", and a hit is returned
    // as docs/a.txt.
    const std::string dir = slash == std::string::npos ? std::string() : s.substr(0, slash + 1);
    const std::string pattern = slash == std::string::npos ? s : s.substr(slash + 1);
    const fs::path from = root / dir;
    // With an error code instead of an exception, a directory that cannot be opened gives an empty
    // result.
    std::error_code ec;
    auto take = [&](const fs::directory_entry& e) {
        if (!e.is_regular_file(ec) || !matches(pattern, e.path().filename().string())) return;
        found.push_back(dir + e.path().lexically_relative(from).generic_string());
    };
    if (recurse) {
        for (fs::recursive_directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) take(*it);
    } else {
        for (const auto& e : fs::directory_iterator(from, ec)) take(e);
    }
    // Directory iteration has no fixed order; sorting makes the order of the entries repeatable.
    std::sort(found.begin(), found.end());
    return found;
}

// Discards pending changes, which is what an early return wants. Writing is left to an explicit
// zip_close.
struct ArchiveCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

// A failure must not carry code 0, so one for which libzip has no code, such as a failed write to
// the output stream, becomes -1. Counts already in out are kept.
ZipOutcome failed(ZipOutcome out, int code, std::string message) {
    out.ErrCode = code ? code : -1;
    out.message = std::move(message);
    return out;
}

Archive open(const fs::path& archive, int flags, ZipOutcome& out) {
    int error = 0;
    zip_t* z = zip_open(archive.c_str(), flags, &error);
    if (!z) {
        zip_error_t e;
        zip_error_init_with_code(&e, error);
        out = failed(std::move(out), error, archive.string() + ": " + zip_error_strerror(&e));
        // The error text belongs to e, so it has to be copied into the message before this call.
        zip_error_fini(&e);
    }
    return Archive(z);
}

// A name from the archive as a path under base; nullopt when it would leave it.
std::optional<fs::path> confined(const fs::path& base, const std::string& entry) {
    // Slashes are unified first, or ..\x would count as one ordinary name here and pass the test
    // for "..".
    const fs::path name(slashed(entry));
    if (name.empty() || name.is_absolute() || name.has_root_name()) return std::nullopt;
    for (const auto& part : name)
        if (part == "..") return std::nullopt;
    if (entry.find(':') != std::string::npos) return std::nullopt;
    return base / name;
}

}  // namespace

bool writeZipOptions(const fs::path& file, const ZipOptions& o) {
    std::error_code ec;
    fs::remove(file, ec);
    platform::IniFile ini;
    ini.writeInteger(kOptions, "AddCompLevel", o.AddCompLevel);
    ini.writeString(kOptions, "AddFrom", o.AddFrom);
    ini.writeBool(kOptions, "ConfirmErase", o.ConfirmErase);
    ini.writeString(kOptions, "ExtAddStoreSuffixes", o.ExtAddStoreSuffixes);
    ini.writeString(kOptions, "ExtrBaseDir", o.ExtrBaseDir);
    for (std::size_t i = 0; i < o.FileList.size(); ++i) ini.writeString(kFiles, kFiles + std::to_string(i), o.FileList[i]);
    for (std::size_t i = 0; i < o.FileListExcl.size(); ++i)
        ini.writeString(kExcluded, kExcluded + std::to_string(i), o.FileListExcl[i]);
    ini.writeString(kOptions, "RootDir", o.RootDir);
    ini.writeString(kOptions, "TempDir", o.TempDir);
    ini.writeBool(kOptions, "Unattended", o.Unattended);
    ini.writeString(kOptions, "ZipFileName", o.ZipFileName);
    return ini.saveAs(file).ok();
}

ZipOptions readZipOptions(const fs::path& file, bool confirmErase) {
    ZipOptions o;
    // confirmErase is used twice: here for a file that does not load, and below as the default for
    // a file without the key.
    o.ConfirmErase = confirmErase;
    auto loaded = platform::IniFile::load(file);
    if (!loaded) return o;
    const platform::IniFile& ini = *loaded;
    o.AddCompLevel = ini.readInteger(kOptions, "AddCompLevel", 9);
    o.ConfirmErase = ini.readBool(kOptions, "ConfirmErase", confirmErase);
    o.ExtAddStoreSuffixes = ini.readString(kOptions, "ExtAddStoreSuffixes", "");
    o.ExtrBaseDir = ini.readString(kOptions, "ExtrBaseDir", "");
    // As many entries as the section has keys, each by its number (a gap reads empty).
    auto list = [&](const char* section) {
        std::vector<std::string> l(ini.keys(section).size());
        for (std::size_t i = 0; i < l.size(); ++i) l[i] = ini.readString(section, section + std::to_string(i), "");
        return l;
    };
    o.FileList = list(kFiles);
    o.FileListExcl = list(kExcluded);
    o.RootDir = ini.readString(kOptions, "RootDir", "");
    o.TempDir = ini.readString(kOptions, "TempDir", "");
    o.Unattended = ini.readBool(kOptions, "Unattended", false);
    o.ZipFileName = ini.readString(kOptions, "ZipFileName", "");
    return o;
}

ZipOutcome zipAdd(const ZipOptions& o, const ZipPlaces& at, const std::string& password, bool recurse) {
    ZipOutcome out;
    Archive z = open(at.archive, ZIP_CREATE, out);
    if (!z) return out;
    const int level = std::clamp(o.AddCompLevel, 0, 9);
    for (const auto& spec : o.FileList) {
        if (spec.empty()) continue;
        for (const std::string& entry : filesOf(at.root, spec, recurse)) {
            if (excluded(o, entry)) continue;
            const fs::path file = at.root / entry;
            // Start 0 and length -1 mean the whole file. libzip reads it during zip_close, so the
            // file must still be there then.
            zip_source_t* src = zip_source_file(z.get(), file.c_str(), 0, -1);
            const zip_int64_t index = src ? zip_file_add(z.get(), entry.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_GUESS) : -1;
            if (index < 0) {
                // libzip owns the source once zip_file_add succeeds; after a failure it still
                // belongs to this code.
                if (src) zip_source_free(src);
                return failed(std::move(out), zip_error_code_zip(zip_get_error(z.get())), entry + ": " + zip_strerror(z.get()));
            }
            const auto u = static_cast<zip_uint64_t>(index);
            // Level 0 has to become "store" here, because libzip reads 0 with deflate as its
            // default level, not as no compression.
            if (level == 0 || storedSuffix(o, entry)) zip_set_file_compression(z.get(), u, ZIP_CM_STORE, 0);
            else zip_set_file_compression(z.get(), u, ZIP_CM_DEFLATE, static_cast<zip_uint32_t>(level));
            if (!password.empty() && zip_file_set_encryption(z.get(), u, ZIP_EM_TRAD_PKWARE, password.c_str()) != 0)
                return failed(std::move(out), zip_error_code_zip(zip_get_error(z.get())), entry + ": " + zip_strerror(z.get()));
            ++out.SuccessCnt;
        }
    }
    if (zip_close(z.get()) != 0) {
        // Files were counted when queued; a failed close has written none of them.
        out.SuccessCnt = 0;
        return failed(std::move(out), zip_error_code_zip(zip_get_error(z.get())), at.archive.string() + ": " + zip_strerror(z.get()));
    }
    // A successful zip_close has freed the handle, so the deleter must not see it again. After a
    // failed one the handle is still open and is discarded.
    z.release();
    return out;
}

ZipOutcome zipExtract(const ZipOptions& o, const ZipPlaces& at, const std::string& password, bool overwrite, bool dirNames) {
    ZipOutcome out;
    Archive z = open(at.archive, ZIP_RDONLY, out);
    if (!z) return out;
    if (!password.empty()) zip_set_default_password(z.get(), password.c_str());
    const zip_int64_t n = zip_get_num_entries(z.get(), 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        const auto u = static_cast<zip_uint64_t>(i);
        const char* raw = zip_get_name(z.get(), u, ZIP_FL_ENC_GUESS);
        if (!raw) continue;
        const std::string entry = raw;
        // An empty FileList selects every entry; otherwise a non-empty pattern has to match the
        // full entry name.
        if (!o.FileList.empty() &&
            std::none_of(o.FileList.begin(), o.FileList.end(), [&](const std::string& s) { return !s.empty() && matches(s, entry); }))
            continue;
        if (excluded(o, entry)) continue;
        auto target = confined(at.base, entry);
        if (!target) {
            // The loop goes on after a failure, so code and message describe the last one
            // recorded, while SuccessCnt keeps the files that were written.
            out = failed(std::move(out), ZIP_ER_INVAL, entry + ": the name leaves the base directory");
            continue;
        }
        std::error_code ec;
        if (entry.back() == '/' || entry.back() == '\\') {
            if (dirNames) fs::create_directories(*target, ec);
            continue;
        }
        // Without directory names every file lands in the base directory itself.
        if (!dirNames) target = at.base / target->filename();
        if (fs::exists(*target, ec) && !overwrite) continue;
        // An archive need not hold entries for its directories, so the parents are created from
        // the file's own path.
        fs::create_directories(target->parent_path(), ec);
        zip_file_t* f = zip_fopen_index(z.get(), u, 0);
        if (!f) {
            out = failed(std::move(out), zip_error_code_zip(zip_get_error(z.get())), entry + ": " + zip_strerror(z.get()));
            continue;
        }
        // Written beside the target and renamed, so a failed read leaves no half file.
        const fs::path part = target->string() + ".part";
        bool ok = true;
        {
            // The enclosing block closes the stream before the rename, so that its buffered bytes
            // are already in the .part file.
            std::ofstream os(part, std::ios::binary | std::ios::trunc);
            char buf[65536];
            zip_int64_t got = 0;
            while ((got = zip_fread(f, buf, sizeof buf)) > 0) os.write(buf, got);
            // zip_fread gives 0 at the end of the entry and a negative number on a read error.
            ok = got == 0 && os.good();
        }
        // The error lives in f, so it is read before zip_fclose.
        if (!ok) out = failed(std::move(out), zip_error_code_zip(zip_file_get_error(f)), entry + ": " + zip_file_strerror(f));
        zip_fclose(f);
        if (ok) fs::rename(part, *target, ec);
        if (!ok || ec) {
            fs::remove(part, ec);
            continue;
        }
        ++out.SuccessCnt;
    }
    return out;
}

ZipOutcome zipList(const ZipPlaces& at) {
    ZipOutcome out;
    Archive z = open(at.archive, ZIP_RDONLY, out);
    if (!z) return out;
    const zip_int64_t n = zip_get_num_entries(z.get(), 0);
    // Entries without a readable name are skipped, so a position in names can differ from the
    // archive index.
    for (zip_int64_t i = 0; i < n; ++i)
        if (const char* name = zip_get_name(z.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS)) out.names.emplace_back(name);
    return out;
}

}  // namespace qv::ui
