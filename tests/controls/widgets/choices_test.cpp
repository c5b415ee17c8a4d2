/*
 * Exercises check boxes, radio buttons, combo boxes, page controls and the table of control
 * classes through simulated input and properties set by name. Widgets are created as children of
 * the fixture's form, which is shown before a test depends on focus. Results are read back from
 * widget state, from the property interface, or from the messages the fixture's host has recorded.
 * Property names are strings, so these tests also pin down how names are matched.
 */
#include "controls/widgets/choice_controls.h"
#include "controls/classes/control_classes.h"
#include "controls/widgets/number_date_time.h"
#include "controls/widgets/text_entries.h"
#include "controls/widgets/qt_bridge.h"
#include "language/vocabulary/vocabulary.h"
#include "platform/qt/window_registry.h"
#include "tests/controls/widgets/controls_fixture.h"

#include <QAbstractItemView>

namespace qv::test {
namespace {

using namespace qv::ui;

class ChoicesTest : public ControlsTest {};

TEST_F(ChoicesTest, SpaceTogglesACheckBoxAndReturnMovesOn) {
    auto* box = new TQELCheckBox(form.get());
    auto* next = new TQELCheckBox(form.get());
    box->setGeometry(0, 0, 100, 20);
    next->setGeometry(0, 30, 100, 20);
    showForm();
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_TRUE(box->isChecked());
    // ReturnIsTab governs Return only, so Space must still toggle with it off. This second press
    // brings the box back to unchecked, and FldModified compares with the state at entry rather
    // than counting toggles.
    box->setProp("ReturnIsTab", PropValue::ofBool(false));
    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_FALSE(box->isChecked());
    EXPECT_TRUE(box->FldModified() == false);   // back to the state it was entered with
    box->setProp("ReturnIsTab", PropValue::ofBool(true));
    QTest::keyClick(box, Qt::Key_Return);
    settle();
    EXPECT_FALSE(box->isChecked());
    EXPECT_TRUE(next->hasFocus());
    // The same for a radio button, which has no traps at all.
    auto* radio = new TQELRadioButton(form.get());
    radio->setGeometry(0, 60, 100, 20);
    // The form is already visible, and Qt keeps a child added after that hidden until it is shown;
    // a hidden widget cannot take the focus.
    radio->show();
    radio->setFocus();
    QTest::keyClick(radio, Qt::Key_Space);
    EXPECT_TRUE(radio->isChecked());
    // A second Space clears the button, unlike a stock auto-exclusive Qt radio button, which stays
    // checked.
    QTest::keyClick(radio, Qt::Key_Space);
    EXPECT_FALSE(radio->isChecked());
    EXPECT_FALSE(radio->propertyTable().find("KeyTraps"));
    EXPECT_FALSE(box->propertyTable().find("ValidExpr"));
}

TEST_F(ChoicesTest, CheckBoxChangeRunsOnlyWhileFocused) {
    auto* other = new TQELENTER(form.get());
    auto* box = new TQELCheckBox(form.get());
    box->move(0, 40);
    int changes = 0;
    box->fOnChange = [&] { ++changes; };
    showForm();
    other->setFocus();
    // click() toggles the box without giving it focus, so the state changes while the handler
    // stays silent. Of the two toggles in this test only the focused one is counted.
    box->click();
    EXPECT_EQ(changes, 0);
    box->setFocus();
    box->click();
    EXPECT_EQ(changes, 1);
}

TEST_F(ChoicesTest, ComboItemNumberAndDropDown) {
    auto* c = new TQELComboBox(form.get());
    c->setGeometry(10, 10, 120, 24);
    EXPECT_EQ(c->prop("ItemNumber")->integer, 0);
    // A stock QComboBox selects its first entry when filled from empty; here the selection must
    // remain empty.
    c->setProp("Items", PropValue::ofLines({"North", "South", "East"}));
    EXPECT_EQ(c->prop("ItemNumber")->integer, 0);   // no selection
    // ItemNumber counts from 1 and currentIndex from 0, so 3 gives index 2, and 0 clears the
    // selection to -1.
    c->setProp("ItemNumber", PropValue::ofInt(3));
    EXPECT_EQ(c->currentIndex(), 2);
    c->setProp("ItemNumber", PropValue::ofInt(4));  // past the count: nothing
    EXPECT_EQ(c->currentIndex(), 2);
    c->setProp("ItemNumber", PropValue::ofInt(0));
    EXPECT_EQ(c->currentIndex(), -1);
    auto* other = new TQELENTER(form.get());
    other->setGeometry(10, 60, 120, 24);
    showForm();
    // Focus starts elsewhere so that the last focus check shows that using DropDown brought it to
    // the combo.
    other->setFocus();
    c->setProp("DropDown", PropValue::ofBool(true));
    EXPECT_TRUE(QTest::qWaitFor([&] { return c->view()->isVisible(); }, 2000));
    c->setProp("DropDown", PropValue::ofBool(false));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !c->view()->isVisible(); }, 2000));
    EXPECT_TRUE(c->hasFocus());
    // Item index is the value compared at entry.
    other->setFocus();
    // Entering again records the empty selection, index -1. Setting ItemNumber to 2 then gives
    // index 1, which differs, so the field counts as modified.
    c->setFocus();
    settle();
    c->setProp("ItemNumber", PropValue::ofInt(2));
    EXPECT_TRUE(c->FldModified());
}

TEST_F(ChoicesTest, PageNameInAnyCase) {
    auto* pages = new TQELPageControl(form.get());
    auto* general = new QWidget;
    general->setObjectName("TabGeneral");
    auto* shipping = new QWidget;
    shipping->setObjectName("TabShipping");
    pages->addTab(general, "General");
    pages->addTab(shipping, "Shipping");
    // PageName matches the page's object name, not its tab caption, and reads back in the object
    // name's own spelling.
    pages->setProp("PageName", PropValue::ofString("tabshipping"));
    EXPECT_EQ(pages->currentIndex(), 1);
    EXPECT_EQ(pages->prop("PageName")->text, "TabShipping");
    // An unknown name leaves the current page as it was.
    pages->setProp("PageName", PropValue::ofString("NoSuchPage"));
    EXPECT_EQ(pages->currentIndex(), 1);
    pages->setProp("PageIndex", PropValue::ofInt(0));
    EXPECT_EQ(pages->prop("pagename")->text, "TabGeneral");
}

TEST_F(ChoicesTest, TrapMessagesFromTabSheetsReachTheForm) {
    auto* pages = new TQELPageControl(form.get());
    auto* sheet = new QWidget;
    sheet->setObjectName("TabOne");
    pages->addTab(sheet, "One");
    auto* entry = new TQELENTER(sheet);
    auto* picker = new TQELTimeEdit(sheet);
    picker->move(0, 40);
    // Distinct values tell the two controls apart: the picker's 22 comes back as wparam in the
    // relayed message.
    entry->core().setTrap(lang::findTrap("F2"), 11);
    picker->core().setTrap(lang::findTrap("F2"), 22);
    showForm();
    entry->setFocus();
    QTest::keyClick(entry, Qt::Key_F2);
    picker->setFocus();
    QTest::keyClick(picker, Qt::Key_F2);
    auto traps = postedWith(msg::Trap);
    ASSERT_EQ(traps.size(), 2u);
    EXPECT_EQ(traps[0].window, formHandle());                                   // the entry walks up itself
    EXPECT_EQ(traps[1].window, platform::windowRegistry().handleOf(pages));     // the picker asks the page control
    // The page control relays what it is given to the form.
    host.posted.clear();
    platform::WindowMessageEvent relay(traps[1]);
    // sendEvent delivers before it returns, so the result can be checked at once. Only the target
    // window changes, from the page control to the form.
    QApplication::sendEvent(pages, &relay);
    ASSERT_EQ(host.posted.size(), 1u);
    EXPECT_EQ(host.posted[0].window, formHandle());
    EXPECT_EQ(host.posted[0].message, msg::Trap);
    EXPECT_EQ(host.posted[0].wparam, 22);
}

TEST_F(ChoicesTest, EveryClassIsMadeByNameAndTakesItsSettingsByName) {
    for (const auto& cls : controlClasses()) {
        PropertyHolder* h = findControlClass(std::string(cls.name))->create(form.get());
        ASSERT_TRUE(h) << cls.name;
        // Non-visual classes have no widget, yet their objects are still parented to the form.
        EXPECT_EQ(widgetOf(h) != nullptr, cls.visual) << cls.name;
        EXPECT_EQ(objectOf(h)->parent(), form.get()) << cls.name;
        EXPECT_FALSE(h->propertyTable().all().empty()) << cls.name;
        // Writing through the table entry and reading through prop with different casing must
        // reach the same value; classes without this property are skipped.
        if (auto* info = h->propertyTable().find("prePRGloc")) {
            info->set(*h, PropValue::ofInt(5));
            EXPECT_EQ(h->prop("PrePrgLoc")->integer, 5) << cls.name;
        }
    }
    EXPECT_TRUE(findControlClass("tqelenter"));
    EXPECT_FALSE(findControlClass("TEdit"));
    // A field control starts with every program location at -1.
    PropertyHolder* n = findControlClass("TQELNumEnter")->create(form.get());
    for (const char* loc : {"DispPrgLoc", "ClickPrgLoc", "ChangePrgLoc", "PrePrgLoc", "PostPrgLoc", "ValidPrgLoc"})
        EXPECT_EQ(n->prop(loc)->integer, -1) << loc;
    EXPECT_TRUE(n->prop("ReturnIsTab")->asBool());
    EXPECT_EQ(n->prop("EntryBGColor")->integer, 0xFFFFFF);
}

}  // namespace
}  // namespace qv::test
