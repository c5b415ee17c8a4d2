// SENDKEYS and APPACTIVATE from a compiled program against a real window on an X server
// (the test runs under xvfb-run); without a display both answer false with the reason.
#include "tests/library/functions_sql/installation.h"
#include "tests/support/background_process.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace qv::test {
namespace {

const char* kProgram = R"SRC(DEFINE L TYPE L
TRACE START "LOG.TXT"
L = APPACTIVATE("QV Key Target")
IF L
  TRACE WRITE "activated"
ENDIF
L = SENDKEYS("Order +a1{LEFT}{BS}{END}-{+}~", .T.)
IF L
  TRACE WRITE "sent"
ENDIF
L = APPACTIVATE("No Such Window Title")
IF .NOT. L
  TRACE WRITE "unknown title refused"
ENDIF
L = SENDKEYS("{NOSUCHKEY}", .F.)
IF .NOT. L
  TRACE WRITE "bad sequence refused"
ENDIF
QUIT
)SRC";

TEST(SendKeys, TypesIntoTheWindowItActivated) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no X server (the test runs under xvfb-run)";
    BackgroundProcess target({QV_KEY_TARGET_EXE, "QV Key Target"}, {{"QT_QPA_PLATFORM", "xcb"}});
    ASSERT_TRUE(target.started());
    ASSERT_EQ(target.line(), "ready");
    Installation inst;
    auto r = inst.run("KEYS", kProgram);
    ASSERT_EQ(r.status, 3) << r.err;  // the warnings it shows are part of the test
    const std::vector<std::string> expected = {"activated", "sent", "unknown title refused", "bad sequence refused"};
    EXPECT_EQ(inst.logLines(), expected) << r.err;
    // "Order A1", the left arrow and backspace take out the "A", End, then "-+", then Enter.
    EXPECT_EQ(target.line(), "typed:Order 1-+");
}

TEST(SendKeys, WithoutADisplayBothAnswerFalseAndSayWhy) {
    Installation inst;
    auto r = inst.run("NOX", R"SRC(DEFINE L TYPE L
TRACE START "LOG.TXT"
L = SENDKEYS("abc", .F.)
IF .NOT. L
  TRACE WRITE "keys refused"
ENDIF
L = APPACTIVATE("Anything")
IF .NOT. L
  TRACE WRITE "activate refused"
ENDIF
QUIT
)SRC",
                      {{"DISPLAY", ""}});
    ASSERT_EQ(r.status, 3) << r.err;  // the warnings it shows are part of the test
    const std::vector<std::string> expected = {"keys refused", "activate refused"};
    EXPECT_EQ(inst.logLines(), expected) << r.err;
    EXPECT_NE(r.err.find("SENDKEYS: sending keys needs an X11 display"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace qv::test
