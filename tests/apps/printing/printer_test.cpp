// Printing on the printer from the real programs: a drawn report into a PDF file read back
// with pdftotext, PRINT_TEXT, and a raw job with a control file sent to a private CUPS
// scheduler.
#include "tests/apps/printing/print_sources.h"
#include "tests/apps/printing/private_cupsd.h"
#include "tests/apps/runtime/installation.h"

#include <gtest/gtest.h>

#include <fstream>

namespace qv::test {
namespace {

std::string describe(const ProcessResult& r) { return "exit " + std::to_string(r.exitCode) + "\n" + r.err + r.out; }

// The text of page n of a PDF, as pdftotext lays it out, blank lines and trailing blanks gone.
std::vector<std::string> pdfPage(const std::filesystem::path& pdf, int n) {
    // The same number as first and last page limits the output to one page, and the final "-"
    // sends the text to standard output, where r.out holds it.
    const auto r = runProcess({"/usr/bin/pdftotext", "-layout", "-f", std::to_string(n), "-l", std::to_string(n),
                               pdf.string(), "-"},
                              {});
    std::vector<std::string> lines;
    std::string line;
    for (char c : r.out) {
        // pdftotext ends a page with a form feed, so that closes a line just as a newline does.
        // Text after the last of either is not returned.
        if (c == '\n' || c == '\f') {
            while (!line.empty() && line.back() == ' ') line.pop_back();
            // Dropping blank lines means an index into the result counts printed lines, not rows
            // on the paper. Leading blanks stay, so indentation still matters in a comparison.
            if (!line.empty()) lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    return lines;
}

int pdfPages(const std::filesystem::path& pdf) {
    const auto r = runProcess({"/usr/bin/pdfinfo", pdf.string()}, {});
    const auto at = r.out.find("Pages:");
    // The 6 skips "Pages:" itself, and stoi passes over the blanks before the number. Without such
    // a line the result is -1, which no expected page count equals.
    return at == std::string::npos ? -1 : std::stoi(r.out.substr(at + 6));
}

ProcessResult runWith(const Installation& inst, const std::string& name, const std::string& source,
                      const std::map<std::string, std::string>& env) {
    const auto c = inst.compile(name, source);
    // A failed compile is handed back as the result, so the caller's check of the exit code shows
    // the compiler's messages and nothing is run.
    if (c.exitCode != 0) return c;
    ProcessOptions o;
    o.env = env;
    return inst.run(name + ".RUN", {}, o);
}

TEST(DrawnPrinting, TheReportGoesIntoThePdfPageByPage) {
    Installation inst;
    inst.describe({});
    const auto pdf = inst.path("REPORT.PDF");
    // Five items at four lines a page: the fifth finds page 1 full, so HEAD prints first on page 2
    // and the item follows. Page 1 has no heading because HEAD runs only at a break. NAME at
    // column 6 lands one blank after the four letters of ITEM. The box is drawn, not written, and
    // adds no line to the extracted text.
    const auto r = runWith(inst, "PRT",
                           "DEFINE I TYPE R\nDEFINE NAME TYPE A SIZE 10\nNAME = \"WIDGET\"\n"
                           "TRAP PG_BRK GOSUB HEAD\nMOUNT RPT TYPE R PTO P\nPSET PLNES 4\n"
                           "FOR(I;1;5;1)\n  PFMT 2\nNEXT\nPBOX S AT 1,1 LEN 2 WDT 20\nQUIT\n"
                           "HEAD:\nPFMT 1\nRET\n" +
                               reportFormat("RPT", {"INVOICE HEADING", "ITEM"}, {{"NAME", 6, 2}}),
                           {{"QV7_PRINTER_PDF", pdf.string()}});
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    ASSERT_EQ(pdfPages(pdf), 2) << describe(r);
    // Four lines a page; the second page starts with the heading the PG_BRK routine printed.
    EXPECT_EQ(pdfPage(pdf, 1), (std::vector<std::string>{"ITEM WIDGET", "ITEM WIDGET", "ITEM WIDGET", "ITEM WIDGET"}));
    EXPECT_EQ(pdfPage(pdf, 2), (std::vector<std::string>{"INVOICE HEADING", "ITEM WIDGET"}));
}

TEST(DrawnPrinting, PrintTextPrintsAFileAndAMissingOneIsFalse) {
    Installation inst;
    inst.describe({});
    const auto pdf = inst.path("TEXT.PDF");
    std::ofstream(inst.path("NOTES.TXT"), std::ios::binary) << "first line\r\nsecond line\r\n";
    // Each call logs its word only in the branch the test expects: success for the first, failure
    // for the other two. A word absent from the log therefore tells which call went the other way.
    const auto r = runWith(inst, "PRT",
                           "DEFINE OK TYPE L\nTRACE START \"PRT.LOG\"\n"
                           "OK = PRINT_TEXT(\"NOTES.TXT\", \"\", 0)\nIF OK\n  TRACE WRITE \"printed\"\nENDIF\n"
                           "OK = PRINT_TEXT(\"MISSING.TXT\", \"NONE\", 100)\nIF OK\nELSE\n  TRACE WRITE \"missing\"\nENDIF\n"
                           "OK = PRINT_ARCHIVE(\"NOTES.TXT\")\nIF OK\nELSE\n  TRACE WRITE \"no archive\"\nENDIF\n"
                           "TRACE STOP\nQUIT\n",
                           {{"QV7_PRINTER_PDF", pdf.string()}});
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_EQ(inst.logLines("PRT.LOG"), (std::vector<std::string>{"printed", "missing", "no archive"}));
    EXPECT_EQ(pdfPage(pdf, 1), (std::vector<std::string>{"first line", "second line"}));
}

// WLASER_PRT and DIRECT follow the printer's settings while its job is open.
TEST(DrawnPrinting, LaserAndDirectFlagsFollowTheOpenJob) {
    Installation inst({"[PDF]", "PrintLaser=1"});
    inst.describe({});
    const auto pdf = inst.path("FLAGS.PDF");
    // PrintLaser is set from the start, yet the first WLASER_PRT is expected to be false, since no
    // MOUNT has opened a job. The same call after MOUNT gives true.
    const auto r = runWith(inst, "PRT",
                           "DEFINE L TYPE L\nTRACE START \"PRT.LOG\"\nL = WLASER_PRT()\nIF .NOT. L\n  TRACE WRITE \"no job\"\n"
                           "ENDIF\nMOUNT RPT TYPE R PTO P\nL = WLASER_PRT()\nIF L\n  TRACE WRITE \"laser\"\nENDIF\n"
                           "L = DIRECT()\nIF .NOT. L\n  TRACE WRITE \"drawn\"\nENDIF\nPFMT 1\nTRACE STOP\nQUIT\n" +
                               reportFormat("RPT", {"LINE"}, {}),
                           {{"QV7_PRINTER_PDF", pdf.string()}});
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_EQ(inst.logLines("PRT.LOG"), (std::vector<std::string>{"no job", "laser", "drawn"})) << describe(r);
}

// A control file of our own: records of 16 bytes (name, count, ten code bytes).
std::string ctlRecord(const std::string& name, const std::string& codes) {
    std::string r = name;
    r.resize(5, ' ');
    // The count is taken before the codes are padded, so the zeros are not part of it. BOLD with
    // ESC(s3B becomes the name and one blank, a count of 5, the five bytes and five zeros, 16 in
    // all. Codes must fit in ten bytes.
    r.push_back(static_cast<char>(codes.size()));
    std::string c = codes;
    c.resize(10, '\0');
    return r + c;
}

TEST(RawPrinting, ControlCodesAndTextReachTheQueueAsBytes) {
    PrivateCupsd cupsd;
    // The names tie together: the section is the queue given in QV7_PRINTER, and PrintDriver names
    // the LASER.CTL written below.
    Installation inst({"[RAWQ]", "PrintDirect=1", "PrintDriver=LASER"});
    inst.describe({});
    std::ofstream(inst.path("LASER.CTL"), std::ios::binary)
        << ctlRecord("BOLD", "\x1b(s3B") + ctlRecord("PCMP", "\x1b(s16.6H") + ctlRecord("PREG", "\x1b(s10H");
    if (!cupsd.failure().empty()) GTEST_SKIP() << "no private scheduler: " << cupsd.failure();
    // PCHR "bold" has to find the entry BOLD despite its case. The last PCHR sends 27 and 69,
    // which are ESC and E. The expected string splits its literal between them, because E is a hex
    // digit and would otherwise be read as part of the escape.
    const auto r = runWith(inst, "PRT",
                           "DEFINE L TYPE L\nTRACE START \"RAW.LOG\"\n"
                           "MOUNT RPT TYPE R PTO P\nPCHR \"bold\"\nPFMT 1\nPCHR \"PCMP\"\nPFMT 2\nPTOF\n"
                           "L = DIRECT()\nIF L\n  TRACE WRITE \"direct\"\nENDIF\nTRACE STOP\n"
                           "PCHR \"\" CHR 27, 69\nPFMT 1\nQUIT\n" +
                               reportFormat("RPT", {"TITLE", "SMALL PRINT"}, {}),
                           {{"CUPS_SERVER", cupsd.server()}, {"QV7_PRINTER", "RAWQ"}});
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    // Codes raw and without a line end; a new page on 66 lines is one form feed.
    EXPECT_EQ(cupsd.printed(), "\x1b(s3BTITLE\r\n\x1b(s16.6HSMALL PRINT\r\n\f\x1b" "ETITLE\r\n") << describe(r);
    EXPECT_EQ(inst.logLines("RAW.LOG"), (std::vector<std::string>{"direct"})) << describe(r);
}

}  // namespace
}  // namespace qv::test

namespace qv::test {
namespace {

// The example application prints its invoices into a disk file and, on the printer, into a PDF.
TEST(ExamplePrinting, InvoicesGoToTheDiskFileAndThePdf) {
    // The application is copied because its runs write into their own directory, and the tree it
    // comes from must stay as it was.
    TempDir tmp;
    const auto app = tmp.path() / "app";
    std::filesystem::copy(QV_DEMO_APP_DIR, app, std::filesystem::copy_options::recursive);
    ProcessOptions o;
    o.workDir = app;
    // A configuration directory inside the temporary one keeps the user's own settings out of the
    // run.
    o.env["XDG_CONFIG_HOME"] = (tmp.path() / "config").string();
    // The application's normal start comes first, in the same directory, so the invoice program
    // works on what this run leaves there. The PDF variable is set only afterwards.
    const auto demo = runProcess({QV7RUNTIME_EXE, "--batch", app.string()}, o);
    ASSERT_EQ(demo.exitCode, 0) << describe(demo);
    const auto pdf = tmp.path() / "INVOICES.PDF";
    o.env["QV7_PRINTER_PDF"] = pdf.string();
    const auto r = runProcess({QV7RUNTIME_EXE, "--batch", app.string(), "/runprg:INVPRINT.RUN"}, o);
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    std::ifstream in(app / "INVOICES.TXT", std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Searching backwards from position 0 can match only at the very start, so a form feed ahead
    // of the first heading would fail.
    EXPECT_EQ(text.rfind("QEL EXAMPLE ORDER BOOK - INVOICES                   PAGE 1\r\n", 0), 0u) << text;
    EXPECT_NE(text.find("INVOICE 1001  CUSTOMER C001\r\n              NAME     Acme Tools\r\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("\fQEL EXAMPLE ORDER BOOK - INVOICES                   PAGE 2\r\n"), std::string::npos) << text;
    EXPECT_EQ(pdfPages(pdf), 2);
    const auto page1 = pdfPage(pdf, 1);
    // This stops the test before the indexing below could run past a short page.
    ASSERT_GE(page1.size(), 5u);
    EXPECT_EQ(page1[0], "QEL EXAMPLE ORDER BOOK - INVOICES                   PAGE 1");
    EXPECT_EQ(page1[2], "INVOICE 1001  CUSTOMER C001");
    EXPECT_EQ(pdfPage(pdf, 2).back(), "END OF INVOICES");
}

}  // namespace
}  // namespace qv::test
