// String lists of form components from a program run by qv7runtime offscreen: sorting and
// finding in a memo's lines, and GET_WEBSOURCE putting a browser component's page (served
// on loopback) into a memo.
#include "tests/screens/forms/forms_fixture.h"
#include "tests/support/background_process.h"
#include "tests/support/run_time_process.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>

namespace qv::test {
namespace {

namespace fs = std::filesystem;

// Drives one compiled program from end to end and judges it by its exit status and trace log. A
// child web server reports its port first, because the form text has to name it; then the form is
// converted, the program compiled and the run time started. In that run a timer routine does the
// work: it sorts and searches one memo, fetches the browser's page into the other and quits, so
// the log is complete when the test reads it.
TEST(FormStringLists, SortFindAndTheBrowsersPage) {
    TempDir dir;
    const fs::path site = dir.path() / "site";
    fs::create_directories(site);
    std::ofstream(site / "page.html", std::ios::binary)
        << "<html><head><title>Stock</title></head>\n<BODY class=\"main\">\n<p>Bolts: 12</p>\n<p>Nuts: 7</p>\n</body></html>\n";
    // Port 0 lets the system pick a free port. The socket is already listening when the port is
    // printed, so a client that connects after reading that line is not refused.
    BackgroundProcess server({"/usr/bin/python3", "-u", "-c",
                              "import http.server,sys,os\n"
                              "os.chdir(sys.argv[1])\n"
                              "s=http.server.ThreadingHTTPServer(('127.0.0.1',0),http.server.SimpleHTTPRequestHandler)\n"
                              "print(s.server_address[1],flush=True)\n"
                              "s.serve_forever()\n",
                              site.string()});
    ASSERT_TRUE(server.started());
    const std::string port = server.line();
    ASSERT_FALSE(port.empty());

    const fs::path app = dir.path() / "app";
    fs::copy(QV_DEMO_APP_DIR, app, fs::copy_options::recursive);
    auto write = [&](const std::string& name, const std::string& text) { std::ofstream(app / name, std::ios::binary) << text; };
    // The single pair of braces takes the port; a literal brace added to this text must be doubled
    // for fmt::format.
    write("LISTFORM.txt", fmt::format(R"(object ListForm: TQELForm
  Caption = 'Lists'
  ClientHeight = 200
  ClientWidth = 300
  object Names: TQELMemo
    Left = 8
    Top = 8
    Width = 280
    Height = 60
    Lines.Strings = (
      'pear'
      'Apple'
      'fig')
  end
  object Page: TQELMemo
    Left = 8
    Top = 80
    Width = 280
    Height = 60
  end
  object Web: TQelBrowser
    Left = 8
    Top = 150
    Width = 100
    Height = 40
    URL = 'http://127.0.0.1:{}/page.html'
  end
  object Ticker: TRtnTimer
    Interval = 10
  end
end
)",
                                      port));
    ASSERT_EQ(runTool({QVFORMCONV_EXE, "--to-binary", "LISTFORM.txt", "LISTFORM.DFM"}, app), 0);
    // DONE is set before the work, so a tick during or after it returns at once. The searches run
    // on the sorted lines Apple, fig, pear: FIG matches fig at 2 despite its case, banana belongs
    // before fig at 2, and zucchini past the end at 4.
    write("LISTPRG.SRC", R"(#WINFORM LISTFORM
DEFINE OK, DONE TYPE L
DEFINE N TYPE R
DEFINE T TYPE A SIZE 60
START:
TRACE START "LISTS.LOG"
RET
TICKER.CALL:
IF DONE
  RET
ENDIF
DONE = 1
OK = STRINGS("NAMES", "LINES", 112)
IF OK
  TRACE WRITE "sorted"
ENDIF
T = STRINGS("NAMES", "LINES", 103)
TRACE WRITE T
N = STRINGS("NAMES", "LINES", 113, "FIG")
T = "fig at " + N
TRACE WRITE T
N = STRINGS("NAMES", "LINES", 113, "banana")
T = "banana goes at " + N
TRACE WRITE T
N = STRINGS("NAMES", "LINES", 113, "zucchini")
T = "zucchini goes at " + N
TRACE WRITE T
OK = GET_WEBSOURCE("WEB", "PAGE")
N = STRINGS("PAGE", "LINES", 101)
T = "page lines " + N
TRACE WRITE T
T = STRINGS("PAGE", "LINES", 102, "", 2)
TRACE WRITE T
T = STRINGS("PAGE", "LINES", 102, "", 3)
TRACE WRITE T
QUIT
RET
)");
    ASSERT_EQ(runTool({QVCOMPILE_EXE, "--dict", "DICT", "LISTPRG.SRC"}, app), 0);
    EXPECT_EQ(runTool({QV7RUNTIME_EXE, "--batch", app.string(), "/runprg:LISTPRG.RWN"}, app), 0);
    auto lines = traceLines(app / "LISTS.LOG");
    // Runs of blanks shrink to one, since numbers joined to text carry padding. The predicate
    // matches blanks alone, so the double letters in Apple stay.
    for (auto& l : lines) l.erase(std::unique(l.begin(), l.end(), [](char a, char b) { return a == ' ' && b == ' '; }), l.end());
    // The body's inner HTML: the line break after its start tag opens it with an empty line.
    EXPECT_EQ(lines, (std::vector<std::string>{"sorted", "Apple", "fig", "pear", "fig at 2", "banana goes at 2",
                                               "zucchini goes at 4", "page lines 3", "<p>Bolts: 12</p>",
                                               "<p>Nuts: 7</p>"}));
}

}  // namespace
}  // namespace qv::test
