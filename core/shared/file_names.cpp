/*
 * Cuts Windows-style names into pieces by plain text search, finds unused file names, and reads
 * the current directory and file times from the host.
 */
#include "core/shared/file_names.h"

#include "core/shared/civil_date.h"

#include <ctime>
#include <filesystem>
#include <random>
#include <sys/stat.h>

namespace qv::core {

std::string ExtractFileNameOnly(std::string_view fileName) {
    auto sep = fileName.find_last_of(":\\");
    auto start = sep == std::string_view::npos ? 0 : sep + 1;
    auto rest = fileName.substr(start);
    // Stops at the first '.', so "A.B.C" gives "A" and a name without a dot is returned whole.
    return std::string(rest.substr(0, rest.find('.')));
}

std::string ExtractFileExtOnly(std::string_view fileName) {
    auto dot = fileName.rfind('.');
    if (dot == std::string_view::npos) return {};
    // A separator after the last dot means the dot belongs to a directory, as in "C:\DIR.X\FILE",
    // which has no extension.
    if (fileName.find_first_of(":\\", dot) != std::string_view::npos) return {};
    return std::string(fileName.substr(dot + 1));
}

void MakePath(std::string& path, std::size_t maximum) {
    // With a maximum of 8, a path of 7 characters grows to 8 and one of 8 is left alone.
    if (path.empty() || path.size() >= maximum || path.back() == '\\') return;
    path += '\\';
}

std::string slash(std::string_view path) {
    std::string result(path);
    if (!result.empty() && result.back() != '\\') result += '\\';
    return result;
}

std::string getcurrentdir() {
    std::error_code ec;
    std::string dir = std::filesystem::current_path(ec).string();
    if (ec) return {};
    // The root directory already ends in '/' and must not get a second one.
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

std::string UniqueFilename(std::string_view path, std::string_view extension,
                           const RandomSource& random, const FileExists& exists) {
    static constexpr std::string_view kChars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXY";
    RandomSource pick = random;
    if (!pick) {
        pick = [](std::uint32_t bound) {
            static std::mt19937 engine{std::random_device{}()};
            return std::uniform_int_distribution<std::uint32_t>(0, bound - 1)(engine);
        };
    }
    FileExists taken = exists;
    if (!taken) {
        taken = [](const std::string& name) {
            std::error_code ec;
            return std::filesystem::exists(name, ec);
        };
    }
    // No separator is added, so a directory path must already end in one.
    auto end = path.find_last_not_of(' ');
    std::string base(end == std::string_view::npos ? std::string_view{} : path.substr(0, end + 1));
    std::string stem;
    while (stem.size() < kUniqueFilenameMaxStem) {
        // The remainder keeps the index in range even if a caller's source returns bound or more.
        stem += kChars[pick(static_cast<std::uint32_t>(kChars.size())) % kChars.size()];
        std::string name = base + stem + "." + std::string(extension);
        // Each taken name lengthens the stem by one character, so at most 64 names are tried. No
        // file is created.
        if (!taken(name)) return name;
    }
    return {};
}

double getfiledate(const std::string& hostPath) {
    struct stat info {};
    if (::stat(hostPath.c_str(), &info) != 0) return kNoFileDate;
    std::tm local{};
    std::time_t seconds = info.st_mtime;
    if (::localtime_r(&seconds, &local) == nullptr) return kNoFileDate;
    // Days from 1899-12-30 of the local calendar date.
    const std::int64_t days = serialDayFromCivil(local.tm_year + 1900L, static_cast<unsigned>(local.tm_mon + 1),
                                                 static_cast<unsigned>(local.tm_mday));
    // The time of day as a part of 86400 seconds: 18:00 gives 0.75, so 1970-01-01 18:00 returns
    // 25569.75.
    double fraction = (local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec) / 86400.0;
    return static_cast<double>(days) + fraction;
}

}  // namespace qv::core
