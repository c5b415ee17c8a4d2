// Compiled programs over the three kinds of sequential file: records are read, rewritten in
// place and appended, and the files compared byte for byte.
#include "file_program_fixture.h"
#include "platform/files/write_behind.h"

#include <fstream>
#include <iterator>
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
    // As another reader finds it: an open by name puts gathered lines down first.
    std::string contents() {
        platform::flushAllWrites();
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

// Lines appended to a text file wait in memory; whatever reads or positions the file, or
// opens it again, finds them there, in order, with the raw writes between them.
struct AppendCase {
    const char* name;
    std::string before;
    std::vector<std::string> steps;  // after the open and the two appended lines
    std::string read;                // R1 at the end
    std::string after;
};

class AppendedLines : public FileProgram, public ::testing::WithParamInterface<AppendCase> {};

TEST_P(AppendedLines, AreThereForWhatComesNext) {
    const AppendCase& c = GetParam();
    if (!c.before.empty()) std::ofstream(dataDir() / "SEQF.DAT", std::ios::binary) << c.before;
    std::vector<std::string> lines = {"DEFINE H, H2 TYPE R", "DEFINE REC, REC2 TYPE A SIZE 10",
                                      "DEFINE R1 TYPE A SIZE 10", "DEFINE RAW TYPE A SIZE 4",
                                      "START: OPENV \"SEQF.DAT\" TYPE X SIZE 10 BUFF REC FNUM H",
                                      "REC = \"one\"", "SAVE @H NOCNF", "REC = \"two\"", "SAVE @H NOCNF"};
    lines.insert(lines.end(), c.steps.begin(), c.steps.end());
    lines.push_back("QUIT");
    run(lines);
    EXPECT_EQ(text("R1"), c.read);
    platform::flushAllWrites();
    std::ifstream in(dataDir() / "SEQF.DAT", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.after);
    EXPECT_TRUE(host_.boxes.empty()) << host_.boxes.front().text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AppendedLines,
    ::testing::Values(
        AppendCase{"FirstAndLastFound", "", {"FINDV L FNUM H", "R1 = REC", "FINDV F FNUM H"}, "two",
                   "one\r\ntwo\r\n"},
        AppendCase{"PreviousOfTheLast", "x\ny\n", {"FINDV L FNUM H", "FINDV P FNUM H", "FINDV P FNUM H", "R1 = REC"},
                   "y", "x\ny\none\r\ntwo\r\n"},
        AppendCase{"AfterALastLineWithoutItsEnd", "old", {"FINDV F FNUM H", "FINDV N FNUM H", "R1 = REC"}, "one",
                   "old\r\none\r\ntwo\r\n"},
        AppendCase{"RawReadAtAPosition", "", {"READ H START 3 NCHR 4 TO RAW", "R1 = RAW"}, "e\r\nt",
                   "one\r\ntwo\r\n"},
        // A raw write goes where the last line left the file; the next line starts after it
        // on a line of its own.
        AppendCase{"RawWriteAtTheEnd", "", {"RAW = \"ZZ\"", "WRITE H NCHR 2 FROM RAW", "REC = \"three\"",
                                            "SAVE @H NOCNF", "FINDV L FNUM H", "R1 = REC"},
                   "three", "one\r\ntwo\r\nZZ\r\nthree\r\n"},
        AppendCase{"SecondOpenOfTheFile", "",
                   {"OPENV \"SEQF.DAT\" TYPE X SIZE 10 BUFF REC2 FNUM H2", "FINDV L FNUM H2", "R1 = REC2"}, "two",
                   "one\r\ntwo\r\n"},
        AppendCase{"ReadLineRewrittenThenAppended", "",
                   {"FINDV F FNUM H", "REC = \"ONE\"", "SAVE @H NOCNF", "REC = \"four\"", "SAVE @H NOCNF",
                    "FINDV L FNUM H", "R1 = REC"},
                   "four", "ONE\r\ntwo\r\nfour\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv::test
