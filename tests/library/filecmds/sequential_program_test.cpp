// Compiled programs over the three kinds of sequential file: records are read, rewritten in
// place and appended, and the files compared byte for byte.
#include "file_program_fixture.h"

#include <fstream>
#include <sstream>

namespace qv::test {
namespace {

struct SeqCase {
    const char* name;
    char type;
    int size;
    std::string before;
    std::string after;
};

class SequentialProgram : public FileProgram, public ::testing::WithParamInterface<SeqCase> {
protected:
    std::string contents() {
        std::ifstream in(dataDir() / "SEQF.DAT", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_P(SequentialProgram, ReadsRewritesInPlaceAndAppends) {
    const SeqCase& c = GetParam();
    std::ofstream(dataDir() / "SEQF.DAT", std::ios::binary) << c.before;
    const std::string size = std::to_string(c.size);
    run({"DEFINE H TYPE R", "DEFINE REC TYPE A SIZE " + size, "DEFINE R1, R2 TYPE A SIZE 10",
         std::string("START: OPENV \"SEQF.DAT\" TYPE ") + c.type + " SIZE " + size + " BUFF REC FNUM H",
         "FINDV F FNUM H", "R1 = REC", "FINDV N FNUM H", "R2 = REC", "REC = \"XY\"", "SAVE @H NOCNF",
         "REC = \"NEW\"", "SAVE @H NOCNF", "QUIT"});
    EXPECT_EQ(text("R1"), c.type == 'X' ? "AB" : "AAAA");
    EXPECT_EQ(text("R2"), c.type == 'X' ? "CD" : "BBBB");
    EXPECT_EQ(contents(), c.after);
    EXPECT_TRUE(host_.boxes.empty()) << host_.boxes.front().text;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SequentialProgram,
    ::testing::Values(SeqCase{"Fixed", 'D', 4, "AAAABBBBCCCC", "AAAAXY  CCCCNEW "},
                      SeqCase{"FixedWithLineEnds", 'F', 6, "AAAA\r\nBBBB\r\nCCCC\r\n",
                              "AAAA\r\nXY  \r\nCCCC\r\nNEW \r\n"},
                      SeqCase{"TextLines", 'X', 10, "AB\r\nCD\r\nEF\r\n", "AB\r\nXY\r\nEF\r\nNEW\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileProgram, ReadAndWriteStayInsideTheFieldTheyUse) {
    std::ofstream(dataDir() / "SEQF.DAT", std::ios::binary) << "0123456789";
    run({"DEFINE H TYPE R", "DEFINE REC TYPE A SIZE 4", "DEFINE SMALL TYPE A SIZE 3", "DEFINE GUARD TYPE A SIZE 3",
         "START: OPENV \"SEQF.DAT\" TYPE D SIZE 4 BUFF REC FNUM H", "GUARD = \"ZZZ\"",
         "READ H START 2 NCHR 8 TO SMALL", "QUIT"});
    EXPECT_EQ(text("SMALL"), "123");
    EXPECT_EQ(text("GUARD"), "ZZZ");
    EXPECT_EQ(btrv->Status(), 9) << "a transfer cut short by its field is reported";
}

}  // namespace
}  // namespace qv::test
