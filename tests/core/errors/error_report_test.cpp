/*
 * Checks what the error routines show and do when a message is raised by number, as literal text,
 * or with an insert and a status. A test sets up rows and the subject in the scene, scripts
 * answers where a question is coming, raises the errors, and reads the recorded boxes, flags and
 * jumps. Warnings only show a box or jump to a label, while fatal errors also request a stop, and
 * DoRunErrMsg asks about ending the application as well. Box lists and flags build up, so tests
 * with several cases clear them in between.
 */
#include "core/errors/error_report.h"
#include "core/errors/message_numbers.h"
#include "error_fixtures.h"

#include <gtest/gtest.h>

namespace qv::core::test {
namespace {

using platform::MsgButtons;
using platform::MsgIcon;
using platform::MsgResult;

// Ends in a blank because the message number is appended directly.
const std::string kMissing = "An error message record was not found in the ERRMSG.DBF file. ";

class ErrorReport : public ::testing::Test {
protected:
    ErrorScene scene;
    void SetUp() override {
        scene.table.rows[file_not_open] = "The file is not open.   ";
        scene.table.rows[save_rec_msg] = "Unable to save @x record";
        scene.table.rows[rec_locked] = "Record @ is locked @ again  ";
        scene.table.rows[no_memory_avail] = "No memory";
        scene.table.rows[4464] = "Wrapped";
    }
    // For tests that raised exactly one box. EXPECT_EQ reports a wrong count without stopping, and
    // front() needs at least one entry.
    const platform::MessageBoxRequest& onlyBox() {
        EXPECT_EQ(scene.host.boxes.size(), 1u);
        return scene.host.boxes.front();
    }
};

TEST_F(ErrorReport, CaptionsWithoutDebug) {
    struct Case {
        // A plain function pointer suffices, since the routines find the program, table and host
        // through the installed scopes and the lambdas capture nothing.
        void (*raise)();
        const char* caption;
        MsgIcon icon;
    };
    const Case cases[] = {
        {[] { DoWarnErr(file_not_open); }, "Warning Error", MsgIcon::Warning},
        {[] { DoWarnErrDirect("x"); }, "Warning Error", MsgIcon::Warning},
        {[] { DoWarnErrMsg(0, file_not_open, "", 0); }, "Warning Error", MsgIcon::Warning},
        {[] { DoRunErr(file_not_open); }, "Fatal Error", MsgIcon::Error},
        {[] { DoRunErrDirect("x"); }, "Fatal Error", MsgIcon::Error},
        {[] { DoRunErrMsg(file_not_open, "", 0); }, "Fatal Error", MsgIcon::Error},
    };
    for (const auto& c : cases) {
        scene.host.boxes.clear();
        c.raise();
        // At least one rather than exactly one, because DoRunErrMsg adds its question after the
        // error box. Index 0 is the error box in each case.
        ASSERT_GE(scene.host.boxes.size(), 1u);
        EXPECT_EQ(scene.host.boxes[0].caption, c.caption);
        EXPECT_EQ(scene.host.boxes[0].icon, c.icon);
        EXPECT_EQ(scene.host.boxes[0].buttons, MsgButtons::Ok);
        EXPECT_TRUE(scene.host.boxes[0].topmost);
    }
}

// The warnings share one caption, while the digit tells the fatal routines apart: 1 for
// DoRunErrMsg, 2 for DoRunErr and 3 for DoRunErrDirect. The two blanks after ERR1 are part of the
// expected text.
TEST_F(ErrorReport, DebugCaptionsNameSourceAndLine) {
    scene.subject.debug = true;
    scene.subject.name = "PAYROLL.SRC";
    scene.subject.line = 123;
    struct Case {
        void (*raise)();
        const char* caption;
    };
    const Case cases[] = {
        {[] { DoWarnErr(file_not_open); }, "WARN ERR - File: PAYROLL.SRC Line: 123"},
        {[] { DoWarnErrDirect("x"); }, "WARN ERR - File: PAYROLL.SRC Line: 123"},
        {[] { DoWarnErrMsg(0, file_not_open, "", 0); }, "WARN ERR - File: PAYROLL.SRC Line: 123"},
        {[] { DoRunErrMsg(file_not_open, "", 0); }, "FATAL ERR1  - File: PAYROLL.SRC Line: 123"},
        {[] { DoRunErr(file_not_open); }, "FATAL ERR2 - File: PAYROLL.SRC Line: 123"},
        {[] { DoRunErrDirect("x"); }, "FATAL ERR3 - File: PAYROLL.SRC Line: 123"},
    };
    for (const auto& c : cases) {
        scene.host.boxes.clear();
        c.raise();
        ASSERT_GE(scene.host.boxes.size(), 1u);
        EXPECT_EQ(scene.host.boxes[0].caption, c.caption);
    }
}

TEST_F(ErrorReport, DirectWarningWithoutProgramHasPlainCaption) {
    // Replaces the scene's subject with none for the rest of this test.
    ScopedErrorSubject none(nullptr);
    DoWarnErrDirect("Starting up  ");
    EXPECT_EQ(onlyBox().caption, "Warning Error");
    EXPECT_EQ(onlyBox().text, "Starting up  ");  // literal texts are not trimmed
}

TEST_F(ErrorReport, EveryBoxBeepsFirst) {
    DoWarnErr(file_not_open);
    // One box gives one beep, of the same kind as the box's icon.
    ASSERT_EQ(scene.host.beeps.size(), 1u);
    EXPECT_EQ(scene.host.beeps[0], MsgIcon::Warning);
}

TEST_F(ErrorReport, NumberedTextLosesTrailingBlanks) {
    DoWarnErr(file_not_open);
    // The row ends in three blanks, which the box must not show.
    EXPECT_EQ(onlyBox().text, "The file is not open.");
}

TEST_F(ErrorReport, EmptyCaptionBecomesWarning) {
    DoErrMsgBox("text", "", true);
    // The fallback caption is "Warning", not the "Warning Error" that the warning routines pass.
    EXPECT_EQ(onlyBox().caption, "Warning");
}

// Both routines fill in the first mark only, but a warning also swallows a letter or digit right
// after it: "@x" becomes CUST in a warning and CUSTx in a fatal error. A blank or a full stop
// after the mark stays in both. The insert ends at a null character and loses its trailing blanks.
// A status other than 0 is added as " - " and the number, so -220 reads "CUST.DBF - -220". Without
// a mark, insert and status are both dropped.
TEST_F(ErrorReport, InsertSubstitutionDiffersBetweenWarningAndFatal) {
    struct Case {
        std::string text;
        std::string insert;
        std::int32_t status;
        std::string warning;  // DoWarnErrMsg
        std::string fatal;    // DoRunErrMsg
    };
    const Case cases[] = {
        {"Unable to save @x record", "CUST", 0, "Unable to save CUST record", "Unable to save CUSTx record"},
        {"Open @ failed", "ORDERS", 4, "Open ORDERS - 4 failed", "Open ORDERS - 4 failed"},
        {"The file @ could not be opened.", "CUST.DBF", -220, "The file CUST.DBF - -220 could not be opened.",
         "The file CUST.DBF - -220 could not be opened."},
        {"No insert here  ", "CUST", 7, "No insert here", "No insert here"},
        {"@1 and @2", "A", 0, "A and @2", "A1 and @2"},
        {"Padded @x", std::string("CUST    \0GARBAGE", 16), 0, "Padded CUST", "Padded CUSTx"},
        {"Ends with @", "CUST  ", 0, "Ends with CUST", "Ends with CUST"},
        {"Blank insert @x  ", "   ", 0, "Blank insert", "Blank insert x"},
        {"Negative status @.", "F", -3, "Negative status F - -3.", "Negative status F - -3."},
    };
    for (const auto& c : cases) {
        scene.table.rows[500] = c.text;
        scene.host.boxes.clear();
        DoWarnErrMsg(0, 500, c.insert, c.status);
        scene.host.scriptAnswer(MsgResult::Cancel);
        DoRunErrMsg(500, c.insert, c.status);
        // Three boxes: the warning, the fatal error and the question that follows it.
        ASSERT_EQ(scene.host.boxes.size(), 3u) << c.text;
        EXPECT_EQ(scene.host.boxes[0].text, c.warning) << c.text;
        EXPECT_EQ(scene.host.boxes[1].text, c.fatal) << c.text;
    }
}

// A message with an insert mark shown without an insert drops the mark and its separator.
TEST_F(ErrorReport, MessagesWithoutAnInsertLoseTheirMark) {
    // What surrounds the mark goes with it, so the sentence still reads well: ": @" at the end
    // turns into a full stop, " @ " inside a sentence leaves one blank, and " @?" leaves only the
    // question mark.
    const std::pair<std::string, std::string> cases[] = {
        {"The array element number is out of range: @", "The array element number is out of range."},
        {"The overlay file @ was not found.", "The overlay file was not found."},
        {"Create the file @?", "Create the file?"},
        {"No mark here  ", "No mark here"},
    };
    for (const auto& [text, shown] : cases) {
        scene.table.rows[500] = text;
        scene.host.boxes.clear();
        DoWarnErr(500);
        DoRunErr(500);
        // DoRunErr asks no question, so the two calls make two boxes.
        ASSERT_EQ(scene.host.boxes.size(), 2u) << text;
        EXPECT_EQ(scene.host.boxes[0].text, shown);
        EXPECT_EQ(scene.host.boxes[1].text, shown);
    }
}

// The first argument decides what happens. -1 ignores the error before the table is even asked, a
// positive number jumps to that label without a box, and 0 or another negative number shows the
// box.
TEST_F(ErrorReport, WarnErrMsgLabelRules) {
    DoWarnErrMsg(-1, save_rec_msg, "CUST", 0);
    EXPECT_TRUE(scene.host.boxes.empty());
    EXPECT_TRUE(scene.subject.jumps.empty());
    EXPECT_TRUE(scene.table.asked.empty());

    DoWarnErrMsg(5, save_rec_msg, "CUST", 0);
    EXPECT_TRUE(scene.host.boxes.empty());
    EXPECT_EQ(scene.subject.jumps, std::vector<std::int32_t>{5});

    DoWarnErrMsg(-7, save_rec_msg, "CUST", 0);  // other negatives show the box like 0
    EXPECT_EQ(onlyBox().text, "Unable to save CUST record");
    // Still the one jump from the call with label 5; the list was not cleared in between.
    EXPECT_EQ(scene.subject.jumps.size(), 1u);
    EXPECT_FALSE(scene.subject.quitPrg);
}

// A fatal error sets exactly one flag: ExitLoop for a Windows-style program and QuitPrg for the
// others.
TEST_F(ErrorReport, FatalErrorsStopByProgramStyle) {
    struct Case {
        bool windowsStyle;
        bool asks;
        void (*raise)();
    };
    const Case cases[] = {
        {false, false, [] { DoRunErr(file_not_open); }},
        {true, false, [] { DoRunErr(file_not_open); }},
        {false, false, [] { DoRunErrDirect("x"); }},
        {true, false, [] { DoRunErrDirect("x"); }},
        {false, true, [] { DoRunErrMsg(file_not_open, "", 0); }},
        {true, true, [] { DoRunErrMsg(file_not_open, "", 0); }},
    };
    for (const auto& c : cases) {
        // The fake only ever sets these flags, so each case has to start by clearing both.
        scene.subject.quitPrg = scene.subject.exitLoop = false;
        scene.subject.windowsStyle = c.windowsStyle;
        // Only DoRunErrMsg asks, so answers are scripted just for it, in the order the boxes
        // appear. Cancel keeps the application alive, as the check after the loop confirms.
        if (c.asks) {
            scene.host.scriptAnswer(MsgResult::Ok);      // the error box
            scene.host.scriptAnswer(MsgResult::Cancel);  // "Terminate application?"
        }
        c.raise();
        EXPECT_EQ(scene.subject.exitLoop, c.windowsStyle);
        EXPECT_EQ(scene.subject.quitPrg, !c.windowsStyle);
    }
    EXPECT_FALSE(scene.host.terminated);
}

TEST_F(ErrorReport, WarningsNeverStopTheProgram) {
    DoWarnErr(file_not_open);
    DoWarnErrDirect("x");
    DoWarnErrMsg(0, file_not_open, "", 0);
    // This number has no row, and the substitute message is a plain warning too, so it does not
    // stop the program either.
    DoWarnErr(9999);
    EXPECT_FALSE(scene.subject.quitPrg);
    EXPECT_FALSE(scene.subject.exitLoop);
}

TEST_F(ErrorReport, FatalMessageAsksWhetherToEndTheApplication) {
    scene.host.scriptAnswer(MsgResult::Ok);   // the error box
    scene.host.scriptAnswer(MsgResult::Ok);   // the question
    DoRunErrMsg(save_rec_msg, "CUST", 0);
    ASSERT_EQ(scene.host.boxes.size(), 2u);
    const auto& question = scene.host.boxes[1];
    EXPECT_EQ(question.caption, "End application");
    EXPECT_EQ(question.text, "Terminate application?");
    EXPECT_EQ(question.buttons, MsgButtons::OkCancel);
    EXPECT_EQ(question.icon, MsgIcon::Error);
    EXPECT_TRUE(question.topmost);
    EXPECT_TRUE(scene.host.terminated);
    EXPECT_TRUE(scene.subject.quitPrg);  // the program does not run on until termination

    // Cleared by hand so that the second round can show that Cancel does not end the application.
    // quitPrg stays set from the first round and is not checked again.
    scene.host.terminated = false;
    scene.host.scriptAnswer(MsgResult::Ok);
    scene.host.scriptAnswer(MsgResult::Cancel);
    DoRunErrMsg(save_rec_msg, "CUST", 0);
    EXPECT_FALSE(scene.host.terminated);
}

// The substitute text replaces the whole message, so insert and status are lost. Even the fatal
// routines then show the warning caption and icon, and DoRunErrMsg leaves out its question.
TEST_F(ErrorReport, MissingRecordIsReportedAsDirectWarning) {
    struct Case {
        void (*raise)();
    };
    const Case cases[] = {
        {[] { DoWarnErr(9999); }},
        {[] { DoWarnErrMsg(0, 9999, "CUST", 3); }},
        {[] { DoRunErr(9999); }},
        {[] { DoRunErrMsg(9999, "CUST", 3); }},
    };
    scene.subject.debug = true;
    scene.subject.name = "A.SRC";
    scene.subject.line = 7;
    for (const auto& c : cases) {
        scene.host.boxes.clear();
        c.raise();
        ASSERT_EQ(scene.host.boxes.size(), 1u);  // no question after a missing record
        EXPECT_EQ(scene.host.boxes[0].text, kMissing + "9999");
        EXPECT_EQ(scene.host.boxes[0].caption, "WARN ERR - File: A.SRC Line: 7");
        EXPECT_EQ(scene.host.boxes[0].icon, MsgIcon::Warning);
    }
}

// With a record, a Windows-style program would be stopped through ExitLoop. Without one, both
// fatal routines set QuitPrg whatever the style.
TEST_F(ErrorReport, MissingRecordStopsEvenWindowsStyleProgramsByQuitPrg) {
    scene.subject.windowsStyle = true;
    DoRunErr(9999);
    EXPECT_TRUE(scene.subject.quitPrg);
    EXPECT_FALSE(scene.subject.exitLoop);
    scene.subject.quitPrg = false;
    DoRunErrMsg(9999, "", 0);
    EXPECT_TRUE(scene.subject.quitPrg);
    EXPECT_FALSE(scene.subject.exitLoop);
}

TEST_F(ErrorReport, NumberZeroNeverHasARecord) {
    // The row exists on purpose: must_be_time is number 0, and the test shows that 0 is reported
    // as missing without the table being asked.
    scene.table.rows[0] = "Must be a time";
    DoWarnErr(must_be_time);
    EXPECT_EQ(onlyBox().text, kMissing + "0");
    EXPECT_TRUE(scene.table.asked.empty());
}

// 70000 minus 65536 is 4464, so that row is found. Once the row is erased, the substitute text
// names the wrapped number and not 70000.
TEST_F(ErrorReport, NumbersWrapToSixteenBits) {
    DoWarnErr(70000);
    EXPECT_EQ(onlyBox().text, "Wrapped");
    EXPECT_EQ(scene.table.asked, std::vector<std::uint16_t>{4464});

    scene.table.rows.erase(4464);
    scene.host.boxes.clear();
    DoRunErr(70000);
    EXPECT_EQ(onlyBox().text, kMissing + "4464");
}

TEST_F(ErrorReport, NoMessageTableMeansEveryRecordIsMissing) {
    // With a null table the lookup counts as a miss; 62 is the value of file_not_open.
    ScopedMessageTable none(nullptr);
    DoWarnErr(file_not_open);
    EXPECT_EQ(onlyBox().text, kMissing + "62");
}

// The fatal error and the missing record each show one box, with no program to stop. The call with
// label 5 shows nothing, as the jump case does not show a box even when there is no program to
// jump in. That makes two.
TEST_F(ErrorReport, FatalErrorWithoutProgramOnlyShows) {
    ScopedErrorSubject none(nullptr);
    DoRunErr(file_not_open);
    DoRunErr(9999);
    DoWarnErrMsg(5, file_not_open, "", 0);
    EXPECT_EQ(scene.host.boxes.size(), 2u);
}

// An error with an insert goes the way of DoRunErrMsg and asks the question, while a bare number
// or a literal text shows one box, so the three errors make four. The x after the status is the
// fatal form of filling the mark, which keeps the character behind it.
TEST_F(ErrorReport, RunErrorMapsOntoTheFatalRoutines) {
    // These two answers are for the first error only: its box and its question.
    scene.host.scriptAnswer(MsgResult::Ok);
    scene.host.scriptAnswer(MsgResult::Cancel);
    reportRunError(RunError(save_rec_msg, "CUST", 4));
    reportRunError(RunError(no_memory_avail));
    reportRunError(RunError::direct("Literal text"));
    ASSERT_EQ(scene.host.boxes.size(), 4u);
    EXPECT_EQ(scene.host.boxes[0].text, "Unable to save CUST - 4x record");
    EXPECT_EQ(scene.host.boxes[1].text, "Terminate application?");
    EXPECT_EQ(scene.host.boxes[2].text, "No memory");
    EXPECT_EQ(scene.host.boxes[3].text, "Literal text");
    EXPECT_EQ(scene.host.boxes[3].caption, "Fatal Error");
}

}  // namespace
}  // namespace qv::core::test
