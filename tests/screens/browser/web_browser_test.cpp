// The browser component of a form program run by qv7runtime offscreen: its page, served on
// loopback, loads inside the form, and each page done runs the program's "<Name>.PageDone"
// routine (the form's URL at start, then the one the program sets). Where the engine cannot
// run (as root with its sandbox on), the form still runs and no routine comes.
#include "platform/files/whole_file.h"
#include "tests/support/background_process.h"
#include "tests/support/run_time_process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace qv::test {
namespace {

namespace fs = std::filesystem;

// Serves `site` on a free loopback port, writing each path asked for to `log`.
const char* const kServer = R"(import http.server,sys,os
os.chdir(sys.argv[1])
log=sys.argv[2]
class H(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *a):
        with open(log,'a') as f: f.write(self.path+'\n')
s=http.server.ThreadingHTTPServer(('127.0.0.1',0),H)
print(s.server_address[1],flush=True)
s.serve_forever()
)";

class WebBrowser : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path site = dir.path() / "site";
        fs::create_directories(site);
        std::ofstream(site / "one.html") << "<html><head><title>One</title></head><body>first</body></html>\n";
        std::ofstream(site / "two.html") << "<html><body>second</body></html>\n";
        server = std::make_unique<BackgroundProcess>(
            std::vector<std::string>{"/usr/bin/python3", "-u", "-c", kServer, site.string(), requests().string()});
        ASSERT_TRUE(server->started());
        port = server->line();
        ASSERT_FALSE(port.empty());
        const std::string url = "http://127.0.0.1:" + port;
        write("WEBF.txt", R"(object WebForm: TQELForm
  Caption = 'Web'
  ClientHeight = 200
  ClientWidth = 300
  WindowState = wsNormal
  object Web: TQelBrowser
    Left = 8
    Top = 8
    Width = 280
    Height = 180
    URL = ')" + url + R"(/one.html'
  end
end
)");
        ASSERT_EQ(runProcess({QVFORMCONV_EXE, "--to-binary", "WEBF.txt", "WEBF.DFM"}, app()).status, 0);
        std::string error;
        ASSERT_TRUE(makeApp(app(), QV_DEMO_APP_DIR, "[Setup]\r\nDataDictPath=DICT\r\n", {{"WEB.SRC", R"(#WINFORM WEBF
DEFINE N, R TYPE R
START:
TRACE START "WEB.LOG"
RET
WEB.PAGEDONE:
N = N + 1
TRACE WRITE "page done"
IF N = 1
  R = SET_OBJ_PROP("WEB", "URL", ")" + url + R"(/two.html")
ELSE
  QUIT
ENDIF
RET
)"}},
                            QVCOMPILE_EXE, error))
            << error;
        write("CLOSE.EVENTS", "close\n");
    }
    fs::path app() const { return dir.path(); }
    fs::path requests() const { return dir.path() / "requests.log"; }
    void write(const std::string& name, const std::string& text) { std::ofstream(app() / name, std::ios::binary) << text; }
    // The engine's own allocations and frees are not the run time's to answer for.
    static std::map<std::string, std::string> engineEnv(std::map<std::string, std::string> env) {
        const char* asan = std::getenv("ASAN_OPTIONS");
        env["ASAN_OPTIONS"] = std::string(asan ? asan : "") + ":new_delete_type_mismatch=0";
        env["LSAN_OPTIONS"] = std::string("suppressions=") + QV_WEB_ENGINE_SUPPRESSIONS;
        return env;
    }
    ProcessRun run(const std::map<std::string, std::string>& env) {
        return runProcess({QV7RUNTIME_EXE, "--batch", app().string(), "/runprg:WEB.RWN"}, app(), engineEnv(env), 120);
    }
    TempDir dir;
    std::unique_ptr<BackgroundProcess> server;
    std::string port;
};

TEST_F(WebBrowser, ThePageLoadsInsideTheFormAndEachPageDoneRunsItsRoutine) {
    const auto r = run({{"QTWEBENGINE_DISABLE_SANDBOX", "1"}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(traceLines(app() / "WEB.LOG"), (std::vector<std::string>{"page done", "page done"})) << r.err;
    const std::string asked = platform::readWholeFile(requests()).value_or("");
    EXPECT_NE(asked.find("/one.html\n"), std::string::npos) << asked;
    EXPECT_NE(asked.find("/two.html\n"), std::string::npos) << asked;
}

TEST_F(WebBrowser, AsRootWithTheSandboxOnTheFormRunsWithoutAPage) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root is refused the sandbox";
    const auto r = run({{"QTWEBENGINE_DISABLE_SANDBOX", ""}, {"QV7_FORM_EVENTS", (app() / "CLOSE.EVENTS").string()}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(traceLines(app() / "WEB.LOG").empty()) << r.err;
    EXPECT_FALSE(fs::exists(requests())) << platform::readWholeFile(requests()).value_or("");
}

}  // namespace
}  // namespace qv::test
