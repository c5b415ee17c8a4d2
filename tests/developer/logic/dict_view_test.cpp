/*
 * Writes a small dictionary into a temporary directory and reads it back through DictView,
 * checking which files, fields and keys the view lists. The fixture builds the tables first and
 * then opens the view on them, so a test body starts with an open view. Opening a directory
 * without tables is checked apart from the fixture, whose setup would create them.
 */
#include "data/dictionary/dictionary_builder.h"
#include "developer/logic/dict_view.h"
#include "tests/support/recording_host.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using ui::dev::DictView;

// Offset and description keep their defaults here; a record that needs other values sets them
// afterwards.
data::DictFieldDef field(const char* name, char type, int size, int dec = 0) {
    data::DictFieldDef f;
    f.name = name;
    f.type = type;
    f.size = size;
    f.dec = dec;
    return f;
}

data::DictionaryContent viewerContent() {
    data::DictionaryContent c;
    data::DictFileDef cust;
    cust.buffName = "CUST";
    cust.fileName = "CUSTOMER";
    cust.compCode = "C  ";
    cust.fields = {field("CUSTNO", 'A', 4), field("CUSTNAME", 'A', 20)};
    cust.fields[1].description = "Name";
    cust.segments = {{"CUSTKEY", 1, "CUSTNO"}};
    data::DictFileDef late;   // its first field lies at offset 10, not 0
    late.buffName = "LATE";
    late.fileName = "LATEFILE";
    late.compCode = "C  ";
    late.fields = {field("LATEA", 'A', 5), field("LATEB", 'N', 6, 2)};
    late.fields[0].offset = 10;
    late.segments = {{"LATEKEY", 1, "LATEA"}, {"LATEKEY2", 2, "LATEB"}};
    data::DictFileDef empty;
    empty.buffName = "EMPTY";
    empty.fileName = "EMPTYF";
    empty.compCode = "C  ";
    // Copied once cust is complete, so it shares the file name CUSTOMER. It has to stay behind
    // cust in the list below, because the test expects that name once, with the buffer CUST.
    data::DictFileDef twin = cust;   // a second record of the same file name
    twin.buffName = "CUST2";
    twin.fields = {field("TWINFLD", 'A', 3)};
    twin.segments = {};
    c.files = {cust, late, empty, twin};
    return c;
}

class DictViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        data::DictBuildOptions options;
        options.registerDictionaryTables = false;
        ASSERT_TRUE(data::buildDictionary(dir.path(), viewerContent(), options).ok());
        std::string failed;
        // The tables must exist by now. A failed assertion in SetUp keeps the test body from
        // running on a view that is not open.
        ASSERT_TRUE(view.open(dir.path().string() + "/", false, failed)) << failed;
    }
    // Destruction runs in reverse order: the view goes before the directory that holds its tables,
    // and scoped before the host it was given.
    TempDir dir;
    RecordingHost host;
    platform::ScopedHost scoped{host};
    DictView view;
};

TEST_F(DictViewTest, FilesFieldsAndKeys) {
    const auto files = view.files();
    std::vector<std::string> names;
    for (const auto& f : files) names.push_back(f.fileName + "/" + f.bufferName);
    // One entry per file name (the first record's buffer), in file-name order.
    EXPECT_EQ(names, (std::vector<std::string>{"CUSTOMER/CUST", "EMPTYF/EMPTY", "LATEFILE/LATE"}));

    const auto fields = view.fields("CUST");
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0].name, "CUSTNO");
    EXPECT_EQ(fields[1].description, "Name");
    // Sizes and decimals come back as text, so the 20 given to field() is compared as a string.
    EXPECT_EQ(fields[1].size, "20");
    EXPECT_EQ(view.keys("CUST"), std::vector<std::string>{"CUSTKEY"});

    // A buffer whose first field is not at offset 0 still lists its fields.
    const auto late = view.fields("LATE");
    ASSERT_EQ(late.size(), 2u);
    EXPECT_EQ(late[0].name, "LATEA");
    EXPECT_EQ(late[1].dec, "2");
    EXPECT_EQ(view.keys("LATE"), (std::vector<std::string>{"LATEKEY", "LATEKEY2"}));

    EXPECT_TRUE(view.fields("EMPTY").empty());
    EXPECT_TRUE(view.keys("EMPTY").empty());
    ASSERT_NE(view.lookups(), nullptr);
}

TEST(DictViewOpen, MissingTableNamesItsPath) {
    TempDir dir;
    RecordingHost host;
    platform::ScopedHost scoped{host};
    DictView view;
    std::string failed;
    EXPECT_FALSE(view.open(dir.path().string() + "/", false, failed));
    EXPECT_EQ(failed, dir.path().string() + "/FILELOC.DBF");
    EXPECT_FALSE(view.isOpen());
}

}  // namespace
}  // namespace qv::test
