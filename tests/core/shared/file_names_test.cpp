/*
 * Checks the splitting of paths, the handling of separators, unique temporary names and file
 * dates. UniqueFilename is driven in two ways: with injected random and exists callbacks, which
 * fix the sequence of candidates, and with its defaults against a real temporary directory. The
 * date test sets the file's modification time itself, so the expected day count does not depend on
 * when it runs.
 */
#include "core/shared/file_names.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <utime.h>

namespace qv::core {
namespace {

TEST(FileNames, NameAndExtensionParts) {
    struct Case {
        std::string name, nameOnly, extOnly;
    };
    // The name ends at the first dot and the extension starts after the last, so A.B.C gives A and
    // C and loses B. A backslash or a drive colon ends the directory, so the dot in DATA.OLD does
    // not count.
    const Case cases[] = {
        {"C:\\DATA\\PAYROLL.RUN", "PAYROLL", "RUN"},
        {"C:\\DATA\\PAYROLL.", "PAYROLL", ""},
        {"PAYROLL.RUN", "PAYROLL", "RUN"},
        {"C:PAYROLL.RUN", "PAYROLL", "RUN"},
        {"C:\\DATA.OLD\\PAYROLL", "PAYROLL", ""},
        {"C:\\DATA\\A.B.C", "A", "C"},
        {"C:\\DATA\\", "", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExtractFileNameOnly(c.name), c.nameOnly) << c.name;
        EXPECT_EQ(ExtractFileExtOnly(c.name), c.extOnly) << c.name;
    }
}

TEST(FileNames, SlashAndMakePath) {
    EXPECT_EQ(slash(""), "");
    EXPECT_EQ(slash("C:\\DATA"), "C:\\DATA\\");
    EXPECT_EQ(slash("C:\\DATA\\"), "C:\\DATA\\");

    struct Case {
        std::string path;
        std::size_t maximum;
        std::string expected;
    };
    const Case cases[] = {
        {"C:\\DATA", 79, "C:\\DATA\\"},
        {"C:\\DATA\\", 79, "C:\\DATA\\"},
        {"", 79, ""},
        {"C:\\DATA", 7, "C:\\DATA"},  // already at the maximum: no room
    };
    for (const auto& c : cases) {
        std::string path = c.path;
        MakePath(path, c.maximum);
        EXPECT_EQ(path, c.expected) << c.path;
    }
}

TEST(FileNames, CurrentDirEndsInSeparator) {
    auto dir = getcurrentdir();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '/');
    EXPECT_TRUE(std::filesystem::equivalent(dir, std::filesystem::current_path()));
}

TEST(FileNames, UniqueFilenameGrowsWhileTaken) {
    // The picks index the characters: 0 is '0', 10 is 'A', 34 is 'Y'. A taken name is extended,
    // not replaced: 0, then 0A, then 0AY, which is free at the third try.
    std::vector<std::uint32_t> picks = {0, 10, 34};
    std::size_t next = 0;
    auto random = [&](std::uint32_t bound) {
        EXPECT_EQ(bound, 35u);  // digits and A..Y
        return picks[next++ % picks.size()];
    };
    std::set<std::string> taken = {"C:\\TMP\\0.TMP", "C:\\TMP\\0A.TMP"};
    std::vector<std::string> tried;
    auto exists = [&](const std::string& name) {
        tried.push_back(name);
        return taken.count(name) > 0;
    };
    // The blanks after the base must go before the first character is added, or no candidate would
    // match the taken names.
    EXPECT_EQ(UniqueFilename("C:\\TMP\\   ", "TMP", random, exists), "C:\\TMP\\0AY.TMP");
    EXPECT_EQ(tried.size(), 3u);
}

TEST(FileNames, UniqueFilenameNeverUsesZ) {
    std::uint32_t counter = 0;
    auto random = [&](std::uint32_t bound) { return counter++ % bound; };
    auto alwaysTaken = [](const std::string&) { return true; };
    EXPECT_EQ(UniqueFilename("P", "X", random, alwaysTaken), "");  // gives up instead of looping
    std::set<char> seen;
    for (std::uint32_t i = 0; i < 35; ++i) {
        std::uint32_t fixed = i;
        // A size of 3 is one character plus ".E", so name[0] is the character that index i maps
        // to.
        auto name = UniqueFilename("", "E", [&](std::uint32_t) { return fixed; }, {});
        ASSERT_EQ(name.size(), 3u);
        seen.insert(name[0]);
    }
    EXPECT_EQ(seen.size(), 35u);
    EXPECT_EQ(seen.count('Z'), 0u);
    EXPECT_EQ(*seen.rbegin(), 'Y');
}

TEST(FileNames, UniqueFilenameOnDisk) {
    test::TempDir dir;
    auto base = dir.path().string() + "/";
    auto name = UniqueFilename(base, "TMP");
    ASSERT_FALSE(name.empty());
    EXPECT_FALSE(std::filesystem::exists(name));
    EXPECT_EQ(name.substr(name.size() - 4), ".TMP");
}

TEST(FileNames, FileDateIsADayCountOrTheMissingMarker) {
    test::TempDir dir;
    // The marker is the largest signed 32-bit integer, so a missing file compares as later than a
    // real date.
    EXPECT_EQ(getfiledate((dir.path() / "missing").string()), 2147483647.0);

    auto file = dir.write("A.TXT", "x");
    // 2000-01-01 12:00:00 local time is day 36526.5.
    std::tm local{};
    local.tm_year = 100;
    local.tm_mon = 0;
    local.tm_mday = 1;
    local.tm_hour = 12;
    // A negative tm_isdst lets mktime work out daylight saving for that date, which keeps noon at
    // noon in the local zone.
    local.tm_isdst = -1;
    std::time_t when = std::mktime(&local);
    utimbuf times{when, when};
    ASSERT_EQ(::utime(file.c_str(), &times), 0);
    EXPECT_DOUBLE_EQ(getfiledate(file.string()), 36526.5);
}

}  // namespace
}  // namespace qv::core
