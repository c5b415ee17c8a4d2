/*
 * Checks a registry-like store of key paths and named values that is kept in a settings file. The
 * tests first settle where the file lives, then how key paths are matched, then what a save puts
 * on disk and what deletion removes. A store is opened either by program name, which goes through
 * the XDG and HOME variables, or directly on a given file. Changes reach the disk through save(),
 * so the reading-back test saves before it opens a second store.
 */
#include "platform/settings/registry_store.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

namespace qv::platform {
namespace {

using test::ScopedEnv;

TEST(RegistryStore, FileLivesUnderTheXdgConfigDirectory) {
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", "/cfg");
        EXPECT_EQ(RegistryStore::defaultFile("qv7runtime").value(), "/cfg/qv7runtime/registry.ini");
    }
    {
        // A relative XDG_CONFIG_HOME is ignored, as the XDG rules ask, and the path falls back to
        // .config under HOME.
        ScopedEnv xdg("XDG_CONFIG_HOME", "relative/ignored");
        ScopedEnv home("HOME", "/home/u");
        EXPECT_EQ(RegistryStore::defaultFile("qv7runtime").value(), "/home/u/.config/qv7runtime/registry.ini");
    }
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
        ScopedEnv home("HOME", nullptr);
        // Without either variable there is no base directory, and the result is an error instead
        // of a path relative to the current directory.
        EXPECT_FALSE(RegistryStore::defaultFile("qv7runtime").ok());
    }
    // The name becomes a directory in the path, so one that climbs out with ".." is refused, as is
    // an empty one.
    EXPECT_FALSE(RegistryStore::defaultFile("../escape").ok());
    EXPECT_FALSE(RegistryStore::defaultFile("").ok());
}

TEST(RegistryStore, KeyPathsMatchInAnySpelling) {
    EXPECT_EQ(RegistryStore::normalizeKey("\\Software\\Velmor\\QEL Pro 7\\"), "Software\\Velmor\\QEL Pro 7");
    // Doubled backslashes collapse to one and a forward slash counts as a separator.
    EXPECT_EQ(RegistryStore::normalizeKey("Software\\\\Velmor/DevLoc"), "Software\\Velmor\\DevLoc");

    test::TempDir dir;
    auto store = RegistryStore::openFile(dir.path() / "registry.ini");
    ASSERT_TRUE(store.ok());
    ASSERT_TRUE(store->writeString("Software\\Velmor\\QEL Pro 7\\DevLoc", "Path", "/srv/app/"));
    EXPECT_EQ(store->value("\\software\\velmor\\qel pro 7\\devloc\\", "PATH"), "/srv/app/");
    EXPECT_EQ(store->readInteger("Software\\Velmor\\QEL Pro 7\\DevLoc", "Count", 3), 3);
    // Nothing was written to this key itself; it exists because a key below it does.
    EXPECT_TRUE(store->keyExists("Software\\Velmor"));
    EXPECT_FALSE(store->keyExists("Software\\Vel"));   // a key name, not a text prefix
    EXPECT_EQ(store->valueNames("Software\\Velmor\\QEL Pro 7\\DevLoc"), std::vector<std::string>{"Path"});
}

TEST(RegistryStore, SavesOwnerOnlyAndReadsBack) {
    test::TempDir dir;
    ScopedEnv xdg("XDG_CONFIG_HOME", dir.path().c_str());
    {
        // The block ends the first store's life, so the values read further down come from the
        // file.
        auto store = RegistryStore::open("qv7runtime");
        ASSERT_TRUE(store.ok()) << store.error();
        ASSERT_TRUE(store->writeString("Software\\Velmor\\QEL Pro 7\\DevLoc", "Path", "/srv/app/"));
        ASSERT_TRUE(store->writeBool("Software\\Velmor\\QEL Pro 7\\Options", "Sound", true));
        ASSERT_TRUE(store->save().ok());
    }
    const auto file = dir.path() / "qv7runtime" / "registry.ini";
    // Each key path is one section header in full, and the save also had to create the qv7runtime
    // directory.
    EXPECT_EQ(test::readFile(file),
              "[Software\\Velmor\\QEL Pro 7\\DevLoc]\r\nPath=/srv/app/\r\n"
              "[Software\\Velmor\\QEL Pro 7\\Options]\r\nSound=1\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    auto again = RegistryStore::open("qv7runtime");
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again->readString("Software\\Velmor\\QEL Pro 7\\DevLoc", "Path", ""), "/srv/app/");
    EXPECT_TRUE(again->readBool("Software\\Velmor\\QEL Pro 7\\Options", "Sound", false));
}

TEST(RegistryStore, DeletingAKeyTakesItsSubkeysOnly) {
    test::TempDir dir;
    auto store = RegistryStore::openFile(dir.path() / "registry.ini");
    ASSERT_TRUE(store.ok());
    ASSERT_TRUE(store->writeString("Software\\A", "v", "1"));
    ASSERT_TRUE(store->writeString("Software\\A\\B", "v", "2"));
    ASSERT_TRUE(store->writeString("Software\\AB", "v", "3"));
    // Software\A\B goes along with its parent, while Software\AB merely starts with the same
    // letters and must stay.
    EXPECT_TRUE(store->deleteKey("software\\a"));
    EXPECT_FALSE(store->keyExists("Software\\A"));
    EXPECT_EQ(store->value("Software\\AB", "v"), "3");
    EXPECT_TRUE(store->deleteValue("Software\\AB", "V"));
    EXPECT_FALSE(store->deleteValue("Software\\AB", "v"));
    // A lone backslash normalizes to an empty path, which has no section to write to.
    EXPECT_FALSE(store->writeString("\\", "v", "x"));   // no key at all
}

}  // namespace
}  // namespace qv::platform
