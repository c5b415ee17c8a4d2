// Colour names, the program's own settings store, the choosers a batch run cancels and a
// server's time, from compiled programs run by qv7runtime.
#include "tests/library/functions_sql/installation.h"
#include "tests/support/sntp_responder.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>
#include <sstream>

namespace qv::test {
namespace {

// Binary mode keeps line ends as they are on disk. A file that cannot be opened gives an empty
// string, so a search for expected text then fails.
std::string readAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Scheme colours come back as signed 32-bit numbers: 0xFF000000 is -16777216, so entry 7 reads
// -16777209 and entry 20 reads -16777196. Plain colours keep red in the low byte, hence 255 for
// red. "MenuText" still gives the scheme entry although the settings name clRed; "MENUTEXTSET"
// gives the value from the settings. An unknown name gives 0.
TEST(SettingsFunctions, ColoursByNameFromTheTableAndTheSettings) {
    Installation inst("[Color]\nMenuText=clRed\n");
    auto r = inst.run("COLORS", R"SRC(DEFINE T TYPE A SIZE 60
DEFINE C TYPE R
TRACE START "LOG.TXT"
C = GET_WCOLOR("red")
T = "red " + C
TRACE WRITE T
C = GET_WCOLOR("MenuText")
T = "menutext " + C
TRACE WRITE T
C = GET_WCOLOR("MENUTEXTSET")
T = "menutextset " + C
TRACE WRITE T
C = GET_WCOLOR("BTNHIGHLIGHT")
T = "btnhighlight " + C
TRACE WRITE T
C = GET_WCOLOR("NormalBkg")
T = "normalbkg " + C
TRACE WRITE T
C = GET_WCOLOR("ltgray")
T = "ltgray " + C
TRACE WRITE T
C = GET_WCOLOR("NO SUCH COLOUR")
T = "none " + C
TRACE WRITE T
QUIT
)SRC");
    ASSERT_EQ(r.status, 0) << r.err;
    // Desktop-scheme colours are 0xFF000000 plus their entry; the settings' own follow the file.
    const std::vector<std::string> expected = {"red 255",
                                               "menutext -16777209",
                                               "menutextset 255",
                                               "btnhighlight -16777196",
                                               "normalbkg -16777201",
                                               "ltgray 12632256",
                                               "none 0"};
    auto got = inst.logLines();
    // Numbers joined to text may be padded, so each run of blanks is shrunk to one: "red    255"
    // becomes "red 255". The predicate matches pairs of blanks only, which leaves doubled letters
    // alone; erase() then cuts off the tail that unique() leaves behind.
    for (auto& l : got) l.erase(std::unique(l.begin(), l.end(), [](char a, char b) { return a == ' ' && b == ' '; }), l.end());
    EXPECT_EQ(got, expected) << r.err;
}

// The order of the calls is part of the test. Reading before a store is opened gives 0, and
// unknown actions or an empty path give false. Action 0 then opens the store, 4 to 6 write a
// number, a text and a logical, and 1 to 3 read them back. Action 7 deletes a section and 8 closes
// the store, after which a text reads as empty.
TEST(SettingsFunctions, RegeditWritesReadsAndDeletesInAProgramsOwnFile) {
    Installation inst;
    auto r = inst.run("REGS", R"SRC(DEFINE T TYPE A SIZE 60
DEFINE L TYPE L
DEFINE N TYPE R
TRACE START "LOG.TXT"
N = REGEDIT(1, "Main", "Count")
T = "closed " + N
TRACE WRITE T
L = REGEDIT(9)
IF .NOT. L
  TRACE WRITE "action 9 false"
ENDIF
L = REGEDIT(-1)
IF .NOT. L
  TRACE WRITE "action -1 false"
ENDIF
L = REGEDIT(0, "", 1)
IF .NOT. L
  TRACE WRITE "empty path false"
ENDIF
L = REGEDIT(0, "APPSET.CFG", 1)
L = REGEDIT(4, "Main", "Count", 42)
L = REGEDIT(5, "Main", "Name", "Order book")
L = REGEDIT(6, "Main", "Ready", .T.)
L = REGEDIT(5, "Old", "Gone", "x")
N = REGEDIT(1, "Main", "Count")
T = REGEDIT(2, "Main", "Name")
TRACE WRITE T
T = "count " + N
TRACE WRITE T
L = REGEDIT(3, "Main", "Ready")
IF L
  TRACE WRITE "ready"
ENDIF
L = REGEDIT(7, "Old")
L = REGEDIT(8)
T = REGEDIT(2, "Main", "Name")
IF T = ""
  TRACE WRITE "after close empty"
ENDIF
QUIT
)SRC");
    ASSERT_EQ(r.status, 0) << r.err;
    auto got = inst.logLines();
    for (auto& l : got) l.erase(std::unique(l.begin(), l.end(), [](char a, char b) { return a == ' ' && b == ' '; }), l.end());
    // Lines such as "ready" are traced only inside an IF that held, so a missing line points to
    // the call that answered wrongly.
    const std::vector<std::string> expected = {"closed 0", "action 9 false", "action -1 false", "empty path false",
                                               "Order book", "count 42", "ready", "after close empty"};
    EXPECT_EQ(got, expected) << r.err;
    // The store is a settings file beside the data, its extension made .INI; the deleted
    // section is gone from it.
    const std::string ini = readAll(inst.dir() / "APPSET.INI");
    EXPECT_NE(ini.find("[Main]"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Count=42"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Name=Order book"), std::string::npos) << ini;
    // The program did write Gone under [Old] earlier, so the section's absence comes from action
    // 7.
    EXPECT_EQ(ini.find("[Old]"), std::string::npos) << ini;
}

TEST(SettingsFunctions, ChoosersCancelWithoutAUserAndTheServerTimeComesOverSntp) {
    // SNTP counts seconds from 1900, and 2208988800 of them lie before 1970, so this value is
    // 1797464710 in Unix time. It exceeds the signed 32-bit range, hence the unsigned suffix.
    SntpResponder server(4006453510u);   // 2026-12-16 23:45:10 UTC
    Installation inst;
    // The responder's port is formatted into the source, so the responder must exist before the
    // program is built. TZ is pinned to UTC so that the expected time does not depend on the
    // machine's zone.
    auto r = inst.run("CHOOSE", fmt::format(R"SRC(DEFINE T TYPE A SIZE 60
DEFINE C TYPE R
TRACE START "LOG.TXT"
C = CHOOSE_COLOR()
T = "colour " + C
TRACE WRITE T
T = SETUP_PRINTER()
IF T = ""
  TRACE WRITE "no printer"
ENDIF
T = GET_SERVER_DATETIME("127.0.0.1:{}")
TRACE WRITE T
QUIT
)SRC", server.port), {{"TZ", "UTC"}});
    ASSERT_EQ(r.status, 0) << r.err;
    auto got = inst.logLines();
    for (auto& l : got) l.erase(std::unique(l.begin(), l.end(), [](char a, char b) { return a == ' ' && b == ' '; }), l.end());
    const std::vector<std::string> expected = {"colour 0", "no printer", "12/16/2026 23:45:10"};
    EXPECT_EQ(got, expected) << r.err;
}

}  // namespace
}  // namespace qv::test

namespace qv::test {
namespace {

// TPATH reports the older release's directory from the system settings.
TEST(SettingsFunctions, TpathIsTheOlderReleasesPathSetting) {
    Installation inst("[QEL50]\r\nPro 6 Path=C:\\PRO6\\DATA\r\n");
    // The brackets make stray blanks visible: logLines() trims the end of a line, but padding
    // inside the closing bracket would remain and fail the comparison.
    auto r = inst.run("TPATHS", "DEFINE T TYPE A SIZE 60\nTRACE START \"LOG.TXT\"\nT = \"[\" + TPATH() + \"]\"\n"
                                "TRACE WRITE T\nQUIT\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(inst.logLines(), (std::vector<std::string>{"[C:\\PRO6\\DATA]"})) << r.err;
}

}  // namespace
}  // namespace qv::test
