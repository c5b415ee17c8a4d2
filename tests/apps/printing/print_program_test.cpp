// Programs that print, written as sources, compiled by qvcompile and run by qv7runtime
// --batch: what reaches a disk print file, byte for byte.
#include "tests/apps/printing/print_sources.h"
#include "tests/apps/runtime/installation.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace qv::test {
namespace {

std::string describe(const ProcessResult& r) { return "exit " + std::to_string(r.exitCode) + "\n" + r.err + r.out; }

std::string readAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const std::string B11 = "           ";   // the blank field of a blank line

struct DiskCase {
    const char* name;
    std::string body;        // after the MOUNT to its file
    std::string expected;    // the file
};

// A report of eight numbered lines; line 2 carries NAME at column 7 and QTY at 17.
std::string eightLines() {
    return reportFormat("RPT", {"LINE 1", "NAME:      QTY:", "LINE 3", "LINE 4", "LINE 5", "LINE 6", "LINE 7", "LINE 8"},
                        {{"NAME", 7, 2}, {"QTY", 17, 2}});
}

// One program prints every case into a file of its own; each case starts with the default
// PG_BRK trap on a fresh disk file of 60 lines a page.
TEST(DiskPrinting, CommandsWriteTheExpectedBytes) {
    const std::string L2 = "NAME: WIDGET            42";
    const std::vector<DiskCase> cases{
        {"blank lines", "PBLNK 2\n", B11 + "\r\n" + B11 + "\r\n"},
        {"a line with its fields", "PFMT 2\n", L2 + "\r\n"},
        {"list and THRU", "PFMT 3, 5 THRU 7\n", "LINE 3\r\nLINE 5\r\nLINE 6\r\nLINE 7\r\n"},
        {"a line past the format stops the list", "PFMT 7, 9, 1\n", "LINE 7\r\n"},
        {"THRU stops at the format's end", "PFMT 7 THRU 20\n", "LINE 7\r\nLINE 8\r\n"},
        {"NOCR", "PFMT 1 NOCR\nPFMT 3\n", "LINE 1LINE 3\r\n"},
        {"AT a column pads with blanks", "PFMT 1 AT 5,0\n", "    LINE 1\r\n"},
        {"AT a column on a row below", "PFMT 1 AT 5,3\n", "\r\n\r\n    LINE 1\r\n"},
        {"AT beyond the width prints nothing", "PFMT 1 AT 81,0\nPFMT 3\n", "LINE 3\r\n"},
        {"PVERT moves down by line ends", "PFMT 1\nPVERT 4\nPFMT 3\n", "LINE 1\r\n\r\n\r\nLINE 3\r\n"},
        {"PVERT to a row above does nothing", "PFMT 1\nPFMT 3\nPVERT 1\nPFMT 4\n", "LINE 1\r\nLINE 3\r\nLINE 4\r\n"},
        // Page breaks at the printer's line count: the form feed comes with the next output.
        {"pages of three lines", "PSET PLNES 3\nPFMT 1, 3, 4, 5, 6\n",
         "LINE 1\r\nLINE 3\r\nLINE 4\r\n\fLINE 5\r\nLINE 6\r\n"},
        {"pages of sixty lines", "FOR(I;1;61;1)\n  PFMT 1\nNEXT\n",
         [] {
             std::string s;
             for (int i = 0; i < 60; ++i) s += "LINE 1\r\n";
             return s + "\fLINE 1\r\n";
         }()},
        {"PTOF", "PFMT 1\nPTOF\nPFMT 3\n", "LINE 1\r\n\fLINE 3\r\n"},
        {"PTOF at the end leaves only the request", "PFMT 1\nPTOF\n", "LINE 1\r\n"},
        {"AT a row above starts a new page", "PFMT 1\nPFMT 3\nPFMT 4 AT 0,2\n", "LINE 1\r\nLINE 3\r\n\f\r\nLINE 4\r\n"},
        // The heading routine runs after the form feed and before the text that broke the page.
        {"PG_BRK heading", "TRAP PG_BRK GOSUB HEAD\nPSET PLNES 2\nPFMT 1, 3, 4\nGOTO AFTERHEAD\nHEAD:\nPFMT 8\nRET\nAFTERHEAD:\n",
         "LINE 1\r\nLINE 3\r\n\fLINE 8\r\nLINE 4\r\n"},
        {"PG_BRK ignored never breaks", "TRAP PG_BRK IGNR\nPSET PLNES 2\nPFMT 1, 3, 4\nPTOF\nPFMT 5\n",
         "LINE 1\r\nLINE 3\r\nLINE 4\r\nLINE 5\r\n"},
        {"PCHR codes take a line", "PCHR \"\" CHR 27, 69\nPFMT 1\n", "\x1b" "E\r\nLINE 1\r\n"},
        // The codes' line counts as a row, so the page still breaks after three file lines;
        // an alpha element gives its first character, a number its code & 0xFF.
        {"PCHR keeps page breaks in step", "PSET PLNES 3\nPCHR \"\" CHR CA, 322\nPFMT 1, 3, 4\n",
         "AB\r\nLINE 1\r\nLINE 3\r\n\fLINE 4\r\n"},
        {"PCHR with an unknown control sends nothing", "PCHR \"NOPE\"\nPFMT 1\n", "LINE 1\r\n"},
        {"PBOX draws nothing on a disk file", "PBOX S AT 1,1 LEN 3 WDT 5\nPFMT 1\n", "LINE 1\r\n"},
        {"CLSPF ends the disk output", "PFMT 1\nCLSPF\nPFMT 3\n", "LINE 1\r\n"},
    };
    Installation inst;
    inst.describe({});
    std::string source = "DEFINE NAME TYPE A SIZE 10\nDEFINE QTY TYPE R\nDEFINE I TYPE R\nDEFINE CA TYPE A SIZE 1\n"
                         "NAME = \"WIDGET\"\nQTY = 42\nCA = \"A\"\n";
    for (std::size_t i = 0; i < cases.size(); ++i)
        source += "TRAP PG_BRK DFLT\nMOUNT RPT TYPE R PTO D PFN \"C" + std::to_string(i) + ".TXT\"\n" + cases[i].body;
    source += "CLSPF\nQUIT\n" + eightLines();
    const auto r = inst.compileAndRun("PRT", source);
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(readAll(inst.path("C" + std::to_string(i) + ".TXT")), cases[i].expected) << cases[i].name;
}

TEST(DiskPrintFile, AnOldFileOfTheNameIsReplaced) {
    Installation inst;
    inst.describe({});
    std::ofstream(inst.path("OUT.TXT")) << "old text that is longer";
    const auto r = inst.compileAndRun("PRT", "MOUNT RPT TYPE R PTO D PFN \"OUT.TXT\"\nPFMT 1\nQUIT\n" +
                                                reportFormat("RPT", {"NEW"}, {}));
    EXPECT_EQ(readAll(inst.path("OUT.TXT")), "NEW\r\n") << describe(r);
    // Nothing is left beside it.
    for (const auto& e : std::filesystem::directory_iterator(inst.dir()))
        EXPECT_EQ(e.path().filename().string().rfind(".OUT.TXT", 0), std::string::npos) << e.path();
}

TEST(DiskPrintFile, AFileThatCannotBeCreatedKeepsTheOldOneAndWarns) {
    Installation inst;
    inst.describe({});
    std::ofstream(inst.path("OUT.TXT")) << "old";
    const auto r = inst.compileAndRun("PRT", "MOUNT RPT TYPE R PTO D PFN \"OUT.TXT\"\nPFMT 1\n"
                                            "MOUNT RPT TYPE R PTO D PFN \"NOWHERE\\NEW.TXT\"\nPFMT 1\nQUIT\n" +
                                                reportFormat("RPT", {"LINE"}, {}));
    // The second mount failed: the output stays in the first file.
    EXPECT_EQ(readAll(inst.path("OUT.TXT")), "LINE\r\nLINE\r\n") << describe(r);
    EXPECT_NE(r.err.find("An error occurred with the printer file NOWHERE\\NEW.TXT"), std::string::npos) << describe(r);
}

TEST(DiskPrintFile, PonDOpensTheNamedFile) {
    Installation inst;
    inst.describe({});
    const auto r = inst.compileAndRun("PRT", "PON D PFN \"PON.TXT\"\nPBLNK 1\nQUIT\n");
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_EQ(readAll(inst.path("PON.TXT")), B11 + "\r\n");
}

// A page break on the screen of a run without one asks nobody whether the report goes on:
// the report just goes on.
TEST(ScreenPrinting, APageBreakWithoutAScreenAsksNothing) {
    Installation inst;
    inst.describe({});
    const auto r = inst.compileAndRun("PRT", "TRACE START \"PRT.LOG\"\nPTOF\nTRACE WRITE \"went on\"\nTRACE STOP\nQUIT\n");
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_EQ(r.err.find("Continue report?"), std::string::npos) << describe(r);
    EXPECT_EQ(inst.logLines("PRT.LOG"), std::vector<std::string>{"went on"});
}

// A control file of our own: records of 16 bytes (name, count, ten code bytes).
std::string ctlRecord(const std::string& name, const std::string& codes, int count = -1) {
    std::string r = name;
    r.resize(5, ' ');
    r.push_back(static_cast<char>(count < 0 ? codes.size() : count));
    std::string c = codes;
    c.resize(10, '\0');
    return r + c;
}

TEST(PrinterControlFile, NamedControlsGoToTheDiskFileAsBytes) {
    Installation inst;
    inst.describe({});
    std::ofstream(inst.path("MINE.CTL"), std::ios::binary)
        << ctlRecord("BOLD", "\x1b" "E") + ctlRecord("PCMP ", "\x1b(s16H") + ctlRecord("FF", "\f") +
               ctlRecord("LONG", "0123456789", 200);
    std::ofstream(inst.path("SHORT.CTL"), std::ios::binary) << ctlRecord("BOLD", "\x1b" "F");
    const auto r = inst.compileAndRun("PRT", "LD_PDRV \"MINE\"\nLD_PDRV \"SHORT.XYZ\"\n"
                                            "MOUNT RPT TYPE R PTO D PFN \"OUT.TXT\"\n"
                                            "PCHR \"bold\"\nPCHR \"PCMP\"\nPCHR \"FF\"\nPCHR \"LONG\"\nPFMT 1\n"
                                            "LD_PDRV \"MISSING\"\nPCHR \"FF\"\nQUIT\n" +
                                                reportFormat("RPT", {"TEXT"}, {}));
    // SHORT replaced only the first entry; a count over 10 sends the 10 bytes the entry has;
    // the missing file kept the table and warned.
    EXPECT_EQ(readAll(inst.path("OUT.TXT")),
              "\x1b" "F\r\n\x1b(s16H\r\n\f\r\n0123456789\r\nTEXT\r\n\f\r\n")
        << describe(r);
    EXPECT_NE(r.err.find("An error occurred with the printer control file MISSING.CTL"), std::string::npos) << describe(r);
}

}  // namespace
}  // namespace qv::test
