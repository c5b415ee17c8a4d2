// The file-information functions from a compiled program run by qv7runtime on the example
// application's tables.
#include "core/interpreter/dispatch.h"
#include "language/functions/frame/function_table.h"
#include "screens/programstart/start_up_wiring.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sstream>

namespace qv::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> traceLines(const fs::path& file) {
    std::vector<std::string> lines;
    std::istringstream in(readFile(file));
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        // Trimming comes first, so a line of blanks is already empty here and front() is not
        // called on an empty string.
        if (!line.empty() && line.front() != ' ') lines.push_back(line);
    }
    return lines;
}

TEST(DbInfoFunctions, TellTheProgramAboutItsFiles) {
    TempDir tmp;
    const fs::path app = tmp.path() / "app";
    fs::copy(QV_DEMO_APP_DIR, app, fs::copy_options::recursive);
    tmp.write("app/QELPRO7.INI", "[Setup]\r\nDataDictPath=DICT\r\nDfltRunPrg=INFO.RUN\r\nMainMenu=N\r\n");
    // Most results are turned into a line by an IF, so a wrong answer shows up as a missing line
    // in the log.
    tmp.write("app/INFO.SRC", R"SRC(DEFINE HC, HP, H1, H2 TYPE R
DEFINE T TYPE A SIZE 80
DEFINE L TYPE L
DEFINE V TYPE N SIZE 6 DEC 2
TRACE START "INFO.LOG"
OPENV "CUSTOMER.DBF" FNUM HC
OPENV "PRODUCT.DBF" FNUM HP
H1 = FILES_TOPEN()
H2 = LAST_FILE()
IF H1 = HP
  TRACE WRITE "last file is PRODUCT"
ENDIF
IF H1 = H2
  TRACE WRITE "FILES_TOPEN equals LAST_FILE"
ENDIF
T = OPEN_FILE_NAME(0)
TRACE WRITE T
T = OPEN_FILE_NAME(HC)
IF "CUSTOMER" $ T
  TRACE WRITE "name names CUSTOMER"
ENDIF
T = GET_BUFF_NAME(HC)
TRACE WRITE T
L = USECODEBASE()
IF L
  TRACE WRITE "UseCodeBase set"
ELSE
  TRACE WRITE "UseCodeBase not set"
ENDIF
T = LOCK_OWNER(HC, 0)
IF T = ""
  TRACE WRITE "no lock owner for a table"
ENDIF
V = BTRIEVE_VERSION()
IF V > 0
  TRACE WRITE "engine version known"
ENDIF
FINDV F FNUM HC
H1 = REC_PERCENTAGE(HC)
IF H1 < 101
  TRACE WRITE "percentage in range"
ENDIF
QUIT
)SRC");
    auto c = runProgram({QVCOMPILE_EXE, "--dict", "DICT", "INFO.SRC"}, app);
    // Stops here if compiling fails, as there would be no fresh INFO.RUN for the run below.
    ASSERT_EQ(c.status, 0) << c.out << c.err << tmp.read("app/INFO.ERR");
    auto r = runProgram({QV7RUNTIME_EXE, "--batch", app.string()}, app);
    EXPECT_EQ(r.status, 0) << r.err;
    // The order counts too: the third line is the answer to OPEN_FILE_NAME(0), the fifth the
    // buffer name of HC.
    const std::vector<std::string> expected = {
        "last file is PRODUCT",
        "FILES_TOPEN equals LAST_FILE",
        "Incorrect handle number",
        "name names CUSTOMER",
        "CUSTOMER",
        "UseCodeBase not set",
        "no lock owner for a table",
        "engine version known",
        "percentage in range",
    };
    EXPECT_EQ(traceLines(app / "INFO.LOG"), expected) << r.err;
    // The table's refusal was shown as the system's box (batch runs show boxes on stderr).
    EXPECT_NE(r.err.find("The lock_owner function may only be used with Btrieve/Pervasive data files."),
              std::string::npos) << r.err;
}

}  // namespace
}  // namespace qv::test

namespace qv::test {
namespace {

// The run time's wiring gives each of these functions its handler, not the stand-in.
TEST(DbInfoFunctions, DatabaseSqlAndMailFunctionsAreWired) {
    core::ScopedDispatch tables;
    // Emptied first, so that what the loop finds was put there by fillDispatchTables.
    core::dispatch().clear();
    ui::fillDispatchTables();
    for (std::uint32_t n : {229u, 231u, 237u, 241u, 242u, 244u, 288u, 293u, 299u, 301u, 302u, 303u})
        EXPECT_FALSE(lang::isFunctionStandIn(core::dispatch(), n)) << n;
}

}  // namespace
}  // namespace qv::test
