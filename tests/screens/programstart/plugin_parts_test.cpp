// The run time's plug-in parts: a batch run that needs no window, SQL, mail, FTP, keys or QR
// images maps none of their libraries (the dynamic loader's own record of what it loaded); a
// program that uses one loads its part at the first call and runs as before; a part that
// cannot be loaded is an error naming it; and the entries a batch run starts with stand for
// exactly the parts' handlers.
#include "core/interpreter/dispatch.h"
#include "screens/programstart/client_families.h"
#include "screens/programstart/windowed_entries.h"
#include "screens/programstart/windowed_part.h"
#include "tests/support/run_time_process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace qv::ui {
namespace {

namespace fs = std::filesystem;

TEST(WindowedEntries, StandForEveryHandlerOfThePart) {
    core::Dispatch part;
    qv7_windowed_part()->fillTables(part);
    std::vector<std::uint16_t> commands, functions;
    for (std::size_t n = 0; n < core::kProcArraySize; ++n)
        if (part.ProcArray[n]) commands.push_back(static_cast<std::uint16_t>(n));
    for (std::size_t n = 0; n < core::kFuncArraySize; ++n)
        if (part.FuncArray[n]) functions.push_back(static_cast<std::uint16_t>(n));
    const auto c = windowedCommandNumbers();
    const auto f = windowedFunctionNumbers();
    EXPECT_EQ(commands, std::vector<std::uint16_t>(c.begin(), c.end()));
    EXPECT_EQ(functions, std::vector<std::uint16_t>(f.begin(), f.end()));
    // Decoders would be taken at decode time, before any entry runs: the part has none.
    for (std::size_t n = 0; n < core::kProcArraySize; ++n) EXPECT_EQ(part.DecodeArray[n], nullptr) << n;
}

TEST(ClientFamilies, EntriesStandForEveryHandlerOfEachFamily) {
    for (ClientFamily family : kClientFamilies) {
        // Linked into this program: the entry is the family's own registration.
        auto entry = platform::pluginEntry(clientFamilyPart(family));
        ASSERT_TRUE(entry) << entry.error();
        core::Dispatch own;
        reinterpret_cast<void (*)(core::Dispatch&)>(*entry)(own);
        std::vector<std::uint16_t> functions;
        for (std::size_t n = 0; n < core::kFuncArraySize; ++n)
            if (own.FuncArray[n]) functions.push_back(static_cast<std::uint16_t>(n));
        for (std::size_t n = 0; n < core::kProcArraySize; ++n)
            EXPECT_EQ(own.ProcArray[n], nullptr) << clientFamilyPart(family).file << " command " << n;
        const auto f = clientFamilyFunctions(family);
        EXPECT_EQ(functions, std::vector<std::uint16_t>(f.begin(), f.end())) << clientFamilyPart(family).file;
    }
}

#if defined(QV7RUNTIME_EXE) && defined(QVCOMPILE_EXE) && defined(QVFORMCONV_EXE)

// A loopback port nothing listens on.
int closedPort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(s);
    return ntohs(a.sin_port);
}

class BatchLibraries : public ::testing::Test {
protected:
    fs::path app() const { return dir.path(); }
    void write(const std::string& name, const std::string& text) { std::ofstream(app() / name, std::ios::binary) << text; }
    void makeApp(const std::map<std::string, std::string>& sources) {
        std::string error;
        ASSERT_TRUE(test::makeApp(app(), QV_DEMO_APP_DIR, "[Setup]\r\nDataDictPath=DICT\r\n", sources, QVCOMPILE_EXE, error))
            << error;
    }
    // Runs the program with the dynamic loader writing what it loads to files of its own.
    test::ProcessRun run(const std::string& program, const std::map<std::string, std::string>& env = {}) {
        auto all = env;
        all["LD_DEBUG"] = "libs";
        all["LD_DEBUG_OUTPUT"] = (app() / "loader").string();
        return test::runProcess({QV7RUNTIME_EXE, "--batch", app().string(), "/runprg:" + program}, app(), all);
    }
    // Every library the loader opened in the run (the run time and any process it started).
    std::string loaded() const {
        std::string all;
        for (const auto& e : fs::directory_iterator(app()))
            if (e.path().filename().string().rfind("loader.", 0) == 0) {
                std::ifstream in(e.path());
                std::stringstream s;
                s << in.rdbuf();
                all += s.str();
            }
        return all;
    }
    test::TempDir dir;
};

TEST_F(BatchLibraries, ATwoLineProgramMapsNoQtLibrary) {
    makeApp({{"TWO.SRC", "DEFINE N TYPE N SIZE 8 DEC 2\nN = 2 * 21\n? N\n"}});
    const auto r = run("TWO.RUN");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("42"), std::string::npos) << r.out;
    const std::string libs = loaded();
    ASSERT_NE(libs.find("calling init"), std::string::npos) << "the loader wrote nothing";
    // Qt, and the client libraries of printing, workbooks, SQL, mail, FTP, keys and QR images.
    for (const char* lib : {"libQt6", "qv7windows", "libcups", "libfreexl", "libxlsxwriter", "libpugixml", "libzip",
                            "qv7sql", "libmariadb", "libodbc", "qv7mail", "libgmime", "libglib", "qv7ftp", "libcurl",
                            "qv7keys", "libX11", "libxdo", "qv7qrcode", "libqrencode"})
        EXPECT_EQ(libs.find(lib), std::string::npos) << lib;
}

// A function of each client family: its first call loads the family's plug-in and the client
// library under it, which answers (a refused connection is the client library's own answer).
TEST_F(BatchLibraries, EachClientFamilyLoadsItsPartAtItsFirstCall) {
    const std::string port = std::to_string(closedPort());
    struct Case {
        const char* name;
        std::string source;
        const char* plugin;
        const char* library;
        const char* said;  // in the output
    };
    const Case cases[] = {
        {"SQL", "DEFINE RES TYPE A SIZE 200\nRES = MYSQL_QUERY(\"127.0.0.1\", " + port +
                    ", \"u\", \"p\", \"SELECT 1\", \"\")\n? RES\n",
         "qv7sql.so", "libmariadb", "Can't connect"},
        {"MAIL", "DEFINE OK TYPE L\nOK = EMAIL(0, \"\", \"\", \"\", \"127.0.0.1:" + port +
                     "\", \"pw\", \"alice\")\nIF .NOT. OK\n? \"refused\"\nENDIF\n",
         "qv7mail.so", "libgmime", "refused"},
        {"FTPP", "DEFINE L TYPE L\nL = FTP(0, \"127.0.0.1\", " + port +
                     ", 1, \"u\", \"p\", \"\")\nIF .NOT. L\n? \"refused\"\nENDIF\n",
         "qv7ftp.so", "libcurl", "refused"},
        {"KEYS", "DEFINE L TYPE L\nL = SENDKEYS(\"abc\", .F.)\nIF .NOT. L\n? \"not sent\"\nENDIF\n", "qv7keys.so",
         "libxdo", "not sent"},
        {"QR", "DEFINE L TYPE L\nL = QRCODE(\"Q.PNG\", \"hello\", 0, 3)\nIF L\n? \"written\"\nENDIF\n",
         "qv7qrcode.so", "libqrencode", "written"},
    };
    std::map<std::string, std::string> sources;
    for (const Case& c : cases) sources[std::string(c.name) + ".SRC"] = c.source;
    makeApp(sources);
    for (const Case& c : cases) {
        for (const auto& e : fs::directory_iterator(app()))
            if (e.path().filename().string().rfind("loader.", 0) == 0) fs::remove(e.path());
        const auto r = run(std::string(c.name) + ".RUN", {{"DISPLAY", ""}});
        // SENDKEYS without a display warns.
        EXPECT_EQ(r.status, std::string(c.name) == "KEYS" ? 3 : 0) << c.name << r.err;
        EXPECT_NE(r.out.find(c.said), std::string::npos) << c.name << ": " << r.out << r.err;
        const std::string libs = loaded();
        EXPECT_NE(libs.find(c.plugin), std::string::npos) << c.name;
        EXPECT_NE(libs.find(c.library), std::string::npos) << c.name;
        EXPECT_EQ(libs.find("libQt6"), std::string::npos) << c.name;
    }
    std::ifstream png(app() / "Q.PNG", std::ios::binary);
    std::string head(4, '\0');
    png.read(head.data(), 4);
    EXPECT_EQ(head, "\x89PNG");
}

// A run time installed without a part's plug-in: the call is an error naming the part and the
// file it looked for, and the program ends as on any run error, not with a crash.
TEST_F(BatchLibraries, AMissingPartIsAnErrorNamingIt) {
    makeApp({{"QR.SRC", "DEFINE L TYPE L\n? \"before\"\nL = QRCODE(\"Q.PNG\", \"hello\", 0, 3)\n? \"after\"\n"}});
    const fs::path bare = app() / "bare";
    fs::create_directories(bare);
    fs::copy_file(QV7RUNTIME_EXE, bare / "qv7runtime");
    const auto r = test::runProcess({(bare / "qv7runtime").string(), "--batch", app().string(), "/runprg:QR.RUN"}, app());
    EXPECT_LT(r.status, 128) << r.err;
    EXPECT_NE(r.out.find("before"), std::string::npos) << r.out;
    EXPECT_NE((r.out + r.err).find("The QR code part of the run time could not be loaded"), std::string::npos)
        << r.out << r.err;
    EXPECT_NE((r.out + r.err).find((bare / "qv7qrcode.so").string()), std::string::npos) << r.out << r.err;
    EXPECT_FALSE(fs::exists(app() / "Q.PNG"));
}

// A function of the forms' family in a program without a form: its entry takes the part in
// and the part's own handler answers, as it always did; one of the family's functions that
// needs no window (REPLACE) answers without the part.
TEST_F(BatchLibraries, AFormFunctionWithoutAFormLoadsThePartAndAnswers) {
    makeApp({{"REPL.SRC", "DEFINE T TYPE A SIZE 20\nDEFINE CS TYPE L\nCS = .F.\n"
                          "T = REPLACE(\"a-b-c\", \"-\", \"+\", CS)\n? T\nT = REPLACE(\"x-y\", \"-\", \"=\", CS)\n? T\n"},
             {"LAST.SRC", "DEFINE T TYPE A SIZE 40\nT = LAST_OBJ()\n? T\n"}});
    auto r = run("REPL.RUN");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("a+b+c"), std::string::npos) << r.out << r.err;
    EXPECT_NE(r.out.find("x=y"), std::string::npos) << r.out << r.err;
    EXPECT_EQ(loaded().find("qv7windows.so"), std::string::npos);

    r = run("LAST.RUN");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("No Active Object"), std::string::npos) << r.out << r.err;
    EXPECT_NE(loaded().find("qv7windows.so"), std::string::npos);
}

TEST_F(BatchLibraries, AProgramWithAFormLoadsTheWindowedPart) {
    write("SHOW.txt", R"(object ShowForm: TQELForm
  Caption = 'Show'
  ClientHeight = 60
  ClientWidth = 200
  WindowState = wsNormal
  object B1: TButton
    Left = 8
    Top = 8
    Width = 60
    Height = 24
    Caption = 'One'
  end
end
)");
    ASSERT_EQ(test::runProcess({QVFORMCONV_EXE, "--to-binary", "SHOW.txt", "SHOW.DFM"}, app()).status, 0);
    makeApp({{"SHOW.SRC", "#WINFORM SHOW\nDEFINE T TYPE A SIZE 20\nDEFINE R TYPE R\nSTART:\nTRACE START \"SHOW.LOG\"\n"
                          "T = \"shown\"\nREFRESHFORM\nR = SET_OBJ_PROP(\"B1\", \"CAPTION\", \"Two\")\nTRACE WRITE T\n"
                          "QUIT\nRET\n"}});
    const auto r = run("SHOW.RWN");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(test::traceLines(app() / "SHOW.LOG"), std::vector<std::string>{"shown"}) << r.err;
    const std::string libs = loaded();
    EXPECT_NE(libs.find("qv7windows.so"), std::string::npos);
    EXPECT_NE(libs.find("libQt6Widgets"), std::string::npos);
}

#endif

}  // namespace
}  // namespace qv::ui
