// E-mail against real servers on loopback: messages built and sent over SMTP (plain with
// STARTTLS and implicit TLS), read back over POP3; the EMAIL function from compiled programs
// run by qv7runtime.
#include "core/trace/file_logger.h"
#include "language/functions/attachments/attachment_names.h"
#include "library/functions/email/mail_message.h"
#include "library/functions/email/mail_transport.h"
#include "tests/library/functions_email/mail_servers.h"
#include "tests/library/functions_sql/installation.h"
#include "tests/support/background_process.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace qv::test {
namespace {

namespace fs = std::filesystem;
using namespace qv::lang::mail;

// Sends messages through the mail code to a private SMTP server, which drops them into the mailbox
// that a private POP3 server serves, and reads them back over POP3 or straight from the mailbox
// files. One pair of servers is shared by the whole run through this pointer, so each Mail test
// first checks that they run and empties the mailbox. The compiled-program test takes the same
// route through qv7runtime. The attachment-name test and the test against a server without TLS do
// without the shared pair.
MailServers* servers = nullptr;

// Starting the servers is slow, so it happens once before the first test and not per test. The
// pointer is cleared after the delete so that a late use meets null and not a dead object.
class ServersEnvironment : public ::testing::Environment {
public:
    void SetUp() override { servers = new MailServers(); }
    void TearDown() override {
        delete servers;
        servers = nullptr;
    }
};
// Registered during static initialisation, before the tests are run. The test framework owns the
// environment from here on and deletes it, so nothing else may.
const auto* const env = ::testing::AddGlobalTestEnvironment(new ServersEnvironment);

class Mail : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp skips the test body, which is why the tests use the pointer
        // without checking it.
        ASSERT_TRUE(servers && servers->running()) << (servers ? servers->error() : "");
        servers->clearMailbox();
    }
    // The port is a parameter because the same account is used on the STARTTLS port and on the
    // implicit TLS port. The CA file is the servers' own self-signed certificate, without which
    // its verification could not succeed.
    MailServer smtp(int port) const {
        MailServer s;
        s.host = servers->host();
        s.port = port;
        s.user = MailServers::smtpUser;
        s.password = MailServers::smtpPassword;
        s.caFile = servers->caFile();
        s.timeoutSeconds = 20;
        return s;
    }
    MailServer pop3() const {
        MailServer s;
        s.host = servers->host();
        s.port = servers->pop3Port();
        s.user = MailServers::popUser;
        s.password = MailServers::popPassword;
        s.caFile = servers->caFile();
        s.timeoutSeconds = 20;
        return s;
    }
    TempDir tmp;
};

TEST_F(Mail, SentMessageArrivesWithHeadersCharsetAndAttachments) {
    // The length is given because the first byte is zero: built from the bare literal, the string
    // would be empty. The ten bytes are three single ones, CR, LF, 0x80, a space and "end".
    const std::string binary("\x00\x01\xFF\r\n\x80 end", 10);
    const fs::path a1 = tmp.write("INVOICE.PDF", binary);
    const fs::path a2 = tmp.write("notes.txt", "line one\r\nline two\r\n");
    // Without an implicit TLS port the test is marked as failed but still goes through the
    // STARTTLS port, so that path is reported on as well.
    std::vector<int> ports = {servers->smtpPort()};
    if (servers->smtpsPort() != 0) ports.push_back(servers->smtpsPort());
    else ADD_FAILURE() << "port 465 of " << servers->host() << " is taken: implicit TLS not tried";
    for (int port : ports) {
        // Each round must start empty, or the second port would find two messages where exactly
        // one is expected.
        servers->clearMailbox();
        Draft d;
        // Text goes in as single bytes, 0xFC for u umlaut and 0x80 for the euro sign as in
        // Windows-1252. The message must carry it as UTF-8, and parseMessage must give the same
        // single bytes back.
        d.from = {"billing@example.test", "M\xFCller GmbH"};
        d.to = {{"alice@example.test", "Alice"}};
        d.cc = {{"carol@example.test", ""}};
        d.bcc = {{"hidden@example.test", ""}};
        d.replyTo = "Accounts <accounts@example.test>";
        d.subject = "Rechnung f\xFCr M\xE4rz";
        d.body = {"Sehr geehrte Frau M\xFCller,", "", "anbei die Rechnung: 12,50 \x80."};
        d.attachments = {a1, a2};
        auto message = buildMessage(d);
        ASSERT_TRUE(message) << message.error();
        // Setting QV_DUMP_MAIL to a file name keeps the built message for inspection. The second
        // round overwrites the first.
        if (getenv("QV_DUMP_MAIL")) std::ofstream(getenv("QV_DUMP_MAIL"), std::ios::binary) << *message;
        // The envelope's recipients are passed apart from the message, so the blind copy has to be
        // named here again to be delivered.
        auto sent = sendMail(smtp(port), "billing@example.test",
                             {"alice@example.test", "carol@example.test", "hidden@example.test"}, *message);
        ASSERT_TRUE(sent) << "port " << port << ": " << sent.error();
        ASSERT_EQ(servers->messages().size(), 1u);
        // Every recipient was in the envelope; the blind copy is in no header.
        const std::string envelope = servers->envelopes();
        EXPECT_NE(envelope.find("hidden@example.test"), std::string::npos);
        const std::string raw = readFile(servers->messages()[0]);
        EXPECT_EQ(raw.find("hidden@example.test"), std::string::npos);
        EXPECT_NE(raw.find("charset=utf-8"), std::string::npos);
        EXPECT_NE(raw.find("quoted-printable"), std::string::npos);
        EXPECT_NE(raw.find("Reply-To: Accounts <accounts@example.test>"), std::string::npos);

        // The session lives until the end of this round, so it is closed before the next one
        // clears the mailbox.
        auto session = Pop3Session::open(pop3());
        ASSERT_TRUE(session) << session.error();
        auto n = (*session)->count();
        ASSERT_TRUE(n) << n.error();
        EXPECT_EQ(*n, 1);
        auto bytes = (*session)->retrieve(1);
        ASSERT_TRUE(bytes) << bytes.error();
        auto got = parseMessage(*bytes);
        ASSERT_TRUE(got) << got.error();
        EXPECT_EQ(got->subject, "Rechnung f\xFCr M\xE4rz");
        EXPECT_NE(got->from.find("billing@example.test"), std::string::npos);
        EXPECT_NE(got->from.find("M\xFCller GmbH"), std::string::npos);
        // At least three and not exactly three, so extra lines at the end of the body do no harm,
        // while the indexes below stay in range.
        ASSERT_GE(got->body.size(), 3u);
        EXPECT_EQ(got->body[0], "Sehr geehrte Frau M\xFCller,");
        EXPECT_EQ(got->body[2], "anbei die Rechnung: 12,50 \x80.");
        ASSERT_EQ(got->attachments.size(), 2u);
        EXPECT_EQ(got->attachments[0].name, "INVOICE.PDF");
        EXPECT_EQ(got->attachments[0].bytes, binary);
        EXPECT_EQ(got->attachments[1].name, "notes.txt");
        EXPECT_EQ(got->attachments[1].bytes, "line one\r\nline two\r\n");
    }
}

TEST_F(Mail, HtmlBodyIsSentAsHtmlWithProperHeaders) {
    Draft d;
    d.from = {"billing@example.test", ""};
    d.to = {{"alice@example.test", ""}};
    d.subject = "html";
    d.body = {"<p>Total: <b>99.90</b></p>"};
    d.html = true;
    auto message = buildMessage(d);
    ASSERT_TRUE(message);
    ASSERT_TRUE(sendMail(smtp(servers->smtpPort()), "billing@example.test", {"alice@example.test"}, *message));
    const std::string raw = readFile(servers->messages().at(0));
    EXPECT_NE(raw.find("Content-Type: text/html; charset=utf-8"), std::string::npos) << raw;
    EXPECT_NE(raw.find("MIME-Version: 1.0\r\n"), std::string::npos);
}

// Message 2 of three is marked, yet all three files must still be there while the session is open.
// Leaving the inner block destroys the session, which signs off, and only then does the count fall
// to two.
TEST_F(Mail, DeletionMarksHoldUntilSignOff) {
    for (int i = 1; i <= 3; ++i) servers->deliver(fmt::format("From: a@b\r\nSubject: m{}\r\n\r\nbody {}\r\n", i, i));
    {
        auto session = Pop3Session::open(pop3());
        ASSERT_TRUE(session) << session.error();
        ASSERT_TRUE((*session)->markDeleted(2));
        auto h = (*session)->headers(1);
        ASSERT_TRUE(h);
        // Headers fetched without a body must be readable by the same parser as a whole message.
        EXPECT_EQ(parseMessage(*h)->subject, "m1");
        EXPECT_EQ(servers->messages().size(), 3u);
    }
    EXPECT_EQ(servers->messages().size(), 2u);
}

TEST_F(Mail, WrongPasswordFailsTheSignOn) {
    MailServer s = pop3();
    // Host, port and certificate stay right, so the password is the only thing that can make the
    // sign-on fail.
    s.password = "wrong";
    EXPECT_FALSE(Pop3Session::open(s));
}

TEST_F(Mail, LogsHoldNoPassword) {
    const fs::path log = tmp.path() / "mail.log";
    ASSERT_TRUE(core::emailLog().activate(log.string()));
    Draft d;
    d.from = {"billing@example.test", ""};
    d.to = {{"alice@example.test", ""}};
    d.subject = "log";
    auto message = buildMessage(d);
    ASSERT_TRUE(message);
    EXPECT_TRUE(sendMail(smtp(servers->smtpPort()), "billing@example.test", {"alice@example.test"}, *message));
    { auto session = Pop3Session::open(pop3()); EXPECT_TRUE(session); }
    // Logging ends before the file is read, so the text checked below covers both the sending and
    // the POP3 session.
    core::emailLog().deactivate();
    const std::string text = readFile(log);
    EXPECT_NE(text.find("Sent: MAIL FROM"), std::string::npos) << text;
    // The POP3 sign-on (AUTH PLAIN or USER/PASS, as the server offers) shows only its command.
    EXPECT_TRUE(text.find("Sent: AUTH PLAIN") != std::string::npos ||
                text.find("Sent: PASS <hidden>") != std::string::npos) << text;
    // The placeholder must be present: the searches for absent passwords below would also succeed
    // on a log that had recorded nothing.
    EXPECT_NE(text.find("Sent: <hidden>"), std::string::npos) << text;
    EXPECT_EQ(text.find(MailServers::smtpPassword), std::string::npos);
    EXPECT_EQ(text.find(MailServers::popPassword), std::string::npos);
    // AUTH LOGIN sends user and password base64-encoded on lines of their own.
    EXPECT_EQ(text.find("c210cC1QdzE="), std::string::npos);
    EXPECT_EQ(text.find("c2VuZGVy"), std::string::npos);
    EXPECT_EQ(text.find("YWxpY2UAYWxpY2UAcG9wLVB3OQ=="), std::string::npos);
    EXPECT_EQ(text.find("AGFsaWNlAHBvcC1Qdzk="), std::string::npos);
}

// An empty optional means the name is refused. A path is cut to its last part, so "dir/" leaves
// nothing and is refused, and "name. " loses its trailing dot and space. A colon left in the last
// part, as in "x:y", refuses the name, while the one in "C:\\WINDOWS\\evil.exe" goes with the
// path.
TEST(AttachmentNames, OnlyPlainNamesAndNeverOverTheTop) {
    struct Case {
        const char* raw;
        std::optional<std::string> safe;
    } cases[] = {
        {"INVOICE.PDF", "INVOICE.PDF"},     {"../../etc/passwd", "passwd"}, {"C:\\WINDOWS\\evil.exe", "evil.exe"},
        {"..", std::nullopt},               {"", std::nullopt},            {"a\nb.txt", std::nullopt},
        {"dir/", std::nullopt},             {"name. ", "name"},            {"x:y", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(safeAttachmentName(c.raw), c.safe) << c.raw;
    TempDir dir;
    dir.write("REPORT.TXT", "old");
    auto first = saveAttachment(dir.path(), "../REPORT.TXT", "new");
    ASSERT_TRUE(first) << first.error();
    // "../REPORT.TXT" is cut to REPORT.TXT, which is taken, so the number goes in before the
    // extension and the old file keeps its content.
    EXPECT_EQ(*first, "REPORT(1).TXT");
    EXPECT_EQ(dir.read("REPORT.TXT"), "old");
    EXPECT_EQ(dir.read("REPORT(1).TXT"), "new");
    EXPECT_FALSE(fs::exists(dir.path().parent_path() / "REPORT.TXT"));
    EXPECT_FALSE(saveAttachment(dir.path(), "..", "x"));
}

// EMAIL from a compiled program: sign on, count, retrieve, delete within the count, sign off.
// The port after the server's colon is read whole, leading zeros and all.
TEST_F(Mail, EmailFunctionFromACompiledProgram) {
    // Two messages fix the numbers in the program: 2 can be retrieved, 3 is beyond the count, and
    // deleting 1 leaves one.
    for (int i = 1; i <= 2; ++i) servers->deliver(fmt::format("From: a@b\r\nSubject: m{}\r\n\r\nbody {}\r\n", i, i));
    Installation inst("[EMail Settings]\r\nCA File=" + servers->caFile() + "\r\n");
    // The format call fills {0} with the port, {1} with the password and {2} with the host, so any
    // other brace in the program text would have to be doubled. With port 1100 the second sign-on
    // gets ":0001100".
    auto r = inst.run("MAILPRG", fmt::format(R"SRC(DEFINE OK TYPE L
DEFINE N TYPE R
DEFINE NTXT TYPE A SIZE 10
TRACE START "LOG.TXT"
OK = EMAIL(1)
IF OK
  TRACE WRITE "signed off without signing on"
ENDIF
OK = EMAIL(0, "", "", "", "{2}:{0}", "wrong", "alice")
IF OK
  TRACE WRITE "wrong password accepted"
ENDIF
OK = EMAIL(0, "", "", "", "{2}:000{0}", "{1}", "alice")
IF OK
  TRACE WRITE "signed on"
ENDIF
N = EMAIL(7)
NTXT = N
TRIM NTXT LEAD
TRACE WRITE NTXT
OK = EMAIL(3, 2)
IF OK
  TRACE WRITE "retrieved 2"
ENDIF
OK = EMAIL(8, 3)
IF OK
  TRACE WRITE "deleted 3 of 2"
ENDIF
OK = EMAIL(8, 1)
IF OK
  TRACE WRITE "deleted 1"
ENDIF
OK = EMAIL(1)
IF OK
  TRACE WRITE "signed off"
ENDIF
TRACE STOP
QUIT
)SRC", servers->pop3Port(), MailServers::popPassword, servers->host()));
    EXPECT_EQ(r.status, 3) << r.err;  // the warnings it shows are part of the test
    // Refused calls write nothing: signing off too early, the wrong password and deleting message
    // 3 must leave no line. The "2" is the count after TRIM has taken off its leading blanks.
    const std::vector<std::string> expected = {"signed on", "2", "retrieved 2", "deleted 1", "signed off"};
    std::vector<std::string> got = inst.logLines();
    EXPECT_EQ(got, expected) << readFile(inst.dir() / "LOG.TXT");
    // The warning for signing off first reached the log as an error line.
    EXPECT_NE(readFile(inst.dir() / "LOG.TXT").find("You have not signed on to your email account."), std::string::npos);
    // The deletion has to have reached the mailbox by the time the program has ended.
    EXPECT_EQ(servers->messages().size(), 1u);
}

// A POP3 server that offers no STLS (or had the offer stripped on the way) is not handed the
// password unless plain passwords are allowed.
TEST(MailPlain, PasswordStaysOffAServerWithoutTls) {
    TempDir dir;
    const auto seen = dir.path() / "seen.txt";
    // The script writes what clients send into the file named here and announces its port on its
    // first output line.
    BackgroundProcess server({"/usr/bin/python3", QV_PLAIN_POP3_SCRIPT, seen.string()});
    std::istringstream ready(server.line());
    std::string tag;
    int port = 0;
    ready >> tag >> port;
    // Checked before the port is used, because a script that failed to start would leave it at 0.
    ASSERT_EQ(tag, "READY");
    MailServer s;
    s.host = "127.0.0.1";
    s.port = port;
    s.user = "alice";
    s.password = "pop-Pw9";
    s.timeoutSeconds = 10;
    auto refused = Pop3Session::open(s);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("the password would travel in clear"), std::string::npos) << refused.error();
    EXPECT_EQ(readFile(seen).find("PASS"), std::string::npos) << readFile(seen);
    // Same server, same account, only the permission differs. Finding PASS in the record now also
    // shows that its absence before was not a gap in the recording.
    s.allowPlainPasswords = true;
    auto allowed = Pop3Session::open(s);
    ASSERT_TRUE(allowed) << allowed.error();
    EXPECT_NE(readFile(seen).find("PASS pop-Pw9"), std::string::npos) << readFile(seen);
}

}  // namespace
}  // namespace qv::test
