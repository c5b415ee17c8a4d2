// The system, FTP, QR-code and serial-port functions from compiled programs run by
// qv7runtime: against a private FTP server on loopback, read back by zbarimg, over a
// socat pseudo-terminal pair.
#include "tests/library/functions_sql/installation.h"
#include "tests/support/background_process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

extern char** environ;

namespace qv::test {
namespace {

namespace fs = std::filesystem;

using Helper = BackgroundProcess;

// Turns a log file into the list the tests compare: trailing carriage returns and blanks go, then
// empty lines and lines that begin with a blank are dropped. "open  \r" becomes "open", while "
// open" is left out altogether, so a traced text with a leading blank cannot be checked through
// this helper.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        while (!l.empty() && (l.back() == '\r' || l.back() == ' ')) l.pop_back();
        if (!l.empty() && l.front() != ' ') out.push_back(l);
    }
    return out;
}

// The program turns its answers into log lines, so one vector comparison checks both values and
// order. A branch that was not taken shows up as a missing line.
TEST(SystemFunctions, EnvironmentVersionsTextsAndProcesses) {
    Installation inst;
    // The two SYSOPS(6, ...) calls depend on their order: the first is expected to answer false
    // and the second true, which the two "store" lines make visible. A number such as 99 that
    // names no known action is expected to answer true as well.
    auto r = inst.run("SYSPRG", R"SRC(DEFINE T TYPE A SIZE 60
DEFINE L TYPE L
DEFINE N TYPE R
TRACE START "LOG.TXT"
T = VER("N")
TRACE WRITE T
T = GETENV("")
TRACE WRITE T
T = GETENV("QV_TEST_NO_SUCH_VARIABLE")
TRACE WRITE T
L = SETENV("QV_TEST_VAR", "from the program")
T = GETENV("QV_TEST_VAR")
TRACE WRITE T
L = SYSOPS(6, 1)
IF L
  TRACE WRITE "store was in use"
ELSE
  TRACE WRITE "store was not in use"
ENDIF
L = SYSOPS(6, 0)
IF L
  TRACE WRITE "store now in use"
ENDIF
L = SYSOPS(99)
IF L
  TRACE WRITE "unknown action true"
ENDIF
N = EXEC_TOP_WAIT("/bin/true", -1, 0)
IF N = 1
  TRACE WRITE "true started"
ENDIF
N = EXEC_TOP_WAIT("no-such-program-here", 0, 0)
IF N = 0
  TRACE WRITE "missing program not started"
ENDIF
N = EXEC_TOP_WAIT("/bin/sh -c ""exit 0""", 5, 0)
IF N = 1
  TRACE WRITE "quoted arguments started"
ENDIF
QUIT
)SRC");
    EXPECT_EQ(r.status, 0) << r.err;
    // GETENV with an empty name and GETENV with an unset name answer with two different texts, not
    // with an empty string, so a caller can tell the cases apart.
    const std::vector<std::string> expected = {"7ix R16",
                                               "No Value Provided",
                                               "No Value Found",
                                               "from the program",
                                               "store was not in use",
                                               "store now in use",
                                               "unknown action true",
                                               "true started",
                                               "missing program not started",
                                               "quoted arguments started"};
    EXPECT_EQ(lines(readFile(inst.dir() / "LOG.TXT")), expected) << r.err;
}

// A password is not handed to an FTP server that offers no TLS, unless the settings allow it.
TEST(SystemFunctions, FtpKeepsThePasswordOffAPlainServer) {
    // The server's root directory; what is written here before the server starts is what a client
    // can fetch.
    TempDir root;
    root.write("hello.txt", "plain");
    Helper server({"/usr/bin/python3", QV_FTP_SERVER_SCRIPT, root.path().string()});
    // The server's first output line carries the word READY and its port. Reading it both waits
    // for the server to be up and tells the test where to connect.
    std::istringstream ready(server.line());
    std::string tag;
    int port = 0;
    ready >> tag >> port;
    // Stops here when the server did not come up; otherwise the program would be built with port 0
    // and fail for a misleading reason.
    ASSERT_EQ(tag, "READY");
    // The text passes through fmt::format to receive the port at {0}, so a literal brace added to
    // the program would have to be doubled.
    const std::string source = fmt::format(R"SRC(DEFINE L TYPE L
TRACE START "LOG.TXT"
L = FTP(0, "127.0.0.1", {0}, 1, "qvftp", "ftp-Pw7", "")
IF L
  TRACE WRITE "connected"
ENDIF
L = FTP(2, "hello.txt", "GOT.TXT", 10, "B")
IF L
  TRACE WRITE "got"
ENDIF
L = FTP(8)
TRACE STOP
QUIT
)SRC", port);
    // One run of the same program: the settings text given to the installation and the traced
    // lines expected from it.
    struct Case {
        const char* settings;
        std::vector<std::string> lines;
    };
    // With empty settings the connection is refused, so the transfer after it fails too and
    // neither line is traced. With the permission both lines appear.
    const Case cases[] = {{"", {}},
                          {"[FTP Settings]\r\nAllow Plain Passwords=1\r\n", {"connected", "got"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        // The installation is built anew for each case because the settings are given at
        // construction; both cases talk to the same server.
        Installation inst(c.settings);
        auto r = inst.run("FTPPLAIN", source);
        EXPECT_EQ(inst.logLines(), c.lines) << readFile(inst.dir() / "LOG.TXT") << r.err;
        // The refused case expects no traced lines although the reason does stand in the log, so
        // the raw file is searched for it instead of the filtered lines.
        if (c.lines.empty()) {
            EXPECT_NE(readFile(inst.dir() / "LOG.TXT").find("the password would travel in clear"), std::string::npos)
                << readFile(inst.dir() / "LOG.TXT");
            // Without a connection the download must not leave a local file behind.
            EXPECT_FALSE(std::filesystem::exists(inst.dir() / "GOT.TXT"));
        }
    }
}

// EXEC_TOP_WAIT waits its load wait in rounds of 100 ms for the started program's window
// (none comes in a run without windows), and stops waiting when the program has ended.
// TICKCOUNT counts seconds.
TEST(SystemFunctions, ExecTopWaitWaitsItsLoadWaitForAWindow) {
    Installation inst;
    // The first program sleeps 5 seconds against a load wait of 2, so it is still running when the
    // wait runs out and T2 - T1 must reach 2. The second ends at once against a load wait of 5: T1
    // is reused as its end time, and T1 - T2 below 3 can only come from a wait that was cut short.
    auto r = inst.run("TOPWAIT", R"SRC(DEFINE N, T1, T2 TYPE R
TRACE START "LOG.TXT"
T1 = TICKCOUNT()
N = EXEC_TOP_WAIT("/bin/sleep 5", 0, 2)
T2 = TICKCOUNT()
IF N = 1 .AND. T2 - T1 >= 2
  TRACE WRITE "waited for a window"
ENDIF
N = EXEC_TOP_WAIT("/bin/true", 0, 5)
T1 = TICKCOUNT()
IF N = 1 .AND. T1 - T2 < 3
  TRACE WRITE "an ended program ends the wait"
ENDIF
QUIT
)SRC");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lines(readFile(inst.dir() / "LOG.TXT")),
              (std::vector<std::string>{"waited for a window", "an ended program ends the wait"}))
        << r.err;
}

// The steps build on each other: up.txt is uploaded, renamed and then deleted, and the change into
// sub must come before in-sub.txt is fetched by its bare name. Moving a step changes what the
// later ones find on the server.
TEST(SystemFunctions, FtpTransfersAgainstARealServer) {
    TempDir root;
    // The line end is part of the check: a transfer with "B" must bring both bytes, CR and LF,
    // through unchanged.
    root.write("hello.txt", "hello over ftp\r\n");
    // A transfer of zero bytes must still create the local file.
    root.write("empty.dat", "");
    root.write("sub/in-sub.txt", "deep");
    Helper server({"/usr/bin/python3", QV_FTP_SERVER_SCRIPT, root.path().string()});
    std::istringstream ready(server.line());
    std::string tag;
    int port = 0;
    ready >> tag >> port;
    ASSERT_EQ(tag, "READY");

    // A plain server: the password may travel in clear only because the settings allow it.
    Installation inst("[FTP Settings]\r\nAllow Plain Passwords=1\r\n");
    inst.dir();
    // The target directory of the get-all and the file to upload must exist before the program
    // runs, since the program makes neither.
    std::filesystem::create_directories(inst.dir() / "IN");
    std::ofstream(inst.dir() / "UP.TXT") << "uploaded";
    auto r = inst.run("FTPPRG", fmt::format(R"SRC(DEFINE L TYPE L
TRACE START "LOG.TXT"
L = FTP(0, "127.0.0.1", {0}, 1, "qvftp", "ftp-Pw7", "")
IF L
  TRACE WRITE "connected"
ENDIF
L = FTP(1, "UP.TXT", "up.txt", 0, "B")
IF L
  TRACE WRITE "put"
ENDIF
L = FTP(2, "hello.txt", "GOT.TXT", 10, "B")
IF L
  TRACE WRITE "got"
ENDIF
L = FTP(2, "empty.dat", "EMPTY.DAT", 10, "B")
IF L
  TRACE WRITE "got empty"
ENDIF
L = FTP(9, "up.txt", "renamed.txt")
IF L
  TRACE WRITE "renamed"
ENDIF
L = FTP(12, "*.*", "IN", 0, "B")
IF L
  TRACE WRITE "get all whole"
ELSE
  TRACE WRITE "get all refused a name"
ENDIF
L = FTP(6, "renamed.txt")
IF L
  TRACE WRITE "deleted"
ENDIF
L = FTP(3, "sub")
IF L
  TRACE WRITE "in sub"
ENDIF
L = FTP(2, "in-sub.txt", "DEEP.TXT", 10, "B")
IF L
  TRACE WRITE "got deep"
ENDIF
L = FTP(8)
QUIT
)SRC", port));
    EXPECT_EQ(r.status, 0) << r.err;
    // The get-all answers false as soon as one name is refused, yet it still fetches the others;
    // the checks on the IN directory below show that part.
    const std::vector<std::string> expected = {"connected", "put", "got", "got empty", "renamed",
                                               "get all refused a name", "deleted", "in sub", "got deep"};
    EXPECT_EQ(lines(readFile(inst.dir() / "LOG.TXT")), expected) << readFile(inst.dir() / "LOG.TXT");
    EXPECT_EQ(readFile(inst.dir() / "GOT.TXT"), "hello over ftp\r\n");
    EXPECT_TRUE(fs::exists(inst.dir() / "EMPTY.DAT"));
    EXPECT_EQ(fs::file_size(inst.dir() / "EMPTY.DAT"), 0u);
    EXPECT_EQ(readFile(inst.dir() / "DEEP.TXT"), "deep");
    // The upload was renamed and the new name deleted, so neither may be left in the server's
    // directory.
    EXPECT_FALSE(fs::exists(root.path() / "up.txt"));
    EXPECT_FALSE(fs::exists(root.path() / "renamed.txt"));
    // get-all took the plain names, the empty file too, and refused the one that climbs out.
    EXPECT_EQ(readFile(inst.dir() / "IN" / "hello.txt"), "hello over ftp\r\n");
    EXPECT_TRUE(fs::exists(inst.dir() / "IN" / "empty.dat"));
    // A name that climbs one level out of IN would land directly in the installation directory,
    // which is why it is looked for there.
    EXPECT_FALSE(fs::exists(inst.dir() / "escape.txt"));
}

TEST(SystemFunctions, QrCodeImagesDecodeToTheirText) {
    Installation inst;
    // The too long text, the missing directory and the empty text trace a line only if the call
    // succeeds.
    auto r = inst.run("QRPRG", R"SRC(DEFINE L TYPE L
DEFINE LONG TYPE A SIZE 3500
TRACE START "LOG.TXT"
L = QRCODE("INVOICE.PNG", "INV-1001 total 99.90", 0, 6)
IF L
  TRACE WRITE "png"
ENDIF
FILLMEM 1 START 1 NCHR 3500 CHR "X"
EQU_MID LONG MEM_AREA 1 START 1 NCHR 3500
L = QRCODE("INVOICE.PNG", LONG, 0, 6)
IF L
  TRACE WRITE "a text too long for a QR code"
ENDIF
L = QRCODE("CODE.BMP", "bitmap text", 2, 4)
IF L
  TRACE WRITE "bmp"
ENDIF
L = QRCODE("lower.bmp", "lower", 0, 3)
IF L
  TRACE WRITE "lower"
ENDIF
L = QRCODE("NODIR\X.PNG", "x", 0, 3)
IF L
  TRACE WRITE "wrote into a missing directory"
ENDIF
L = QRCODE("EMPTY.PNG", "", 0, 3)
IF L
  TRACE WRITE "wrote an empty text"
ENDIF
QUIT
)SRC");
    EXPECT_EQ(r.status, 0) << r.err;
    // Three lines and no more: this also proves that the three calls meant to fail answered false.
    EXPECT_EQ(lines(readFile(inst.dir() / "LOG.TXT")), (std::vector<std::string>{"png", "bmp", "lower"}));
    // The text too long failed and left the image before it as it was.
    auto decoded = runProgram({"/usr/bin/zbarimg", "-q", "--raw", "INVOICE.PNG"}, inst.dir());
    // With --raw zbarimg prints the decoded text without the symbol type in front, followed by a
    // line end.
    EXPECT_EQ(decoded.out, "INV-1001 total 99.90\n") << decoded.err;
    EXPECT_EQ(readFile(inst.dir() / "CODE.BMP").substr(0, 2), "BM");
    // A lower-case "bmp" still makes a PNG.
    EXPECT_EQ(readFile(inst.dir() / "lower.bmp").substr(1, 3), "PNG");
    auto bmp = runProgram({"/usr/bin/zbarimg", "-q", "--raw", "CODE.BMP"}, inst.dir());
    EXPECT_EQ(bmp.out, "bitmap text\n") << bmp.err;
}

TEST(SystemFunctions, ShortcutsOnTheDesktopAndAtLogInThatTheValidatorAccepts) {
    Installation inst;
    TempDir home;
    // HOME and XDG_CONFIG_HOME point into a temporary directory, so the shortcuts do not reach the
    // real desktop of whoever runs the test. The configuration directory is "cfg" and not the
    // usual default, which shows that the variable is followed.
    auto r = inst.run("LINKS", R"SRC(DEFINE L TYPE L
TRACE START "LOG.TXT"
L = SYSOPS(12, "D", "Tools", "Order Book", "/opt/qv7/qv7runtime", "/data/orders", "/data/orders")
IF L
  TRACE WRITE "desktop"
ENDIF
L = SYSOPS(12, "S", "\", "Order Book", "/opt/qv7/qv7runtime", "/data/orders", "/data/orders")
IF L
  TRACE WRITE "log-in"
ENDIF
QUIT
)SRC",
                      {{"HOME", home.path().string()}, {"XDG_CONFIG_HOME", (home.path() / "cfg").string()}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lines(readFile(inst.dir() / "LOG.TXT")), (std::vector<std::string>{"desktop", "log-in"})) << r.err;
    // "D" with "Tools" gives a folder of that name on the desktop, while "S" with a lone backslash
    // puts the entry straight into autostart.
    for (const fs::path& file : {home.path() / "Desktop" / "Tools" / "Order Book.desktop",
                                 home.path() / "cfg" / "autostart" / "Order Book.desktop"}) {
        ASSERT_TRUE(fs::exists(file)) << file;
        const auto v = runProgram({"/usr/bin/desktop-file-validate", file.string()}, home.path());
        EXPECT_EQ(v.status, 0) << file << v.out << v.err;
        // Target and argument are joined by one blank and stay unquoted because neither needs
        // quotes; the line end in the pattern proves that nothing follows them.
        EXPECT_NE(readFile(file).find("Exec=/opt/qv7/qv7runtime /data/orders\n"), std::string::npos) << readFile(file);
    }
}

TEST(SystemFunctions, SerialPortOverAPseudoTerminalPair) {
    TempDir links;
    const std::string a = (links.path() / "ttyA").string(), b = (links.path() / "ttyB").string();
    // -t: socat ends the pair a while after the program closes its end; the bytes must be read by then.
    Helper socat({"/usr/bin/socat", "-t", "30", "pty,raw,echo=0,link=" + a, "pty,raw,echo=0,link=" + b});
    // socat makes the two links some time after it starts. The loop looks for both up to 100 times
    // at 50 ms, about 5 seconds, before the assertion gives up.
    for (int i = 0; i < 100 && !(fs::exists(a) && fs::exists(b)); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(fs::exists(a) && fs::exists(b));
    // The far end: what the program sends is read there, and it sends bytes back, NUL included.
    const int far = ::open(b.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(far, 0);
    termios t{};
    tcgetattr(far, &t);
    // Raw mode turns off echo, line buffering and the translation of line ends, so bytes pass this
    // end unchanged and a read need not wait for a line end.
    cfmakeraw(&t);
    tcsetattr(far, TCSANOW, &t);
    // The length is given because the text holds a NUL: built from the literal alone, the string
    // would end after "OK". The reply is written before the program starts and waits in the pair
    // until it is read.
    const std::string reply("OK\0BIN", 6);
    ASSERT_EQ(::write(far, reply.data(), reply.size()), 6);
    // The far end is read while the program runs: once socat ends the pair, what it held is gone.
    std::string got;
    std::atomic<bool> ended{false};
    std::thread reader([&] {
        // Until the bytes are in, or ten seconds after the program ended; never for ever.
        std::optional<std::chrono::steady_clock::time_point> until;
        pollfd p{far, POLLIN, 0};
        // Two bytes are awaited because the program sends with a length of 2. The 500 ms limit on
        // poll lets the loop notice the end of the program even when no data comes.
        while (got.size() < 2 && ::poll(&p, 1, 500) >= 0) {
            if (!until && ended) until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            if (until && std::chrono::steady_clock::now() > *until) break;
            if ((p.revents & POLLIN) == 0) continue;
            // Larger than the two bytes expected, so surplus bytes arriving with them would show
            // in the comparison.
            char buf[16];
            const ssize_t n = ::read(far, buf, sizeof buf);
            if (n <= 0) break;
            got.append(buf, static_cast<std::size_t>(n));
        }
    });

    // Port 1 of the program is mapped to one end of the pair; the test holds the other.
    Installation inst("[Serial Ports]\r\nPort1=" + a + "\r\n");
    // Tracing BUF after the refused read shows that the refusal leaves the buffer alone. The port
    // is closed and opened once more to show that closing releases it, since a second open without
    // a close answers 99.
    auto r = inst.run("SERPRG", R"SRC(DEFINE N TYPE I
DEFINE BUF TYPE A SIZE 20
DEFINE T TYPE A SIZE 10
TRACE START "LOG.TXT"
BUF = "unchanged"
N = SERIAL_PORT(2, BUF)
IF N = 99
  TRACE WRITE "read before open refused"
ENDIF
TRACE WRITE BUF
N = SERIAL_PORT(0, 1, 6, 0, 0, 0, 0, 3)
IF N = 0
  TRACE WRITE "open"
ENDIF
N = SERIAL_PORT(0, 1, 6, 0, 0, 0, 0, 3)
IF N = 99
  TRACE WRITE "second open refused"
ENDIF
N = SERIAL_PORT(3, "HELLO", 2)
BUF = ""
N = SERIAL_PORT(2, BUF)
T = BUF
MID T START 1 NCHR 2
TRACE WRITE T
N = SERIAL_PORT(1)
N = SERIAL_PORT(0, 1, 6, 0, 0, 0, 0, 3)
IF N = 0
  TRACE WRITE "open again"
ENDIF
N = SERIAL_PORT(1)
QUIT
)SRC");
    // Starts the reader's ten-second limit. It must come before the join, or a reader whose bytes
    // do not arrive would keep the test waiting.
    ended = true;
    // Checks between the start of the thread and the join must stay EXPECT: an ASSERT would return
    // with the thread still joinable, and its destructor would end the whole test program.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lines(readFile(inst.dir() / "LOG.TXT")),
              (std::vector<std::string>{"read before open refused", "unchanged", "open", "second open refused", "OK",
                                        "open again"}))
        << r.err;
    // After the join the string may be read here and the descriptor closed, as the reader no
    // longer uses either.
    reader.join();
    // "HELLO" was sent with a length of 2, so just its first two letters may arrive.
    EXPECT_EQ(got, "HE");
    ::close(far);
}

}  // namespace
}  // namespace qv::test
