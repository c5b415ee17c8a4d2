// The chart gallery of an installation whose tables are on a MariaDB server (a private one on
// loopback): it logs on with the installation's settings and draws the sales kept there, and a
// logon that fails says why, without the password.
#include "core/cipher/param_cipher.h"
#include "tests/apps/runtime/back_end.h"
#include "tests/library/functions_sql/mariadb_server.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <fstream>
#include <regex>

namespace qv::test {
namespace {

namespace fs = std::filesystem;

std::string describeRun(const ProcessResult& r) { return "exit " + std::to_string(r.exitCode) + "\n" + r.err + r.out; }

class ServerGallery : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(onServerBackEnd()) << "runs with QV_TEST_BACK_END=mariadb";
        fs::copy(QV_DEMO_APP_DIR, tmp.path() / "app", fs::copy_options::recursive);
        app = tmp.path() / "app";
        logon = joinServerBackEnd(app.string());
        std::smatch m;
        ASSERT_TRUE(std::regex_search(logon, m, std::regex("Database=(\\w+)")));
        database = m[1].str();
        // The test process's own calls stay here: only the programs use the server.
        leaveServerBackEnd();
        writeSettings(logon);
    }

    // The example's settings with a data server and the given logon sections.
    void writeSettings(const std::string& sections) const {
        std::string ini = readFile(fs::path(QV_DEMO_APP_DIR) / "QELPRO7.INI");
        ini.replace(ini.find("[Setup]\n"), 8, "[Setup]\nData Server=MariaDB\n");
        std::ofstream(app / "QELPRO7.INI", std::ios::binary) << ini << sections;
    }

    ProcessResult run(const std::vector<std::string>& argv) const {
        ProcessOptions o;
        o.workDir = tmp.path();
        o.env = {{"QT_QPA_PLATFORM", "offscreen"}, {"XDG_CONFIG_HOME", (tmp.path() / ".config").string()}};
        o.timeout = std::chrono::seconds(120);
        return runProcess(argv, o);
    }
    ProcessResult gallery() const { return run({QVCHARTGALLERY_EXE, app.string(), (tmp.path() / "gallery").string()}); }

    TempDir tmp;
    fs::path app;
    std::string logon, database;
};

// The example's tables moved to the server and its invoices made there by a run: the gallery
// draws them, none of the tables being on this machine.
TEST_F(ServerGallery, DrawsTheSalesKeptOnTheServer) {
    const auto moved = run({QVDICTBUILD_EXE, "--settings", (app / "QELPRO7.INI").string(), "--to-server", (app / "DICT").string()});
    ASSERT_EQ(moved.exitCode, 0) << describeRun(moved);
    const auto example = run({QV7RUNTIME_EXE, "--batch", app.string()});
    ASSERT_EQ(example.exitCode, 0) << describeRun(example);
    ASSERT_FALSE(fs::exists(app / "INVOICE.DBF"));
    ASSERT_EQ(serverAdmin("SELECT COUNT(*) FROM " + database + ".INVOICE_DBF"), "3\n");

    const auto drawn = gallery();
    ASSERT_EQ(drawn.exitCode, 0) << describeRun(drawn);
    EXPECT_NE(drawn.out.find("sales-pie-3d.png"), std::string::npos) << drawn.out;
    EXPECT_EQ(drawn.err.find(MariaDbServer::password), std::string::npos);
    const QImage bar(QString::fromStdString((tmp.path() / "gallery" / "sales-bar-flat.png").string()));
    ASSERT_EQ(bar.size(), QSize(480, 300));
    // Three invoices, three blue bars: one stands in the first quarter of the chart.
    int blueRows = 0;
    for (int y = 0; y < bar.height(); ++y) {
        const QRgb p = bar.pixel(bar.width() / 4, y);
        if (qBlue(p) > 200 && qRed(p) < 60 && qGreen(p) < 60) ++blueRows;
    }
    EXPECT_GT(blueRows, 30);
    EXPECT_FALSE(fs::exists(app / "INVOICE.DBF"));
}

// A logon that cannot be made ends the gallery with the reason and draws nothing; neither the
// password given nor the server's own is written.
TEST_F(ServerGallery, AFailedLogonSaysWhyWithoutThePassword) {
    const int port = freeLoopbackPort();
    ASSERT_NE(port, 0);
    const std::string nobody = "127.0.0.1:" + std::to_string(port);
    const std::string wrong = "not-the-Pw9";
    const auto withServer = [&](const std::string& server, const std::string& password) {
        return "[Data Server]\r\nDatabase=" + database + "\r\n[User Options]\r\nCS Server Name=" +
               (server.empty() ? std::string() : core::EncryptParamStr(server)) +
               "\r\nCS User Name=" + core::EncryptParamStr(MariaDbServer::user) +
               "\r\nCS Password=" + core::EncryptParamStr(password) + "\r\nCS Silent=1\r\n";
    };
    struct Case {
        std::string sections, message;
    };
    const Case cases[] = {
        {withServer(nobody, MariaDbServer::password), "qvchartgallery: the server " + nobody + " did not connect: "},
        {std::regex_replace(logon, std::regex("CS Password=[^\\r]*"), "CS Password=" + core::EncryptParamStr(wrong)),
         " did not connect: "},
        {withServer("", MariaDbServer::password), "names a data server but no server to log on to ([User Options] CS Server Name)"},
    };
    for (const Case& c : cases) {
        writeSettings(c.sections);
        fs::remove_all(tmp.path() / "gallery");
        const auto r = gallery();
        EXPECT_EQ(r.exitCode, 1) << describeRun(r);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << describeRun(r);
        EXPECT_EQ(r.err.find(MariaDbServer::password), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find(wrong), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_FALSE(fs::exists(tmp.path() / "gallery" / "sales-bar-flat.png"));
    }
}

}  // namespace
}  // namespace qv::test
