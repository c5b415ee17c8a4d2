/*
 * Checks the text-only handling of Windows file names: splitting into directory, stem and
 * extension, replacing the extension, and reading the drive letter. The names are plain strings
 * and no file is created for them.
 */
#include "platform/paths/windows_name.h"

#include <gtest/gtest.h>

namespace qv::platform {
namespace {

TEST(WindowsName, Split) {
    struct Case { const char* name; const char* directory; const char* stem; const char* extension; };
    const Case cases[] = {
        {"C:\\DATA\\CUST.DAT", "C:\\DATA\\", "CUST", "DAT"},
        {"C:/data/cust.dat", "C:/data/", "cust", "dat"},
        {"C:CUST.DAT", "C:", "CUST", "DAT"},
        {"CUST", "", "CUST", ""},
        {"CUST.", "", "CUST", ""},
        {"A.B\\CUST", "A.B\\", "CUST", ""},      // a dot in a directory is not an extension
        {"ARCH.TAR.GZ", "", "ARCH.TAR", "GZ"},
        {"C:\\DATA\\", "C:\\DATA\\", "", ""},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        // The directory keeps its closing separator or colon, and the extension loses its dot, so
        // "CUST." and "CUST" split alike.
        const WindowsNameParts p = splitWindowsName(c.name);
        EXPECT_EQ(p.directory, c.directory) << c.name;
        EXPECT_EQ(p.stem, c.stem) << c.name;
        EXPECT_EQ(p.extension, c.extension) << c.name;
    }
    EXPECT_EQ(windowsFileName("C:\\DATA/CUST.DAT"), "CUST.DAT");
}

TEST(WindowsName, ChangeExtensionAndDrive) {
    EXPECT_EQ(changeWindowsExtension("C:\\APP\\SETTINGS.TXT", "INI"), "C:\\APP\\SETTINGS.INI");
    EXPECT_EQ(changeWindowsExtension("C:\\A.B\\SETTINGS", "INI"), "C:\\A.B\\SETTINGS.INI");
    // An empty extension takes the dot away too.
    EXPECT_EQ(changeWindowsExtension("CUST.DAT", ""), "CUST");
    EXPECT_EQ(windowsDriveLetter("d:\\x"), 'D');
    // Zero means no drive: a digit does not count as a letter, nor does a letter without a colon.
    EXPECT_EQ(windowsDriveLetter("1:\\x"), 0);
    EXPECT_EQ(windowsDriveLetter("D"), 0);
}

}  // namespace
}  // namespace qv::platform
