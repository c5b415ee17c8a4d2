/*
 * Drives the text, memo, numeric, date and time entries with simulated keys and clicks, and checks
 * both what they show and what they hand on. Messages for the program end up in the fixture's
 * recording host, where postedWith picks them out by number. Most tests create entries on the
 * fixture's form, set properties, show the form and give focus before typing, because key handling
 * and focus changes need an active window. Where focus or layout may change through queued events,
 * settle runs the event loop before the checks.
 */
#include "controls/widgets/number_date_time.h"
#include "controls/widgets/qt_bridge.h"
#include "controls/widgets/text_entries.h"
#include "language/vocabulary/vocabulary.h"
#include "tests/controls/widgets/controls_fixture.h"

#include <QCalendarWidget>
#include <QImage>

namespace qv::test {
namespace {

using namespace qv::ui;

class EntriesTest : public ControlsTest {};

TEST_F(EntriesTest, TrapKeyPostsItsLabelToTheFormAndNeverReachesTheEdit) {
    auto* e = new TQELENTER(form.get());
    e->setGeometry(10, 10, 120, 22);
    e->core().setTrap(lang::findTrap("F2"), 77);
    e->setValueText("abc");
    showForm();
    e->setFocus();
    QTest::keyClick(e, Qt::Key_F2);
    auto traps = postedWith(msg::Trap);
    ASSERT_EQ(traps.size(), 1u);
    EXPECT_EQ(traps[0].window, formHandle());
    // The message carries the number given to setTrap, not a key code, so the form can tell its
    // traps apart by that number.
    EXPECT_EQ(traps[0].wparam, 77);
    EXPECT_EQ(traps[0].lparam, 0);
    // A key with no trap goes to the edit.
    QTest::keyClick(e, Qt::Key_X);
    EXPECT_EQ(e->editText(), "abcx");
}

TEST_F(EntriesTest, AltF1ShowsTheHintOnlyWithTraps) {
    auto* e = new TQELENTER(form.get());
    e->core().KeyTrapHint = "F2: look up the customer";
    showForm();
    e->setFocus();
    // No trap is set yet, so the hint text alone must not open a box. The same key is sent again
    // after setTrap.
    QTest::keyClick(e, Qt::Key_F1, Qt::AltModifier);
    EXPECT_TRUE(host.boxes.empty());
    e->core().setTrap(lang::findTrap("F2"), 1);
    QTest::keyClick(e, Qt::Key_F1, Qt::AltModifier);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].caption, "Current Key Trap Hints");
    EXPECT_EQ(host.boxes[0].text, "F2: look up the customer");
    EXPECT_EQ(host.boxes[0].icon, platform::MsgIcon::Information);
}

TEST_F(EntriesTest, EscTrapMarksTheExitCheckToBeSkipped) {
    auto* e = new TQELENTER(form.get());
    e->setProp("ValidCheckOnExit", PropValue::ofBool(true));
    e->core().setTrap(lang::findTrap("ESC"), 9);
    showForm();
    e->setFocus();
    QTest::keyClick(e, Qt::Key_Escape);
    // Escape does two things here: it sets the flag that lets the exit check be passed over, and
    // it still posts the trap once.
    EXPECT_TRUE(e->prop("ValidUserEsc")->asBool());
    EXPECT_EQ(postedWith(msg::Trap).size(), 1u);
}

TEST_F(EntriesTest, ReturnMovesToTheNextControlPerClass) {
    // Qt's tab order follows the order of creation, so Return has to walk first, memo, num, last.
    // Changing the order of these lines changes the expected path.
    auto* first = new TQELENTER(form.get());
    auto* memo = new TQELMemo(form.get());
    auto* num = new TQELNumEnter(form.get());
    auto* last = new TQELENTER(form.get());
    first->setGeometry(0, 0, 100, 22);
    memo->setGeometry(0, 30, 100, 60);
    num->setGeometry(0, 100, 100, 22);
    last->setGeometry(0, 130, 100, 22);
    showForm();
    first->setFocus();
    QTest::keyClick(first, Qt::Key_Return);
    settle();
    EXPECT_TRUE(memo->hasFocus());
    memo->setValueText("line");
    QTest::keyClick(memo, Qt::Key_Return);
    settle();
    EXPECT_TRUE(num->hasFocus());
    EXPECT_EQ(memo->entryValue(), "line");   // no line break went in
    // DoMarkEnter takes the Return instead of moving on.
    int marks = 0;
    // With a handler set, Return counts one mark and focus stays. Clearing the handler below
    // brings back the move to the next control.
    num->core().DoMarkEnter = [&](platform::WindowHandle) { ++marks; };
    QTest::keyClick(num, Qt::Key_Return);
    settle();
    EXPECT_EQ(marks, 1);
    EXPECT_TRUE(num->hasFocus());
    num->core().DoMarkEnter = nullptr;
    QTest::keyClick(num, Qt::Key_Return);
    settle();
    EXPECT_TRUE(last->hasFocus());
    // Turning ReturnIsTab off keeps focus in place, the last of the cases for Return.
    last->setProp("ReturnIsTab", PropValue::ofBool(false));
    QTest::keyClick(last, Qt::Key_Return);
    settle();
    EXPECT_TRUE(last->hasFocus());
}

// A memo's value holds CR LF between lines whatever line ends it was given; the editor shows
// the lines either way, and a typed Return is a CR LF in the value.
TEST_F(EntriesTest, MemoValueKeepsItsLinesAsCrLf) {
    auto* memo = new TQELMemo(form.get());
    memo->core().ReturnIsTab = false;
    struct Case {
        std::string given, value;
        int lines;
    };
    // A line end at the very end opens one more, empty line: "one\rtwo\r" is stored with two CR LF
    // pairs and shows 3 blocks. An empty value still has 1 block, as a text document is never
    // without one.
    for (const Case& c : {Case{"one", "one", 1}, Case{"one\r\ntwo", "one\r\ntwo", 2}, Case{"one\ntwo", "one\r\ntwo", 2},
                          Case{"one\rtwo\r", "one\r\ntwo\r\n", 3}, Case{"\r\n\r\n", "\r\n\r\n", 3}, Case{"", "", 1}}) {
        memo->setValueText(c.given);
        EXPECT_EQ(memo->entryValue(), c.value) << c.given;
        EXPECT_EQ(memo->blockCount(), c.lines) << c.given;
    }
    showForm();
    memo->setFocus();
    memo->setValueText("a");
    // The caret must stand behind the "a", or the typed Return and "b" would land in front of it.
    memo->moveCursor(QTextCursor::End);
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, "b");
    EXPECT_EQ(memo->entryValue(), "a\r\nb");
}

TEST_F(EntriesTest, EntryColourAndFontWhileFocused) {
    auto* e = new TQELENTER(form.get());
    auto* other = new TQELENTER(form.get());
    e->setGeometry(10, 10, 150, 24);
    other->setGeometry(10, 50, 150, 24);
    e->setProp("EntryUseDflt", PropValue::ofBool(false));
    // The low two bytes are red and green, so 0x00FFFF becomes QColor(255, 255, 0).
    e->setProp("EntryBGColor", PropValue::ofInt(0x00FFFF, PropKind::Color));   // yellow
    e->setProp("EntryFont.Name", PropValue::ofString("Courier New"));
    e->setProp("EntryFont.Size", PropValue::ofInt(12));
    // The style is a set stored as bits; the value 1 holds just the lowest one, which the check
    // below expects as bold.
    e->setProp("EntryFont.Style", PropValue::ofInt(1, PropKind::Set));
    showForm();
    other->setFocus();
    // Colour and font are saved while the other entry has focus, as the state that leaving must
    // bring back.
    const QColor before = e->palette().color(QPalette::Base);
    const QFont fontBefore = e->font();
    e->setFocus();
    settle();
    EXPECT_EQ(e->palette().color(QPalette::Base), QColor(255, 255, 0));
    // Courier New is expected to come out as Liberation Mono, so the requested family name is
    // replaced by another on the way to the widget.
    EXPECT_EQ(e->font().family(), "Liberation Mono");
    EXPECT_EQ(e->font().pointSize(), 12);
    EXPECT_TRUE(e->font().bold());
    const QImage shot = e->grab().toImage();
    // The palette alone does not prove what is painted, so this reads a pixel near the right edge,
    // where the short or empty text cannot reach.
    EXPECT_EQ(shot.pixelColor(shot.width() - 6, shot.height() / 2), QColor(255, 255, 0));
    // The program changes the font meanwhile: leaving still restores the one from before.
    e->setFont(QFont("Liberation Serif", 20));
    other->setFocus();
    settle();
    EXPECT_EQ(e->palette().color(QPalette::Base), before);
    EXPECT_EQ(e->font(), fontBefore);
}

TEST_F(EntriesTest, DefaultPutInOnEntryIsNoChange) {
    auto* e = new TQELENTER(form.get());
    auto* other = new TQELENTER(form.get());
    e->OnEnter = [e] {
        // The handler runs as focus arrives. What it writes has to count as the starting value, so
        // FldModified stays false until a key is typed.
        if (e->editText().empty()) e->setValueText("NEW");
    };
    showForm();
    other->setFocus();
    e->setFocus();
    settle();
    EXPECT_EQ(e->editText(), "NEW");
    EXPECT_FALSE(e->prop("FldModified")->asBool());
    QTest::keyClick(e, Qt::Key_S);
    EXPECT_TRUE(e->prop("FldModified")->asBool());
    e->setProp("FldModified", PropValue::ofBool(false));   // accepted, no effect
    EXPECT_TRUE(e->FldModified());
}

TEST_F(EntriesTest, FirstClickOnAnUnfocusedNumericEntryOnlyFocuses) {
    auto* other = new TQELENTER(form.get());
    auto* n = new TQELNumEnter(form.get());
    n->setGeometry(10, 40, 150, 24);
    n->setValue(1234.5);
    showForm();
    other->setFocus();
    const QPoint nearLeft(4, 12);
    QTest::mouseClick(n, Qt::LeftButton, {}, nearLeft);
    EXPECT_TRUE(n->hasFocus());
    // A click four pixels from the left would put the caret near the start. Finding it at the end
    // shows that the click gave focus and nothing else.
    EXPECT_EQ(n->cursorPosition(), n->text().size());   // the click itself was dropped
    QTest::mouseClick(n, Qt::LeftButton, {}, nearLeft);
    EXPECT_LT(n->cursorPosition(), n->text().size());   // focused: the platform has it
    // The old-style screen builder's entries skip the rule.
    other->setFocus();
    n->setProp("QV5Prg", PropValue::ofBool(true));
    QTest::mouseClick(n, Qt::LeftButton, {}, nearLeft);
    EXPECT_TRUE(n->hasFocus());
    EXPECT_LT(n->cursorPosition(), n->text().size());
}

TEST_F(EntriesTest, NumericEntryShowsItsFormatAndEditsThePlainNumber) {
    auto* n = new TQELNumEnter(form.get());
    auto* other = new TQELENTER(form.get());
    // The part after the semicolon formats negative numbers, so -1234.5 shows as (1,234.50). With
    // focus the brackets and the thousands comma go, but the two decimals stay: -1234.50.
    n->setProp("DisplayFormat", PropValue::ofString(",0.00;(,0.00)"));
    n->setValue(-1234.5);
    EXPECT_EQ(fromQt(n->text()), "(1,234.50)");
    showForm();
    n->setFocus();
    settle();
    EXPECT_EQ(fromQt(n->text()), "-1234.50");
    // Selecting everything makes the typed text replace the old number. The x is dropped, leaving
    // ".5", which becomes the value 0.5 on leaving and is shown as 0.50.
    n->selectAll();
    QTest::keyClicks(n, "x.5");   // letters never reach the edit
    EXPECT_EQ(fromQt(n->text()), ".5");
    EXPECT_TRUE(n->FldModified());
    other->setFocus();
    settle();
    EXPECT_DOUBLE_EQ(n->value(), 0.5);
    EXPECT_EQ(fromQt(n->text()), "0.50");
    EXPECT_EQ(n->valueText(), "0.50");
}

TEST_F(EntriesTest, MouseMessagesCarryScreenPositions) {
    auto* e = new TQELENTER(form.get());
    e->setGeometry(20, 30, 120, 22);
    showForm();
    QTest::mouseClick(e, Qt::LeftButton, {}, QPoint(5, 7));
    const QPoint screen = e->mapToGlobal(QPoint(5, 7));
    auto down = postedWith(msg::LeftDown), up = postedWith(msg::LeftUp);
    ASSERT_EQ(down.size(), 1u);
    ASSERT_EQ(up.size(), 1u);
    EXPECT_EQ(down[0].window, formHandle());
    EXPECT_EQ(down[0].wparam, screen.x());
    EXPECT_EQ(down[0].lparam, screen.y());
    // If the form's client area starts at (100, 200), the point is (125, 237). The bracketed
    // difference adds whatever shift the platform gave the window, such as a frame, so the check
    // holds there too.
    EXPECT_EQ(screen, QPoint(100 + 20 + 5, 200 + 30 + 7) + (form->mapToGlobal(QPoint(0, 0)) - QPoint(100, 200)));
}

TEST_F(EntriesTest, FastSearchEditorPostsGridKeysAndLosesItsBinding) {
    // The grid is a local with the form as parent. It is destroyed at the end of the test, before
    // the form, and its destructor takes it off the form's child list, so it is not deleted twice.
    QWidget grid(form.get());
    auto* e = new TQELENTER(form.get());
    e->setProp("FieldName", PropValue::ofString("CUSTNAME"));
    e->SetFSGridPtr(&grid);
    EXPECT_EQ(e->prop("FieldName")->text, "");
    showForm();
    e->setFocus();
    e->setValueText("ab");
    e->setCursorPosition(1);
    // Of the three keys only plain Down is posted, with 40, the Windows virtual key code for that
    // key. Shift+Down posts nothing, and Left stays with the edit and moves the caret from 1 to 0.
    QTest::keyClick(e, Qt::Key_Down);
    QTest::keyClick(e, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(e, Qt::Key_Left);
    auto keys = postedWith(msg::GridKey);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].window, platform::windowRegistry().handleOf(&grid));
    EXPECT_EQ(keys[0].wparam, 40);
    EXPECT_EQ(e->cursorPosition(), 0);   // only Left moved the caret
    // The entry with a button keeps its binding.
    auto* c = new TQELComboEnter(form.get());
    c->setProp("FieldName", PropValue::ofString("CUSTNO"));
    c->SetFSGridPtr(&grid);
    EXPECT_EQ(c->prop("FieldName")->text, "CUSTNO");
}

TEST_F(EntriesTest, MaskedEntryTypesThroughTheMask) {
    auto* e = new TQELENTER(form.get());
    // The mask has three parts: the pattern, a 0 that keeps literals out of the stored text, and
    // the blank character. So the screen shows (555) 123-4567 while Text holds 5551234567. The
    // typed x fits no digit place and is skipped.
    e->setProp("EditMask", PropValue::ofString("(999) 000-0000;0;_"));
    showForm();
    e->setFocus();
    e->setCursorPosition(0);
    QTest::keyClicks(e, "555x1234567");
    EXPECT_EQ(e->editText(), "(555) 123-4567");
    EXPECT_EQ(e->prop("Text")->text, "5551234567");
    // Under a mask Backspace puts the blank back instead of shortening the text.
    QTest::keyClick(e, Qt::Key_Backspace);
    EXPECT_EQ(e->editText(), "(555) 123-456_");
    e->setProp("CharCase", PropValue::ofInt(1, PropKind::Enum));
    // The mask has to go before the case rule is tried, since its digit places would refuse
    // letters.
    e->setProp("EditMask", PropValue::ofString(""));
    e->setValueText("");
    QTest::keyClicks(e, "abc");
    EXPECT_EQ(e->editText(), "ABC");
}

TEST_F(EntriesTest, TimeEntryLayoutsAndSpace) {
    auto* t = new TQELTimeEnter(form.get());
    t->AMString = "AM";
    t->PMString = "PM";
    t->SetTimeFieldTypeRT(7);
    EXPECT_EQ(t->editMaskText(), "!99:99 \\AM;1;0");
    EXPECT_EQ(t->editText(), "00:00 AM");
    showForm();
    t->setFocus();
    t->setCursorPosition(0);
    QTest::keyClicks(t, "0930");
    EXPECT_EQ(t->editText(), "09:30 AM");
    // Space swaps the AM and PM literal inside the mask and leaves the digits alone: 09:30 AM,
    // 09:30 PM, then back.
    QTest::keyClick(t, Qt::Key_Space);
    EXPECT_EQ(t->editMaskText(), "!99:99 \\PM;1;0");
    EXPECT_EQ(t->editText(), "09:30 PM");
    QTest::keyClick(t, Qt::Key_Space);
    EXPECT_EQ(t->editText(), "09:30 AM");
    t->SetTimeFieldTypeRT(6);   // keeps the type, rebuilds the mask
    EXPECT_EQ(t->timeFieldType(), TimeType::tf_7);
    t->SetElapsedTime(true);
    EXPECT_EQ(t->editText(), "hhhh:mm");   // the sample of the elapsed layout
    t->SetTimeFieldTypeRT(7);
    EXPECT_EQ(t->editMaskText(), "!9999:99;1;0");
    // The elapsed layout has no half of the day to swap, so Space must change neither the mask nor
    // the text.
    QTest::keyClick(t, Qt::Key_Space);
    EXPECT_EQ(t->editMaskText(), "!9999:99;1;0");
    EXPECT_EQ(t->editText().find(' '), std::string::npos);
    // While loading, a stored type sets no sample text.
    auto* loaded = new TQELTimeEnter(form.get());
    loaded->setValueText("");
    loaded->setLoading(true);
    // The property holds the enum's ordinal, so 2 means tf_8, unlike SetTimeFieldTypeRT(7) above,
    // which gives tf_7.
    loaded->setProp("TimeFieldType", PropValue::ofInt(2, PropKind::Enum));
    loaded->setLoading(false);
    EXPECT_EQ(loaded->timeFieldType(), TimeType::tf_8);
    EXPECT_EQ(loaded->editText(), "");
}

TEST_F(EntriesTest, DateEditBlanksAndMonthYearPopup) {
    auto* d = new TQELDateEdit(form.get());
    EXPECT_EQ(d->editText(), "00/00/0000");
    // Dates are day numbers counted from 30 December 1899, so 45000 is 15 March 2023.
    d->setDate(45000);
    EXPECT_EQ(d->date(), 45000);
    // With a length of 5 the text is read as month and year: "12/09" opens the calendar on 1
    // December 2009, day number 40148.
    d->setProp("MaxLength", PropValue::ofInt(5));
    d->setValueText("12/09");
    const std::int32_t opened = d->SetPopupValue();
    EXPECT_EQ(QDate(1899, 12, 30).addDays(opened), QDate(2009, 12, 1));
    d->openCalendar();
    ASSERT_TRUE(d->calendar());
    EXPECT_EQ(d->calendar()->selectedDate(), QDate(2009, 12, 1));
    d->calendar()->hide();
}

TEST_F(EntriesTest, TimePickerOnATabSheetPostsItsTrapToThePageControl) {
    // Covered with the page control's relay in the choice tests; here only the plain parent.
    auto* panel = new QWidget(form.get());
    panel->setProperty("qvPanel", true);
    auto* p = new TQELTimeEdit(panel);
    p->core().setTrap(lang::findTrap("F2"), 5);
    showForm();
    p->setFocus();
    // The picker's parent is the panel, so this key tests the route past a container that is not
    // itself the form.
    QTest::keyClick(p, Qt::Key_F2);
    auto traps = postedWith(msg::Trap);
    ASSERT_EQ(traps.size(), 1u);
    EXPECT_EQ(traps[0].window, formHandle());   // the panel passes it to what holds it
}

}  // namespace
}  // namespace qv::test
