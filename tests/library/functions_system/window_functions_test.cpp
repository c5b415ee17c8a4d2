// Screen, window-order, message, registry, shortcut and restart functions from compiled
// programs run by qv7runtime without windows.
#include "tests/library/functions_sql/installation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace qv::test {
namespace {

namespace fs = std::filesystem;

// A file that does not exist reads as an empty string, which lets the restart test poll for a log
// that is not there yet.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Creates the parent directories first, because an output stream does not make them and would fail
// without a word.
void writeAll(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

TEST(WindowFunctions, WithoutWindowsTheyAnswerAsTheirRulesSay) {
    Installation inst;
    const fs::path sys = inst.dir() / "sys";
    // The section name is the registry key and the entry below it the value name; the doubled
    // backslashes are C++ escapes for single ones. The directory is handed to the program as
    // QV7_SYSTEM_DIR, and REGREADLOCAL is expected to find the path there.
    writeAll(sys / "registry.ini", "[Software\\Velmor\\Test]\nPath=C:\\APPS\n");
    // The screen height is not compared with a fixed number, as it depends on the run: the program
    // only checks that "h" with an empty unit and "H" with "D" agree. An unknown pair must give 0.
    auto r = inst.run("WINS", R"SRC(DEFINE T TYPE A SIZE 60
DEFINE L TYPE L
DEFINE N TYPE R
DEFINE M TYPE R
TRACE START "LOG.TXT"
N = GET_WINSCRN_RES("h", "")
M = GET_WINSCRN_RES("H", "D")
IF N = M
  TRACE WRITE "h and empty is the screen height"
ENDIF
N = GET_WINSCRN_RES("X", "D")
T = "other pair " + N
TRACE WRITE T
L = SETWINDOWPOS("top")
IF .NOT. L
  TRACE WRITE "lower-case top refused"
ENDIF
L = SETWINDOWPOS("")
IF .NOT. L
  TRACE WRITE "empty place refused"
ENDIF
L = HIDETASKBAR()
L = SHOWAPPBTN()
IF L
  TRACE WRITE "task bar calls true"
ENDIF
L = MSGAUTO("Saved.", 0, "Orders")
IF L
  TRACE WRITE "message closed"
ENDIF
T = REGREADLOCAL("Software\Velmor\Test", "Path")
TRACE WRITE T
T = REGREADLOCAL("Software\Velmor\Test", "Missing")
IF T = ""
  TRACE WRITE "missing value empty"
ENDIF
L = OLECALL(1, "EXCEL", "STARTEXCEL", "")
L = OLECALL(1, "EXCEL", "SHOWEXCEL", "")
L = OLECALL(1, "DESTROY", "", "")
L = GET_TEMPMEM()
L = SYSOPS(1)
IF L
  TRACE WRITE "may end"
ENDIF
L = SYSOPS(0)
IF L
  TRACE WRITE "next forward"
ENDIF
L = SYSOPS(12, "D", "Orders", "Order book", "/usr/bin/true", "--x a&b", "/tmp")
IF L
  TRACE WRITE "shortcut made"
ENDIF
L = SYSOPS(12, "D", "", "No target", "", "", "")
IF .NOT. L
  TRACE WRITE "shortcut without target refused"
ENDIF
QUIT
)SRC",
                      {{"QV7_SYSTEM_DIR", sys.string()}, {"XDG_DESKTOP_DIR", (inst.dir() / "Desktop").string()}});
    ASSERT_EQ(r.status, 3) << r.err;  // OLECALL without an automation server warns
    auto got = inst.logLines();
    // Squeezes runs of blanks to one, because the number joined to "other pair " may come padded:
    // "other pair     0" becomes "other pair 0".
    for (auto& l : got) l.erase(std::unique(l.begin(), l.end(), [](char a, char b) { return a == ' ' && b == ' '; }), l.end());
    const std::vector<std::string> expected = {"h and empty is the screen height",
                                               "other pair 0",
                                               "lower-case top refused",
                                               "empty place refused",
                                               "task bar calls true",
                                               "message closed",
                                               "C:\\APPS",
                                               "missing value empty",
                                               "may end",
                                               "next forward",
                                               "shortcut made",
                                               "shortcut without target refused"};
    EXPECT_EQ(got, expected) << r.err;
    // The message, the memory figures and the automation warning (once) reach the user.
    EXPECT_NE(r.err.find("[Orders] Saved."), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("[unit8] Amount of memory used: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("[unit8] Memory used: "), std::string::npos) << r.err;
    // Several OLECALLs are made but one warning is expected: the first place is found, then the
    // search goes on one character later and must fail.
    const auto warned = r.err.find("no spreadsheet automation server");
    // Must stop the test here: with npos the next search would start at npos + 1, which is 0, and
    // prove nothing.
    ASSERT_NE(warned, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("no spreadsheet automation server", warned + 1), std::string::npos) << r.err;
    const std::string entry = readAll(inst.dir() / "Desktop" / "Orders" / "Order book.desktop");
    // Only the argument holding "&" is put in quotes, since that character is reserved in an Exec
    // line; "--x" stays bare.
    EXPECT_NE(entry.find("Exec=/usr/bin/true --x \"a&b\""), std::string::npos) << entry;
    // The last SYSOPS argument becomes the working directory of the shortcut.
    EXPECT_NE(entry.find("Path=/tmp"), std::string::npos) << entry;
}

// The run time starts again with its own arguments and ends; the second run sees the mark
// the first one left.
TEST(WindowFunctions, RestartRuntimeStartsTheRunTimeAgain) {
    Installation inst;
    // The first run finds no FIRST.TXT, writes it and restarts; the second finds it, writes
    // LOG.TXT and quits. The mark must be written before RESTART_RUNTIME, or the second run would
    // take the first branch again and restart without end.
    auto r = inst.run("AGAIN", R"SRC(DEFINE L TYPE L
L = FILE_EXISTS("FIRST.TXT", .F.)
IF L
  TRACE START "LOG.TXT"
  TRACE WRITE "second run"
  TRACE STOP
  QUIT
ENDIF
TRACE START "FIRST.TXT"
TRACE WRITE "first run"
TRACE STOP
L = RESTART_RUNTIME()
QUIT
)SRC");
    EXPECT_NE(r.status, -1) << r.err;
    // The second run may still be going when run() returns, so its log is polled every 100 ms for
    // up to 90 seconds, leaving as soon as the line is there.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (std::chrono::steady_clock::now() < until && readAll(inst.dir() / "LOG.TXT").find("second run") == std::string::npos)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_NE(readAll(inst.dir() / "LOG.TXT").find("second run"), std::string::npos) << r.err;
    // Shows that the first run took the other path, so the two lines come from two different runs.
    EXPECT_NE(readAll(inst.dir() / "FIRST.TXT").find("first run"), std::string::npos);
}

}  // namespace
}  // namespace qv::test
