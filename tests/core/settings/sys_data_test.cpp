/*
 * Checks how settings files turn into the fields of TSysData and how its memory areas are shared
 * between processes. ReadSettings works on two parsed files plus regional values and needs no
 * disk, which readInto uses to feed it literal text. Create starts from a directory instead: it
 * finds the files there, reports unreadable colours in a message box and opens the areas, whose
 * size comes from the shared file. StringToColor is tested apart, since colour keys may hold names
 * or numbers.
 */
#include "core/settings/sys_data.h"

#include "core/memory/address_space.h"
#include "platform/settings/ini_file.h"
#include "tests/support/recording_host.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace qv::core {
namespace {

// The per-user text comes first and the shared text second. Both have the same type, so the
// compiler does not notice a swap.
void readInto(TSysData& s, std::string_view user, std::string_view shared) {
    s.ReadSettings(platform::IniFile::parse(user), platform::IniFile::parse(shared), RegionalValues{});
}

TEST(SysDataSettings, ScreenKeysAreClampedAndDefaulted) {
    // Too large a size is cut to 50 rows or 132 columns, but zero or less gives the default 30 and
    // 80, not the nearest limit. Font sizes are stored negated, 12 as -12. With the border on,
    // RowPixels is 5 more than the plain height: 12 gives 17 and 14 gives 19. No3d or
    // UseTerminalFont turns the border off and leaves 12.
    const struct {
        std::string_view ini;
        std::int32_t rows, cols, fontReg, rowPixels;
        bool borderOn;
    } cases[] = {
        {"", 30, 80, -9, 17, true},
        {"[QV5WIN]\nVideo Rows=60\nVideo Cols=200\n", 50, 132, -9, 17, true},
        {"[QV5WIN]\nVideo Rows=0\nVideo Cols=-4\n", 30, 80, -9, 17, true},
        {"[QV5WIN]\nFont Size Reg=0\n", 30, 80, -9, 17, true},
        {"[QV5WIN]\nFont Size Reg=12\nRow Pixels=14\n", 30, 80, -12, 19, true},
        {"[QV5WIN]\nNo3d=1\n", 30, 80, -9, 12, false},
        {"[QV5WIN]\nUseTerminalFont=True\n", 30, 80, -9, 12, false},
    };
    for (const auto& c : cases) {
        // A new object for each row, so no value from the row before can hide a missing default.
        TSysData s;
        readInto(s, c.ini, "");
        EXPECT_EQ(s.VideoRows, c.rows) << c.ini;
        EXPECT_EQ(s.VideoCols, c.cols) << c.ini;
        EXPECT_EQ(s.FontSizeReg, c.fontReg) << c.ini;
        EXPECT_EQ(s.RowPixels, c.rowPixels) << c.ini;
        EXPECT_EQ(s.BorderOn, c.borderOn) << c.ini;
    }
}

TEST(SysDataSettings, ColoursByNameNumberAndFallback) {
    TSysData s;
        readInto(s, 
        "[QV5WIN]\nNormalBkg=0\nEnterText=0\nBoxBkg=clRed\nBoxText=$00FF00\nDisplayBkg=purpleish\n"
        "[Color]\nEcolorBkg=clBlack\nMenuText=0x800000\nShadowBkg=clblack\n",
        "");
    EXPECT_EQ(s.NormalBkg, clBtnFace) << "black falls back for the backgrounds";
    EXPECT_EQ(s.EnterText, clBlack) << "and stays for the texts";
    EXPECT_EQ(s.BoxBkg, clRed);
    EXPECT_EQ(s.BoxText, 0x00FF00);
    EXPECT_EQ(s.DisplayBkg, clWindow);
    // Black given by name falls back just as the number 0 does.
    EXPECT_EQ(s.EcolorBkg, clYellow);
    // A TColor has blue in its high byte, so 0x800000 is the dark blue clNavy.
    EXPECT_EQ(s.MenuText, clNavy);
    // ShadowBkg keeps black, unlike the backgrounds above.
    EXPECT_EQ(s.ShadowBkg, clBlack);
    // Only text that cannot be read is listed. A black that was replaced by a default does not
    // count as bad.
    EXPECT_EQ(s.BadColorKeys, std::vector<std::string>{"DisplayBkg"});
}

TEST(SysDataSettings, BoxTablesAndTheirModifiers) {
    // Goes through uint8_t because codes above 127 do not fit a signed char; the bytes then
    // compare equal to those in the tables.
    const auto c = [](int v) { return static_cast<char>(static_cast<std::uint8_t>(v)); };
    // Table order: corners at 0, 2, 4 and 6, vertical lines at 1 and 5, horizontal lines at 3 and
    // 7, with the lower one at 3.
    const BoxTable single{c(218), c(179), c(192), c(196), c(217), c(179), c(191), c(196)};
    const BoxTable dbl{c(201), c(186), c(200), c(205), c(188), c(186), c(187), c(205)};
    {
        TSysData s;
        readInto(s, "", "");
        EXPECT_EQ(s.SingleLineBox, single);
        EXPECT_EQ(s.DoubleLineBox, dbl);
        // The default custom box takes its left and top lines from the single table and its right
        // and bottom lines from the double one; 212 and 183 are in neither.
        const BoxTable custom{c(218), c(179), c(212), c(205), c(188), c(186), c(183), c(196)};
        EXPECT_EQ(s.CustomBox, custom);
    }
    {
        TSysData s;
        // The keys hold decimal character codes, 43 for '+' and 61 for '=', and are read from the
        // shared file.
        readInto(s, "", "[QEL50]\nUpper Left Corner=43\nLower Horizontal=61\n");
        EXPECT_EQ(s.ULC, '+');
        EXPECT_EQ(s.CustomBox[0], '+');
        EXPECT_EQ(s.CustomBox[3], '=');
    }
    {
        TSysData s;
        // Both modifiers apply together: the double table becomes the single one, and then both
        // have blank corners.
        readInto(s, "[QV5WIN]\nRemove Box Corners=1\nConvert Box Chr=1\n", "");
        BoxTable blankCorners = single;
        blankCorners[0] = blankCorners[2] = blankCorners[4] = blankCorners[6] = ' ';
        EXPECT_EQ(s.DoubleLineBox, blankCorners);
        EXPECT_EQ(s.SingleLineBox, blankCorners);
    }
    {
        TSysData s;
        readInto(s, "[QV5WIN]\nRemove Vert Box Chr=1\n", "");
        EXPECT_EQ(s.DoubleLineBox[1], ' ');
        EXPECT_EQ(s.DoubleLineBox[5], ' ');
        EXPECT_EQ(s.DoubleLineBox[0], dbl[0]);
    }
    {
        TSysData s;
        readInto(s, "[QV5WIN]\nRemove All Box Chr=1\n", "");
        const BoxTable blank{' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
        EXPECT_EQ(s.CustomBox, blank);
    }
}

TEST(SysDataSettings, SharedFileKeysAndRegionalValues) {
    RegionalValues r;
    r.AMSpec = 'v';
    r.DollarChr = 'E';
    r.CommaChr = '.';
    r.DecChr = ',';
    r.DateType = 'D';
    TSysData s;
    s.ReadSettings(platform::IniFile::parse("[QEL50]\nYes=J\n"),
                   platform::IniFile::parse("[QEL50]\nYes=Oui\nNo=\nExtra Mem Area Size=0\nWeekStart=2\n"), r);
    // Only the first letter of "Oui" is kept.
    EXPECT_EQ(s.Yes, 'O') << "the shared file, not the per-user one";
    // A key that is present but empty counts as unset and gives the default.
    EXPECT_EQ(s.No, 'N');
    EXPECT_EQ(s.MemAreaSize, 0);
    EXPECT_EQ(s.WeekStart, 2);
    EXPECT_EQ(s.AMSpec, 'v');
    EXPECT_EQ(s.DollarChr, 'E');
    // With no key of its own here, the printer's currency sign follows the regional one.
    EXPECT_EQ(s.PrinterDollarChr, 'E');
    EXPECT_EQ(s.CommaChr, '.');
    EXPECT_EQ(s.DecChr, ',');
    EXPECT_EQ(s.DateType, 'D');
}

TEST(SysDataCreate, PerUserFileSuppliesScreenKeysAndBadColourWarnsOnce) {
    test::TempDir dir;
    // Written in lower case here and in upper case in the next test, yet Create finds both.
    dir.write("qelpro7.ini", "[QV5WIN]\nVideo Rows=25\n[QEL50]\nExtra Mem Area Size=0\nUpper Left Corner=43\n");
    dir.write("QVANN.INI", "[QV5WIN]\nVideo Rows=40\nNormalBkg=nonsense\nBoxBkg=junk\n[QEL50]\nUpper Left Corner=35\n");
    test::RecordingHost host;
    // Sends message boxes to the recorder for the rest of the test, so they can be counted and
    // read.
    platform::ScopedHost scoped(host);
    TSysData s;
    SysDataInput in;
    in.iniPath = dir.path();
    in.userConfigFile = "QVANN.INI";
    in.dfltPath = dir.path().string() + "/";
    s.Create(in);
    EXPECT_TRUE(s.Successful);
    EXPECT_EQ(s.VideoRows, 40);
    // 43 from the shared file wins over the per-user 35, while the row count above came from the
    // per-user file.
    EXPECT_EQ(s.ULC, '+');
    EXPECT_EQ(s.MemAreaAllocated, 0u);
    EXPECT_EQ(s.memArea(1), nullptr);
    // Two bad colours share one box.
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_NE(host.boxes[0].text.find("NormalBkg, BoxBkg"), std::string::npos) << host.boxes[0].text;
}

TEST(SysDataCreate, AreasAreSharedWithAnotherProcess) {
    test::TempDir dir;
    dir.write("QELPRO7.INI", "[QEL50]\nExtra Mem Area Size=2\n");
    SysDataInput in;
    in.iniPath = dir.path();
    in.dfltPath = dir.path().string() + "/";
    TSysData s;
    s.Create(in);
    // The setting counts units of 1024 bytes, so 2 gives 2048. Areas are numbered 1 to 4, and
    // other numbers give null.
    ASSERT_EQ(s.MemAreaAllocated, 2048u);
    for (int i = 1; i <= 4; ++i) {
        ASSERT_NE(s.memArea(i), nullptr) << i;
        // Reached through the program address space, checked over the whole area.
        auto bytes = addressSpace().bytes(s.memArea(i)->loc, 2048);
        // Marks the first and last byte, with the area's own digit in front, so swapped or short
        // areas show up in the child.
        bytes[0] = static_cast<std::uint8_t>('0' + i);
        bytes[2047] = 'E';
    }
    EXPECT_EQ(s.memArea(0), nullptr);
    EXPECT_EQ(s.memArea(5), nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        TSysData child;
        // The child opens the areas through its own Create, not through the object it inherited
        // from the fork.
        child.Create(in);
        // The exit code carries the result, because failures recorded in the child never reach the
        // parent's test report: 11 to 14 for a missing area, 21 to 24 for wrong marks, so 23 means
        // area 3.
        int rc = 0;
        for (int i = 1; i <= 4 && rc == 0; ++i) {
            const auto* a = child.memArea(i);
            if (!a) rc = 10 + i;
            else {
                auto b = addressSpace().bytes(a->loc, 2048);
                if (b[0] != '0' + i || b[2047] != 'E') rc = 20 + i;
                b[1] = 'c';
            }
        }
        // Called by hand, since _exit runs no destructors.
        child.FreeMemAreas();
        ::_exit(rc);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The exit status means something only after a normal exit, so this check comes first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The child's write is visible here, which shows that sharing works in both directions.
    EXPECT_EQ(addressSpace().bytes(s.memArea(3)->loc, 2)[1], 'c');

    // Another size for the same directory is refused with a clear message, and no area opens.
    dir.write("QELPRO7.INI", "[QEL50]\nExtra Mem Area Size=3\n");
    test::RecordingHost host;
    platform::ScopedHost scoped(host);
    TSysData other;
    other.Create(in);
    EXPECT_EQ(other.memArea(1), nullptr);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_NE(host.boxes[0].text.find("3072"), std::string::npos) << host.boxes[0].text;
}

// Names ignore case and surrounding blanks; numbers may be decimal or hexadecimal after $ or 0x. A
// negative number keeps its 32-bit pattern: -16777201 plus 2^32 is 0xFF00000F. The whole text must
// be readable, so "12x" and a lone "$" give no colour.
TEST(Colors, NamesAndNumbers) {
    const struct {
        std::string_view text;
        std::optional<TColor> value;
    } cases[] = {
        {"clBtnFace", clBtnFace}, {"CLWINDOW", clWindow}, {" clYellow ", clYellow}, {"255", 255},
        {"$FF", 255}, {"0x10", 16}, {"-16777201", static_cast<TColor>(0xFF00000Fu)}, {"", std::nullopt},
        {"clNoSuch", std::nullopt}, {"12x", std::nullopt}, {"$", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(StringToColor(c.text), c.value) << c.text;
}

}  // namespace
}  // namespace qv::core
