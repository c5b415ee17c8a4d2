// The design surface under the mouse: a drag moves the selection on the grid, the corner
// handle resizes, a band's lower edge sets its height; Shift selects several, which align;
// undo and redo, cut and paste; the preview lays the template out with sample values.
#include "tests/reportdesigner/gui/forge_fixture.h"

#include "reportdesigner/gui/preview_pane.h"
#include "reports/engine/page.h"

#include <QApplication>
#include <QComboBox>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTest>

namespace qv::test {
namespace {

using reports::ClassId;
using reports::Component;

using ForgeSurface = ForgeTest;

// Gives the parts of the first band of that class in report order, and an empty list when the
// report has no such band. The pointers are not owned, and the tests fetch them anew after an undo
// instead of going on with the old ones.
std::vector<Component*> components(ui::forge::TDsgnrFrm& d, ClassId band) {
    for (auto* b : ui::forge::bandsInOrder(d.report()))
        if (b->classId() == band) return ui::forge::componentsOf(*b);
    return {};
}

// The move goes through the midpoint, so the widget sees a drag under way before it reaches the
// end. The events are processed last, so that whatever the release has queued is done before the
// caller checks anything.
void drag(QWidget* w, QPoint from, QPoint to) {
    QTest::mousePress(w, Qt::LeftButton, {}, from);
    QTest::mouseMove(w, from + (to - from) / 2);
    QTest::mouseMove(w, to);
    QTest::mouseRelease(w, Qt::LeftButton, {}, to);
    QApplication::processEvents();
}

// The pixel offsets follow from 96 pixels and 25400 units to the inch: 12 px are one grid step of
// 3175, 24 px are 6350 and 48 px are 12700.
TEST_F(ForgeSurface, DragMovesOnTheGridAndTheHandleResizes) {
    app = startFromDeveloper();
    ASSERT_NE(form, nullptr);
    trigger("miNewReport");
    auto& s = surface();
    EXPECT_EQ(s.gridStep(), 3175);  // an eighth of an inch
    place("Label", inBand(ClassId::DetailBand, 13, 5));
    auto parts = components(designer(), ClassId::DetailBand);
    ASSERT_EQ(parts.size(), 1u);
    Component& c = *parts[0];
    // 13 px is 3440 thousandths: the nearest eighth of an inch.
    EXPECT_EQ(c.left, 3175);
    // 5 px down is 1323 units, less than half a grid step, so the top goes to 0.
    EXPECT_EQ(c.top, 0);
    EXPECT_EQ(c.width, 25400);

    // Half an inch right, a quarter down.
    const QRect before = s.componentRect(c);
    // Pressed at the centre, well away from the corner handle and the edges, so the press moves
    // the label and does not resize it.
    drag(&s, before.center(), before.center() + QPoint(48, 24));
    EXPECT_EQ(c.left, 3175 + 12700);
    EXPECT_EQ(c.top, 6350);
    EXPECT_EQ(s.componentRect(c).topLeft(), before.topLeft() + QPoint(48, 24));
    EXPECT_TRUE(designer().modified());

    // The handle: a quarter inch wider, an eighth taller.
    const QRect r = s.componentRect(c);
    // The rectangle was fetched again because the label has moved. The press is 2 px inside the
    // corner, where the handle is, and both ends carry the same inset, so the distance dragged is
    // exactly 24 by 12 px.
    drag(&s, r.bottomRight() - QPoint(2, 2), r.bottomRight() - QPoint(2, 2) + QPoint(24, 12));
    EXPECT_EQ(c.width, 25400 + 6350);
    EXPECT_EQ(c.height, 6350);
    EXPECT_EQ(c.left, 3175 + 12700) << "resizing does not move it";

    // The detail band's lower edge, half an inch down.
    auto* detail = ui::forge::bandOf(c);
    const QRect body = s.bandBody(*detail);
    // QRect::bottom() is the last row inside the body, so one more is the row just below it, where
    // the edge is grabbed. The height was 13229, and 12700 more would be 25929; the edge goes to
    // the nearest grid line, 25400.
    drag(&s, QPoint(body.center().x(), body.bottom() + 1), QPoint(body.center().x(), body.bottom() + 1 + 48));
    EXPECT_EQ(detail->height, 25400);
    EXPECT_EQ(s.bandBody(*detail).height(), 96) << "an inch";
    // The last band's strip starts two rows after the body's last row, which leaves between them
    // the one row that was grabbed above.
    EXPECT_EQ(s.bandStrip(*ui::forge::bandsInOrder(designer().report()).back()).top(), s.bandBody(*detail).bottom() + 2);

    // Undo goes back step by step; redo forward again.
    designer().undo();
    // Index 1 is the detail band. Each drag is one undo step although it holds two mouse moves:
    // the first undo takes back the band's height, the second the label's new size.
    EXPECT_EQ(ui::forge::bandsInOrder(designer().report())[1]->height, 13229);
    designer().undo();
    EXPECT_EQ(components(designer(), ClassId::DetailBand)[0]->width, 25400);
    designer().redo();
    EXPECT_EQ(components(designer(), ClassId::DetailBand)[0]->width, 31750);
}

// Each step works on the selection the one before it left, so the order of the clicks and keys
// matters.
TEST_F(ForgeSurface, ShiftSelectsSeveralThatAlignCopyAndDelete) {
    app = startFromDeveloper();
    ASSERT_NE(form, nullptr);
    trigger("miNewReport");
    place("Label", inBand(ClassId::DetailBand, 0, 0));
    // 24 px lower than the label, so the tops differ until they are aligned; 200 px to the right,
    // so the two do not overlap and each click at a centre hits one part.
    place("DBText", inBand(ClassId::DetailBand, 200, 24));
    auto parts = components(designer(), ClassId::DetailBand);
    ASSERT_EQ(parts.size(), 2u);
    clickAt(surface().componentRect(*parts[0]).center());
    clickAt(surface().componentRect(*parts[1]).center(), Qt::ShiftModifier);
    ASSERT_EQ(surface().selection().size(), 2u);
    designer().action("mniAlignTop")->trigger();
    EXPECT_EQ(parts[1]->top, parts[0]->top);
    // The lefts still differ, so aligning the tops has not put one part over the other.
    EXPECT_NE(parts[1]->left, parts[0]->left);

    QTest::keyClick(&surface(), Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(&surface(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(components(designer(), ClassId::DetailBand).size(), 4u);
    // Delete acts on the selection. With the two copies selected it takes the count from 4 to 2,
    // and a single undo brings both back.
    EXPECT_EQ(surface().selection().size(), 2u) << "the pasted copies are selected";
    QTest::keyClick(&surface(), Qt::Key_Delete);
    EXPECT_EQ(components(designer(), ClassId::DetailBand).size(), 2u);
    QTest::keyClick(&surface(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(components(designer(), ClassId::DetailBand).size(), 4u);
}

TEST_F(ForgeSurface, ASubReportBringsItsOwnReportOnTheDesignersPipeline) {
    app = startFromDeveloper();
    ASSERT_NE(form, nullptr);
    trigger("miNewReport");
    place("SubReport", inBand(ClassId::DetailBand));
    auto parts = components(designer(), ClassId::DetailBand);
    ASSERT_EQ(parts.size(), 1u);
    const reports::Report* child = parts[0]->childReport();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->dataPipeline, "QELFile");
    // Without the recursive flag findItems looks at the top-level items alone and would miss a
    // report nested under its parent. A size of 1 also rules out a second entry.
    const auto found = designer().outline()->findItems("ppChildReport1 (TppChildReport)", Qt::MatchExactly | Qt::MatchRecursive);
    EXPECT_EQ(found.size(), 1) << "the report tree shows the sub-report's report";
}

TEST_F(ForgeSurface, PreviewShowsSampleValuesOfTheFieldSizes) {
    app = startFromDeveloper();
    ASSERT_NE(form, nullptr);
    trigger("miNewReport");
    place("DBText", inBand(ClassId::DetailBand, 0, 0));
    // The field is picked before the label is placed, while the DBText is still the part placed
    // last.
    pickField("REGION");
    ellipsis("DataField");
    place("Label", inBand(ClassId::HeaderBand, 0, 0));
    auto* bar = designer().tabs()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    QApplication::processEvents();
    const auto* preview = designer().preview();
    // This has to hold before front() is called below, which is undefined on an empty list of
    // pages.
    ASSERT_EQ(preview->pageCount(), 1) << preview->status().toStdString();
    const auto texts = reports::pageTexts(preview->pages().front());
    // The field shows as eight X's in place of data, while the label prints its own caption.
    EXPECT_NE(std::find(texts.begin(), texts.end(), "XXXXXXXX"), texts.end()) << ::testing::PrintToString(texts);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Label1"), texts.end()) << ::testing::PrintToString(texts);
}

TEST_F(ForgeSurface, SetupFormAndSetupLabelLayTheReportOut) {
    app = startFromDeveloper();
    ASSERT_NE(form, nullptr);
    trigger("miNewReport");
    // The handler is set before the menu item is triggered, since it has to work the dialog while
    // that is open. An ASSERT in it leaves the handler alone, and the test itself goes on.
    onModal([](QWidget* dialog) {
        auto* paper = dialog->findChild<QComboBox*>("paper");
        ASSERT_NE(paper, nullptr);
        // From "Letter", two down is A4.
        paper->setFocus();
        QTest::keyClick(paper, Qt::Key_Down);
        QTest::keyClick(paper, Qt::Key_Down);
        auto* orientation = dialog->findChild<QComboBox*>("orientation");
        orientation->setFocus();
        QTest::keyClick(orientation, Qt::Key_Down);
        QTest::keyClick(dialog, Qt::Key_Return);
    });
    trigger("miSetupForm");
    const auto& p = designer().report().printerSetup;
    EXPECT_EQ(p.paperName, "A4");
    // 210000 is A4's short side, 210 mm: landscape is kept in the orientation and does not swap
    // the paper's width and height.
    EXPECT_EQ(p.paperWidth, 210000);
    EXPECT_EQ(p.orientation, reports::Orientation::poLandscape);

    onModal([](QWidget* dialog) {
        auto* columns = dialog->findChild<QSpinBox*>("labelColumns");
        ASSERT_NE(columns, nullptr);
        columns->setFocus();
        QTest::keyClick(columns, Qt::Key_Up);
        QTest::keyClick(dialog, Qt::Key_Return);
    });
    trigger("miSetupLabel");
    EXPECT_EQ(designer().report().columns, 4);
    // 66675 is 2 5/8 inches and 3175 an eighth, so a column is 69850 wide, or 2 3/4 inches.
    EXPECT_EQ(designer().report().columnWidth, 66675 + 3175);
    EXPECT_EQ(ui::forge::bandsInOrder(designer().report())[1]->height, 25400);
}

}  // namespace
}  // namespace qv::test
