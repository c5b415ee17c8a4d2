// A client/server installation's designer, started with the developer's server, user and the
// password in the environment, logs on to a real private MariaDB server before it opens.
#include "tests/reportdesigner/gui/forge_fixture.h"

#include "data/serverdb/server_back_end.h"
#include "developer/logic/program_starts.h"
#include "reportdesigner/logic/forge_texts.h"
#include "tests/library/functions_sql/mariadb_server.h"
#include "tests/support/scoped_env.h"

#include <unistd.h>

#include <cstdlib>
#include <memory>

namespace qv::test {
namespace {

namespace text = ui::forge::text;

class ForgeServer : public ForgeTest {
protected:
    static void SetUpTestSuite() { server_ = std::make_unique<MariaDbServer>(); }
    static void TearDownTestSuite() { server_.reset(); }
    ~ForgeServer() override {
        app.form.reset();
        data::serverdb::stopUsingServer();
    }

    // The installation's settings choose the server, in a database of the test's own.
    void chooseServer() {
        std::string ini = inst.settings();
        const std::string setup = "[Setup]\r\n";
        ini.insert(ini.find(setup) + setup.size(), "Data Server=MariaDB\r\n");
        inst.setSettings(ini + "[Data Server]\r\nDatabase=" + database + "\r\n");
    }

    static std::unique_ptr<MariaDbServer> server_;
    const std::string database = "RF" + std::to_string(::getpid());
};

std::unique_ptr<MariaDbServer> ForgeServer::server_;

TEST_F(ForgeServer, LogsOnWithTheDevelopersLogonOrEndsWithTheMessage) {
    ASSERT_TRUE(server_->running()) << server_->error();
    chooseServer();
    const std::string here = "127.0.0.1:" + std::to_string(server_->port());
    struct Case {
        const char* what;
        std::string server;
        const char* password;
        bool runs;
        const char* reason;  // in the error output when it ends
    };
    const std::vector<Case> cases = {
        {"right password", here, MariaDbServer::password, true, ""},
        {"wrong password", here, "not-the-password", false, "Access denied"},
        {"nobody listens", "127.0.0.1:" + std::to_string(freeLoopbackPort()), MariaDbServer::password, false,
         "did not connect"},
    };
    for (const Case& c : cases) {
        host.boxes.clear();
        auto args = developerArguments(inst);
        args[5] = c.server;
        args[6] = MariaDbServer::user;
        ASSERT_EQ(args[7], "[@env]");
        ScopedEnv password(ui::dev::kReportPasswordVariable.data(), c.password);
        ::testing::internal::CaptureStderr();
        app = start(args);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(app.form != nullptr, c.runs) << c.what << ": " << err;
        // Taken out of the environment once read: nothing the designer starts inherits it.
        EXPECT_EQ(std::getenv(ui::dev::kReportPasswordVariable.data()), nullptr) << c.what;
        EXPECT_EQ(data::serverdb::usingServer(), c.runs) << c.what;
        if (c.runs) {
            EXPECT_TRUE(host.boxes.empty()) << c.what << ": " << ::testing::PrintToString(boxTexts(host));
            ASSERT_NE(form, nullptr);
            EXPECT_TRUE(form->isVisible());
            // Position 6 held the server: no template opens.
            EXPECT_FALSE(form->templateOpen());
            EXPECT_EQ(form->windowTitle().toStdString(), text::caption(args[3]));
            // The logon reached the server: it made the installation's database there.
            EXPECT_NE(server_->admin("SHOW DATABASES LIKE '" + database + "'").find(database), std::string::npos);
        } else {
            ASSERT_EQ(host.boxes.size(), 1u) << c.what;
            EXPECT_EQ(host.boxes.front().text, text::kNoServer) << c.what;
            EXPECT_EQ(app.exitCode, 1) << c.what;
            EXPECT_NE(err.find(c.reason), std::string::npos) << c.what << ": " << err;
        }
        // The password reached the server through the environment only.
        const std::string shown = err + ::testing::PrintToString(boxTexts(host));
        EXPECT_EQ(shown.find(MariaDbServer::password), std::string::npos) << c.what;
        for (const auto& a : args) EXPECT_EQ(a.find(MariaDbServer::password), std::string::npos) << c.what;
        app.form.reset();
        form = nullptr;
        data::serverdb::stopUsingServer();
    }
}

}  // namespace
}  // namespace qv::test
