#pragma once
// A settings (INI) file, read and written the way Windows profile files are: sections and keys
// match case-insensitively, the first of duplicate sections or keys is the one that counts,
// and a value's surrounding blanks and one pair of matching quotes are not part of it.
//
// Rewriting keeps every line that was not changed byte for byte (comments, blank lines,
// malformed lines, unknown keys and sections, line endings), so a file edited by hand stays
// as it was apart from the values written. Saving goes through a temporary file and a
// rename, so a reader never sees half a file.

#include "platform/result.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace qv::platform {

class IniFile {
public:
    IniFile() = default;
    // Parses text already in memory (no file behind it until saveAs).
    static IniFile parse(std::string_view text);
    // A missing file is an empty settings file; one that cannot be read is a failure.
    static Result<IniFile> load(const std::filesystem::path& file);

    const std::filesystem::path& file() const { return file_; }
    bool modified() const { return modified_; }

    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    std::string readString(std::string_view section, std::string_view key, std::string_view fallback) const;
    // Decimal, or hexadecimal with "$" or "0x"; the fallback for anything else or out of range.
    std::int32_t readInteger(std::string_view section, std::string_view key, std::int32_t fallback) const;
    // An integer (non-zero is true) or "True"/"False"; the fallback otherwise.
    bool readBool(std::string_view section, std::string_view key, bool fallback) const;

    bool sectionExists(std::string_view section) const;
    bool valueExists(std::string_view section, std::string_view key) const;
    std::vector<std::string> sections() const;
    std::vector<std::string> keys(std::string_view section) const;

    // False (and nothing written) when the section, key or value cannot be stored in a line:
    // an empty key, a line break anywhere, a "]" in a section name, a "=" in a key, or a key
    // that would read back as a section or a comment.
    bool writeString(std::string_view section, std::string_view key, std::string_view value);
    bool writeInteger(std::string_view section, std::string_view key, std::int32_t value);
    bool writeBool(std::string_view section, std::string_view key, bool value);  // "1" / "0"
    // True when something was removed.
    bool eraseKey(std::string_view section, std::string_view key);
    bool eraseSection(std::string_view section);

    // The whole file as it would be saved.
    std::string text() const;
    // Writes to the file it was loaded from.
    Result<void> save(std::optional<mode_t> mode = std::nullopt);
    // Writes to `file` and remembers it. `mode` (0600 for files that hold secrets) is applied
    // to the new file; without it an existing file keeps its mode and a new one gets the
    // default for new files.
    Result<void> saveAs(const std::filesystem::path& file, std::optional<mode_t> mode = std::nullopt);

private:
    enum class LineKind { Other, Section, Entry };
    struct Line {
        std::string raw;      // the bytes of the line without its line break
        std::string ending;   // "\r\n", "\n" or "" (last line without one)
        LineKind kind = LineKind::Other;
        std::string name;     // section name or key, trimmed
        std::size_t valueStart = 0;  // Entry: where the value begins in raw
    };
    static Line parseLine(std::string raw, std::string ending);
    // Index range [first, last) of the section's body lines; first == npos when absent.
    std::pair<std::size_t, std::size_t> sectionBody(std::string_view section) const;
    std::size_t findEntry(std::string_view section, std::string_view key) const;
    std::string newLineEnding() const;

    std::vector<Line> lines_;
    std::filesystem::path file_;
    bool modified_ = false;
    bool byteOrderMark_ = false;  // kept for the rewrite, never part of the first line
};

// Atomic write of a whole file: temporary file beside it, flushed, then renamed over it.
Result<void> writeFileAtomically(const std::filesystem::path& file, std::string_view bytes,
                                 std::optional<mode_t> mode = std::nullopt);

}  // namespace qv::platform
