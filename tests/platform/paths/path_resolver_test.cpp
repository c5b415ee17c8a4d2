#include "platform/paths/path_resolver.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <climits>

namespace qv::platform {
namespace {
namespace fs = std::filesystem;

// A data directory as it lands on Linux: names in mixed case, as copied.
class PathResolverTest : public ::testing::Test {
protected:
    PathResolverTest() {
        dir.write("data/Cust.Dat", "c");
        dir.write("data/Reports/Month.RPT", "r");
        dir.write("data/both/file.txt", "lower");
        dir.write("data/both/FILE.TXT", "upper");
        dir.write("data/both/File.txt", "mixed");
        dir.write("other/Drive.D", "d");
        dir.write("work/Sub/prog.run", "p");
        dir.write("outside/secret", "s");
        settings.defaultRoot = dir.path() / "data";
        settings.unmappedDrivesToDefaultRoot = true;
        settings.drives['D'] = dir.path() / "other";
        settings.base = dir.path() / "work";
    }
    fs::path at(const char* relative) const { return dir.path() / relative; }

    test::TempDir dir;
    PathSettings settings;
};

TEST_F(PathResolverTest, MapsWindowsNamesOntoTheDisk) {
    const PathResolver resolver(settings);
    struct Case { const char* name; const char* expected; };
    const Case cases[] = {
        {"C:\\CUST.DAT", "data/Cust.Dat"},                 // unmapped drive: the default root
        {"c:/cust.dat", "data/Cust.Dat"},                  // either separator, any case
        {"C:\\REPORTS\\MONTH.RPT", "data/Reports/Month.RPT"},
        {"C:\\reports/month.rpt", "data/Reports/Month.RPT"},
        {"\\Reports\\Month.rpt", "data/Reports/Month.RPT"},
        {"C:CUST.DAT", "data/Cust.Dat"},
        {"D:\\DRIVE.D", "other/Drive.D"},                  // mapped drive
        {"d:drive.d", "other/Drive.D"},
        {"SUB\\PROG.RUN", "work/Sub/prog.run"},            // relative: against the base
        {".\\sub\\.\\PROG.RUN", "work/Sub/prog.run"},
        {"..\\DATA\\CUST.DAT", "data/Cust.Dat"},           // relative names may climb
        {"C:\\..\\..\\CUST.DAT", "data/Cust.Dat"},         // a drive root stops ".."
        {"C:\\REPORTS\\..\\CUST.DAT", "data/Cust.Dat"},
        {"C:\\BOTH\\FILE.TXT", "data/both/FILE.TXT"},      // an exact match wins
        {"C:\\BOTH\\file.txt", "data/both/file.txt"},
        {"C:\\BOTH\\FiLe.TxT", "data/both/FILE.TXT"},      // else the first in name order
        // Not there yet: existing directories matched, the rest kept as given.
        {"C:\\REPORTS\\NEW.RPT", "data/Reports/NEW.RPT"},
        {"C:\\NEWDIR\\Sub\\NEW.DAT", "data/NEWDIR/Sub/NEW.DAT"},
        {"C:\\NEWDIR\\..\\CUST.DAT", "data/Cust.Dat"},
        {"C:\\DATA\\", "data/DATA"},
        {"C:\\CUST.DAT   ", "data/Cust.Dat"},               // padded, as from a fixed-size field
        {"C:\\REPORTS. \\MONTH.RPT.", "data/Reports/Month.RPT"},
        {"C:\\NEW.DAT  ", "data/NEW.DAT"},
    };
    for (const auto& c : cases) {
        const auto r = resolver.resolve(c.name);
        ASSERT_TRUE(r.ok()) << c.name << ": " << r.error();
        EXPECT_EQ(*r, at(c.expected)) << c.name;
    }
}

TEST_F(PathResolverTest, LinuxPathsStayAbsolute) {
    const PathResolver resolver(settings);
    const fs::path file = at("data/Cust.Dat");
    EXPECT_EQ(resolver.resolve(file.string()).value(), file);
    EXPECT_EQ(resolver.resolve(file.string() + " ").value(), file.string() + " ");   // blanks are part of a Linux name
    // The lookup still applies below the root, so a Linux path in another case finds it too.
    std::string upper = (dir.path() / "data" / "CUST.DAT").string();
    EXPECT_EQ(resolver.resolve(upper).value(), file);
}

TEST_F(PathResolverTest, TheResultIsUtf8OnTheDisk) {
    dir.write("data/Caf\xC3\xA9.dat", "x");    // on disk in UTF-8
    const PathResolver resolver(settings);
    // The program's name is CP1252, and in other case.
    EXPECT_EQ(resolver.resolve("C:\\CAF\xC9.DAT").value(), at("data/Caf\xC3\xA9.dat"));
    EXPECT_EQ(resolver.resolve("C:\\NEU\xC9.DAT").value(), at("data/NEU\xC3\x89.DAT"));
    // Three bytes on the disk for one character of the program's name (the euro sign).
    dir.write("data/\xE2\x82\xAC\xE2\x82\xAC" "a", "x");
    EXPECT_EQ(resolver.resolve("C:\\\x80\x80" "A").value(), at("data/\xE2\x82\xAC\xE2\x82\xAC" "a"));
}

TEST_F(PathResolverTest, ClearErrors) {
    settings.defaultRoot.clear();
    const PathResolver resolver(settings);
    struct Case { std::string name; const char* message; };
    const Case cases[] = {
        {"", "Empty file name"},
        {std::string("A\0B", 3), "Invalid file name"},
        {"D:\\NEW\nLINE.TXT", "control character"},
        {"D:\\TAB\tNAME", "control character"},
        {"/tmp/x\x1B[31m", "control character"},
        {"C:\\CUST.DAT", "Drive C: is not mapped to a directory"},
        {"\\CUST.DAT", "No directory for the root of"},
        {"\\\\server\\share\\x", "Network file names are not supported"},
        {"D:\\" + std::string(300, 'A'), "File name too long"},
        {"D:\\" + std::string(PATH_MAX + 10, 'A'), "File name too long"},
        {"D:" + [] { std::string s; for (int i = 0; i < PATH_MAX / 4; ++i) s += "\\ABC"; return s; }(), "File name too long"},
    };
    for (const auto& c : cases) {
        const auto r = resolver.resolve(c.name);
        ASSERT_FALSE(r.ok()) << c.name;
        EXPECT_NE(r.error().find(c.message), std::string::npos) << r.error();
    }
}

TEST_F(PathResolverTest, NamesFromOutsideStayInsideTheirRoots) {
    fs::create_symlink(at("outside"), at("data/Link"));
    fs::create_symlink(at("outside/none"), at("data/Dangling"));
    fs::create_symlink(at("data/Reports"), at("other/ToReports"));
    const PathResolver resolver(settings);
    const std::vector<fs::path> roots{at("data"), at("other")};

    struct Case { const char* name; bool allowed; };
    const Case cases[] = {
        {"C:\\CUST.DAT", true},
        {"C:\\NEWDIR\\NEW.DAT", true},
        {"D:\\TOREPORTS\\MONTH.RPT", true},          // a link that stays inside
        {"C:\\..\\OUTSIDE\\SECRET", true},           // the drive root stops "..": data/OUTSIDE/SECRET
        {"..\\OUTSIDE\\SECRET", false},              // relative, climbing out of the base
        {"SUB\\PROG.RUN", false},                    // the base itself is not a root here
        {"C:\\LINK\\SECRET", false},                 // a link that leads out
        {"C:\\LINK\\NEW", false},
        {"C:\\DANGLING", false},                     // a create would follow it out
        {"/etc/passwd", false},
    };
    for (const auto& c : cases) {
        const auto r = resolver.resolveWithin(c.name, roots);
        EXPECT_EQ(r.ok(), c.allowed) << c.name << ": " << r.error();
        if (!c.allowed && !r.ok()) {
            EXPECT_NE(r.error().find(c.name), std::string::npos) << r.error();
        }
    }
    // Without roots the same names resolve.
    EXPECT_EQ(resolver.resolve("C:\\LINK\\SECRET").value(), at("data/Link/secret"));
    EXPECT_EQ(resolver.resolve("..\\OUTSIDE\\SECRET").value(), at("outside/secret"));
}

TEST(PathResolver, WithoutABaseRelativeNamesUseTheCurrentDirectory) {
    const PathResolver resolver;
    EXPECT_EQ(resolver.resolve("NO_SUCH_FILE.XYZ").value(), fs::current_path() / "NO_SUCH_FILE.XYZ");
}

// Letters reach the disk only through the drive roots; any other letter is refused by name.
TEST_F(PathResolverTest, DriveLettersMapOnlyThroughTheDriveRoots) {
    settings.unmappedDrivesToDefaultRoot = false;
    const PathResolver resolver(settings);
    const auto refused = resolver.resolve("C:\\CUST.DAT");
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().find("Drive C: is not mapped"), std::string::npos) << refused.error();
    EXPECT_NE(refused.error().find("[Drive Roots]"), std::string::npos) << refused.error();
    EXPECT_EQ(resolver.resolve("D:\\DRIVE.D").value(), at("other/Drive.D"));  // the caller's own table
    setDriveRoots({{'C', dir.path() / "data"}});
    EXPECT_EQ(resolver.resolve("c:\\cust.dat").value(), at("data/Cust.Dat"));
    EXPECT_EQ(resolver.resolve("C:\\..\\..\\CUST.DAT").value(), at("data/Cust.Dat"));  // its root stops ".."
    EXPECT_FALSE(resolver.resolve("E:\\CUST.DAT").ok());
    setDriveRoots({});
}

}  // namespace
}  // namespace qv::platform
