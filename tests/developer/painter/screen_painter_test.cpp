// The screen painter in qelpro7, offscreen: placing with the palette, selecting, moving and
// sizing with the mouse and the keys on the grid, arranging, undo, the clipboard, the
// inspector's rules, attached source, every palette class saved and loaded back by the run
// time, and the messages of opening and closing.
#include "tests/developer/painter/painter_fixture.h"

#include "core/streams/binary_stream.h"
#include "developer/editor/src_edit_form.h"
#include "developer/painter/painter_tables.h"
#include "platform/files/whole_file.h"
#include "screens/forms/form_save.h"
#include "screens/forms/widget_component.h"
#include "tests/support/run_time_process.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QFontDialog>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QTabWidget>
#include <QTreeWidget>

#include <fstream>

namespace qv::test {
namespace {

TEST_F(PainterTest, PlacesMovesAndSizesOnTheGridWithMouseAndKeys) {
    open();
    menu("&New");
    place("TButton", QPoint(21, 13));
    EXPECT_EQ(prop("Button1", "Left"), 24);
    EXPECT_EQ(prop("Button1", "Top"), 16);
    EXPECT_EQ(prop("Button1", "Width"), 75);
    EXPECT_EQ(text("Button1", "Caption"), "Button1");
    EXPECT_TRUE(painter().modified());
    // The control never sees the design clicks: it is a live button of the run time.
    ASSERT_NE(component("Button1")->widget(), nullptr);

    // Dragged by 37, 5: the first component snaps to the grid.
    QTest::mousePress(&surface(), Qt::LeftButton, {}, QPoint(30, 20));
    QTest::mouseMove(&surface(), QPoint(50, 22));
    QTest::mouseMove(&surface(), QPoint(67, 25));
    QTest::mouseRelease(&surface(), Qt::LeftButton, {}, QPoint(67, 25));
    EXPECT_EQ(prop("Button1", "Left"), 64);   // 24 + 37 = 61, snapped
    EXPECT_EQ(prop("Button1", "Top"), 24);    // 16 + 5 = 21, snapped
    EXPECT_EQ(component("Button1")->widget()->geometry(), QRect(64, 24, 75, 25));

    // The bottom right handle dragged: the right and bottom edges snap.
    const QPoint corner(64 + 75, 24 + 25);
    QTest::mousePress(&surface(), Qt::LeftButton, {}, corner);
    QTest::mouseMove(&surface(), corner + QPoint(10, 3));
    QTest::mouseMove(&surface(), corner + QPoint(22, 9));
    QTest::mouseRelease(&surface(), Qt::LeftButton, {}, corner + QPoint(22, 9));
    EXPECT_EQ(prop("Button1", "Width"), 96 + 64 - 64);   // right edge 161 -> 160
    EXPECT_EQ(prop("Button1", "Height"), 32);           // bottom edge 58 -> 56

    // Arrows move by a pixel, Shift sizes, Ctrl moves by the grid step.
    surface().setFocus();
    QTest::keyClick(&surface(), Qt::Key_Right);
    QTest::keyClick(&surface(), Qt::Key_Down);
    QTest::keyClick(&surface(), Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(&surface(), Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(prop("Button1", "Left"), 73);
    EXPECT_EQ(prop("Button1", "Top"), 25);
    EXPECT_EQ(prop("Button1", "Width"), 95);

    // Without snap the drag follows the mouse exactly.
    surface().setGrid({8, 8, false});
    QTest::mousePress(&surface(), Qt::LeftButton, {}, QPoint(80, 30));
    QTest::mouseMove(&surface(), QPoint(83, 31));
    QTest::mouseMove(&surface(), QPoint(85, 33));
    QTest::mouseRelease(&surface(), Qt::LeftButton, {}, QPoint(85, 33));
    EXPECT_EQ(prop("Button1", "Left"), 78);
    EXPECT_EQ(prop("Button1", "Top"), 28);

    // Undo walks back through the moves, redo forward again.
    painter().Undo();
    EXPECT_EQ(prop("Button1", "Left"), 73);
    painter().Redo();
    EXPECT_EQ(prop("Button1", "Left"), 78);
}

TEST_F(PainterTest, SelectsSeveralAlignsSizesAndOrders) {
    open();
    menu("&New");
    place("TQELENTER", QPoint(16, 16));
    place("TQELENTER", QPoint(40, 64));
    place("TLabel", QPoint(200, 120));
    EXPECT_EQ(surface().selection(), (std::vector<std::string>{"Label1"}));
    click(QPoint(20, 20));
    click(QPoint(45, 68), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(surface().selection(), (std::vector<std::string>{"QELENTER1", "QELENTER2"}));
    painter().AlignSelection(ui::dev::TSPFrm::Align::Lefts);
    EXPECT_EQ(prop("QELENTER2", "Left"), 16);
    component("QELENTER1")->setProperty("Width", core::StreamValue::ofInteger(200));
    painter().SizeSelection(ui::dev::TSPFrm::Size::Widest);
    EXPECT_EQ(prop("QELENTER2", "Width"), 200);
    // A band drawn over the empty form selects what it touches.
    QTest::mousePress(&surface(), Qt::LeftButton, {}, QPoint(190, 110));
    QTest::mouseMove(&surface(), QPoint(260, 150));
    QTest::mouseRelease(&surface(), Qt::LeftButton, {}, QPoint(260, 150));
    EXPECT_EQ(surface().selection(), (std::vector<std::string>{"Label1"}));
    // Back and front change the creation order the file keeps.
    painter().SendToBack();
    ASSERT_FALSE(designed().children.empty());
    EXPECT_EQ(designed().children.front()->name(), "Label1");
    painter().BringToFront();
    EXPECT_EQ(designed().children.back()->name(), "Label1");
    // Copy and paste make a renamed copy; delete takes the selection away; undo brings it back.
    painter().Copy();
    painter().Paste();
    EXPECT_EQ(surface().selection(), (std::vector<std::string>{"Label2"}));
    EXPECT_EQ(text("Label2", "Caption"), "Label1");
    QTest::keyClick(&surface(), Qt::Key_Delete);
    EXPECT_EQ(component("Label2"), nullptr);
    painter().Undo();
    EXPECT_NE(component("Label2"), nullptr);
    // The tab order dialog: the second entry moved up.
    painter().setOrderDialogHook([](QDialog& d) {
        auto* list = d.findChild<QListWidget*>("OrderList");
        list->setCurrentRow(1);
        QTest::mouseClick(d.findChild<QPushButton*>("UpBtn"), Qt::LeftButton);
        d.accept();
    });
    click(QPoint(500, 400));   // the form
    painter().TabOrderDialog();
    EXPECT_EQ(prop("QELENTER2", "TabOrder"), 0);
    EXPECT_EQ(prop("QELENTER1", "TabOrder"), 1);
}

TEST_F(PainterTest, InspectorHidesShowsHintsAndKeepsTheRules) {
    open();
    menu("&New");
    place("TQELTimeEnter", QPoint(16, 16));
    auto& inspector = *painter().inspector();
    const QStringList shown = inspector.shownProperties();
    EXPECT_TRUE(shown.contains("Name"));
    EXPECT_TRUE(shown.contains("FieldName"));
    for (const char* hidden : {"Tag", "EditMask", "Text", "CharCase", "PostPrgLoc"}) EXPECT_FALSE(shown.contains(hidden)) << hidden;
    EXPECT_EQ(text("QELTimeEnter1", "AMString"), "AM");
    inspector.tree()->setCurrentItem(inspector.itemOf("FieldName"));
    EXPECT_EQ(inspector.hintText(), "Enter the name of the field used in the program that corresponds to this object.");
    EXPECT_TRUE(inspector.ellipsis()->isEnabled());
    // Editing a value as its text.
    EXPECT_TRUE(inspector.setPropertyText("Left", "40"));
    EXPECT_EQ(prop("QELTimeEnter1", "Left"), 40);
    EXPECT_FALSE(inspector.setPropertyText("Left", "forty"));
    // A name another component has is refused with the box; an empty one silently.
    place("TButton", QPoint(200, 16));
    EXPECT_FALSE(inspector.setPropertyText("Name", "QELTimeEnter1"));
    ASSERT_FALSE(host.boxes.empty());
    EXPECT_EQ(host.boxes.back().text, "A component named QELTimeEnter1 already exits.");
    EXPECT_EQ(host.boxes.back().caption, "Velmor QEL Vantage 7ix");
    EXPECT_FALSE(inspector.setPropertyText("Name", ""));
    EXPECT_TRUE(inspector.setPropertyText("Name", "OkBtn"));
    EXPECT_NE(component("OkBtn"), nullptr);
    // The Width ellipsis of an entry: the width its dictionary field needs (20 letters x 0.7 x
    // the font's height).
    place("TQELENTER", QPoint(16, 200));
    ASSERT_TRUE(inspector.setPropertyText("FieldName", "CUSTNAME"));
    inspector.tree()->setCurrentItem(inspector.itemOf("Width"));
    ASSERT_TRUE(inspector.ellipsis()->isEnabled());
    QTest::mouseClick(inspector.ellipsis(), Qt::LeftButton);
    const int fontHeight = std::abs(prop("QELENTER1", "Font.Height"));
    EXPECT_EQ(prop("QELENTER1", "Width"), static_cast<int>(std::lround(fontHeight * 0.7 * 20)));
    inspector.setPropertyText("FieldName", "NOSUCHFIELD");
    inspector.tree()->setCurrentItem(inspector.itemOf("Width"));
    QTest::mouseClick(inspector.ellipsis(), Qt::LeftButton);
    EXPECT_EQ(prop("QELENTER1", "Width"), static_cast<int>(std::lround(fontHeight * 0.7 * 20)));   // kept
    click(QPoint(prop("OkBtn", "Left") + 3, prop("OkBtn", "Top") + 3));
    // The context menu follows the selection.
    painter().DsgnrAllowPopup();
    EXPECT_EQ(painter().popupMenu()->actions().at(0)->text(), "Add Object Events: OkBtn");
    place("TShape", QPoint(300, 100));
    painter().DsgnrAllowPopup();
    EXPECT_EQ(painter().popupMenu()->actions().at(0)->text(), "No Events for Shape1");
    EXPECT_FALSE(painter().popupMenu()->actions().at(0)->isEnabled());
}

TEST_F(PainterTest, AttachedSourceTravelsWithTheScreen) {
    open();
    menu("&New");
    host.scriptFile((app / "CUSTA.DFM").string());
    menu("Save &As");
    click(QPoint(500, 400));   // the form
    auto& inspector = *painter().inspector();
    ASSERT_TRUE(inspector.setPropertyText("SourceAttached", "True"));
    auto* editor = form().srcEditForm();
    EXPECT_TRUE(editor->FindPage("FormSource_CUSTA"));
    EXPECT_EQ(editor->CurrentText(), "// Attached source code from:FormSource_CUSTA\n\n#WinForm CUSTA\n");
    // Unchecking is refused with its box.
    EXPECT_FALSE(inspector.setPropertyText("SourceAttached", "False"));
    EXPECT_NE(host.boxes.back().text.find("To remove attached source code"), std::string::npos);
    place("TQELENTER", QPoint(16, 16));
    painter().AddObjectEvents1Click();
    painter().AddObjectEvents1Click();   // nothing more the second time
    const std::string code = editor->CurrentText();
    EXPECT_NE(code.find("  QELENTER1.Pre:\n    Ret True\n"), std::string::npos) << code;
    EXPECT_EQ(code.find("QELENTER1.Pre:"), code.rfind("QELENTER1.Pre:"));
    menu("&Save");
    const auto tree = core::readBinaryStream(platform::readWholeFile(app / "CUSTA.DFM").value_or(""));
    ASSERT_TRUE(tree.ok());
    const auto* stored = tree->root.property("AttachedSourceCode");
    ASSERT_NE(stored, nullptr);
    EXPECT_NE(stored->value.bytes().find("QELENTER1.Change:"), std::string::npos);
    EXPECT_EQ(tree->root.property("Tag"), nullptr);   // 0 while written: the class's default
    // Open again: the page comes back with the code.
    painter().CloseScreen();
    EXPECT_FALSE(editor->FindPage("FormSource_CUSTA"));
    EXPECT_EQ(painter().FormCounter(), 0);
    // From the Open button's list of recent screens, chosen by keys.
    const auto offered = chooseFromOpenDropDown(form(), 1);
    EXPECT_EQ(offered, std::vector<std::string>{"&1 " + (app / "CUSTA.DFM").string()});
    ASSERT_EQ(painter().pageCount(), 1);
    EXPECT_EQ(designed().name(), "EditForm1");
    EXPECT_TRUE(editor->FindPage("FormSource_CUSTA"));
    EXPECT_NE(editor->CurrentText().find("QELENTER1.Disp:"), std::string::npos);
}

TEST_F(PainterTest, OpeningRefusesWhatItCannotLoadAndStaysUsable) {
    open();
    menu("&New");
    std::ofstream(app / "BROKEN.DFM", std::ios::binary) << "TPF0\x05TJunk";
    std::ofstream(app / "NOTES.TXT") << "x";
    struct Case {
        std::string file;
        std::string message;
    } cases[] = {
        {(app / "NOTES.TXT").string(), "You can open .DFM files only in the screen editor."},
        {(app / "MISSING.DFM").string(), "The file: " + (app / "MISSING.DFM").string() + " cannot be found"},
        {(app / "BROKEN.DFM").string(), "Unable to load form: " + (app / "BROKEN.DFM").string()},
    };
    for (const auto& c : cases) {
        host.boxes.clear();
        host.scriptFile(c.file);
        menu("&Open");
        ASSERT_FALSE(host.boxes.empty()) << c.file;
        EXPECT_EQ(host.boxes.back().text, c.message);
        EXPECT_EQ(painter().pageCount(), 1) << c.file;
    }
    // The painter goes on: a second screen, and the tabs switch.
    menu("&New");
    EXPECT_EQ(painter().pageCount(), 2);
    EXPECT_EQ(designed().name(), "EditForm3");   // numbers keep growing while pages are open
    painter().pages()->setCurrentIndex(0);
    EXPECT_EQ(designed().name(), "EditForm1");
    // A modified screen asks before it closes; Cancel keeps it.
    place("TPanel", QPoint(16, 16));
    host.scriptAnswer(platform::MsgResult::Cancel);
    EXPECT_FALSE(painter().CloseScreen());
    EXPECT_EQ(host.boxes.back().text, "This form has been modified.  Do you want to save it before closing the program?");
    EXPECT_EQ(painter().pageCount(), 2);
}

// A page control gets its tab pages from the context menu: New Page makes a sheet the page
// shown, a click on a tab or Next/Previous Page shows another, what is dropped on the page
// shown goes on that sheet, undo takes a page back, and the run time loads the pages again.
TEST_F(PainterTest, PageControlGetsTabPagesFromTheContextMenu) {
    open();
    menu("&New");
    place("TQELPageControl", QPoint(16, 16));
    ASSERT_NE(component("QELPageControl1"), nullptr);
    // Every edit of the tree makes the form's components again.
    auto pagesShown = [&] { return qobject_cast<QTabWidget*>(component("QELPageControl1")->widget()); };
    QTabWidget* tabs = pagesShown();
    ASSERT_NE(tabs, nullptr);
    // With no page yet a label dropped on it goes on the form: a page control holds sheets only.
    place("TLabel", QPoint(120, 120));
    EXPECT_EQ(component("Label1")->parent, &designed());
    EXPECT_EQ(tabs->count(), 0);
    // The page verbs are offered for a page control and its sheets only.
    click(QPoint(prop("Label1", "Left") + 2, prop("Label1", "Top") + 2));
    painter().DsgnrAllowPopup();
    EXPECT_FALSE(painter().popupMenu()->findChild<QAction*>("NewPage1")->isVisible());

    contextMenu(QPoint(40, 40), "New Page");
    tabs = pagesShown();
    ASSERT_EQ(tabs->count(), 1);
    ASSERT_NE(component("TabSheet1"), nullptr);
    EXPECT_EQ(component("TabSheet1")->parent, component("QELPageControl1"));
    EXPECT_EQ(text("TabSheet1", "Caption"), "TabSheet1");
    EXPECT_EQ(tabs->tabText(0), "TabSheet1");
    EXPECT_EQ(surface().selection(), (std::vector<std::string>{"TabSheet1"}));
    // Next and Previous Page have nothing to switch to with one page.
    painter().DsgnrAllowPopup();
    EXPECT_FALSE(painter().popupMenu()->findChild<QAction*>("NextPage1")->isEnabled());
    // From the sheet's own menu: the second page, shown.
    contextMenu(QPoint(60, 100), "New Page");
    tabs = pagesShown();
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(1), "TabSheet2");
    EXPECT_EQ(tabs->currentWidget(), component("TabSheet2")->widget());
    EXPECT_EQ(text("QELPageControl1", "ActivePage"), "TabSheet2");
    // A caption typed in the inspector is the tab's text.
    ASSERT_TRUE(painter().inspector()->setPropertyText("Caption", "Address"));
    EXPECT_EQ(tabs->tabText(1), "Address");

    // An entry dropped on the page shown goes on its sheet.
    place("TQELENTER", QPoint(48, 80));
    ASSERT_NE(component("QELENTER1"), nullptr);
    EXPECT_EQ(component("QELENTER1")->parent, component("TabSheet2"));
    EXPECT_TRUE(component("QELENTER1")->widget()->isVisibleTo(designed().window()));
    tabs = pagesShown();

    // A click on the first tab shows the first page: the entry is out of sight and the page
    // control selected.
    const QRect firstTab = tabs->tabBar()->tabRect(0);
    click(tabs->tabBar()->mapTo(designed().childHost(), firstTab.center()));
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(surface().selection(), (std::vector<std::string>{"QELPageControl1"}));
    EXPECT_FALSE(component("QELENTER1")->widget()->isVisibleTo(designed().window()));
    EXPECT_EQ(component("QELPageControl1")->getProperty("Left")->integer, 16);   // a click, not a move
    // Next and Previous Page go round.
    const QPoint onTabs = tabs->tabBar()->mapTo(designed().childHost(), firstTab.center());
    contextMenu(onTabs, "Next Page");
    EXPECT_EQ(tabs->currentIndex(), 1);
    contextMenu(onTabs, "Next Page");
    EXPECT_EQ(tabs->currentIndex(), 0);
    contextMenu(onTabs, "Previous Page");
    EXPECT_EQ(tabs->currentIndex(), 1);
    // With a sheet selected the one shown next is selected.
    click(QPoint(200, 160));
    EXPECT_EQ(surface().selection(), (std::vector<std::string>{"TabSheet2"}));
    contextMenu(QPoint(200, 160), "Previous Page");
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(surface().selection(), (std::vector<std::string>{"TabSheet1"}));
    // A sheet is laid out by its page control: the arrow keys leave it where it is.
    const QRect sheetAt = component("TabSheet1")->widget()->geometry();
    QTest::keyClick(&surface(), Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(component("TabSheet1")->widget()->geometry(), sheetAt);

    // Undo takes the entry, the caption, then the second page away; redo brings them back.
    for (int i = 0; i < 3; ++i) painter().Undo();
    EXPECT_EQ(pagesShown()->count(), 1);
    EXPECT_EQ(component("TabSheet2"), nullptr);
    for (int i = 0; i < 3; ++i) painter().Redo();
    tabs = pagesShown();
    ASSERT_EQ(tabs->count(), 2);
    ASSERT_NE(component("QELENTER1"), nullptr);
    EXPECT_EQ(component("QELENTER1")->parent, component("TabSheet2"));
    click(tabs->tabBar()->mapTo(designed().childHost(), tabs->tabBar()->tabRect(1).center()));
    EXPECT_EQ(tabs->currentIndex(), 1);

    // Saved: the sheets are children of the page control, and the run time's loader makes them
    // its pages again, the entry on the second.
    host.scriptFile((app / "PAGES.DFM").string());
    menu("Save &As");
    const auto tree = core::readBinaryStream(platform::readWholeFile(app / "PAGES.DFM").value_or(""));
    ASSERT_TRUE(tree.ok()) << tree.error();
    const core::StreamObject* stored = nullptr;
    for (const auto& o : tree->root.children)
        if (o.name == "QELPageControl1") stored = &o;
    ASSERT_NE(stored, nullptr);
    ASSERT_EQ(stored->children.size(), 2u);
    EXPECT_EQ(stored->children[0].className, "TTabSheet");
    EXPECT_EQ(stored->children[1].name, "TabSheet2");
    ASSERT_EQ(stored->children[1].children.size(), 1u);
    EXPECT_EQ(stored->children[1].children[0].name, "QELENTER1");
    ui::TQELForm back;
    std::string error;
    ASSERT_TRUE(ui::loadFormTree(back, tree.value(), error)) << error;
    auto* loaded = qobject_cast<QTabWidget*>(back.findComponent("QELPageControl1")->widget());
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->count(), 2);
    EXPECT_EQ(loaded->tabText(0), "TabSheet1");
    EXPECT_EQ(loaded->tabText(1), "Address");
    EXPECT_EQ(loaded->currentIndex(), 1);
    ASSERT_NE(back.findComponent("QELENTER1"), nullptr);
    EXPECT_EQ(back.findComponent("QELENTER1")->parent, back.findComponent("TabSheet2"));
    EXPECT_EQ(back.findComponent("QELENTER1")->widget()->parentWidget(), loaded->widget(1));
}

// The inspector's editors by kind, worked as a person does: a drop-down of an enumeration's
// values or True/False chosen with the keys, the text where the values are not known, the
// colour and font dialogs behind the ellipsis; what they set is saved and loaded back.
TEST_F(PainterTest, InspectorEditsByKindWithDropDownsAndDialogs) {
    open();
    menu("&New");
    place("TQELENTER", QPoint(16, 16));
    auto& inspector = *painter().inspector();
    QTreeWidget* tree = inspector.tree();
    // The row's value clicked: the editor of its kind.
    auto edit = [&](const char* property) -> QWidget* {
        QTreeWidgetItem* item = inspector.itemOf(property);
        EXPECT_NE(item, nullptr) << property;
        if (!item) return nullptr;
        tree->scrollToItem(item);
        const QRect row = tree->visualItemRect(item);
        // A click on a selected row opens its editor after the double-click time; on another
        // row it selects it, and F2 opens the editor.
        const bool selected = item->isSelected();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(tree->columnViewportPosition(1) + 8, row.center().y()));
        if (selected)
            EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() != tree; }, QApplication::doubleClickInterval() + 500));
        else
            QTest::keyClick(tree, Qt::Key_F2);
        return QApplication::focusWidget();
    };
    // The editor commits, then the inspector sets the value: each a queued step.
    auto settle = [] {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    };
    struct Case {
        const char* property;
        Qt::Key key;
        int presses;
        const char* shown;   // the drop-down's entry chosen
    } cases[] = {
        {"CharCase", Qt::Key_Down, 1, "ecUpperCase"},   // an enumeration of the class
        {"CharCase", Qt::Key_Down, 5, "ecLowerCase"},   // the last stays the last
        {"AutoSelect", Qt::Key_Up, 1, "False"},         // a boolean
        {"Enabled", Qt::Key_Down, 0, "True"},           // Enter alone keeps the value
    };
    for (const Case& c : cases) {
        auto* box = qobject_cast<QComboBox*>(edit(c.property));
        ASSERT_NE(box, nullptr) << c.property;
        for (int i = 0; i < c.presses; ++i) QTest::keyClick(box, c.key);
        EXPECT_EQ(box->currentText().toStdString(), c.shown) << c.property;
        QTest::keyClick(box, Qt::Key_Return);
        settle();
        EXPECT_EQ(ui::dev::inspectorText(*component("QELENTER1")->getProperty(c.property)), c.shown) << c.property;
        EXPECT_EQ(inspector.itemOf(c.property)->text(1).toStdString(), c.shown) << c.property;
    }
    EXPECT_EQ(text("QELENTER1", "CharCase"), "ecLowerCase");
    EXPECT_EQ(component("QELENTER1")->getProperty("AutoSelect")->kind, core::StreamValueKind::False);
    // Values the class does not list are typed.
    auto* typed = qobject_cast<QLineEdit*>(edit("BorderStyle"));
    ASSERT_NE(typed, nullptr);
    typed->selectAll();
    QTest::keyClicks(typed, "bsNone");
    QTest::keyClick(typed, Qt::Key_Return);
    settle();
    EXPECT_EQ(text("QELENTER1", "BorderStyle"), "bsNone");

    // The colour dialog: the colour typed into its HTML box, then Enter; a named colour is kept
    // by its name, another as its number.
    struct Colour {
        const char* html;
        std::uint32_t number;   // $00BBGGRR
        const char* shown;
    } colours[] = {{"#ff0000", 0x0000FF, "clRed"}, {"#123456", 0x563412, "$00563412"}};
    for (const Colour& c : colours) {
        bool seen = false;
        ModalWatch watch([&](QWidget& w) {
            seen = qobject_cast<QColorDialog*>(&w) != nullptr;
            QLineEdit* html = nullptr;
            for (auto* e : w.findChildren<QLineEdit*>())
                if (e->text().startsWith('#')) html = e;
            if (!html) return static_cast<QDialog&>(w).reject();
            QTest::mouseClick(html, Qt::LeftButton);
            html->selectAll();
            QTest::keyClicks(html, c.html);
            QTest::keyClick(html, Qt::Key_Return);
        });
        tree->setCurrentItem(inspector.itemOf("Color"));
        ASSERT_TRUE(inspector.ellipsis()->isEnabled());
        QTest::mouseClick(inspector.ellipsis(), Qt::LeftButton);
        EXPECT_TRUE(seen) << c.html;
        const auto stored = component("QELENTER1")->getProperty("Color");
        ASSERT_TRUE(stored);
        EXPECT_EQ(ui::colorNumberOf(*stored), c.number) << c.html;
        EXPECT_EQ(inspector.itemOf("Color")->text(1).toStdString(), c.shown);
    }
    painter().Undo();   // the colour dialog is one step
    EXPECT_EQ(ui::colorNumberOf(*component("QELENTER1")->getProperty("Color")), 0x0000FFu);
    painter().Redo();

    // The font dialog: a face, a style and a size chosen; Font.Name, .Height and .Style follow.
    const auto before = component("QELENTER1")->getProperty("Font.Name")->bytes();
    bool fontSeen = false;
    ModalWatch watch([&](QWidget& w) {
        fontSeen = qobject_cast<QFontDialog*>(&w) != nullptr;
        auto lists = w.findChildren<QListView*>();
        auto pick = [&](const QString& entry) {
            for (QListView* list : lists)
                for (int r = 0; r < list->model()->rowCount(); ++r)
                    if (list->model()->index(r, 0).data().toString() == entry) {
                        list->scrollTo(list->model()->index(r, 0));
                        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(r, 0)).center());
                        return true;
                    }
            return false;
        };
        EXPECT_TRUE(pick("Liberation Serif"));
        EXPECT_TRUE(pick("Bold"));
        for (auto* e : w.findChildren<QLineEdit*>())
            if (!e->isReadOnly()) {
                QTest::mouseClick(e, Qt::LeftButton);
                e->selectAll();
                QTest::keyClicks(e, "12");
            }
        for (auto* b : w.findChildren<QCheckBox*>())
            if (b->text().remove('&') == "Underline") QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
        for (auto* b : w.findChildren<QPushButton*>())
            if (b->text().remove('&') == "OK") QTest::mouseClick(b, Qt::LeftButton);
    });
    tree->setCurrentItem(inspector.itemOf("Font.Name"));
    ASSERT_TRUE(inspector.ellipsis()->isEnabled());
    QTest::mouseClick(inspector.ellipsis(), Qt::LeftButton);
    EXPECT_TRUE(fontSeen);
    EXPECT_EQ(text("QELENTER1", "Font.Name"), "Liberation Serif");
    EXPECT_EQ(prop("QELENTER1", "Font.Height"), -16);   // 12 points at 96 dots an inch
    EXPECT_EQ(component("QELENTER1")->getProperty("Font.Style")->set, (std::vector<std::string>{"fsBold", "fsUnderline"}));
    const QFont shown = component("QELENTER1")->widget()->font();
    EXPECT_EQ(shown.family(), "Liberation Serif");
    EXPECT_EQ(shown.pixelSize(), 16);
    EXPECT_TRUE(shown.bold());
    painter().Undo();   // the whole font at once
    EXPECT_EQ(text("QELENTER1", "Font.Name"), before);
    EXPECT_TRUE(component("QELENTER1")->getProperty("Font.Style")->set.empty());
    painter().Redo();

    // Saved and loaded back by the run time's loader.
    host.scriptFile((app / "KINDS.DFM").string());
    menu("Save &As");
    const auto tree2 = core::readBinaryStream(platform::readWholeFile(app / "KINDS.DFM").value_or(""));
    ASSERT_TRUE(tree2.ok()) << tree2.error();
    ui::TQELForm back;
    std::string error;
    ASSERT_TRUE(ui::loadFormTree(back, tree2.value(), error)) << error;
    ui::FormComponent* entry = back.findComponent("QELENTER1");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->getProperty("CharCase")->bytes(), "ecLowerCase");
    EXPECT_EQ(entry->getProperty("AutoSelect")->kind, core::StreamValueKind::False);
    EXPECT_EQ(entry->getProperty("BorderStyle")->bytes(), "bsNone");
    EXPECT_EQ(ui::colorNumberOf(*entry->getProperty("Color")), 0x563412u);
    EXPECT_EQ(entry->getProperty("Font.Name")->bytes(), "Liberation Serif");
    EXPECT_EQ(entry->getProperty("Font.Height")->integer, -16);
    EXPECT_EQ(entry->getProperty("Font.Style")->set, (std::vector<std::string>{"fsBold", "fsUnderline"}));
    EXPECT_TRUE(entry->widget()->font().bold());
}

// Every class of the palette placed by a click, the form saved, its file read back into a
// form by the run time's loader, and the run time showing it in a program of its own.
TEST_F(PainterTest, EveryPaletteClassIsPlacedSavedAndLoadedBack) {
    open();
    menu("&New");
    designed().setProperty("ClientWidth", core::StreamValue::ofInteger(900));
    designed().setProperty("ClientHeight", core::StreamValue::ofInteger(700));
    surface().cover();
    std::vector<std::pair<std::string, std::string>> placed;   // class, name
    int x = 8, y = 8;
    for (const auto& page : ui::dev::palettePages())
        for (const char* cls : page.classes) {
            const std::size_t before = designed().components().size();
            place(cls, QPoint(x, y));
            ASSERT_GT(designed().components().size(), before) << cls;
            ASSERT_EQ(surface().selection().size(), 1u) << cls;   // the new one
            ui::FormComponent* made = component(surface().selection().front());
            placed.emplace_back(cls, made->name());
            // Where the click lands in a container placed before, the component is its child;
            // one aligned to a side of the form (a status bar) goes there.
            const std::string align = text(made->name(), "Align");
            if (made->parent == &designed() && made->widget() && (align.empty() || align == "alNone")) {
                EXPECT_EQ(surface().clientRect(*made).topLeft(), QPoint(x, y)) << cls;
            }
            x += 64;
            if (x > 800) {
                x = 8;
                y += 96;
            }
        }
    ASSERT_FALSE(painter().modified() == false);
    host.scriptFile((app / "ALLPAL.DFM").string());
    menu("Save &As");
    ui::TQELForm back;
    const auto tree = core::readBinaryStream(platform::readWholeFile(app / "ALLPAL.DFM").value_or(""));
    ASSERT_TRUE(tree.ok()) << tree.error();
    std::string error;
    ASSERT_TRUE(ui::loadFormTree(back, tree.value(), error)) << error;
    for (const auto& [cls, name] : placed) {
        ui::FormComponent* c = back.findComponent(name);
        ASSERT_NE(c, nullptr) << cls;
        EXPECT_TRUE(core::sameStreamName(c->className(), cls)) << cls;
        for (const char* p : {"Left", "Top"})
            EXPECT_EQ(c->getProperty(p).value_or(core::StreamValue{}).integer, prop(name, p)) << cls << "." << p;
        if (c->widget()) {
            EXPECT_EQ(c->getProperty("Width").value_or(core::StreamValue{}).integer, prop(name, "Width")) << cls;
        }
    }
    // What the file holds is what the painter's form holds.
    EXPECT_EQ(core::writeBinaryStream(ui::liveFormTree(back)), platform::readWholeFile(app / "ALLPAL.DFM").value_or("x"));
    // The run time shows the form in a program.
    std::ofstream(app / "ALLPAL.SRC", std::ios::binary) << "#WINFORM ALLPAL\r\nDEFINE R TYPE R\r\n";
    const auto compiled = runProcess({QVCOMPILE_EXE, "--dict", "DICT", "ALLPAL.SRC"}, app);
    ASSERT_EQ(compiled.status, 0) << compiled.out << compiled.err;
    std::ofstream(app / "ALLPAL.EVENTS") << "close\n";
    const auto ran = runProcess({QV7RUNTIME_EXE, "--batch", app.string(), "/runprg:ALLPAL.RWN"}, app,
                                {{"QV7_FORM_EVENTS", (app / "ALLPAL.EVENTS").string()}});
    EXPECT_EQ(ran.status, 0) << ran.out << ran.err;
    EXPECT_EQ(ran.err.find("not found"), std::string::npos) << ran.err;
}

}  // namespace
}  // namespace qv::test
