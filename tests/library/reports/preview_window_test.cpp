// The windowed run time on a private X server: a form program's PRINT_REPORT to the screen
// shows the report preview, driven by an events file (a page on, the zoom a step up, closed),
// and the program reads the page count after it closes; its form closed meanwhile is refused.
#include "tests/support/run_time_process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace qv::test {
namespace {

namespace fs = std::filesystem;

// Eight one-line invoices through the example's invoice template: two pages.
constexpr const char* kProgram = R"(#WINFORM PREVFORM
#WINREPORT INVRPT
DEFINE BILLNO TYPE A SIZE 4
DEFINE BILLTO TYPE A SIZE 20
DEFINE BILLTOTAL TYPE N SIZE 12 DEC 2
DEFINE ITEM TYPE A SIZE 20
DEFINE QTY TYPE N SIZE 8 DEC 0
DEFINE AMOUNT TYPE N SIZE 12 DEC 2
DEFINE N TYPE R
DEFINE PAGES TYPE R
DEFINE OUT TYPE A SIZE 10
START:
TRACE START "PREVIEW.LOG"
RET
PREVIEWBTN.CLICK:
SETUP_REPORT_BUFF RB_NUM 1 REPORTNAME "INVRPT"
SETUP_REPORT_BUFF RB_NUM 2 LINK_TO 1
N = 0
NEXT_INVOICE:
INC N
BILLNO = "4001"
BILLTO = "Preview customer"
BILLTOTAL = 10
OUTPUT_REPORT_DATA RB_NUM 1
ITEM = "Preview item"
QTY = 1
AMOUNT = 10
OUTPUT_REPORT_DATA RB_NUM 2
IF N < 8
  GOTO NEXT_INVOICE
ENDIF
PRINT_REPORT
PAGES = GET_PAGECOUNT()
OUT = PAGES
TRIM OUT LEAD
TRACE WRITE OUT
TRACE STOP
QUIT
RET
)";

constexpr const char* kForm = "object PREVFORM: TQELForm\n  Caption = 'PREVFORM'\n  ClientHeight = 60\n  ClientWidth = 200\n"
                              "  WindowState = wsNormal\n  object PreviewBtn: TButton\n    Left = 8\n    Top = 8\n"
                              "    Width = 80\n    Height = 24\n    Caption = 'Preview'\n  end\nend\n";

// What the events file's "text" steps wrote, in order.
std::vector<std::string> shown(const std::string& err) {
    std::vector<std::string> out;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);)
        if (const auto at = line.find(" shows "); line.rfind("events line ", 0) == 0 && at != std::string::npos)
            out.push_back(line.substr(line.find(": ") + 2));
    return out;
}

// The form program built beside the example's template and run windowed with `events`.
ProcessRun previewRun(const fs::path& root, const std::string& events) {
    const fs::path app = root / "app";
    fs::create_directories(app);
    fs::copy_file(fs::path(QV_DEMO_APP_DIR) / "INVRPT.RTM", app / "INVRPT.RTM");
    std::ofstream(app / "PREVFORM.txt", std::ios::binary) << kForm;
    EXPECT_EQ(runProcess({QVFORMCONV_EXE, "--to-binary", "PREVFORM.txt", "PREVFORM.DFM"}, app).status, 0);
    std::string error;
    EXPECT_TRUE(makeApp(app, QV_DEMO_APP_DIR, "[Setup]\nDataDictPath=DICT\nDfltRunPrg=PREVIEW.RWN\nMainMenu=N\n",
                        {{"PREVIEW.SRC", kProgram}}, QVCOMPILE_EXE, error))
        << error;
    std::ofstream(app / "RUN.EVENTS", std::ios::binary) << events;
    return runProcess({QV7RUNTIME_EXE, app.string()}, app,
                      {{"QT_QPA_PLATFORM", "xcb"},
                       {"QV7_FORM_EVENTS", (app / "RUN.EVENTS").string()},
                       {"XDG_CONFIG_HOME", (root / ".config").string()}});
}

TEST(ReportPreviewWindow, ThePreviewPagesZoomsAndClosesInTheWindowedRunTime) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server (the test runs under xvfb-run)";
    TempDir tmp;
    const fs::path app = tmp.path() / "app";
    const auto r = previewRun(tmp.path(), R"(click PreviewBtn
text pageOf
text pageNumber
key reportPreview PageDown
text pageNumber
key reportPreview PageDown
text pageNumber
text zoomKind
text zoomPercent
key zoomPercent Up
text zoomKind
text zoomPercent
click close
)");
    EXPECT_EQ(r.status, 0) << r.err;
    // Two pages: the second after PageDown, and PageDown on the last stays there; the zoom
    // opens on the whole page and a step up of its percentage makes it a percentage.
    auto lines = shown(r.err);
    ASSERT_EQ(lines.size(), 8u) << r.err;
    const int fitted = std::atoi(lines[5].substr(lines[5].find(" shows ") + 7).c_str());
    EXPECT_GT(fitted, 0) << lines[5];
    EXPECT_EQ(lines, (std::vector<std::string>{"pageOf shows of 2", "pageNumber shows 1", "pageNumber shows 2",
                                               "pageNumber shows 2", "zoomKind shows Whole page",
                                               "zoomPercent shows " + std::to_string(fitted) + " %",
                                               "zoomKind shows Percentage",
                                               "zoomPercent shows " + std::to_string(fitted + 1) + " %"}))
        << r.err;
    EXPECT_EQ(traceLines(app / "PREVIEW.LOG"), std::vector<std::string>{"2"}) << r.err;
    for (const char* missing : {"has no", "does not act", "waits for an answer"})
        EXPECT_EQ(r.err.find(missing), std::string::npos) << r.err;
}

// The form closed while its report shows in the preview stays, with the warning; the program
// goes on once the preview closes.
TEST(ReportPreviewWindow, ClosingTheFormWhileItsReportRunsIsRefused) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server (the test runs under xvfb-run)";
    TempDir tmp;
    const auto r = previewRun(tmp.path(), "click PreviewBtn\ntext pageOf\nclose\nanswer OK\nclick close\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("events line 4: the box says: You have a report running for this program and cannot exit "
                         "until it is done."),
              std::string::npos)
        << r.err;
    EXPECT_EQ(traceLines(tmp.path() / "app" / "PREVIEW.LOG"), std::vector<std::string>{"2"}) << r.err;
    for (const char* missing : {"has no", "does not act", "waits for an answer"})
        EXPECT_EQ(r.err.find(missing), std::string::npos) << r.err;
}

}  // namespace
}  // namespace qv::test
