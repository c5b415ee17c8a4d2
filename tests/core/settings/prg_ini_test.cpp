/*
 * Exercises a settings store that keeps its values either in an INI file or under a registry-style
 * key, with the same read and write calls for both. A store must be opened with OpenIni or OpenReg
 * before it holds anything, and opening the second kind replaces the first. The tests read the
 * results back through IniFile or a second store, to see what reached the disk.
 */
#include "core/settings/prg_ini.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace qv::core {
namespace {

TEST(ProgramSettingsStore, ClosedStoreGivesNeutralValuesAndDropsWrites) {
    test::TempDir dir;
    TQELIni ini(dir.path() / "registry.ini");
    EXPECT_FALSE(ini.Active());
    // A closed store answers 0, false or empty text and ignores the caller's default, unlike an
    // open store that lacks the key.
    EXPECT_EQ(ini.ReadInt("S", "N", 5), 0);
    EXPECT_FALSE(ini.ReadBool("S", "B", true));
    EXPECT_EQ(ini.ReadStr("S", "T", "dflt"), "");
    ini.WriteStr("S", "T", "lost");
    ini.Delete("S");
    // No file at all, so neither the constructor nor a dropped write creates registry.ini.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(ProgramSettingsStore, FileStoreTakesTheIniExtensionAndWritesAtOnce) {
    test::TempDir dir;
    TQELIni ini(dir.path() / "registry.ini");
    ASSERT_TRUE(ini.OpenIni(dir.path() / "APP.TXT"));
    EXPECT_TRUE(ini.Active());
    EXPECT_FALSE(ini.RegType());
    EXPECT_EQ(ini.ReadInt("Opt", "Count", 5), 5) << "an open store gives the default";
    ini.WriteInt("Opt", "Count", 7);
    ini.WriteBool("Opt", "On", true);
    ini.WriteStr("Names", "First", "Ann");
    {
        // Loaded while the store is still open, so the values must have been saved by the writes
        // themselves and not by Close.
        auto saved = platform::IniFile::load(dir.path() / "APP.INI");
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->readInteger("Opt", "Count", 0), 7);
        EXPECT_TRUE(saved->readBool("Opt", "On", false));
        EXPECT_EQ(saved->readString("Names", "First", ""), "Ann");
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "APP.TXT"));
    // Removes the whole section; Names stays as it was.
    ini.Delete("Opt");
    EXPECT_EQ(ini.ReadInt("Opt", "Count", 3), 3);
    EXPECT_EQ(ini.ReadStr("Names", "First", ""), "Ann");
}

TEST(ProgramSettingsStore, RegistryKeyAfterAFileClosesTheFile) {
    test::TempDir dir;
    TQELIni ini(dir.path() / "registry.ini");
    ASSERT_TRUE(ini.OpenIni(dir.path() / "APP.INI"));
    ini.WriteStr("S", "K", "file");
    ASSERT_TRUE(ini.OpenReg("Software\\Acme\\App"));
    EXPECT_TRUE(ini.RegType());
    EXPECT_EQ(ini.ReadStr("S", "K", "none"), "none") << "the file is no longer the store";
    ini.WriteStr("S", "K", "reg");
    ini.WriteInt("S", "N", 9);
    EXPECT_EQ(ini.ReadStr("S", "K", ""), "reg");
    TQELIni again(dir.path() / "registry.ini");
    // Leading and trailing backslashes make no difference: this opens the key written above.
    ASSERT_TRUE(again.OpenReg("\\Software\\Acme\\App\\"));
    EXPECT_EQ(again.ReadInt("S", "N", 0), 9);
    again.Delete("S");
    EXPECT_EQ(again.ReadInt("S", "N", 0), 0);
    ini.Close();
    EXPECT_FALSE(ini.Active());
    auto file = platform::IniFile::load(dir.path() / "APP.INI");
    ASSERT_TRUE(file);
    // Still the first value, so writing "reg" touched the key alone.
    EXPECT_EQ(file->readString("S", "K", ""), "file");
}

}  // namespace
}  // namespace qv::core
