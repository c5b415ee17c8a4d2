// Dictionary fields in a compiled source, looked up in a real dictionary built by the
// dictionary builder.
#include <gmock/gmock.h>

#include "compile_fixture.h"
#include "data/dictionary/cb_mgr.h"
#include "data/dictionary/dict_files.h"
#include "data/dictionary/dict_globals.h"
#include "data/dictionary/dict_lookups.h"
#include "data/dictionary/dictionary_builder.h"
#include "data/xbase/table_library.h"
#include "tests/support/temp_dir.h"

namespace qv::test {
namespace {

std::string rtrim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// The compiler's view of an open dictionary.
class OpenedDictionary final : public lang::CompileDictionary {
public:
    explicit OpenedDictionary(data::TCBMgr& cb) : cb_(cb) {}
    bool findField(std::string_view name, Field& out) const override {
        if (!data::FindField(cb_, name, out.spec)) return false;
        out.bufferName = rtrim(cb_.GetFiledictStr(1));
        out.xbase = data::FindDBFFldName(cb_, name);
        return true;
    }
    bool findKey(std::string_view name, Key& out) const override {
        const std::int32_t n = data::GetKeyNum(cb_, name);
        if (n <= 0) return false;
        out.number = static_cast<std::uint8_t>(n);
        return true;
    }

private:
    data::TCBMgr& cb_;
};

class CompiledWithDictionary : public CompiledProgram {
protected:
    void SetUp() override {
        CompiledProgram::SetUp();
        data::DictionaryContent content;
        data::DictFileDef cust;
        cust.buffName = "CUST";
        cust.fileName = "CUSTOMER";
        cust.compCode = "B01";
        auto field = [](std::string name, char type, int size, int dec = 0, bool upcase = false) {
            data::DictFieldDef f;
            f.name = std::move(name);
            f.type = type;
            f.size = size;
            f.dec = dec;
            f.upcase = upcase;
            return f;
        };
        cust.fields = {field("CUSTNO", 'R', 10), field("CUSTNAME", 'A', 30, 0, true), field("BALANCE", 'N', 12, 2)};
        cust.segments = {{"CUSTNO", 1, "CUSTNO"}};
        content.files.push_back(cust);
        auto built = data::buildDictionary(dir_.path(), content);
        ASSERT_TRUE(built.ok()) << built.error();
        c4_ = data::xbase::code4init();
        cb_ = std::make_unique<data::TCBMgr>(c4_);
        data::DataDictPath = dir_.path().string() + "/";
        std::string missing;
        ASSERT_TRUE(data::OpenDictFiles(*cb_, missing)) << missing;
        dict_ = std::make_unique<OpenedDictionary>(*cb_);
        compiler_.setDictionary(dict_.get());
    }
    void TearDown() override {
        compiler_.setDictionary(nullptr);
        if (cb_) data::CloseDictFiles(*cb_);
        cb_.reset();
        if (c4_) data::xbase::code4initUndo(c4_);
        CompiledProgram::TearDown();
    }

    TempDir dir_;
    data::xbase::CODE4* c4_ = nullptr;
    std::unique_ptr<data::TCBMgr> cb_;
    std::unique_ptr<OpenedDictionary> dict_;
};

TEST_F(CompiledWithDictionary, UsedAndDuplicatedFieldsComeFromTheDictionary) {
    ASSERT_TRUE(compile({"DEFINE COPY DUP CUSTNAME", "COPY = CUSTNAME", "DEFINE K TYPE R", "K = CUSTNO"}))
        << ::testing::PrintToString(messages());
    const core::TFldSpec name = prg_->GetFieldDirectRT(prg_->FindFldByName("CUSTNAME"));
    EXPECT_TRUE(name.FileFld);
    EXPECT_EQ(name.Typ, 'A');
    EXPECT_EQ(+name.Dsize, 30);
    EXPECT_EQ(+name.Pos, 4u) << "after the 4-byte CUSTNO";
    EXPECT_TRUE(name.UpcaseFlg);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(name.DBFBuffer + 1), name.DBFBuffer[0]), "CUST");
    EXPECT_EQ(prg_->GetFieldDirectRT(prg_->FindFldByName("CUSTNO")).KeyNum, 1);

    const core::TFldSpec copy = prg_->GetFieldDirectRT(prg_->FindFldByName("COPY"));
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

}  // namespace
}  // namespace qv::test
