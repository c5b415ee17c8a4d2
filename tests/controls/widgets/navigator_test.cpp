/*
 * Exercises the record navigator: which buttons show, how they share the width, which are enabled,
 * and how clicks arrive from the mouse, the keyboard, traps and properties. Handlers receive a
 * button index, and the tests collect these to check the order of calls. Some tests never show the
 * form and examine state alone; those that need focus or a held mouse button call showForm first.
 */
#include "controls/classes/control_classes.h"
#include "controls/widgets/navigator.h"
#include "controls/widgets/qt_bridge.h"
#include "tests/controls/widgets/controls_fixture.h"

namespace qv::test {
namespace {

using namespace qv::ui;

class NavigatorTest : public ControlsTest {};

int visibleCount(const TQELNavigator& n) {
    int c = 0;
    // Asks whether a button would show if the navigator did. Plain isVisible would be false for
    // all of them while the form is hidden.
    for (int i = 0; i < kNavButtons; ++i) c += n.button(i)->isVisibleTo(&n);
    return c;
}

TEST_F(NavigatorTest, NewNavigatorShowsEightButtonsOfThirtyPixels) {
    TQELNavigator nav(form.get());
    EXPECT_EQ(nav.visibleButtons(), kNavNewDefault);
    EXPECT_EQ(visibleCount(nav), 8);
    EXPECT_EQ(nav.width(), 240);
    EXPECT_EQ(nav.ButtonWidth(), 30);
    // Third button at 2 * 30 = 60; the eight together fill the 240 pixels.
    EXPECT_EQ(nav.button(2)->geometry(), QRect(60, 0, 30, 25));
    nav.setProp("VisibleButtons", PropValue::ofInt(0, PropKind::Set));
    EXPECT_EQ(visibleCount(nav), 0);
    EXPECT_EQ(nav.ButtonWidth(), 240);   // laid out as for one button
}

TEST_F(NavigatorTest, ALoadedNavigatorWithoutTheSetKeepsInsert) {
    // The form stream leaves VisibleButtons out when it is every button but Edit.
    PropertyHolder* h = findControlClass("TQELNavigator")->create(form.get());
    auto& nav = static_cast<TQELNavigator&>(*h);
    h->setLoading(true);
    h->setProp("Flat", PropValue::ofBool(true));
    h->setLoading(false);
    h->loaded();
    EXPECT_EQ(nav.visibleButtons(), kNavAllButEdit);
    EXPECT_TRUE(nav.button(static_cast<int>(NavBtn::nbInsert))->isVisibleTo(&nav));
    EXPECT_FALSE(nav.button(static_cast<int>(NavBtn::nbEdit))->isVisibleTo(&nav));
}

TEST_F(NavigatorTest, EnabledStatesTrapsAndClicks) {
    TQELNavigator nav(form.get());
    std::vector<std::string> calls;
    nav.BeforeAction = [&](TQELNavigator&, int b) { calls.push_back("before " + std::to_string(b)); };
    nav.OnClick = [&](TQELNavigator&, int b) { calls.push_back("click " + std::to_string(b)); };
    nav.SetTraverseBtns(false, false, false, false, true, true, true);
    // Listed by button index, with the hidden Edit button at 6 included.
    const bool expected[] = {true, false, false, true, true, false, true, false, false, false};
    for (int i = 0; i < kNavButtons; ++i) EXPECT_EQ(nav.button(i)->isEnabled(), expected[i]) << i;
    // Trap numbers are not button indexes: 4 runs button 5. Delete is disabled at this point and
    // the click still goes through.
    nav.KeyTrapBtnClick(4);   // Delete is visible
    // Bit n of the set stands for button n, so clearing bit 5 hides Delete.
    nav.SetVisible(kNavNewDefault & ~(1u << 5));
    nav.KeyTrapBtnClick(4);   // hidden now: nothing
    nav.KeyTrapBtnClick(9);   // no button
    EXPECT_EQ(calls, (std::vector<std::string>{"before 5", "click 5"}));
    calls.clear();
    // Writing this property performs the click. The value 12 is outside the ten buttons: it calls
    // no handler, and the property still reads 0.
    nav.setProp("ClickBtn", PropValue::ofInt(0));
    nav.setProp("ClickBtn", PropValue::ofInt(12));
    EXPECT_EQ(calls, (std::vector<std::string>{"before 0", "click 0"}));
    EXPECT_EQ(nav.prop("ClickBtn")->integer, 0);
    nav.DisableAll();
    for (int i = 0; i < kNavButtons; ++i) EXPECT_FALSE(nav.button(i)->isEnabled());
    // Without an attached grid the active flag is not taken.
    nav.SetAttachGridActive(true);
    EXPECT_FALSE(nav.attachGridActive());
    QWidget grid;
    nav.setAttachGrid(&grid);
    // With a grid attached the flag is taken, and false disables the navigator as a whole.
    nav.SetAttachGridActive(false);
    EXPECT_FALSE(nav.isEnabled());
}

TEST_F(NavigatorTest, HintsWithTheirFunctionKeys) {
    TQELNavigator nav(form.get());
    // An empty line keeps the built-in hint, as do buttons past the end of the list.
    nav.setProp("Hints", PropValue::ofLines({"", "Back"}));
    EXPECT_EQ(fromQt(nav.button(0)->toolTip()), "First record");
    EXPECT_EQ(fromQt(nav.button(1)->toolTip()), "Back");
    nav.applyKeyHints();   // no standard traps: unchanged
    EXPECT_EQ(fromQt(nav.button(7)->toolTip()), "Save record");
    nav.StdKeyTraps = true;
    nav.applyKeyHints();
    // The key is appended to the current hint, so the custom "Back" gains (F7). Add and Refresh
    // have no key and stay as they were.
    const char* texts[] = {"First record (F5)", "Back (F7)",        "Next record (F8)",  "Last record (F6)", "Add record",
                           "Delete record (F4)", "Edit record (F12)", "Save record (F10)", "Clear record (F3)", "Refresh data"};
    for (int i = 0; i < kNavButtons; ++i) EXPECT_EQ(fromQt(nav.button(i)->toolTip()), texts[i]) << i;
    EXPECT_EQ(nav.prop("ConfirmDeleteMsg")->text, "Are you sure you want to delete this record?");
}

TEST_F(NavigatorTest, HoldingNextRepeatsAfter400ThenEvery100) {
    auto* nav = new TQELNavigator(form.get());
    int clicks = 0;
    nav->OnClick = [&](TQELNavigator&, int b) { clicks += b == 2; };
    showForm();
    TNavButton* next = nav->button(2);
    QTest::mouseMove(next, next->rect().center());
    QTest::mousePress(next, Qt::LeftButton, {}, next->rect().center());
    ASSERT_TRUE(next->repeatTimer());
    EXPECT_TRUE(next->repeatTimer()->isActive());
    EXPECT_EQ(next->repeatTimer()->interval(), 400);
    EXPECT_EQ(clicks, 0);
    // The ticks are called by hand, so the test needs no waiting. The first one clicks and
    // shortens the interval from 400 to 100; the second brings the count to 2.
    next->repeatTick();
    EXPECT_EQ(next->repeatTimer()->interval(), 100);
    next->repeatTick();
    EXPECT_EQ(clicks, 2);
    QTest::mouseRelease(next, Qt::LeftButton, {}, next->rect().center());
    EXPECT_FALSE(next->repeatTimer()->isActive());
    EXPECT_EQ(clicks, 3);   // the release over the button is the usual click as well
    // First and Last do not repeat.
    QTest::mousePress(nav->button(0), Qt::LeftButton);
    EXPECT_FALSE(nav->button(0)->repeatTimer());
    QTest::mouseRelease(nav->button(0), Qt::LeftButton);
}

TEST_F(NavigatorTest, ArrowKeysMoveTheFocusedButtonAndSpacePressesIt) {
    auto* nav = new TQELNavigator(form.get());
    nav->setProp("TabStop", PropValue::ofBool(true));
    std::vector<int> clicked;
    nav->OnClick = [&](TQELNavigator&, int b) { clicked.push_back(b); };
    showForm();
    QTest::mouseClick(nav->button(8), Qt::LeftButton);
    // Focus belongs to the navigator, not to the button clicked. It remembers the button by index,
    // and the arrow keys move that index.
    EXPECT_TRUE(nav->hasFocus());
    EXPECT_EQ(nav->FocusedButton(), 8);
    QTest::keyClick(nav, Qt::Key_Right);
    EXPECT_EQ(nav->FocusedButton(), 9);
    QTest::keyClick(nav, Qt::Key_Left);
    QTest::keyClick(nav, Qt::Key_Left);
    EXPECT_EQ(nav->FocusedButton(), 7);
    QTest::keyClick(nav, Qt::Key_Left);
    EXPECT_EQ(nav->FocusedButton(), 5);   // hidden Edit skipped
    QTest::keyClick(nav, Qt::Key_Space);
    // The arrow keys only move the mark; the two entries come from the mouse click on 8 and from
    // Space on 5.
    EXPECT_EQ(clicked, (std::vector<int>{8, 5}));
}

}  // namespace
}  // namespace qv::test
