/*
 * Exercises the desktop helpers against real surroundings that the tests control: child processes,
 * a temporary home directory, a time server on the loopback address, and outside tools that judge
 * the written files. Environment variables are changed through a scoped object, so each test
 * leaves the process as it found it. The last test replaces the host with a recording one, so
 * dialogs and started programs are noted instead of shown or run.
 */
#include "platform/desktop/iso_stamp.h"
#include "platform/desktop/process_top.h"
#include "platform/desktop/remote_time.h"
#include "platform/desktop/shell_link.h"
#include "platform/qrcode/qr_image.h"
#include "tests/support/run_time_process.h"
#include "tests/support/sntp_responder.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <thread>

namespace qv::platform {
namespace {

// Sets an environment variable for the test's life.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        // Copied into a string before the change, because setenv may invalidate the pointer that
        // getenv returned.
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
        ::tzset();
    }
    // Puts back the earlier state and reads the time zone again, so an inner scope that changes TZ
    // hands the outer zone back when it ends.
    ~ScopedEnv() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
        ::tzset();
    }

private:
    // Kept as a pointer, not copied, so the name must outlive the object. The tests pass literals.
    const char* name_;
    // Empty means the variable was not set before, which is different from set to an empty string:
    // the destructor then removes it.
    std::optional<std::string> old_;
};

// Ten rounds go to each second, up to 600 for sixty. Zero or less takes a default of 15, which is
// more than a wait of 1 gets.
TEST(CreateProcessTop, LoadWaitIsSecondsCappedAtSixty) {
    const struct {
        int loadWait, rounds;
    } cases[] = {{-3, 15}, {0, 15}, {1, 10}, {30, 300}, {60, 600}, {61, 600}, {6000, 600}};
    for (const auto& c : cases) EXPECT_EQ(loadWaitRounds(c.loadWait), c.rounds) << c.loadWait;
}

// A wait of 0 does not wait for the end, -1 waits without limit, and a positive number is a limit
// in seconds. A program that exits with an error still counts as started and ended; a missing
// program or an empty command does not start.
TEST(CreateProcessTop, StartsAndWaitsAsTold) {
    const auto windowAtOnce = [] { return true; };
    const struct {
        std::string command;
        int wait;
        bool windowComes;
        bool started, ended;
    } cases[] = {
        {"/bin/true", 0, false, true, true},           // ends during the load wait
        {"/bin/sleep 2", 0, true, true, false},        // its window came: no wait for the end
        {"/bin/sleep 0.2", -1, true, true, true},      // without limit
        {"/bin/sleep 0.2", 5, true, true, true},       // at most 5 s, ends before
        {"\"/bin/sh\" -c \"exit 3\"", -1, true, true, true},
        {"/no/such/program", -1, true, false, false},
        {"", 0, true, false, false},
    };
    for (const auto& c : cases) {
        // The lambda and nullptr share no common type, so the lambda is converted to std::function
        // explicitly. The load wait of 1 gives /bin/true up to ten rounds in which to end.
        const auto r = CreateProcessTop(c.command, c.wait, 1, c.windowComes ? std::function<bool()>(windowAtOnce) : nullptr);
        EXPECT_EQ(r.started, c.started) << c.command;
        EXPECT_EQ(r.ended, c.ended) << c.command;
        if (c.windowComes && c.started) {
            // The window is reported at the first look, so no further round may be spent.
            EXPECT_EQ(r.rounds, 1) << c.command;
        }
    }
    // Quotes group words and are dropped, and an empty pair next to text adds nothing.
    EXPECT_EQ(splitCommandLine("a \"b c\" d\"\""), (std::vector<std::string>{"a", "b c", "d"}));
}

TEST(ShellLink, DesktopFileThatTheValidatorAccepts) {
    test::TempDir home;
    // Both variables point into the temporary directory, so the link is not written to the real
    // desktop of whoever runs the tests.
    ScopedEnv h("HOME", home.path().string());
    ScopedEnv d("XDG_DESKTOP_DIR", (home.path() / "Desktop").string());
    TFastShellLink link;
    link.CreateIn.Subfolder = "Tools";
    link.LinkName = "Order Book";
    link.LinkTarget = "/opt/qv7/qv7runtime";
    link.ParamString = "/data/orders \"/runprg:MENU\"";
    link.WorkingDirectory = "/data/orders";
    auto file = link.Execute();
    ASSERT_TRUE(file) << file.error();
    EXPECT_EQ(*file, home.path() / "Desktop" / "Tools" / "Order Book.desktop");
    const auto v = test::runProcess({"/usr/bin/desktop-file-validate", file->string()}, home.path());
    EXPECT_EQ(v.status, 0) << v.out << v.err;
    // The quotes around the parameter are gone: it is split off as one argument, and nothing in it
    // needs quoting in the Exec line.
    EXPECT_NE(test::readFile(*file).find("Exec=/opt/qv7/qv7runtime /data/orders /runprg:MENU\n"), std::string::npos)
        << test::readFile(*file);

    link.CreateIn.Folder = ShellFolder::sfStartup;
    // A lone backslash counts as no subfolder, so the file lands directly in autostart.
    link.CreateIn.Subfolder = "\\";
    ScopedEnv c("XDG_CONFIG_HOME", (home.path() / "cfg").string());
    auto autostart = link.Execute();
    ASSERT_TRUE(autostart);
    EXPECT_EQ(*autostart, home.path() / "cfg" / "autostart" / "Order Book.desktop");
    link.CreateIn.CreatePath = false;
    // Nothing has created a documents folder in the fresh home, so Execute has to fail here.
    link.CreateIn.Folder = ShellFolder::sfMyDocuments;
    EXPECT_FALSE(link.Execute()) << "the folder is not made without CreatePath";
}

TEST(QRCode, PngThatAReaderDecodes) {
    test::TempDir dir;
    const std::string text = "INV-1001 total 99.90";
    ASSERT_TRUE(TQRCode::GeneratePngFile(dir.path() / "code.png", text, 4, 2));
    const auto z = test::runProcess({"/usr/bin/zbarimg", "--raw", "-q", (dir.path() / "code.png").string()}, dir.path());
    EXPECT_EQ(z.status, 0) << z.err;
    // zbarimg ends each decoded text with a newline.
    EXPECT_EQ(z.out, text + "\n");
    ASSERT_TRUE(TQRCode::GenerateBitmapFile(dir.path() / "code.bmp", text, 3, 4));
    const std::string bmp = test::readFile(dir.path() / "code.bmp");
    // A BMP file starts with 14 bytes of file header and 40 of info header; anything beyond 54 is
    // picture data.
    ASSERT_GT(bmp.size(), 54u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_FALSE(TQRCode::GeneratePngFile(dir.path() / "empty.png", "", 4, 2));
}

using test::SntpResponder;

TEST(RemoteTime, LoopbackServerInAHalfHourZone) {
    ScopedEnv tz("TZ", "Asia/Kolkata");
    // SNTP counts seconds from 1900, not from 1970 as Unix time does.
    SntpResponder server(4006453510u);   // 2026-12-16 23:45:10 UTC
    TNTRemoteDateTime t;
    t.port = server.port;
    ASSERT_EQ(t.GetTOD("127.0.0.1"), 0);
    EXPECT_EQ(t.Year, 2026);
    EXPECT_EQ(t.Month, 12);
    EXPECT_EQ(t.Day, 16);
    EXPECT_EQ(t.Hours, 23);
    EXPECT_EQ(t.Mins, 45);
    EXPECT_EQ(t.Secs, 10);
    EXPECT_EQ(t.Hunds, 50);
    // Counted from Sunday as 0, unlike EQU_DAY, which gives 4 for the same day.
    EXPECT_EQ(t.Weekday, 3);
    // Minutes to add to local time to reach UTC, so a zone 5:30 ahead is negative. The plain
    // fields above hold UTC; the Local ones have the zone applied.
    EXPECT_EQ(t.TimeZone, -330);
    // Five and a half hours later: the next day.
    EXPECT_EQ(t.LocalDay, 17);
    EXPECT_EQ(t.LocalHour, 5);
    EXPECT_EQ(t.LocalMin, 15);
    EXPECT_EQ(t.GetDateTime(), "12/17/2026 05:15:10");
}

TEST(RemoteTime, SilentServerTimesOut) {
    // A bound socket that nobody reads makes the request vanish without a reply. A closed port
    // could be reported as unreachable at once, which would not test the timeout.
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    // The address was bound with port 0, so the system chose a free port, and it has to be asked
    // which.
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    TNTRemoteDateTime t;
    t.port = ntohs(a.sin_port);
    t.timeout = std::chrono::milliseconds(200);
    EXPECT_EQ(t.GetTOD("127.0.0.1"), kTimeNoAnswer);
    EXPECT_EQ(t.Year, 0);
    // A missing server name has its own code, distinct from a server that does not answer.
    EXPECT_EQ(t.GetTOD(""), kTimeNoServer);
    ::close(fd);
}

TEST(IsoStamp, StampsAndFailures) {
    ScopedEnv tz("TZ", "UTC");
    // The value counts days from 1899-12-30, with the time as a fraction: .5 is noon, and 0.25 /
    // 86400 adds a quarter of a second.
    EXPECT_EQ(*DateTimeToISOStamp(46372.5), "2026-12-16T12:00:00.000Z");
    EXPECT_EQ(*DateTimeToISOStamp(46372.25 + 0.25 / 86400.0), "2026-12-16T06:00:00.250Z");
    EXPECT_EQ(*DateTimeToISOStamp(0), "1899-12-30T00:00:00.000Z");
    {
        ScopedEnv k("TZ", "Asia/Kolkata");
        // The value is taken as local time. Another zone changes the suffix, not the clock time.
        EXPECT_EQ(*DateTimeToISOStamp(46372.5), "2026-12-16T12:00:00.000+05:30");
    }
    // Not a number, and values far past either end of the calendar, must give an error with a
    // text.
    for (double bad : {std::nan(""), 1e12, -1e9}) {
        auto r = DateTimeToISOStamp(bad);
        EXPECT_FALSE(r);
        EXPECT_FALSE(r.error().empty());
    }
}

}  // namespace
}  // namespace qv::platform

#include "platform/desktop/small_components.h"
#include "tests/support/recording_host.h"

namespace qv::platform {
namespace {

TEST(SmallComponents, FileDialogHelpBrowserAndTimer) {
    test::RecordingHost host;
    // From here to the end of the test, code that asks for the host gets the recording one.
    ScopedHost scoped(host);
    std::string name = "START.TXT";
    host.scriptFile(std::nullopt);
    EXPECT_FALSE(OpenSaveFileDialog("TXT", "Text|*.TXT", true, name, "Open", "/data"));
    EXPECT_EQ(name, "START.TXT") << "cancelled: unchanged";
    host.scriptFile(std::string("/data/REPORT"));
    EXPECT_TRUE(OpenSaveFileDialog("TXT", "Text|*.TXT", false, name, "Save", "/data"));
    // The chosen name has no extension, so the default one is added.
    EXPECT_EQ(name, "/data/REPORT.TXT");
    ASSERT_EQ(host.dialogs.size(), 2u);
    EXPECT_TRUE(host.dialogs[1].save);

    EXPECT_TRUE(helpCommand("", "x").empty());
    // The topic is trimmed and percent-encoded into the fragment, so its blanks and semicolon stay
    // inside one argument. Without a topic the plain path is passed, not a file URL.
    EXPECT_EQ(helpCommand("/opt/app/help.html", "  Order entry; rm -rf"),
              (std::vector<std::string>{"/usr/bin/xdg-open", "file:///opt/app/help.html#Order%20entry%3B%20rm%20-rf"}));
    EXPECT_EQ(helpCommand("/opt/app/help.html", ""), (std::vector<std::string>{"/usr/bin/xdg-open", "/opt/app/help.html"}));

    TQelBrowser b;
    // While designing, setting the URL must not start a browser.
    b.designing = true;
    b.setURL("https://example.org/");
    EXPECT_TRUE(host.processes.empty());
    b.designing = false;
    b.setURL("https://example.org/a");
    ASSERT_EQ(host.processes.size(), 1u);
    EXPECT_EQ(host.processes[0].program, "/usr/bin/xdg-open");
    EXPECT_EQ(host.processes[0].arguments, std::vector<std::string>{"https://example.org/a"});
    EXPECT_EQ(b.URL(), "https://example.org/a");

    TRtnTimer t;
    // The interval is given in seconds and kept in milliseconds as well.
    t.UpdateInterval(3);
    EXPECT_EQ(t.IntervalMs, 3000);
    EXPECT_EQ(t.SecondsBtwnCalls, 3);
}

}  // namespace
}  // namespace qv::platform
