// Designed reports from compiled programs run by qv7runtime --batch: buffers filled with
// SETUP_REPORT_BUFF and OUTPUT_REPORT_DATA, printed with PRINT_REPORT. Most cases preload
// recording devices into the reports part (text_devices_stub.cpp), which write each run's
// texts with their font sizes and log every request; the PDF and archive cases use the
// real devices.
#include "tests/apps/runtime/installation.h"
#include "reports/model/template_io.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace qv::test {
namespace {

namespace fs = std::filesystem;

// Failure text for the assertions: the exit code first, then standard error and standard output,
// so that a failed program can be understood from the test's output alone.
std::string describe(const ProcessResult& r) { return "exit " + std::to_string(r.exitCode) + "\n" + r.err + r.out; }

// A file that cannot be opened reads as an empty string, so a missing output shows up as a failed
// comparison and not as an exception.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Blank lines are dropped, so expected lists name only lines with text, and a caller may look at
// the first character of each line without testing for an empty one.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        if (!l.empty()) out.push_back(l);
    return out;
}

// The reports part finds the recording devices preloaded.
ProcessOptions withRecordingDevices() {
    ProcessOptions o;
    o.env["LD_PRELOAD"] = TEXT_DEVICES_LIB;
    // The sanitizer runtime is linked into the program; the preloaded library comes first.
    const char* asan = std::getenv("ASAN_OPTIONS");
    // Options already in the environment are kept and joined with a colon: detect_leaks=0 becomes
    // detect_leaks=0:verify_asan_link_order=0. Without the added option a sanitizer build would
    // stop at start, because the preloaded library comes ahead of the sanitizer's runtime.
    o.env["ASAN_OPTIONS"] = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "verify_asan_link_order=0";
    return o;
}

// Invoices on pipeline 1, their lines in a sub-report over pipeline 2.
const char* kInvoices = R"(object ppReport1: TppReport
  Units = utMillimeters
  object ppDetailBand1: TppDetailBand
    mmHeight = 5000
    object ppDBText1: TppDBText
      DataField = 'INVNO{6}'
      mmHeight = 5000
      mmWidth = 30000
    end
    object ppSubReport1: TppSubReport
      Tag = 2
      mmTop = 5000
      mmHeight = 5000
      mmWidth = 150000
      object ppChildReport1: TppChildReport
        object ppDetailBand2: TppDetailBand
          mmHeight = 5000
          object ppDBText2: TppDBText
            DataField = 'ITEM{10}'
            mmLeft = 10000
            mmHeight = 5000
            mmWidth = 30000
          end
        end
      end
    end
  end
end
)";

// A label steered by PrintCheck, and two components at the edge of the name limit.
const char* kSteered = R"(object ppReport1: TppReport
  Units = utMillimeters
  object ppDetailBand1: TppDetailBand
    mmHeight = 10000
    object LABEL1: TppLabel
      Caption = 'shown'
      OnPrint = PrintCheck
      mmHeight = 5000
      mmWidth = 30000
    end
    object ABCDEFGHIJKLM: TppLabel
      Caption = 'thirteen'
      OnPrint = PrintCheck
      mmTop = 5000
      mmHeight = 5000
      mmWidth = 30000
    end
    object ABCDEFGHIJKLMN: TppLabel
      Caption = 'fourteen'
      OnPrint = PrintCheck
      mmLeft = 50000
      mmTop = 5000
      mmHeight = 5000
      mmWidth = 30000
    end
  end
end
)";

class ReportPrograms : public ::testing::Test {
protected:
    void SetUp() override {
        // The programs bring their fields along with DEFINE. The #WINREPORT cases depend on ITEM
        // being absent from the dictionary: a template field that is not DEFINEd either has to be
        // an error there.
        inst.describe({});
        std::ofstream(inst.path("INVOICES.RTM"), std::ios::binary) << kInvoices;
        std::ofstream(inst.path("STEERED.RTM"), std::ios::binary) << kSteered;
    }
    // Runs a Windows-style program with the test devices preloaded.
    ProcessResult run(const std::string& name, const std::string& body) {
        // #FORCERWN makes the compiler write the .RWN that is run below. When compiling fails, the
        // compiler's own result is returned instead, so the caller's check of the exit code fails
        // with the compiler's messages in view.
        const auto c = inst.compile(name, "#FORCERWN\nSTART:\n" + body);
        if (c.exitCode != 0) return c;
        ProcessOptions o = withRecordingDevices();
        // The recording devices log their requests to the file named here. It does not come into
        // being while no device is asked for anything, which the test without a report relies on.
        o.env["QV_TEST_REPORT_LOG"] = inst.path("DEVICES.LOG").string();
        return inst.run(name + ".RWN", {}, o);
    }
    std::vector<std::string> devicesLog() { return linesOf(readFile(inst.path("DEVICES.LOG"))); }
    Installation inst;
};

// INVNO and ITEM carry the names and sizes that the invoice template asks for; N takes the counts
// that the programs trace.
const char* kInvoiceFields = "DEFINE INVNO TYPE A SIZE 6\nDEFINE ITEM TYPE A SIZE 10\nDEFINE N TYPE R\n";

// Master rows 1 to 3 with detail rows written under master rows 1, 1 and 3.
TEST_F(ReportPrograms, EachInvoicePrintsOnlyItsOwnLines) {
    const auto r = run("GROUPS", std::string(kInvoiceFields) +
                                     "SETUP_REPORT_BUFF RB_NUM 1 REPORTNAME \"INVOICES\"\n"
                                     "SETUP_REPORT_BUFF RB_NUM 2 LINK_TO 1\n"
                                     "INVNO = \"I1\"\nOUTPUT_REPORT_DATA RB_NUM 1\n"
                                     "ITEM = \"a\"\nOUTPUT_REPORT_DATA RB_NUM 2\n"
                                     "ITEM = \"b\"\nOUTPUT_REPORT_DATA RB_NUM 2\n"
                                     "INVNO = \"I2\"\nOUTPUT_REPORT_DATA RB_NUM 1\n"
                                     "INVNO = \"I3\"\nOUTPUT_REPORT_DATA RB_NUM 1\n"
                                     "ITEM = \"c\"\nOUTPUT_REPORT_DATA RB_NUM 2\n"
                                     "TRACE START \"T.LOG\"\nN = REPORT_LINES()\nTRACE WRITE N\n"
                                     "PRINT_REPORT PRINT_TO_FILE 9 NAME \"GROUPS\"\n"
                                     "N = GET_PAGECOUNT()\nTRACE WRITE N\n"
                                     // A line added after printing still belongs to the last invoice.
                                     "ITEM = \"d\"\nOUTPUT_REPORT_DATA RB_NUM 2\n"
                                     "PRINT_REPORT PRINT_TO_FILE 9 NAME \"AGAIN\"\nTRACE STOP\nQUIT\n");
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    // Three rows are in each of the two buffers when REPORT_LINES is asked, and the whole report
    // fits on one page.
    EXPECT_EQ(inst.logLines("T.LOG"), (std::vector<std::string>{"3", "1"})) << describe(r);
    std::vector<std::string> texts;
    // A recorded line reads "p1 I1 fs=10". The text starts after the three characters of the page
    // mark and ends before " fs=", which is found at 5, so 5 - 3 = 2 characters give I1. This
    // holds while page numbers have one digit.
    for (const std::string& l : linesOf(readFile(inst.path("GROUPS.TXT")))) texts.push_back(l.substr(3, l.find(" fs=") - 3));
    EXPECT_EQ(texts, (std::vector<std::string>{"I1", "a", "b", "I2", "I3", "c"})) << describe(r);
    // Printing leaves the buffers filled. The row added afterwards is still linked to master row
    // 3, so d comes out under I3 as the very last text.
    EXPECT_EQ(linesOf(readFile(inst.path("AGAIN.TXT"))).back(), "p1 d fs=10") << describe(r);
}

TEST_F(ReportPrograms, PrintCheckShowsHidesAndSizesPerRow) {
    // ABCDEFGHIJKLMNF is what the 16-character ABCDEFGHIJKLMNFS would be cut to. It holds 30, so a
    // look-up past the limit would show as fs=30 on the label with the text fourteen.
    const auto r = run("STEER", "DEFINE LABEL1 TYPE A SIZE 3\nDEFINE LABEL1FS TYPE A SIZE 3\n"
                                "DEFINE ABCDEFGHIJKLM TYPE A SIZE 3\nDEFINE ABCDEFGHIJKLMFS TYPE A SIZE 3\n"
                                "DEFINE ABCDEFGHIJKLMN TYPE A SIZE 3\nDEFINE ABCDEFGHIJKLMNF TYPE A SIZE 3\n"
                                "SETUP_REPORT_BUFF RB_NUM 1 REPORTNAME \"STEERED\"\n"
                                "ABCDEFGHIJKLM = \"ON\"\nABCDEFGHIJKLMFS = \"30\"\n"
                                "ABCDEFGHIJKLMN = \"ON\"\nABCDEFGHIJKLMNF = \"30\"\n"
                                "LABEL1 = \"ON\"\nLABEL1FS = \"12\"\nOUTPUT_REPORT_DATA RB_NUM 1\n"
                                "LABEL1 = \"OFF\"\nLABEL1FS = \"8\"\nOUTPUT_REPORT_DATA RB_NUM 1\n"
                                "LABEL1 = \"on\"\nLABEL1FS = \"20\"\nOUTPUT_REPORT_DATA RB_NUM 1\n"
                                "PRINT_REPORT PRINT_TO_FILE 9 NAME \"STEER\"\nQUIT\n");
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    // The 14-letter name has no steering column: its size stays the template's 10.
    EXPECT_EQ(linesOf(readFile(inst.path("STEER.TXT"))),
              (std::vector<std::string>{"p1 shown fs=12", "p1 thirteen fs=30", "p1 fourteen fs=10", "p1 thirteen fs=30",
                                        "p1 fourteen fs=10", "p1 shown fs=20", "p1 thirteen fs=30", "p1 fourteen fs=10"}))
        << describe(r);
}

TEST_F(ReportPrograms, SetupWithBufferZeroLoadsWithANameAndReleasesWithout) {
    // REPORT_LINES is traced at four points: before any report (0), after two rows in buffer 1
    // (2), after buffer 0 without a name has released the report (0), and after one more
    // OUTPUT_REPORT_DATA, which then has nowhere to go (0). Loading through buffer 0 makes buffer
    // 1 ready without a setup of its own.
    const auto r = run("ZERO", std::string(kInvoiceFields) +
                                   "TRACE START \"T.LOG\"\nN = REPORT_LINES()\nTRACE WRITE N\n"
                                   "SETUP_REPORT_BUFF RB_NUM 0 REPORTNAME \"INVOICES\"\n"
                                   "INVNO = \"I1\"\nOUTPUT_REPORT_DATA RB_NUM 1\nOUTPUT_REPORT_DATA RB_NUM 1\n"
                                   "N = REPORT_LINES()\nTRACE WRITE N\n"
                                   "SETUP_REPORT_BUFF RB_NUM 0\n"
                                   "N = REPORT_LINES()\nTRACE WRITE N\n"
                                   "OUTPUT_REPORT_DATA RB_NUM 1\nN = REPORT_LINES()\nTRACE WRITE N\n"
                                   "TRACE STOP\nQUIT\n");
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_EQ(inst.logLines("T.LOG"), (std::vector<std::string>{"0", "2", "0", "0"})) << describe(r);
}

TEST_F(ReportPrograms, UpdateRewritesTheLastRow) {
    // FLDLST names a field whose value is the name of the field to refresh, here in lower case.
    // The value zz is set after the update and must not reach the paper, since the buffer keeps
    // the text it was given at the time of the call.
    const auto r = run("UPD", std::string(kInvoiceFields) +
                                  "DEFINE FNAME TYPE A SIZE 15\n"
                                  "SETUP_REPORT_BUFF RB_NUM 1 REPORTNAME \"INVOICES\"\n"
                                  "INVNO = \"I1\"\nOUTPUT_REPORT_DATA RB_NUM 1\n"
                                  "INVNO = \"I2\"\nOUTPUT_REPORT_DATA RB_NUM 1\n"
                                  "INVNO = \"I2B\"\nFNAME = \"invno\"\nUPDATE_REPORT_DATA RB_NUM 1 FLDLST FNAME\n"
                                  "INVNO = \"zz\"\n"
                                  "PRINT_REPORT PRINT_TO_FILE 9 NAME \"UPD\"\nQUIT\n");
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_EQ(linesOf(readFile(inst.path("UPD.TXT"))), (std::vector<std::string>{"p1 I1 fs=10", "p1 I2B fs=10"})) << describe(r);
}

TEST_F(ReportPrograms, MissingOrDamagedTemplatesLeaveNoModule) {
    // The text breaks off inside an object, so the file exists but cannot be read as a template.
    // NOSUCH covers the other way to fail, where there is no file at all.
    std::ofstream(inst.path("BROKEN.RTM"), std::ios::binary) << "object ppReport1: TppReport\n  object";
    struct Case {
        const char* name;
        const char* shown;
    };
    for (const Case& c : {Case{"NOSUCH", "Report not found: "},
                          Case{"BROKEN", "The report file name: "}}) {
        const auto r = run("MISS", std::string(kInvoiceFields) + "DEFINE E TYPE I\n"
                                   "SETUP_REPORT_BUFF RB_NUM 1 REPORTNAME \"" + c.name + "\"\n"
                                   "E = PERR()\nTRACE START \"T.LOG\"\nTRACE WRITE E\n"
                                   "INVNO = \"I1\"\nOUTPUT_REPORT_DATA RB_NUM 1\nN = REPORT_LINES()\nTRACE WRITE N\n"
                                   "PRINT_REPORT PRINT_TO_FILE 9 NAME \"MISS\"\nTRACE STOP\nQUIT\n");
        ASSERT_NE(r.exitCode, 1) << describe(r);  // some of the cases warn, none is fatal
        // PERR answers 1001 after either failure. The row sent to buffer 1 is dropped, so
        // REPORT_LINES stays 0, and the print order that follows leaves no file.
        EXPECT_EQ(inst.logLines("T.LOG"), (std::vector<std::string>{"1001", "0"})) << c.name << describe(r);
        EXPECT_NE(r.err.find(c.shown), std::string::npos) << describe(r);
        EXPECT_FALSE(fs::exists(inst.path("MISS.TXT")));
    }
    // The loop looks only for the start of each message; this run checks the wording in full, with
    // the template's path in it.
    const auto r = run("MISS2", "SETUP_REPORT_BUFF RB_NUM 1 REPORTNAME \"BROKEN\"\nQUIT\n");
    EXPECT_NE(r.err.find("The report file name: " + inst.dir().string() + "/BROKEN.RTM could not be found/run. RTM exception. "
                         "Application will now terminate."), std::string::npos) << describe(r);
}

// A program with enciphered forms reads its templates as .RCY under its form phrase.
TEST_F(ReportPrograms, EncipheredTemplatesOpenUnderTheFormPhrase) {
    // The enciphered copy is made from the same plain text that SetUp wrote as INVOICES.RTM. That
    // plain file stays beside it, so the case with the wrong phrase also shows that the program
    // does not fall back on it.
    auto report = reports::loadTemplate(kInvoices);
    ASSERT_TRUE(report.ok()) << report.error();
    std::ofstream(inst.path("INVOICES.RCY"), std::ios::binary)
        << reports::saveEncipheredTemplate(**report, reports::TemplateForm::Binary, "OPEN SESAME");
    struct Case {
        const char* phrase;
        std::vector<std::string> log;
        const char* warning;
    };
    const std::string dir = inst.dir().string();
    // The log holds PERR and then the number of lines: 0 and 1 when the template opens, 1001 and 0
    // when the phrase does not fit. The null warning stands for a case that has no message to look
    // for.
    for (const Case& c : {Case{"OPEN SESAME", {"0", "1"}, nullptr},
                          Case{"WRONG", {"1001", "0"}, "could not be loaded. RCY exception."}}) {
        const auto r = run("SECRET", std::string("#FORMSENCRYPTED \"") + c.phrase + "\"\n" + kInvoiceFields +
                                         "DEFINE E TYPE I\nSETUP_REPORT_BUFF RB_NUM 1 REPORTNAME \"INVOICES\"\n"
                                         "E = PERR()\nINVNO = \"I1\"\nOUTPUT_REPORT_DATA RB_NUM 1\n"
                                         "TRACE START \"T.LOG\"\nTRACE WRITE E\nN = REPORT_LINES()\nTRACE WRITE N\n"
                                         "TRACE STOP\nQUIT\n");
        ASSERT_NE(r.exitCode, 1) << describe(r);  // some of the cases warn, none is fatal
        EXPECT_EQ(inst.logLines("T.LOG"), c.log) << c.phrase << describe(r);
        if (c.warning) {
            EXPECT_NE(r.err.find("The report file name " + dir + "/INVOICES.RCY " + c.warning), std::string::npos) << describe(r);
        }
    }
}

TEST_F(ReportPrograms, FileNamesKindsAndCopies) {
    // The directory is made beforehand, because printing to a file does not create one; the export
    // test further down checks that.
    fs::create_directories(inst.path("OUT"));
    // One order for each rule. A backslash in a name becomes a slash, and the extension follows
    // the kind, so OUT\X.DAT is written as OUT/X.TXT. Without NAME the file takes the program's
    // name, ORDERS. Printer names go to the device in upper case.
    const auto r = run("ORDERS", std::string(kInvoiceFields) +
                                     "SETUP_REPORT_BUFF RB_NUM 1 REPORTNAME \"INVOICES\"\n"
                                     "INVNO = \"I1\"\nOUTPUT_REPORT_DATA RB_NUM 1\n"
                                     "PRINT_REPORT PRINT_TO_FILE 9 NAME \"OUT\\X.DAT\" COPIES 2\n"
                                     "PRINT_REPORT PRINT_TO_FILE 10 NAME \"IGNORED\"\n"
                                     "PRINT_REPORT PRINT_TO_FILE 9\n"
                                     "PRINT_REPORT USE_PRINTER \"lpt1\" COPIES 2\n"
                                     "PRINT_REPORT USE_PRINTER \"ask\" COPIES 3\n"
                                     "PRINT_REPORT PRINT_TO_FILE 6 NAME \"SHEET\"\n"
                                     "PRINT_REPORT COPIES 2 NOPRINTWHRDIALOG\n"
                                     "QUIT\n");
    // The warning comes from kind 6, which the recording devices do not offer. The orders after it
    // still run, so a warning changes the exit code to 3 but does not stop the program.
    ASSERT_EQ(r.exitCode, 3) << describe(r);  // the warnings it shows are part of the test
    const std::string dir = inst.dir().string();
    std::vector<std::string> requests;
    // The log records other requests as well; only the lines that begin with output are compared,
    // in the order they were made.
    for (const std::string& l : devicesLog())
        if (l.rfind("output", 0) == 0) requests.push_back(l);
    // Copies are handled in two ways. A file or the preview is asked for once per copy with
    // copies=1, while a printer gets one request with the full number. Hence two requests for
    // COPIES 2 to X.TXT and a single one with copies=2 for LPT1.
    EXPECT_EQ(requests, (std::vector<std::string>{
                            "output file kind=9 copies=1 printer= nodialog=0 file=" + dir + "/OUT/X.TXT",
                            "output file kind=9 copies=1 printer= nodialog=0 file=" + dir + "/OUT/X.TXT",
                            // Kind 10 goes where the output went before.
                            "output file kind=9 copies=1 printer= nodialog=0 file=" + dir + "/OUT/X.TXT",
                            "output file kind=9 copies=1 printer= nodialog=0 file=" + dir + "/ORDERS.TXT",
                            "output printer kind=0 copies=2 printer=LPT1 nodialog=0 file=",
                            "output printer kind=0 copies=3 printer=ASK nodialog=0 file=",
                            "output file kind=6 copies=1 printer= nodialog=0 file=" + dir + "/SHEET.XLS",
                            // The preview once per copy, one after the other.
                            "output screen kind=0 copies=1 printer= nodialog=1 file=",
                            "output screen kind=0 copies=1 printer= nodialog=1 file=",
                        }))
        << describe(r);
    // Three requests went to this file and it still holds one line, so each print replaces the
    // contents and does not add to them.
    EXPECT_EQ(linesOf(readFile(inst.path("OUT/X.TXT"))), (std::vector<std::string>{"p1 I1 fs=10"}));
    // A kind the devices do not have: their message, as a warning.
    EXPECT_NE(r.err.find("not available in the test devices: kind 6"), std::string::npos) << describe(r);
}

// With the file-manager store in use the template comes from the store, never the disk.
TEST(StoredReports, TemplatesComeFromTheStore) {
    // This test does without the fixture, so INVOICES.RTM is not on disk. A report that prints can
    // have found its template only in the store.
    Installation inst({"[FileManager]", "UseFileMgr=Y"});
    ASSERT_EQ(inst.compile("STORED", std::string("#FORCERWN\nSTART:\n") + kInvoiceFields +
                                         "SETUP_REPORT_BUFF RB_NUM 1 REPORTNAME \"INVOICES\"\n"
                                         "INVNO = \"S1\"\nOUTPUT_REPORT_DATA RB_NUM 1\n"
                                         "PRINT_REPORT PRINT_TO_FILE 9 NAME \"FROMSTORE\"\n"
                                         "SETUP_REPORT_BUFF RB_NUM 1 REPORTNAME \"ONDISK\"\nQUIT\n")
                  .exitCode,
              0);
    // The program is compiled on disk first, then its bytes are read for the store and the file is
    // removed. The run below therefore takes STORED.RWN from the store too.
    const std::string runFile = readFile(inst.path("STORED.RWN"));
    ASSERT_FALSE(runFile.empty());
    fs::remove(inst.path("STORED.RWN"));
    // The dictionary used for compiling is removed before describe is given the new content with
    // the two store files.
    fs::remove_all(inst.path("DICT"));
    data::DictionaryContent content;
    content.storeFiles = {{"STORED", "RWN", runFile}, {"INVOICES", "RTM", kInvoices}};
    inst.describe(content);
    // Only on disk: not found in the store.
    std::ofstream(inst.path("ONDISK.RTM"), std::ios::binary) << kInvoices;
    const ProcessOptions o = withRecordingDevices();
    const auto r = inst.run("STORED.RWN", {}, o);
    ASSERT_EQ(r.exitCode, 3) << describe(r);  // the warnings it shows are part of the test
    // ONDISK.RTM does lie in the directory, which makes this message the proof that the disk is
    // not searched. It names the bare file without a path, unlike the message for a broken
    // template on disk.
    EXPECT_NE(r.err.find("The report file name: ONDISK.RTM could not be loaded. File manager in use. Application will now "
                         "terminate."),
              std::string::npos)
        << describe(r);
    EXPECT_EQ(linesOf(readFile(inst.path("FROMSTORE.TXT"))), (std::vector<std::string>{"p1 S1 fs=10"})) << describe(r);
}

// Kind 10 in a fresh module has no device: the devices' message.
TEST_F(ReportPrograms, KindTenWithoutAnEarlierDevice) {
    const auto r = run("TEN", std::string(kInvoiceFields) + "SETUP_REPORT_BUFF RB_NUM 1 REPORTNAME \"INVOICES\"\n"
                                                            "PRINT_REPORT PRINT_TO_FILE 10\nQUIT\n");
    ASSERT_EQ(r.exitCode, 3) << describe(r);  // the warnings it shows are part of the test
    // The request goes out with kind 10 unchanged and no file name, since there is no earlier
    // output to take them from. After a print to file, the same order is turned into that file's
    // kind and name.
    EXPECT_EQ(devicesLog(), (std::vector<std::string>{"output file kind=10 copies=1 printer= nodialog=0 file="})) << describe(r);
    EXPECT_NE(r.err.find("not available in the test devices: kind 10"), std::string::npos) << describe(r);
}

TEST_F(ReportPrograms, BufferNumbersOutsideTheFifteenAreRefused) {
    struct Case {
        const char* command;
        const char* warning;
    };
    // One number past the top, one below zero and one far off, each with a different command. Zero
    // is not among them, because SETUP_REPORT_BUFF gives it a meaning of its own.
    for (const Case& c : {Case{"SETUP_REPORT_BUFF RB_NUM 16", "The report buffer number 16 is outside 1 to 15."},
                          Case{"OUTPUT_REPORT_DATA RB_NUM -1", "The report buffer number -1 is outside 1 to 15."},
                          Case{"UPDATE_REPORT_DATA RB_NUM 99", "The report buffer number 99 is outside 1 to 15."}}) {
        // A valid report is set up first, so the warning can come only from the number and not
        // from a missing report.
        const auto r = run("RANGE", std::string(kInvoiceFields) + "SETUP_REPORT_BUFF RB_NUM 1 REPORTNAME \"INVOICES\"\n" +
                                        c.command + "\nQUIT\n");
        ASSERT_EQ(r.exitCode, 3) << describe(r);  // the warnings it shows are part of the test
        EXPECT_NE(r.err.find(c.warning), std::string::npos) << describe(r);
    }
    // A further buffer before any report: said so.
    const auto r = run("NOMOD", "SETUP_REPORT_BUFF RB_NUM 2 LINK_TO 1\nQUIT\n");
    EXPECT_NE(r.err.find("SETUP_REPORT_BUFF 2: no report has been set up."), std::string::npos) << describe(r);
}

TEST_F(ReportPrograms, AFontSizeThatIsNoWholeNumberIsSaidOnceAndLeftOut) {
    // Two rows carry the same bad size, so the value is met twice while printing. That is what
    // makes the check for a single warning mean something.
    const auto r = run("BADFS", "DEFINE LABEL1 TYPE A SIZE 3\nDEFINE LABEL1FS TYPE A SIZE 3\n"
                                "SETUP_REPORT_BUFF RB_NUM 1 REPORTNAME \"STEERED\"\n"
                                "LABEL1 = \"ON\"\nLABEL1FS = \"1x\"\nOUTPUT_REPORT_DATA RB_NUM 1\nOUTPUT_REPORT_DATA RB_NUM 1\n"
                                "PRINT_REPORT PRINT_TO_FILE 9 NAME \"BADFS\"\nQUIT\n");
    const std::string warning = "The report's font size for LABEL1 is not a whole number: 1x";
    const auto at = r.err.find(warning);
    ASSERT_NE(at, std::string::npos) << describe(r);
    // The second search starts one character after the first hit and must find nothing.
    EXPECT_EQ(r.err.find(warning, at + 1), std::string::npos) << describe(r);
    // The label is still shown, since its ON is read apart from the size, and it keeps the size 10
    // it had without steering.
    EXPECT_EQ(linesOf(readFile(inst.path("BADFS.TXT"))).front(), "p1 shown fs=10") << describe(r);
}

// Filling buffers loads no part: only printing does.
TEST_F(ReportPrograms, FillingBuffersLoadsNoDevices) {
    // The steps are spelled out here because run would preload the recording devices, which must
    // stay out of a test about what gets loaded.
    const auto c = inst.compile("FILL", std::string("#FORCERWN\nSTART:\n") + kInvoiceFields +
                                            "SETUP_REPORT_BUFF RB_NUM 1 REPORTNAME \"INVOICES\"\n"
                                            "INVNO = \"I1\"\nOUTPUT_REPORT_DATA RB_NUM 1\nQUIT\n");
    ASSERT_EQ(c.exitCode, 0) << describe(c);
    ProcessOptions o;
    // This makes the system's dynamic loader list on standard error the files it opens. The
    // listing is first checked to be there at all, as otherwise the missing plug-in names below
    // would prove nothing.
    o.env["LD_DEBUG"] = "files";
    const auto r = inst.run("FILL.RWN", {}, o);
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    // The loader's trace is there, and names no plug-in of reports or windows.
    ASSERT_NE(r.err.find("calling init"), std::string::npos) << r.err.substr(0, 2000);
    EXPECT_EQ(r.err.find("qv7reports.so"), std::string::npos) << r.err.substr(0, 2000);
    EXPECT_EQ(r.err.find("qv7windows.so"), std::string::npos);
}

TEST_F(ReportPrograms, NoReportNoOutputAndNoPart) {
    // Without a report these commands do nothing and give no warning: both counts are 0 and the
    // exit code is 0, not 3. The recording devices are preloaded, so a request would have left a
    // log file.
    const auto r = run("NONE", "DEFINE N TYPE R\nTRACE START \"T.LOG\"\nN = REPORT_LINES()\nTRACE WRITE N\n"
                               "PRINT_REPORT PRINT_TO_FILE 9\nOUTPUT_REPORT_DATA RB_NUM 1\n"
                               "INIT_REGION\nNO_PRINT_FLD \"X\"\nN = GET_PAGECOUNT()\nTRACE WRITE N\nTRACE STOP\nQUIT\n");
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_EQ(inst.logLines("T.LOG"), (std::vector<std::string>{"0", "0"}));
    EXPECT_FALSE(fs::exists(inst.path("DEVICES.LOG"))) << "the devices were asked";
}

// #WINREPORT loads the template at compile time and checks every field it prints.
TEST_F(ReportPrograms, WinReportChecksTheTemplatesFieldsInTheDevelopersCompiler) {
    struct Case {
        const char* source;
        int exitCode;
        const char* message;  // in the compiler's output; nullptr: none
    };
    // The name may stand bare or in quotes. In the second case INVNO is DEFINEd and ITEM is not;
    // ITEM is used only inside the sub-report, so the check has to go down into child reports. A
    // missing and a damaged template give the same message.
    const std::vector<Case> cases{
        {"#WINREPORT INVOICES\nDEFINE INVNO TYPE A SIZE 6\nDEFINE ITEM TYPE A SIZE 10\nSTART:\nQUIT\n", 0, nullptr},
        {"#WINREPORT \"INVOICES\"\nDEFINE INVNO TYPE A SIZE 6\nSTART:\nQUIT\n", 1,
         "This field was used in the program.  It must be either DEFINEd or in the Data Dictionary: ITEM"},
        {"#WINREPORT NOSUCH\nSTART:\nQUIT\n", 1, "Unable to load report form: NOSUCH.RTM"},
        {"#WINREPORT BROKEN\nSTART:\nQUIT\n", 1, "Unable to load report form: BROKEN.RTM"},
    };
    std::ofstream(inst.path("BROKEN.RTM"), std::ios::binary) << "object ppReport1: TppReport\n  object";
    for (const Case& c : cases) {
        // Compiled without #FORCERWN, so that the .RWN looked for below comes from #WINREPORT
        // alone.
        const auto r = inst.compile("WREP", c.source);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.source << describe(r);
        // The message may be on either stream, so both are joined for the search.
        if (c.message) {
            EXPECT_NE((r.out + r.err).find(c.message), std::string::npos) << c.source << describe(r);
        }
        // A report makes the program a Windows-style one.
        if (c.exitCode == 0) {
            EXPECT_TRUE(fs::exists(inst.path("WREP.RWN")));
        }
    }
}

TEST_F(ReportPrograms, WinReportInTheRunTimesCompiler) {
    // GOOD.SRC defines only ITEM and leaves INVNO to the running program, so a part compiled at
    // run time can use the fields of the program that compiles it.
    std::ofstream(inst.path("GOOD.SRC"), std::ios::binary) << "#WINREPORT INVOICES\nDEFINE ITEM TYPE A SIZE 10\nPART:\nRET\n";
    std::ofstream(inst.path("MISSING.SRC"), std::ios::binary) << "#WINREPORT NOSUCH\nPARTM:\nRET\n";
    std::ofstream(inst.path("UNDECLARED.SRC"), std::ios::binary) << "#WINREPORT INVOICES\nPARTU:\nRET\n";
    // UNDECLARED.SRC goes first, while ITEM is not yet defined anywhere; GOOD.SRC brings its own
    // definition afterwards. The result for MISSING.SRC is not traced, so its failure is checked
    // through the messages.
    const auto r = run("RTW", "DEFINE INVNO TYPE A SIZE 6\nDEFINE OK TYPE L\nTRACE START \"T.LOG\"\n"
                              "OK = COMPILE_SRC(1, \"UNDECLARED.SRC\")\nTRACE WRITE OK\n"
                              "OK = COMPILE_SRC(1, \"GOOD.SRC\")\nTRACE WRITE OK\n"
                              "OK = COMPILE_SRC(1, \"MISSING.SRC\")\nTRACE STOP\nQUIT\n");
    // A failed check gives the program .F. and lets it go on: the next source still compiles and
    // gives .T.
    EXPECT_EQ(inst.logLines("T.LOG"), (std::vector<std::string>{".F.", ".T."})) << describe(r);
    EXPECT_NE(r.err.find("It must be either DEFINEd or in the Data Dictionary: ITEM"), std::string::npos) << describe(r);
    EXPECT_NE(r.err.find("Report not found: "), std::string::npos) << describe(r);
    EXPECT_NE(r.err.find("NOSUCH.RTM"), std::string::npos) << describe(r);
    EXPECT_NE(r.err.find("rtcompfull"), std::string::npos) << describe(r);
}

// Without the recording devices: the real reports part.
class RealDevices : public ReportPrograms {
protected:
    ProcessResult runReal(const std::string& name, const std::string& body) {
        const auto c = inst.compile(name, "#FORCERWN\nSTART:\n" + body);
        if (c.exitCode != 0) return c;
        auto r = inst.run(name + ".RWN");
        // A reports part built without its devices leaves this function unresolved. The tests then
        // have to look at skipped before they check anything, since the run itself has failed for
        // that reason.
        if (r.err.find("undefined symbol: _ZN2qv7reports20installReportDevicesEv") != std::string::npos) skipped = true;
        return r;
    }
    // The test framework builds a new fixture object for each test, so the flag starts out false
    // every time.
    bool skipped = false;
};

TEST_F(RealDevices, PdfBesideTheProgramReadsBack) {
    // Kind 2 writes a PDF and adds the extension to the name. Each invoice gets one line, with
    // different words, so that the order on the page can be checked.
    const auto r = runReal("ORDERS", std::string(kInvoiceFields) +
                                         "SETUP_REPORT_BUFF RB_NUM 1 REPORTNAME \"INVOICES\"\n"
                                         "SETUP_REPORT_BUFF RB_NUM 2 LINK_TO 1\n"
                                         "INVNO = \"I1\"\nOUTPUT_REPORT_DATA RB_NUM 1\n"
                                         "ITEM = \"apples\"\nOUTPUT_REPORT_DATA RB_NUM 2\n"
                                         "INVNO = \"I2\"\nOUTPUT_REPORT_DATA RB_NUM 1\n"
                                         "ITEM = \"pears\"\nOUTPUT_REPORT_DATA RB_NUM 2\n"
                                         "PRINT_REPORT PRINT_TO_FILE 2 NAME \"INVOICE\"\nQUIT\n");
    if (skipped) GTEST_SKIP() << "needs the report devices";
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    ASSERT_TRUE(fs::exists(inst.path("INVOICE.PDF"))) << describe(r);
    const auto text = runProcess({"/usr/bin/pdftotext", "-layout", inst.path("INVOICE.PDF").string(), "-"}, {});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    const auto i1 = text.out.find("I1"), apples = text.out.find("apples"), i2 = text.out.find("I2"),
               pears = text.out.find("pears");
    // Only pears needs this check. A text that is not found has the largest possible position, so
    // the chain of comparisons below can hold only if the three before it were found as well.
    ASSERT_NE(pears, std::string::npos) << text.out;
    EXPECT_TRUE(i1 < apples && apples < i2 && i2 < pears) << text.out;
}

TEST_F(RealDevices, ArchiveWrittenAndShownAgain) {
    // Kind 13 stores the finished report as SAVED.RAF. PRINT_ARCHIVE then opens that file by its
    // full name, in the same program.
    const auto r = runReal("ARCH", std::string(kInvoiceFields) + "DEFINE OK TYPE L\n"
                                       "SETUP_REPORT_BUFF RB_NUM 1 REPORTNAME \"INVOICES\"\n"
                                       "INVNO = \"I1\"\nOUTPUT_REPORT_DATA RB_NUM 1\n"
                                       "PRINT_REPORT PRINT_TO_FILE 13 NAME \"SAVED\"\n"
                                       "TRACE START \"T.LOG\"\nOK = PRINT_ARCHIVE(\"SAVED.RAF\")\nTRACE WRITE OK\n"
                                       "TRACE STOP\nQUIT\n");
    if (skipped) GTEST_SKIP() << "needs the report devices";
    // The preview cannot open in this run, yet the exit code is 0, and PRINT_ARCHIVE answers .T.
    // below. The trouble shows only in the messages on standard error.
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    ASSERT_TRUE(fs::exists(inst.path("SAVED.RAF"))) << describe(r);
    EXPECT_GT(fs::file_size(inst.path("SAVED.RAF")), 0u);
    EXPECT_EQ(inst.logLines("T.LOG"), (std::vector<std::string>{".T."})) << describe(r);
    // Without a display the previewer cannot show it, and says so.
    EXPECT_NE(r.err.find("SAVED.RAF: The report preview needs a display; this run has none"), std::string::npos) << describe(r);
    EXPECT_NE(r.err.find("[rbldprt] Unable to view RAF file"), std::string::npos) << describe(r);
}

// Invoice numbers and totals, for the export kinds.
const char* kTotals = R"(object ppReport1: TppReport
  Units = utMillimeters
  object ppDetailBand1: TppDetailBand
    mmHeight = 6000
    object ppDBText1: TppDBText
      DataField = 'INVNO{6}'
      mmHeight = 5000
      mmWidth = 30000
    end
    object ppDBText2: TppDBText
      DataField = 'TOTAL{10}'
      Alignment = taRightJustify
      mmLeft = 60000
      mmHeight = 5000
      mmWidth = 30000
    end
  end
end
)";

TEST_F(RealDevices, EveryExportKindWritesItsFileThatItsReaderReads) {
    std::ofstream(inst.path("TOTALS.RTM"), std::ios::binary) << kTotals;
    std::string body = "DEFINE INVNO TYPE A SIZE 6\nDEFINE TOTAL TYPE A SIZE 10\n"
                       "SETUP_REPORT_BUFF RB_NUM 1 REPORTNAME \"TOTALS\"\n"
                       "INVNO = \"I1\"\nTOTAL = \"12.50\"\nOUTPUT_REPORT_DATA RB_NUM 1\n"
                       "INVNO = \"I2\"\nTOTAL = \"1,234.50\"\nOUTPUT_REPORT_DATA RB_NUM 1\n";
    // Kinds 2, 10 and 13 are left out, as they have tests of their own. Each file is named after
    // its kind, so kind 6 writes K6.XLS, and a missing file points to the kind that failed.
    for (int kind : {1, 3, 4, 5, 6, 7, 8, 9, 11, 12}) body += "PRINT_REPORT PRINT_TO_FILE " + std::to_string(kind) + " NAME \"K" + std::to_string(kind) + "\"\n";
    // A directory that is not there: the program is told, and nothing is left.
    body += "PRINT_REPORT PRINT_TO_FILE 4 NAME \"NODIR\\BAD\"\nQUIT\n";
    const auto r = runReal("EXPORTS", body);
    if (skipped) GTEST_SKIP() << "needs the report devices";
    // One failed order is enough for exit code 3: the print into the missing directory is the one
    // expected to fail, and the kinds before it must still have written their files.
    ASSERT_EQ(r.exitCode, 3) << describe(r);  // the warnings it shows are part of the test
    // Gives back the first text that is missing, or an empty string when all were found. Comparing
    // with an empty string then makes a failure print the text that was not there.
    auto has = [](const std::string& text, const std::vector<std::string>& all) {
        for (const auto& s : all)
            if (text.find(s) == std::string::npos) return s;
        return std::string();
    };
    const std::vector<std::string> texts{"I1", "I2", "12.50", "1,234.50"};
    EXPECT_EQ(has(readFile(inst.path("K9.TXT")), texts), "") << describe(r);
    EXPECT_EQ(has(readFile(inst.path("K1.RTF")), texts), "") << describe(r);
    for (const char* html : {"K3.HTM", "K4.HTM"}) {
        // The page is parsed as HTML and only the text of its body is searched, so a total split
        // by tags in a wrong way, or one left in the head, would not pass.
        const auto x = runProcess({"/usr/bin/xmllint", "--html", "--xpath", "string(//body)", inst.path(html).string()}, {});
        EXPECT_EQ(has(x.out, texts), "") << html << " " << x.err << describe(r);
    }
    // The workbook is opened by an independent reader, which prints the cells of the first sheet
    // row by row as Python values.
    const auto xls = runProcess({"/usr/bin/python3", "-c",
                                 "import sys, xlrd\ns = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                                 "print([s.cell_value(r, c) for r in range(s.nrows) for c in range(s.ncols)])",
                                 inst.path("K6.XLS").string()},
                                {});
    // The names come back as quoted strings and the totals as bare numbers: 12.50 reads as 12.5,
    // and 1,234.50 as 1234.5 without its comma. So the amounts are stored as numbers and not as
    // text.
    EXPECT_EQ(has(xls.out, {"'I1'", "'I2'", "12.5", "1234.5"}), "") << xls.out << xls.err;
    // In these two formats a text cell begins with an apostrophe. The search covers only the
    // invoice numbers, because the totals cannot be expected as readable text in a binary sheet.
    for (const char* sheet : {"K7.WQ1", "K8.WK1"}) EXPECT_EQ(has(readFile(inst.path(sheet)), {"'I1", "'I2"}), "") << sheet;
    // For pictures it is enough that the image tool recognises the file; what is drawn in it is
    // not checked.
    for (const char* picture : {"K5.JPG", "K11.BMP", "K12.TIF"}) {
        const auto id = runProcess({"/usr/bin/identify", inst.path(picture).string()}, {});
        EXPECT_EQ(id.exitCode, 0) << picture << " " << id.err;
    }
    // Back to the last order, the one into NODIR: it must report that it cannot write, and it must
    // not have made the directory.
    EXPECT_NE(r.err.find("cannot write"), std::string::npos) << describe(r);
    EXPECT_FALSE(fs::exists(inst.path("NODIR")));
}

// Kind 10 repeats the last print to file; before any there is no device for it.
TEST_F(RealDevices, KindTenRepeatsTheLastFileOrSaysItHasNoDevice) {
    std::ofstream(inst.path("TOTALS.RTM"), std::ios::binary) << kTotals;
    // The same order is given before and after a print to file. The first has nothing to repeat
    // and only warns; the program goes on, and the later one uses FIRST and ignores its own NAME.
    const auto r = runReal("TENS", "DEFINE INVNO TYPE A SIZE 6\nDEFINE TOTAL TYPE A SIZE 10\n"
                                   "SETUP_REPORT_BUFF RB_NUM 1 REPORTNAME \"TOTALS\"\n"
                                   "INVNO = \"I1\"\nTOTAL = \"12.50\"\nOUTPUT_REPORT_DATA RB_NUM 1\n"
                                   "PRINT_REPORT PRINT_TO_FILE 10 NAME \"NONE\"\n"
                                   "PRINT_REPORT PRINT_TO_FILE 9 NAME \"FIRST\"\n"
                                   "INVNO = \"I2\"\nOUTPUT_REPORT_DATA RB_NUM 1\n"
                                   "PRINT_REPORT PRINT_TO_FILE 10 NAME \"IGNORED\"\nQUIT\n");
    if (skipped) GTEST_SKIP() << "needs the report devices";
    ASSERT_EQ(r.exitCode, 3) << describe(r);  // kind 10 without an earlier device warns
    EXPECT_NE(r.err.find("Report output to file kind 10 is not available"), std::string::npos) << describe(r);
    // I2 was added after FIRST.TXT had been written, so it can be in the file only because the
    // second kind 10 order wrote it again with the new row.
    EXPECT_NE(readFile(inst.path("FIRST.TXT")).find("I2"), std::string::npos) << describe(r);
    EXPECT_FALSE(fs::exists(inst.path("NONE.TXT")) || fs::exists(inst.path("IGNORED.TXT")));
}

// The example's designed invoice report, as scripts/demo prints it.
TEST(ExampleReport, InvoicesWithTheirLinesTotalsAndPageOfPages) {
    TempDir tmp;
    // The example is copied first because the run writes its PDF and its log beside the program,
    // and the source directory must stay as it is.
    fs::copy(QV_DEMO_APP_DIR, tmp.path() / "app", fs::copy_options::recursive);
    const fs::path app = tmp.path() / "app";
    ProcessOptions o;
    o.workDir = app;
    // The configuration directory is moved into the temporary one, so settings of whoever runs the
    // test have no effect on the result.
    o.env["XDG_CONFIG_HOME"] = (tmp.path() / ".config").string();
    const auto r = runProcess({QV7RUNTIME_EXE, "--batch", app.string(), "/runprg:INVRPT.RWN"}, o);
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    const auto text = runProcess({"/usr/bin/pdftotext", "-layout", (app / "INVRPT.PDF").string(), "-"}, {});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    // The expected figures add up across the page break: 72.65 + 207.50 + 149.05 gives the grand
    // total 429.20. Invoice 2005 starts on the first page with 17.00 and 12.50, and its total of
    // 29.50 stands on the second.
    std::vector<std::string> lines;
    for (const std::string& l : linesOf(text.out)) {
        std::string s = squeezed(l);
        std::erase(s, '\f');  // a form feed ends each page
        if (!s.empty()) lines.push_back(s);
    }
    // Grouped by customer over two pages, the group's heading again at the top of the second.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "QEL example order book - invoices", "Acme Tools",
                         "Invoice 2001", "Wrench set 1 34.90", "Screws, box of 200 3 12.75", "Invoice total 47.65",
                         "Invoice 2004", "Hammer 2 25.00", "Invoice total 25.00", "Customer total 72.65",
                         "Bolt & Co", "Invoice 2002", "Cordless drill 2 178.00", "Invoice total 178.00",
                         "Invoice 2005", "Screws, box of 200 4 17.00", "Hammer 1 12.50", "Page 1 of 2",
                         "QEL example order book - invoices", "Bolt & Co", "Invoice total 29.50", "Customer total 207.50",
                         "Crane Supply", "Invoice 2003", "Hammer 6 75.00", "Wrench set 2 69.80",
                         "Screws, box of 200 1 4.25", "Invoice total 149.05", "Customer total 149.05",
                         "Grand total 429.20", "Page 2 of 2"}))
        << text.out;
    // What the program wrote after printing: GET_PAGECOUNT's answer among it.
    std::vector<std::string> logged;
    // Lines that begin with a blank are passed over, and the rest lose their trailing blanks and
    // carriage returns before they are compared. linesOf has already removed empty lines, so
    // l.front() has a character to look at.
    for (const std::string& l : linesOf(readFile(app / "INVRPT.LOG")))
        if (l.front() != ' ') logged.push_back(squeezed(l.substr(0, l.find_last_not_of(" \r") + 1)));
    EXPECT_EQ(logged, (std::vector<std::string>{"INVRPT.PDF written", "2"}));
}

}  // namespace
}  // namespace qv::test
