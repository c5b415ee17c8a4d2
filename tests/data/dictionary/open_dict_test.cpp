/*
 * Opens a data dictionary from disk and checks what happens when a table is missing, when the path
 * is too long or names a mapped drive, and when the file manager setting is on. Each test builds a
 * dictionary in its own temporary directory, changes the files or the globals, and then calls
 * OpenDictFiles. A failed open leaves the full path of the table in missing. Message boxes go to a
 * recording host, which also supplies the scripted answers.
 */
#include "core/program/run_time_globals.h"
#include "dict_fixture.h"

#include <filesystem>

namespace qv::test {
namespace {

using namespace qv::data;

class DictOpening : public ::testing::Test {
protected:
    // Must run before OpenDictFiles, since it sets the global DataDictPath. The trailing slash is
    // needed because table names are appended to the path as they are.
    void build(DictBuildOptions options = oddColumnNames()) {
        auto built = buildDictionary(dir.path(), fixtureContent(), options);
        ASSERT_TRUE(built.ok()) << built.error();
        DataDictPath = dir.path().string() + "/";
    }
    // The tables are closed before the CODE4 they were opened under is undone. The two file
    // manager flags are globals and would otherwise carry over into the next test.
    void TearDown() override {
        CloseDictFiles(cb);
        UseFileMgr = false;
        core::FileMgrInUse = false;
        xbase::code4initUndo(c4);
    }
    TempDir dir;
    RecordingHost host;
    platform::ScopedHost scoped{host};
    // Declared before cb, whose initializer takes this pointer.
    xbase::CODE4* c4 = xbase::code4init();
    TCBMgr cb{c4};
    std::string missing;
};

TEST_F(DictOpening, MissingFiledbfAnsweredOkGoesOnWithoutIt) {
    DictBuildOptions options = oddColumnNames();
    options.createFiledbf = false;
    build(options);
    // The answer is queued before the open, because the question is asked from inside
    // OpenDictFiles.
    host.scriptAnswer(platform::MsgResult::Ok);
    ASSERT_TRUE(OpenDictFiles(cb, missing));
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text,
              "You do not have a FILEDBF.DBF file.  Create one and exit from QEL Vantage 7i and try again.");
    EXPECT_EQ(host.boxes[0].caption, "");
    EXPECT_EQ(host.boxes[0].buttons, platform::MsgButtons::OkCancel);
    EXPECT_TRUE(DictFilesOpen);
    // With no FILEDBF table open the lookup gives an empty string, while ERRMSG shows that the
    // other tables were still opened.
    EXPECT_EQ(cb.GetFileDBFStr(2), "");
    EXPECT_TRUE(cb.ErrmsgHandle.FileOpen);
}

TEST_F(DictOpening, MissingFiledbfAnsweredCancelStopsWithItsPath) {
    DictBuildOptions options = oddColumnNames();
    options.createFiledbf = false;
    build(options);
    host.scriptAnswer(platform::MsgResult::Cancel);
    EXPECT_FALSE(OpenDictFiles(cb, missing));
    EXPECT_EQ(missing, DataDictPath + "FILEDBF.DBF");
}

TEST_F(DictOpening, AnotherMissingTableStopsWithItsPath) {
    build();
    std::filesystem::remove(dir.path() / "FILEKNUM.DBF");
    EXPECT_FALSE(OpenDictFiles(cb, missing));
    EXPECT_EQ(missing, DataDictPath + "FILEKNUM.DBF");
    // Only FILEDBF is optional enough to ask about: here the open just fails, and the box appears
    // when the caller passes the path to ReportDictOpenFailure.
    EXPECT_TRUE(host.boxes.empty());
    ReportDictOpenFailure(missing);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].caption, "Fatal Error");
    EXPECT_EQ(host.boxes[0].text, "Data dictionary file could not be opened: " + missing);
}

TEST_F(DictOpening, StoreOpensWhenTheSettingIsOn) {
    build();
    UseFileMgr = true;
    bool checked = false;
    setFileMgrMenuCheck([&](bool on) { checked = on; });
    ASSERT_TRUE(OpenDictFiles(cb, missing)) << missing;
    EXPECT_TRUE(core::FileMgrInUse);
    EXPECT_TRUE(checked);
    EXPECT_TRUE(cb.FileMgrHandle.FileOpen);
    // The callback holds a reference to the local checked, so it is taken out before that variable
    // goes away.
    setFileMgrMenuCheck({});
}

TEST_F(DictOpening, OverlongDictionaryPathIsAnErrorNotAnotherDirectory) {
    build();
    // The real directory's name cut at 128 characters must not be what is opened.
    std::string longPath = dir.path().string() + "/";
    while (longPath.size() <= kMaxDictPathLength) longPath += "x/";
    DataDictPath = longPath;
    EXPECT_FALSE(OpenDictFiles(cb, missing));
    // The reported path is the whole long one, ending in the table's name, which shows that
    // nothing was cut off on the way.
    EXPECT_EQ(missing, longPath + "FILELOC.DBF");
}

TEST_F(DictOpening, RelativeWindowsDictionaryPathResolvesThroughTheResolver) {
    build();
    platform::PathSettings settings;
    settings.drives['Q'] = dir.path();
    setDataPathResolver(platform::PathResolver(settings));
    DataDictPath = "Q:\\";
    EXPECT_TRUE(OpenDictFiles(cb, missing)) << missing;
    // The resolver is shared by the process, so the default one is put back for later tests.
    setDataPathResolver(platform::PathResolver());
}

}  // namespace
}  // namespace qv::test
