// Dictionary fields in a compiled source, looked up in a real dictionary built by the
// dictionary builder.
#include <gmock/gmock.h>

#include "compile_fixture.h"
#include "library/compiledict/installed_dictionary.h"
#include "data/dictionary/dictionary_builder.h"
#include "tests/support/temp_dir.h"

namespace qv::test {
namespace {

// Defaults let a call stop at the last value it needs. CUSTNAME passes dec 0 only to reach upcase,
// and ORDLINE passes 0 and false to reach its three array elements.
data::DictFieldDef field(std::string name, char type, int size, int dec = 0, bool upcase = false, int arrayEle = 0) {
    data::DictFieldDef f;
    f.name = std::move(name);
    f.type = type;
    f.size = size;
    f.dec = dec;
    f.upcase = upcase;
    f.arrayEle = arrayEle;
    return f;
}

// A keyed file CUST and an xBase table ORD, whose ORDLINE array takes three columns.
class CompiledWithDictionary : public CompiledProgram {
protected:
    // The order matters: the builder writes the dictionary into dir_, open reads it back from
    // there, and only then does the compiler get its lookups. A failed ASSERT leaves SetUp early,
    // with dict_ still null, and TearDown copes with that.
    void SetUp() override {
        CompiledProgram::SetUp();
        data::DictionaryContent content;
        data::DictFileDef cust;
        cust.buffName = "CUST";
        cust.fileName = "CUSTOMER";
        cust.compCode = "B01";
        // Field order fixes the positions in the record: CUSTNO, type R, takes 4 bytes although
        // its display size is 10, so CUSTNAME starts at position 4.
        cust.fields = {field("CUSTNO", 'R', 10), field("CUSTNAME", 'A', 30, 0, true), field("BALANCE", 'N', 12, 2)};
        cust.segments = {{"CUSTNO", 1, "CUSTNO"}};
        content.files.push_back(cust);
        data::DictFileDef ord;
        ord.buffName = "ORD";
        ord.fileName = "ORDERS";
        ord.compCode = "C  ";
        // CUST leaves recType at its default. The tests expect DBFField on the fields of ORD and
        // not on CUSTNO.
        ord.recType = 'C';
        ord.fields = {field("ORDNO", 'R', 10), field("ORDLINE", 'A', 12, 0, false, 3), field("ORDQTY", 'I', 5)};
        content.files.push_back(ord);
        auto built = data::buildDictionary(dir_.path(), content);
        ASSERT_TRUE(built.ok()) << built.error();
        std::string missing;
        dict_ = data::InstalledDictionary::open(dir_.path(), missing);
        ASSERT_TRUE(dict_) << missing;
        // The compiler is given a raw pointer into dict_, so dict_ has to stay open for as long as
        // the compiler may look up names.
        compiler_.setDictionary(&dict_->lookups());
    }
    void TearDown() override {
        // Detach first, then close: resetting dict_ first would leave the compiler pointing at
        // destroyed lookups.
        compiler_.setDictionary(nullptr);
        dict_.reset();
        CompiledProgram::TearDown();
    }

    // Declared before dict_ and so destroyed after it, which keeps the directory in place while
    // the dictionary is open.
    TempDir dir_;
    std::unique_ptr<data::InstalledDictionary> dict_;
};

TEST_F(CompiledWithDictionary, UsedAndDuplicatedFieldsComeFromTheDictionary) {
    // CUSTNAME and CUSTNO have no DEFINE of their own, so the dictionary is the only place their
    // specs can come from.
    ASSERT_TRUE(compile({"DEFINE COPY DUP CUSTNAME", "COPY = CUSTNAME", "DEFINE K TYPE R", "K = CUSTNO"}))
        << ::testing::PrintToString(messages());
    const core::TFldSpec name = prg_->GetFieldDirectRT(prg_->FindFldByName("CUSTNAME"));
    EXPECT_TRUE(name.FileFld);
    EXPECT_EQ(name.Typ, 'A');
    // The unary plus passes a promoted copy of the member, so no reference to the field inside the
    // spec is bound.
    EXPECT_EQ(+name.Dsize, 30);
    EXPECT_EQ(+name.Pos, 4u) << "after the 4-byte CUSTNO";
    EXPECT_TRUE(name.UpcaseFlg);
    // DBFBuffer is length-prefixed: byte 0 holds the count and the characters start at byte 1.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(name.DBFBuffer + 1), name.DBFBuffer[0]), "CUST");
    EXPECT_EQ(prg_->GetFieldDirectRT(prg_->FindFldByName("CUSTNO")).KeyNum, 1);

    const core::TFldSpec copy = prg_->GetFieldDirectRT(prg_->FindFldByName("COPY"));
    // DUP takes over type, size and the upcase flag but not the tie to the file, so COPY is an
    // ordinary program field.
    EXPECT_FALSE(copy.FileFld);
    EXPECT_EQ(copy.Typ, 'A');
    EXPECT_EQ(+copy.Isize, 30);
    EXPECT_TRUE(copy.UpcaseFlg);
}

TEST_F(CompiledWithDictionary, NameInNeitherPlaceIsReported) {
    EXPECT_FALSE(compile({"DEFINE K TYPE R", "K = NOWHERE"}));
    EXPECT_THAT(messages(), ::testing::ElementsAre(
                                "This field was used in the program.  It must be either DEFINEd or in the Data Dictionary: NOWHERE        "));
}

TEST_F(CompiledWithDictionary, XbaseFieldsStartAtTheirFirstColumn) {
    // Every field checked below has to be used in a statement, because that is what brings it from
    // the dictionary into the program. L is alpha so that it can take ORDLINE.
    ASSERT_TRUE(compile({"DEFINE K TYPE R", "K = ORDNO", "K = ORDQTY", "DEFINE L TYPE A SIZE 12", "L = ORDLINE",
                         "K = CUSTNO"}))
        << ::testing::PrintToString(messages());
    struct Case {
        const char* name;
        bool xbase;
        // Each array element takes a column: ORDNO is column 1, ORDLINE columns 2 to 4, so ORDQTY
        // starts at 5. CUSTNO is no xBase field and keeps 0.
        int start;
    } cases[] = {{"ORDNO", true, 1}, {"ORDLINE", true, 2}, {"ORDQTY", true, 5}, {"CUSTNO", false, 0}};
    for (const auto& c : cases) {
        const std::int32_t i = prg_->FindFldByName(c.name);
        ASSERT_GE(i, 0) << c.name;
        const core::TFldSpec f = prg_->GetFieldDirectRT(i);
        EXPECT_TRUE(f.FileFld) << c.name;
        EXPECT_EQ(f.DBFField, c.xbase) << c.name;
        EXPECT_EQ(+f.DBFFldStart, c.start) << c.name;
    }
}

}  // namespace
}  // namespace qv::test
