// String lists of form components from a program run by qv7runtime offscreen: a memo's lines
// edited through STRINGS, and the EMAIL function sending a message written in a memo, to a
// private SMTP server on loopback.
#include "platform/files/whole_file.h"
#include "tests/library/functions_email/mail_servers.h"
#include "tests/screens/forms/forms_fixture.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>

namespace qv::test {
namespace {

namespace fs = std::filesystem;

// Runs a small form program end to end in a copy of the demo application and judges it by its
// trace log and by the mail a local server received. The form text is converted to binary, the
// program is compiled, and the runtime then runs it in batch mode. A timer on the form starts the
// work, so no input is needed. The servers object has to outlive the run, because its port, login
// and CA file are written into the program and the INI.
TEST(FormStrings, MemoLinesEditedAndMailedFromAFormProgram) {
    MailServers servers;
    ASSERT_TRUE(servers.running()) << servers.error();
    TempDir dir;
    const fs::path app = dir.path() / "app";
    fs::copy(QV_DEMO_APP_DIR, app, fs::copy_options::recursive);
    // The temporary stream closes at the end of the statement, so a file is complete before a tool
    // reads it.
    auto write = [&](const std::string& name, const std::string& text) { std::ofstream(app / name, std::ios::binary) << text; };
    std::ofstream(app / "QELPRO7.INI", std::ios::app) << "[EMail Settings]\r\nCA File=" << servers.caFile() << "\r\n";
    // The raw string keeps the backslashes of \TO, \SUBJECT and \BODY. Letter holds seven lines,
    // which is the "7" expected in the log.
    write("MAILFORM.txt", R"(object MailForm: TQELForm
  Caption = 'Mail'
  ClientHeight = 200
  ClientWidth = 300
  object Letter: TQELMemo
    Left = 8
    Top = 8
    Width = 280
    Height = 90
    Lines.Strings = (
      '\TO'
      'bob@example.test'
      '\SUBJECT'
      'Order 17'
      '\BODY'
      'Dear Bob,'
      'your order ships today.')
  end
  object Notes: TQELMemo
    Left = 8
    Top = 104
    Width = 280
    Height = 60
  end
  object Ticker: TRtnTimer
    Interval = 10
  end
end
)");
    ASSERT_EQ(runTool({QVFORMCONV_EXE, "--to-binary", "MAILFORM.txt", "MAILFORM.DFM"}, app), 0);
    // DONE is set before the work, so a later tick returns at once. TRIM LEAD matters because the
    // log reader below drops lines that begin with a blank.
    write("MAILPRG.SRC", fmt::format(R"(#WINFORM MAILFORM
DEFINE OK, DONE TYPE L
DEFINE N TYPE R
DEFINE NTXT TYPE A SIZE 10
DEFINE LINE TYPE A SIZE 40
START:
TRACE START "MAIL.LOG"
RET
TICKER.CALL:
IF DONE
  RET
ENDIF
DONE = 1
N = STRINGS("NOTES", "LINES", 107, "first")
N = STRINGS("NOTES", "LINES", 107, "second")
N = STRINGS("NOTES", "LINES", 109, "zero", 1)
N = STRINGS("NOTES", "LINES", 101)
NTXT = N
TRIM NTXT LEAD
TRACE WRITE NTXT
LINE = STRINGS("NOTES", "LINES", 102, "", 2)
TRACE WRITE LINE
N = STRINGS("LETTER", "LINES", 101)
NTXT = N
TRIM NTXT LEAD
TRACE WRITE NTXT
OK = EMAIL(9, "LETTER", "LINES", "", "{3}:{0}", "{1}", "{2}", "shop@example.test", "Shop")
IF OK
  TRACE WRITE "sent"
ENDIF
OK = STRINGS("NOTES", "CAPTION", 101)
IF OK
  TRACE WRITE "a caption is a list"
ENDIF
QUIT
RET
)",
                                     servers.smtpPort(), MailServers::smtpPassword, MailServers::smtpUser, servers.host()));
    ASSERT_EQ(runTool({QVCOMPILE_EXE, "--dict", "DICT", "MAILPRG.SRC"}, app), 0);
    // EXPECT rather than ASSERT, so a failed run still goes on to show its log.
    EXPECT_EQ(runTool({QV7RUNTIME_EXE, "--batch", app.string(), "/runprg:MAILPRG.RWN"}, app), 0);
    std::string log = platform::readWholeFile(app / "MAIL.LOG").value_or("");
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < log.size();) {
        const auto end = log.find('\n', at);
        std::string line = log.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? log.size() : end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (!line.empty() && line[0] != ' ') lines.push_back(line);
    }
    // With "zero" at position 1, "first" moves to position 2 of three. The exact match also proves
    // that the CAPTION call gave no true result.
    EXPECT_EQ(lines, (std::vector<std::string>{"3", "first", "7", "sent"})) << log;
    ASSERT_EQ(servers.messages().size(), 1u);
    const std::string raw = platform::readWholeFile(servers.messages()[0]).value_or("");
    EXPECT_NE(raw.find("Subject: Order 17"), std::string::npos) << raw;
    EXPECT_NE(raw.find("your order ships today."), std::string::npos) << raw;
    EXPECT_NE(servers.envelopes().find("bob@example.test"), std::string::npos);
}

}  // namespace
}  // namespace qv::test
