/*
 * Checks the recent-programs list and the view-size settings through INI text, in memory for the
 * list and in temporary directories for the sizes. The list is stored and loaded again to compare
 * names. The size tests write a size, reload the file and read back both the single keys and the
 * size recognised from them.
 */
#include "screens/mainform/recent_files.h"
#include "screens/mainform/view_sizes.h"

#include "core/cipher/param_cipher.h"
#include "platform/settings/ini_file.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace qv::test {
namespace {

TEST(RecentFiles, NewestFirstAnyCaseAtMostTwenty) {
    ui::RecentFiles list;
    // P0 to P24 go in; the five oldest drop out, leaving P24 at the front and P5 at the back.
    for (int i = 0; i < 25; ++i) list.add("P" + std::to_string(i) + ".RWN");
    ASSERT_EQ(list.names().size(), 20u);
    EXPECT_EQ(list.names().front(), "P24.RWN");
    EXPECT_EQ(list.names().back(), "P5.RWN");
    // Matches P10.RWN despite the case, so the entry moves to the front in its new spelling and
    // the count stays 20.
    list.add("p10.rwn");
    EXPECT_EQ(list.names().size(), 20u);
    EXPECT_EQ(list.names().front(), "p10.rwn");
    // The predicate returns true for names to keep, so just P24.RWN goes.
    list.removeObsolete([](const std::string& n) { return n != "P24.RWN"; });
    EXPECT_EQ(list.names().size(), 19u);

    auto ini = platform::IniFile::parse("; kept\n[Setup]\nX=1\n");
    list.store(ini);
    ui::RecentFiles back;
    back.load(ini);
    EXPECT_EQ(back.names(), list.names());
    EXPECT_EQ(ini.readString("Setup", "X", ""), "1");
    // `back` still holds 19 names here, so loading the emptied list must replace them, not add to
    // them.
    list.clear();
    list.store(ini);
    back.load(ini);
    EXPECT_TRUE(back.names().empty());
}

TEST(ViewSizes, SmallOnA640ScreenShrinksTheScreen) {
    TempDir d;
    const auto file = d.write("QELPRO7.INI", "[QV5Win]\nVideo Rows=25\n");
    ASSERT_TRUE(ui::writeViewSize(file, ui::ViewSize::Small, 640));
    auto ini = platform::IniFile::load(file);
    ASSERT_TRUE(ini);
    EXPECT_EQ(ini->readInteger("QV5Win", "Font Size Reg", 0), 9);
    EXPECT_EQ(ini->readInteger("QV5Win", "Col Pixels", 0), 8);
    EXPECT_EQ(ini->readInteger("QV5Win", "Video Rows", 0), 25);  // not above 28: left alone
    EXPECT_EQ(ini->readInteger("QV5Win", "Video Cols", 0), 78);
    EXPECT_TRUE(ini->readBool("QV5Win", "Reduce Scrn Width", false));
    EXPECT_EQ(ui::currentViewSize(file), ui::ViewSize::Small);

    ASSERT_TRUE(ui::writeViewSize(file, ui::ViewSize::Large, 640));
    ini = platform::IniFile::load(file);
    EXPECT_EQ(ini->readInteger("QV5Win", "Row Pixels", 0), 24);
    EXPECT_EQ(ui::currentViewSize(file), ui::ViewSize::Large);
}

TEST(ViewSizes, TheSizeFileIsTheDataDirectorysInAnyCaseElseTheBareName) {
    TempDir d;
    // The directory is still empty, so the fallback is a relative name without the directory.
    EXPECT_EQ(ui::viewSizeFile(d.path().string() + "/"), std::filesystem::path("QELPRO7.INI"));
    d.write("qelpro7.ini", "");
    EXPECT_EQ(ui::viewSizeFile(d.path().string() + "/"), d.path() / "qelpro7.ini");
}

TEST(ViewSizes, ASettingsFileWithSecretsStaysOwnerOnly) {
    TempDir d;
    const auto file = d.write("QELPRO7.INI", "[User Options]\nCS Password=" + core::EncryptParamStr("pw") + "\n");
    ::chmod(file.c_str(), 0600);
    ASSERT_TRUE(ui::writeViewSize(file, ui::ViewSize::Medium, 1024));
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask drops the file-type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace qv::test
