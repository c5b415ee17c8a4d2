/*
 * Tests the file store kept in the data dictionary: finding, loading and listing stored files, the
 * chooser's answers, and picking the program to run. The fixture builds a dictionary holding eight
 * small files and opens it with the store switched on. A find leaves the store positioned on its
 * record, which LoadStreamFromCBFld then reads, so the find has to come first.
 */
#include "core/program/run_time_globals.h"
#include "data/store/file_mgr_store.h"
#include "data/store/store_chooser.h"
#include "tests/data/dictionary/dict_fixture.h"

namespace qv::test {
namespace {

using namespace qv::data;

class Store : public ::testing::Test {
protected:
    void SetUp() override {
        auto content = fixtureContent();
        // The explicit length 10 keeps the zero byte and what follows it; built from the bare
        // literal, the string would stop after "menu".
        content.storeFiles = {{"MENU", "RWN", std::string("menu\0bytes", 10)},
                              {"MAIN", "RUN", "main"},
                              {"PAYROLL", "SRC", "source text"},
                              {"UTIL", "LIB", "lib"},
                              {"CUSTFORM", "DFM", "form"},
                              {"INVFORM", "DFM", "form2"},
                              {"REPORT", "RTM", "rtm"},
                              {"ODD", "IB", "part of LIB"}};
        ASSERT_TRUE(buildDictionary(dir.path(), content, oddColumnNames()).ok());
        DataDictPath = dir.path().string() + "/";
        UseFileMgr = true;
        std::string missing;
        ASSERT_TRUE(OpenDictFiles(cb, missing)) << missing;
        ASSERT_TRUE(core::FileMgrInUse);
    }
    void TearDown() override {
        CloseDictFiles(cb);
        // Both flags are globals and would otherwise carry over into later tests.
        UseFileMgr = false;
        core::FileMgrInUse = false;
        xbase::code4initUndo(c4);
    }
    TempDir dir;
    RecordingHost host;
    platform::ScopedHost scoped{host};
    // Declared before cb, which is built from it; members are initialised in the order of
    // declaration.
    xbase::CODE4* c4 = xbase::code4init();
    TCBMgr cb{c4};
};

TEST_F(Store, FindIgnoresDriveAndDirectory) {
    ASSERT_TRUE(FindMgrFile(cb, "C:\\APPS\\menu.rwn"));
    std::string bytes = "old";
    ASSERT_TRUE(LoadStreamFromCBFld(cb, bytes));
    EXPECT_EQ(bytes, std::string("menu\0bytes", 10));
    EXPECT_FALSE(FindMgrFile(cb, "MENU.RUN"));
    EXPECT_FALSE(FindMgrFile(cb, "MEN.RWN"));
    EXPECT_FALSE(FindMgrFile(cb, "MENU"));
}

TEST_F(Store, LoadersReadOnlyTheStoreWhileItIsInUse) {
    // A disk file of a name the store lacks is not seen, and a stored file needs no disk file.
    const std::string onDisk = (dir.path() / "DISKONLY.SRC").string();
    dir.write("DISKONLY.SRC", "disk");
    EXPECT_FALSE(FileExistsFM(cb, onDisk));
    EXPECT_FALSE(LoadFileBytes(cb, onDisk).has_value());
    EXPECT_TRUE(FileExistsFM(cb, (dir.path() / "PAYROLL.SRC").string()));
    EXPECT_EQ(LoadFileBytes(cb, "X:\\NOWHERE\\PAYROLL.SRC").value_or(""), "source text");

    // With the flag off the same calls look on disk, so both answers turn round: DISKONLY.SRC is
    // found, and PAYROLL.SRC, which is only in the store, is not.
    core::FileMgrInUse = false;
    EXPECT_TRUE(FileExistsFM(cb, onDisk));
    EXPECT_EQ(LoadFileBytes(cb, onDisk).value_or(""), "disk");
    EXPECT_FALSE(FileExistsFM(cb, (dir.path() / "PAYROLL.SRC").string()));
    // A directory of the name is no file, not an empty one.
    std::filesystem::create_directory(dir.path() / "FOLDER.SRC");
    EXPECT_FALSE(LoadFileBytes(cb, (dir.path() / "FOLDER.SRC").string()).has_value());
}

TEST_F(Store, ListingsFollowTheFileType) {
    using V = std::vector<std::string>;
    // RUN and SRC each take in a second extension, so their names keep it, while DFM names come
    // bare.
    EXPECT_EQ(ListStoreFiles(cb, "RUN"), (V{"MAIN.RUN", "MENU.RWN"}));
    EXPECT_EQ(ListStoreFiles(cb, "SRC"), (V{"PAYROLL.SRC", "UTIL.LIB"}));
    // Only the four enciphering inputs: "IB" is not one because it is part of "LIB".
    EXPECT_EQ(ListStoreFiles(cb, "ENC"), (V{"CUSTFORM.DFM", "INVFORM.DFM", "PAYROLL.SRC", "REPORT.RTM", "UTIL.LIB"}));
    EXPECT_EQ(ListStoreFiles(cb, "DFM"), (V{"CUSTFORM", "INVFORM"}));
    EXPECT_EQ(ListStoreFiles(cb, "XYZ"), V{});
}

// An answer is trimmed and gets the listed type only when it has no extension of its own, so
// MENU.RWN stays as typed. The flag of CheckChooserOk is true for saving: an unknown name is then
// fine and a known one asks before overwriting, while loading needs a known one.
TEST(ChooserAnswers, ResultsAndMessages) {
    EXPECT_EQ(ChooserResult("RUN", " MENU.RWN "), "MENU.RWN");
    EXPECT_EQ(ChooserResult("RUN", "MENU"), "MENU.RUN");
    EXPECT_EQ(ChooserResult("DFM", "CUSTFORM"), "CUSTFORM.DFM");
    const std::vector<std::string> items{"A.SRC", "B.SRC"};
    EXPECT_EQ(CheckChooserOk(false, "  ", items).message,
              "You must enter a file name here before the record will be loaded.");
    EXPECT_EQ(CheckChooserOk(true, "", items).message,
              "You must enter a file name here before the record will be saved.");
    EXPECT_EQ(CheckChooserOk(false, "C.SRC", items).message,
              "You must enter the name of a record that exists in the File Manager.");
    EXPECT_TRUE(CheckChooserOk(false, "A.SRC", items).close);
    EXPECT_TRUE(CheckChooserOk(true, "A.SRC", items).askOverwrite);
    EXPECT_TRUE(CheckChooserOk(true, "C.SRC", items).close);
}

// Gives back a preset answer and keeps what it was asked with; no answer stands for a cancelled
// dialog.
struct ScriptedDialog final : FMgrDialog {
    std::optional<std::string> answer;
    std::string caption, label;
    std::vector<std::string> items;
    std::optional<std::string> run(const std::string& c, const std::string& l, const std::vector<std::string>& i) override {
        caption = c;
        label = l;
        items = i;
        return answer;
    }
};

TEST_F(Store, LoadChooserPositionsTheStoreOnTheChoice) {
    ScriptedDialog dialog;
    dialog.answer = "CUSTFORM";
    EXPECT_EQ(GetLoadFromFileName(cb, dialog, "DFM", ""), "CUSTFORM.DFM");
    EXPECT_EQ(dialog.caption, "Load From File Manager");
    EXPECT_EQ(dialog.label, "Existing DFM files:");
    std::string bytes;
    ASSERT_TRUE(LoadStreamFromCBFld(cb, bytes));
    EXPECT_EQ(bytes, "form");
    dialog.answer.reset();
    // Without an answer the name comes back empty. The last argument is the caption; left empty,
    // as above, it gives way to the standard one.
    EXPECT_EQ(GetLoadFromFileName(cb, dialog, "RUN", "Run"), "");
    EXPECT_EQ(dialog.caption, "Run");
}

}  // namespace
}  // namespace qv::test

namespace qv::test {
namespace {

// The extension asked for does not decide: MENU.RUN finds the stored MENU.RWN, and the bare,
// lower-case main finds MAIN.RUN. PAYROLL is stored only as SRC, so it gives nothing.
TEST_F(Store, RunEntryPrefersTheStoredProgramOfEitherKind) {
    auto menu = data::StoreRunEntry(cb, "C:\\APPS\\MENU.RUN");
    ASSERT_TRUE(menu.has_value());
    EXPECT_EQ(menu->type, "RWN");
    EXPECT_EQ(menu->bytes, std::string("menu\0bytes", 10));
    auto main = data::StoreRunEntry(cb, "main");
    ASSERT_TRUE(main.has_value());
    EXPECT_EQ(main->type, "RUN");
    EXPECT_FALSE(data::StoreRunEntry(cb, "PAYROLL").has_value());
}

}  // namespace
}  // namespace qv::test
