#include "controls/editcore/field_core.h"
#include "controls/gridview/data_grid.h"
#include "controls/widgets/number_date_time.h"
#include "controls/widgets/qt_bridge.h"
#include "core/traps/key_traps.h"
#include "tests/controls/grid/fake_grid_host.h"
#include "tests/controls/widgets/controls_fixture.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QCursor>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSpinBox>

namespace qv::test {
namespace {

using namespace qv::ui;

class DataGridTest : public ControlsTest {
protected:
    DataGridTest() {
        grid = new TQELDataGrid(form.get());
        grid->setGeometry(0, 0, 300, 2 + 24 + 18 * 8 + 2);
        grid->setGridHost(file);
        auto* c = grid->controller();
        c->columns.clear();
        for (const char* f : {"CODE", "NAME"}) {
            GridColumn col;
            col.ColumnName = col.Header = col.FieldName = f;
            c->columns.push_back(col);
        }
        grid->setProp("GridFileHandle", PropValue::ofInt(1));
        grid->setProp("GridFileKeyNum", PropValue::ofInt(1));
        tester = std::make_unique<QAbstractItemModelTester>(&grid->gridModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    }
    void records(int n) {
        char b[16];
        for (int i = 1; i <= n; ++i) {
            std::snprintf(b, sizeof b, "C%03d", i);
            file.add(b, "Name " + std::to_string(i));
        }
    }
    QString shown(int row, int col) { return grid->gridModel().index(row, col).data().toString(); }

    FakeGridHost file;
    TQELDataGrid* grid = nullptr;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(DataGridTest, TheModelHoldsOnlyTheRowsThatFit) {
    records(1000);
    showForm();
    const int fit = grid->CalcMaxRows();
    ASSERT_GE(fit, 5);
    ASSERT_TRUE(grid->controller()->PopulateGrid());
    EXPECT_EQ(grid->gridModel().rowCount(), fit);
    EXPECT_EQ(grid->prop("MaxRows")->integer, fit);
    EXPECT_EQ(shown(0, 0), "C001");
    EXPECT_EQ(grid->gridModel().headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "NAME");
    EXPECT_TRUE(grid->positionBar()->isVisible());
    EXPECT_EQ(grid->positionBar()->minimum(), 1);
    EXPECT_EQ(grid->positionBar()->maximum(), 100);
    // Finds stay near the window: a thousand records, a few dozen reads.
    EXPECT_LT(std::count_if(file.log.begin(), file.log.end(), [](const std::string& s) { return s.rfind("Find", 0) == 0; }), 3 * fit);
}

TEST_F(DataGridTest, KeysAndTheScrollBarMoveThroughTheFile) {
    records(200);
    showForm();
    grid->controller()->PopulateGrid();
    grid->setFocus();
    const int fit = grid->CalcMaxRows();
    QTest::keyClick(grid, Qt::Key_PageDown);
    EXPECT_EQ(grid->currentIndex().row(), fit - 1);
    QTest::keyClick(grid, Qt::Key_PageDown);
    EXPECT_EQ(shown(fit - 1, 0), QString("C%1").arg(2 * fit - 1, 3, 10, QChar('0')));
    QTest::keyClick(grid, Qt::Key_End);
    EXPECT_EQ(shown(fit - 1, 0), "C200");
    EXPECT_EQ(grid->positionBar()->value(), 100);
    QTest::keyClick(grid, Qt::Key_Home);
    EXPECT_EQ(shown(0, 0), "C001");
    QTest::keyClick(grid, Qt::Key_Up);   // at the top: nothing
    EXPECT_EQ(shown(0, 0), "C001");
    grid->positionBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(grid->currentIndex().row(), 1);
    grid->positionBar()->setValue(50);
    emit grid->positionBar()->sliderReleased();
    EXPECT_EQ(file.current, grid->controller()->recNum(grid->controller()->row()));
    EXPECT_NE(shown(0, 0), "C001");
}

TEST_F(DataGridTest, EditsInsertsAndDeletesKeepTheModelSound) {
    records(20);
    showForm();
    auto* c = grid->controller();
    c->goEditing = true;
    c->Navigation.AllowAddRecListF = true;
    c->PopulateGrid();
    grid->setFocus();
    ASSERT_TRUE(c->SelectCell(1, 2));
    ASSERT_TRUE(grid->gridModel().setData(grid->gridModel().index(1, 1), "Edited", Qt::EditRole));
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(file.records[1].fields[1], "Edited");
    QTest::keyClick(grid, Qt::Key_End);
    QTest::keyClick(grid, Qt::Key_Down);   // appends a new row at the end
    EXPECT_EQ(shown(grid->gridModel().rowCount() - 1, 0), "");
    c->SelectCell(0, c->row());
    grid->gridModel().setData(grid->gridModel().index(c->row() - 1, 0), "C021", Qt::EditRole);
    QTest::keyClick(grid, Qt::Key_Up);
    EXPECT_EQ(file.records.size(), 21u);
    c->DoGotoTop();
    c->DoDeleteRowAndRedisplay(false);
    EXPECT_EQ(file.records.size(), 20u);
    EXPECT_EQ(shown(0, 0), "C002");
    c->DoListRedisplay();
    c->DoListClose();
    EXPECT_EQ(grid->gridModel().rowCount(), 1);
    EXPECT_FALSE(c->active());
}

TEST_F(DataGridTest, AClickOnAnotherRowIsRefusedWhenTheSaveFails) {
    records(5);
    showForm();
    auto* c = grid->controller();
    c->goEditing = true;
    c->PopulateGrid();
    c->SelectCell(0, 1);
    c->setCellText(1, 0, "C002");   // a duplicate key
    const QRect third = grid->visualRect(grid->gridModel().index(2, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, third.center());
    EXPECT_EQ(c->row(), 1);
    // The row is read again: it shows the record as the file holds it, not the refused key.
    EXPECT_EQ(shown(0, 0), "C001");
}


TEST_F(DataGridTest, TheScrollBarHidesForShortFilesAndShowsAfterAPageDown) {
    records(3);
    showForm();
    ASSERT_TRUE(grid->controller()->PopulateGrid());
    EXPECT_FALSE(grid->positionBar()->isVisible());
    file.log.clear();
    for (int i = 4; i <= 40; ++i) file.add(QString("C%1").arg(i, 3, 10, QChar('0')).toStdString(), "more");
    grid->controller()->DoListRedisplay();
    grid->controller()->DoGotoTop();
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_PageDown);
    QTest::keyClick(grid, Qt::Key_PageDown);
    EXPECT_TRUE(grid->positionBar()->isVisible());
    EXPECT_EQ(grid->positionBar()->minimum(), 1);
    EXPECT_EQ(grid->positionBar()->maximum(), 100);
    EXPECT_GT(grid->positionBar()->value(), 1);
}

class GridEditing : public DataGridTest {
protected:
    GridEditing() {
        file.fieldNames = {"CODE", "NAME", "QTY", "PAID", "PIN"};
        auto* c = grid->controller();
        for (const char* f : {"QTY", "PAID", "PIN"}) {
            GridColumn col;
            col.ColumnName = col.Header = col.FieldName = f;
            c->columns.push_back(col);
        }
        c->columns[2].Editor = GridEditor::edSpinEdit;
        c->columns[2].SpinMax = 10;
        c->columns[3].Editor = GridEditor::edCheckBox;
        c->columns[4].Password = true;
        for (auto& col : c->columns) col.Width = 56;
        c->goEditing = true;
        for (int i = 1; i <= 4; ++i) {
            FakeGridHost::Record r{file.nextPos++, {"C00" + std::to_string(i), "Name", std::to_string(i + 4), i % 2 ? "Y" : "N", "secret"}};
            file.records.push_back(r);
        }
        file.buffer = file.asRead = std::vector<std::string>(5);
    }
    void start() {
        showForm();
        ASSERT_TRUE(grid->controller()->PopulateGrid());
        grid->setFocus();
    }
    QRect cellRect(int row, int col) { return grid->visualRect(grid->gridModel().index(row - 1, col)); }
};

TEST_F(GridEditing, EscInTheSpinEditorKeepsTheCellsValue) {
    start();
    auto* c = grid->controller();
    ASSERT_TRUE(c->SelectCell(2, 1));
    QTest::keyClick(grid, Qt::Key_F2);
    ASSERT_TRUE(grid->EditMode());
    ASSERT_EQ(grid->currentEditor(), static_cast<QWidget*>(grid->spinEditor()));
    EXPECT_EQ(grid->spinEditor()->value(), 5);
    EXPECT_EQ(grid->spinEditor()->geometry(), cellRect(1, 2));
    QTest::keyClick(grid->spinEditor(), Qt::Key_PageUp);   // 5 -> 6 -> 7 with step 1
    QTest::keyClick(grid->spinEditor(), Qt::Key_PageUp);
    EXPECT_EQ(grid->spinEditor()->value(), 7);
    QTest::keyClick(grid->spinEditor(), Qt::Key_Escape);
    EXPECT_FALSE(grid->EditMode());
    EXPECT_EQ(c->cell(1, 2), "5");
    // Enter writes the value.
    QTest::keyClick(grid, Qt::Key_F2);
    ASSERT_TRUE(grid->EditMode());
    QTest::keyClick(grid->spinEditor(), Qt::Key_Home);
    EXPECT_EQ(grid->spinEditor()->value(), 10);
    QTest::keyClick(grid->spinEditor(), Qt::Key_Return);
    EXPECT_EQ(c->cell(1, 2), "10");
}

TEST_F(GridEditing, ASpinEditorOverANonIntegerCellShowsAMessageAndLeavesTheCell) {
    file.records[0].fields[2] = "abc";
    start();
    auto* c = grid->controller();
    c->SelectCell(2, 1);
    QTest::keyClick(grid, Qt::Key_F2);
    EXPECT_FALSE(grid->EditMode());
    ASSERT_FALSE(host.boxes.empty());
    EXPECT_EQ(host.boxes.back().text, "Cell does not contain integer value");
    EXPECT_EQ(c->cell(1, 2), "abc");
}

TEST_F(GridEditing, AnEnterRefusedByTheCellCheckKeepsTheEditorOpen) {
    auto* c = grid->controller();
    c->columns[1].hook = [](int op, std::string& v, std::int32_t) { return op != 1 || v != "BAD"; };
    start();
    c->SelectCell(1, 1);
    QTest::keyClick(grid, Qt::Key_F2);
    ASSERT_TRUE(grid->EditMode());
    grid->textEditor()->setText("BAD");
    QTest::keyClick(grid->textEditor(), Qt::Key_Return);
    ASSERT_TRUE(grid->EditMode());
    EXPECT_EQ(grid->textEditor()->cursorPosition(), grid->textEditor()->text().size());
    grid->textEditor()->setText("Good");
    QTest::keyClick(grid->textEditor(), Qt::Key_Return);
    EXPECT_FALSE(grid->EditMode());
    EXPECT_EQ(c->cell(1, 1), "Good");
    // Typing opens the editor with the typed character; Esc undoes it.
    QTest::keyClick(grid, Qt::Key_X);
    ASSERT_TRUE(grid->EditMode());
    EXPECT_EQ(grid->textEditor()->text(), "x");
    const std::string before = c->cell(c->row(), c->col());
    QTest::keyClick(grid->textEditor(), Qt::Key_Escape);
    EXPECT_FALSE(grid->EditMode());
    EXPECT_EQ(c->cell(c->row(), c->col()), before);
}

TEST_F(GridEditing, ClicksWithDirectEditOpenTheEditorExceptNearTheEdges) {
    auto* c = grid->controller();
    c->MouseActions.DirectEdit = true;
    start();
    const QRect r = cellRect(2, 1);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 2, r.center().y()));
    EXPECT_EQ(c->row(), 2);
    EXPECT_FALSE(grid->EditMode());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(r.right() - 1, r.center().y()));
    EXPECT_FALSE(grid->EditMode());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_TRUE(grid->EditMode());
    EXPECT_EQ(grid->textEditor()->geometry().topLeft(), r.topLeft());
    // A click on the current check-box cell toggles it; a read-only one stays.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellRect(2, 3).center());
    EXPECT_FALSE(grid->EditMode());
    EXPECT_EQ(c->cell(2, 3), "N");
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellRect(2, 3).center());
    EXPECT_EQ(c->cell(2, 3), "Y");
    c->columns[3].ReadOnly = true;
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellRect(2, 3).center());
    EXPECT_EQ(c->cell(2, 3), "Y");
    QTest::keyClick(grid, Qt::Key_Space);
    EXPECT_EQ(c->cell(2, 3), "Y");
}

TEST_F(GridEditing, PrivateMessagesArePostedAndDeliveredOnce) {
    start();
    auto* c = grid->controller();
    c->EscLblLoc = 31;
    c->DoSetRowSelect();
    file.log.clear();
    QTest::keyClick(grid, Qt::Key_Escape);
    EXPECT_EQ(std::count(file.log.begin(), file.log.end(), "Run 31"), 0);   // posted, not yet run
    grid->deliverPosted();
    EXPECT_EQ(std::count(file.log.begin(), file.log.end(), "Run 31"), 1);
    grid->deliverPosted();
    EXPECT_EQ(std::count(file.log.begin(), file.log.end(), "Run 31"), 1);
}

// Pixels of the painted grid.
TEST_F(GridEditing, PaintsSelectionPasswordsAndBorders) {
    auto* c = grid->controller();
    c->columns[1].Borders = cell_border::cbTop | cell_border::cbLeft;
    c->columns[1].BorderPen = GridPen{2, 0x0000FF};   // red
    grid->setProp("SelectionColor", PropValue::ofInt(0x00FF00, PropKind::Color));   // green
    grid->setProp("SelectionRectangle", PropValue::ofBool(true));
    start();
    c->SelectCell(0, 2);
    QApplication::processEvents();
    const QImage img = grid->viewport()->grab().toImage();
    auto at = [&](QPoint p) { return img.pixelColor(p); };
    // The current cell in the selection colour, with a black frame just inside it.
    const QRect sel = cellRect(2, 0);
    EXPECT_EQ(at(sel.center() + QPoint(sel.width() / 2 - 6, 0)), QColor(0, 255, 0));
    EXPECT_EQ(at(QPoint(sel.center().x(), sel.top() + 1)), QColor(Qt::black));
    EXPECT_EQ(at(QPoint(sel.left() + 1, sel.center().y())), QColor(Qt::black));
    // Other rows are not selected.
    EXPECT_EQ(at(cellRect(1, 0).center() + QPoint(cellRect(1, 0).width() / 2 - 6, 0)), QColor(Qt::white));
    // The bordered column: red top and left lines.
    const QRect b = cellRect(3, 1);
    EXPECT_EQ(at(QPoint(b.center().x(), b.top() + 1)), QColor(255, 0, 0));
    EXPECT_EQ(at(QPoint(b.left() + 1, b.center().y())), QColor(255, 0, 0));
    // The password cell is drawn masked: as wide as six password characters, not as "secret".
    const QRect pw = cellRect(3, 4);
    int left = pw.right(), right = pw.left();
    for (int x = pw.left(); x <= pw.right(); ++x)
        for (int y = pw.top() + 2; y < pw.bottom() - 1; ++y)
            if (at(QPoint(x, y)).lightness() < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    const QFontMetrics fm(grid->font());
    const int masked = fm.horizontalAdvance(QStringLiteral("******"));
    EXPECT_NEAR(right - left + 1, masked, 3);
    EXPECT_GT(std::abs(fm.horizontalAdvance(QStringLiteral("secret")) - masked), 3);
}

TEST_F(GridEditing, DateAndTimeEditorsWriteTheirValuesBack) {
    file.records[0].fields[1] = "02/29/2024";
    file.records[1].fields[1] = "09:30";
    start();
    auto* c = grid->controller();
    c->columns[1].Editor = GridEditor::edDateEdit;
    c->SelectCell(1, 1);
    QTest::keyClick(grid, Qt::Key_F2);
    ASSERT_TRUE(grid->EditMode());
    ASSERT_EQ(grid->currentEditor(), static_cast<QWidget*>(grid->dateEditor()));
    EXPECT_EQ(grid->dateEditor()->geometry().topLeft(), cellRect(1, 1).topLeft());
    EXPECT_NE(grid->dateEditor()->date(), 0);
    // Esc (not one of its closing keys) leaves the cell as it was and closes the editor.
    grid->dateEditor()->setMaskedValue("12/31/1999");
    QTest::keyClick(grid->dateEditor(), Qt::Key_Escape);
    EXPECT_FALSE(grid->EditMode());
    EXPECT_EQ(c->cell(1, 1), "02/29/2024");
    // Enter writes the date as the field shows it; no date empties the cell.
    QTest::keyClick(grid, Qt::Key_F2);
    grid->dateEditor()->setMaskedValue("12/31/1999");
    QTest::keyClick(grid->dateEditor(), Qt::Key_Return);
    EXPECT_FALSE(grid->EditMode());
    EXPECT_EQ(c->cell(1, 1), "12/31/1999");
    c->SelectCell(1, 1);
    QTest::keyClick(grid, Qt::Key_F2);
    grid->dateEditor()->setMaskedValue("");
    QTest::keyClick(grid->dateEditor(), Qt::Key_Return);
    EXPECT_EQ(c->cell(1, 1), "");
    // The time editor takes the column's layout as its mask and the cell's text.
    c->columns[1].Editor = GridEditor::edTimeEdit;
    c->columns[1].TimeFieldType = TimeType::tf_5;
    c->SelectCell(1, 2);
    QTest::keyClick(grid, Qt::Key_F2);
    ASSERT_EQ(grid->currentEditor(), static_cast<QWidget*>(grid->timeEditor()));
    EXPECT_EQ(grid->timeEditor()->editText(), "09:30");
    EXPECT_FALSE(c->columns[1].EditMask.empty());
    grid->timeEditor()->setEditText("10:45");
    QTest::keyClick(grid->timeEditor(), Qt::Key_Up);   // closes and hands Up to the grid
    EXPECT_FALSE(grid->EditMode());
    EXPECT_EQ(c->cell(2, 1), "10:45");
    EXPECT_EQ(c->row(), 1);
}

// A column's key trap inside an open editor: the typed text goes to the cell and the field,
// the trap's label is posted once and the editor closes; a refused field check keeps the
// editor open with the cell as it was. Keys without a trap stay the editor's.
TEST_F(GridEditing, ColumnKeyTrapsInsideTheEditors) {
    struct Case {
        GridEditor editor;
        Qt::Key key;
        bool refuse;
        bool taken;
    };
    const Case cases[] = {
        {GridEditor::edDefault, Qt::Key_F2, false, true},
        {GridEditor::edNumeric, Qt::Key_F2, false, true},
        {GridEditor::edDefault, Qt::Key_F2, true, false},
        {GridEditor::edDefault, Qt::Key_F3, false, false},
    };
    start();
    auto* c = grid->controller();
    GridColumn& col = c->columns[1];
    col.FTraps[static_cast<std::size_t>(core::GetTrapNum(112 + 1, 0) - 1)] = core::TTrap{77, core::TTrapStatus::tsGosub};
    col.FTrapsActive = true;
    for (const Case& k : cases) {
        SCOPED_TRACE(static_cast<int>(k.editor) * 100 + k.key - Qt::Key_F1);
        col.Editor = k.editor;
        col.hook = [&](int op, std::string& v, std::int32_t) { return !(k.refuse && op == 1 && v == "42"); };
        c->SelectCell(1, 1);
        const std::string before = c->cell(1, 1);
        QTest::keyClick(grid, Qt::Key_F2);
        ASSERT_TRUE(grid->EditMode());
        grid->textEditor()->setText("42");
        file.log.clear();
        QTest::keyClick(grid->textEditor(), k.key);
        grid->deliverPosted();
        EXPECT_EQ(grid->EditMode(), !k.taken);
        EXPECT_EQ(c->cell(1, 1), k.taken ? "42" : before);
        EXPECT_EQ(std::count(file.log.begin(), file.log.end(), "Run 77"), k.taken ? 1 : 0);
        if (grid->EditMode()) grid->HideInplaceEdit(false);
    }
}

TEST_F(GridEditing, TheComboEditorReportsSelectionsAndTypedChanges) {
    start();
    auto* c = grid->controller();
    c->columns[1].Editor = GridEditor::edComboEdit;
    c->columns[1].ComboItems = {"Alpha", "Beta", "Gamma"};
    std::vector<std::string> seen;
    grid->OnComboChange = [&](int col, int row, int index, const std::string& text) {
        seen.push_back(std::to_string(col) + "," + std::to_string(row) + "," + std::to_string(index) + "," + text);
    };
    c->SelectCell(1, 2);
    QTest::keyClick(grid, Qt::Key_F2);
    ASSERT_EQ(grid->currentEditor(), static_cast<QWidget*>(grid->comboEditor()));
    EXPECT_TRUE(seen.empty());   // opening the editor is no change
    grid->comboEditor()->setCurrentIndex(1);
    EXPECT_NE(std::find(seen.begin(), seen.end(), "1,2,1,Beta"), seen.end());
    seen.clear();
    QTest::keyClicks(grid->comboEditor(), "x");
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), "1,2,-1,Betax");
}

TEST_F(GridEditing, MouseMessagesGoToTheFormAtScreenPositions) {
    start();
    const QPoint at = cellRect(2, 1).center();
    const QPoint screen = grid->viewport()->mapToGlobal(at);
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mousePress(grid->viewport(), Qt::RightButton, {}, at);
    QTest::mouseRelease(grid->viewport(), Qt::RightButton, {}, at);
    for (std::uint32_t m : {msg::LeftDown, msg::LeftUp, msg::RightDown, msg::RightUp}) {
        SCOPED_TRACE(m);
        const auto posted = postedWith(m);
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(posted[0].window, formHandle());
        EXPECT_EQ(posted[0].wparam, screen.x());
        EXPECT_EQ(posted[0].lparam, screen.y());
    }
    QMouseEvent move(QEvent::MouseMove, QPointF(at + QPoint(4, 0)), QPointF(grid->viewport()->mapToGlobal(at + QPoint(4, 0))),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &move);
    const auto moves = postedWith(msg::MouseMove);
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(moves.back().wparam, screen.x() + 4);
    EXPECT_EQ(moves.back().lparam, screen.y());
}

// The grid's timer with Hovering: the data cell under the mouse becomes current, not a cell
// below the last row, not while Hovering is off or an editor is open.
TEST_F(GridEditing, HoveringMakesTheCellUnderTheMouseCurrent) {
    start();
    auto* c = grid->controller();
    struct Case {
        bool hovering, editing;
        QPoint at;   // in the viewport
        int row, col;
    };
    const QPoint below(cellRect(1, 1).center().x(), cellRect(4, 1).bottom() + 30);
    const Case cases[] = {
        {false, false, cellRect(3, 1).center(), 1, 0},
        {true, false, cellRect(3, 1).center(), 3, 1},
        {true, false, below, 1, 0},
        {true, true, cellRect(2, 2).center(), 1, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.row * 10 + k.col);
        c->SelectCell(0, 1);
        if (k.editing) QTest::keyClick(grid, Qt::Key_F2);
        grid->Hovering = k.hovering;
        QCursor::setPos(grid->viewport()->mapToGlobal(k.at));
        grid->gridTimer();
        EXPECT_EQ(c->row(), k.row);
        EXPECT_EQ(c->col(), k.col);
        if (grid->EditMode()) grid->HideInplaceEdit(false);
    }
}

// Dragging a column by its heading (goColMoving) moves the grid's column with its cells;
// without the option the headings stay put, and a fixed column does not move.
TEST_F(GridEditing, ColumnsDraggedByTheirHeadings) {
    start();
    auto* c = grid->controller();
    QHeaderView* h = grid->horizontalHeader();
    EXPECT_FALSE(h->sectionsMovable());
    const std::int64_t options = grid->prop("Options")->integer;
    grid->setProp("Options", PropValue::ofInt(options | (1 << 9), PropKind::Set));
    ASSERT_TRUE(h->sectionsMovable());
    EXPECT_NE(grid->prop("Options")->integer & (1 << 9), 0);
    h->moveSection(0, 2);   // what a drag of the first heading onto the third does
    EXPECT_EQ(c->columns[2].FieldName, "CODE");
    EXPECT_EQ(c->columns[0].FieldName, "NAME");
    EXPECT_EQ(shown(0, 2), "C001");
    EXPECT_EQ(grid->gridModel().headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "CODE");
    EXPECT_EQ(h->visualIndex(2), 2);   // the header keeps its sections in order
    c->FixedCols = 1;
    h->moveSection(0, 1);
    EXPECT_EQ(c->columns[0].FieldName, "NAME");
}

TEST_F(GridEditing, InsertAndDeleteKeysWithTheRowEvents) {
    auto* c = grid->controller();
    c->Navigation.AllowDeleteRow = true;
    c->fDeleteOk = 12;
    file.labelAnswers[12] = false;
    start();
    c->SelectCell(0, 2);
    QTest::keyClick(grid, Qt::Key_Delete);
    EXPECT_EQ(file.records.size(), 4u);   // refused by the label
    file.labelAnswers[12] = true;
    QTest::keyClick(grid, Qt::Key_Delete);
    EXPECT_EQ(file.records.size(), 3u);
    EXPECT_EQ(shown(1, 0), "C003");
    // Alt+Delete is not the grid's.
    QTest::keyClick(grid, Qt::Key_Delete, Qt::AltModifier);
    EXPECT_EQ(file.records.size(), 3u);
}

// A list grid over twelve elements with the first column fixed: rows are dragged by their
// fixed cell (goRowMoving), eight at a time on screen.
class GridRows : public DataGridTest {
protected:
    GridRows() {
        file.fieldNames = {"CODE", "NAME"};
        for (int i = 0; i < 12; ++i) {
            file.arrays["CODE"].push_back(std::string(1, static_cast<char>('A' + i)));
            file.arrays["NAME"].push_back("n" + std::to_string(i + 1));
        }
        auto* c = grid->controller();
        c->FUseArrays = true;
        c->FMaxElem = 12;
        c->FActiveElem = 12;
        c->FixedCols = 1;
        c->goRowMoving = true;
        c->columns[0].Width = c->columns[1].Width = 100;
    }
    void start() {
        grid->setGeometry(0, 0, 300, 2 * grid->frameWidth() + grid->horizontalHeader()->sizeHint().height() + 18 * 8 + 4);
        showForm();
        ASSERT_TRUE(grid->controller()->PopulateGrid());
        ASSERT_TRUE(grid->controller()->listMode());
        ASSERT_EQ(grid->controller()->dataRows(), 8);
    }
    QRect cellRect(int row, int col) { return grid->visualRect(grid->gridModel().index(row - 1, col)); }
    void press(const QPoint& at) { QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, at); }
    void moveHeld(const QPoint& at) {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(grid->viewport()->mapToGlobal(at)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(grid->viewport(), &move);
    }
    void release(const QPoint& at) { QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, at); }
    std::string codes() {
        std::string s;
        for (const auto& e : file.arrays["CODE"]) s += e;
        return s;
    }
};

// Dropping a row moves its element to the drop row's place and the others between shift;
// a drag from a data cell, a drop on the row itself or a grid without goRowMoving moves nothing.
TEST_F(GridRows, RowsDraggedByTheirFixedCellMoveTheirElements) {
    struct Case {
        bool rowMoving;
        int fromRow, fromCol, toRow;
        const char* after;
    };
    const Case cases[] = {
        {true, 2, 0, 5, "ACDEBFGHIJKL"},
        {true, 6, 0, 1, "FABCDEGHIJKL"},
        {true, 3, 0, 3, "ABCDEFGHIJKL"},
        {true, 2, 1, 5, "ABCDEFGHIJKL"},
        {false, 2, 0, 5, "ABCDEFGHIJKL"},
    };
    start();
    const std::vector<std::string> original = file.arrays["CODE"];
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.fromRow) + ">" + std::to_string(k.toRow));
        file.arrays["CODE"] = original;
        grid->controller()->DoListRedisplay();
        grid->controller()->goRowMoving = k.rowMoving;
        press(cellRect(k.fromRow, k.fromCol).center());
        moveHeld(cellRect((k.fromRow + k.toRow) / 2, 0).center());
        moveHeld(cellRect(k.toRow, 0).center());
        if (k.rowMoving && k.fromCol == 0) {
            EXPECT_EQ(grid->dropRow(), k.toRow);
        }
        release(cellRect(k.toRow, 0).center());
        EXPECT_EQ(grid->dragRow(), 0);
        EXPECT_EQ(codes(), k.after);
        // The display follows the arrays.
        EXPECT_EQ(shown(0, 0).toStdString(), std::string(1, k.after[0]));
    }
}

// With EnhRowColMove arrows in ArrowColor mark the line the row would drop on, above the drop
// row when moving up and under it when moving down; without it there are no marks.
TEST_F(GridRows, ArrowsMarkTheDropPlace) {
    start();
    grid->ArrowColor = 0x00FF00;   // green
    const QColor mark(0, 255, 0);
    auto markedAt = [&](int y) {
        const QImage img = grid->viewport()->grab().toImage();
        return img.pixelColor(1, y) == mark && img.pixelColor(img.width() - 2, y) == mark;
    };
    for (bool enh : {false, true}) {
        SCOPED_TRACE(enh);
        grid->EnhRowColMove = enh;
        press(cellRect(2, 0).center());
        moveHeld(cellRect(5, 0).center());
        EXPECT_EQ(markedAt(cellRect(5, 0).bottom()), enh);
        EXPECT_FALSE(markedAt(cellRect(5, 0).top() + 1));
        moveHeld(cellRect(2, 0).center());   // back on itself: no mark
        EXPECT_FALSE(markedAt(cellRect(2, 0).bottom()));
        EXPECT_FALSE(markedAt(cellRect(2, 0).top()));
        release(cellRect(2, 0).center());
    }
    press(cellRect(6, 0).center());
    moveHeld(cellRect(3, 0).center());
    EXPECT_TRUE(markedAt(cellRect(3, 0).top()));
    release(cellRect(3, 0).center());
    EXPECT_EQ(codes(), "ABFCDEGHIJKL");
    EXPECT_FALSE(markedAt(cellRect(3, 0).top()));   // gone with the drop
}

// Held beyond the bottom (or above the top) with EnhRowColMove, the grid scrolls one row per
// move and per tick of the drag timer, and the row drops on the edge row; without it nothing scrolls.
TEST_F(GridRows, ADraggedRowScrollsTheGridAtItsEdges) {
    start();
    const QPoint below(cellRect(1, 0).center().x(), grid->viewport()->height() + 5);
    press(cellRect(2, 0).center());
    moveHeld(below);
    EXPECT_EQ(shown(0, 0), "A");   // no EnhRowColMove
    release(below);
    EXPECT_EQ(codes(), "ACDEFGHBIJKL");   // dropped on the last row shown
    file.arrays["CODE"] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L"};
    grid->controller()->DoListRedisplay();
    grid->controller()->DoGotoTop();
    grid->EnhRowColMove = true;
    press(cellRect(2, 0).center());
    moveHeld(below);
    EXPECT_EQ(shown(0, 0), "B");
    grid->dragTimer();
    grid->dragTimer();
    EXPECT_EQ(shown(0, 0), "D");
    EXPECT_EQ(grid->dropRow(), 8);
    release(below);
    EXPECT_EQ(codes(), "ACDEFGHIJKBL");   // B to the place of K, the last row shown
    const QPoint above(below.x(), -5);
    press(cellRect(8, 0).center());   // B again, now element 11 at the bottom of D..K
    moveHeld(above);
    grid->dragTimer();
    grid->dragTimer();
    grid->dragTimer();
    grid->dragTimer();
    EXPECT_EQ(shown(0, 0), "A");   // stops at the top
    grid->dragTimer();
    EXPECT_EQ(shown(0, 0), "A");
    release(above);
    EXPECT_EQ(codes(), "BACDEFGHIJKL");
}

// With FixedAsButtons a heading or a fixed-column cell held by the mouse is drawn pressed
// (sunken edges) until the button is released; without it neither is.
TEST_F(GridRows, FixedCellsHeldByTheMouseAreDrawnPressed) {
    start();
    grid->controller()->goRowMoving = false;
    auto* h = static_cast<GridHeader*>(grid->horizontalHeader());
    const QColor shadow = gridColor(clr::BtnShadow);
    const QPoint heading(h->sectionViewportPosition(1) + 20, h->height() / 2);
    auto headingPressed = [&] {
        const QImage img = h->viewport()->grab().toImage();
        return img.pixelColor(h->sectionViewportPosition(1) + 1, 1) == shadow &&
               img.pixelColor(h->sectionViewportPosition(1) + 20, 1) == shadow;
    };
    const QRect cell = cellRect(3, 0);
    auto cellPressed = [&] {
        const QImage img = grid->viewport()->grab().toImage();
        return img.pixelColor(cell.left() + 1, cell.top() + 1) == shadow &&
               img.pixelColor(cell.left() + 1, cell.center().y()) == shadow;
    };
    for (bool buttons : {false, true}) {
        SCOPED_TRACE(buttons);
        grid->FixedAsButtons = buttons;
        QTest::mousePress(h->viewport(), Qt::LeftButton, {}, heading);
        EXPECT_EQ(headingPressed(), buttons);
        QTest::mouseRelease(h->viewport(), Qt::LeftButton, {}, heading);
        EXPECT_FALSE(headingPressed());
        press(cell.center());
        EXPECT_EQ(cellPressed(), buttons);
        release(cell.center());
        EXPECT_FALSE(cellPressed());
    }
}

// Blinking text: the grid's timer turns "<BLINK>" parts on and off; the tags never show and
// the rest of the text keeps its place. A cell is drawn as the same cell holding the plain
// text it stands for at that phase (but for the smoothed edge pixels of a glyph beside a
// blinking run), in a data column, a fixed column and a heading.
TEST_F(GridRows, BlinkingTextShowsOnTheOnPhaseOnly) {
    start();
    auto* c = grid->controller();
    struct Case {
        int col;
        const char* text;
        bool on;
        const char* plain;
    };
    const Case cases[] = {
        {1, "<BLINK>Hot</BLINK>", true, "Hot"},
        {1, "<BLINK>Hot</BLINK>", false, ""},
        {1, "Hot <blink>now", true, "Hot now"},
        {1, "Hot <blink>now", false, "Hot "},
        {1, "<BLINK></BLINK>Hot", false, "Hot"},
        {0, "A<BLINK>B</BLINK>", true, "AB"},
        {0, "A<BLINK>B</BLINK>", false, "A"},
        {1, "<BLINDS>", true, "<BLINDS>"},
    };
    const char* field[] = {"CODE", "NAME"};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.text) + (k.on ? " on" : " off"));
        file.arrays[field[k.col]][2] = k.text;
        file.arrays[field[k.col]][3] = k.plain;
        c->DoListRedisplay();
        while (grid->blinkOn() != k.on) grid->gridTimer();
        const QImage blinking = grid->viewport()->grab(cellRect(3, k.col)).toImage();
        const QImage plain = grid->viewport()->grab(cellRect(4, k.col)).toImage();
        ASSERT_EQ(blinking.size(), plain.size());
        int differing = 0;
        for (int y = 0; y < plain.height(); ++y)
            for (int x = 0; x < plain.width(); ++x) differing += blinking.pixel(x, y) != plain.pixel(x, y);
        EXPECT_LE(differing, k.on ? 0 : 2);
    }
    // A heading: drawn as the plain heading on the on phase, as an empty one on the off phase.
    QHeaderView* h = grid->horizontalHeader();
    const QRect section(h->sectionViewportPosition(1), 0, h->sectionSize(1), h->viewport()->height());
    auto heading = [&](const char* text) {
        c->columns[1].Header = text;
        h->viewport()->update();
        return h->viewport()->grab(section).toImage();
    };
    for (bool on : {true, false}) {
        SCOPED_TRACE(on);
        while (grid->blinkOn() != on) grid->gridTimer();
        const QImage blinking = heading("<BLINK>Name</BLINK>");
        EXPECT_EQ(blinking, heading(on ? "Name" : ""));
        EXPECT_NE(blinking, heading(on ? "" : "Name"));
    }
}

// The timer runs while the grid is shown, every 500 ms, and stops when it hides.
TEST_F(GridRows, TheBlinkTimerRunsWhileTheGridIsShown) {
    EXPECT_FALSE(grid->timerRunning());
    start();
    EXPECT_TRUE(grid->timerRunning());
    const bool before = grid->blinkOn();
    QTest::qWait(650);
    EXPECT_NE(grid->blinkOn(), before);
    form->hide();
    EXPECT_FALSE(grid->timerRunning());
    form->show();
    EXPECT_TRUE(grid->timerRunning());
}

// Five columns of 80 pixels in a 300-pixel grid, the first fixed, dragged by their headings
// with goColMoving.
class GridColumns : public GridRows {
protected:
    GridColumns() {
        file.fieldNames = {"CODE", "NAME", "QTY", "NOTE", "CITY"};
        auto* c = grid->controller();
        for (const char* f : {"QTY", "NOTE", "CITY"}) {
            GridColumn col;
            col.ColumnName = col.Header = col.FieldName = f;
            col.Width = 100;
            c->columns.push_back(col);
            for (int i = 0; i < 12; ++i) file.arrays[f].push_back(std::string(f).substr(0, 1) + std::to_string(i + 1));
        }
        c->goRowMoving = false;
        for (auto& col : c->columns) col.Width = 80;
    }
    void startMovable() {
        start();
        grid->setProp("Options", PropValue::ofInt(grid->prop("Options")->integer | (1 << 9), PropKind::Set));
        ASSERT_TRUE(grid->horizontalHeader()->sectionsMovable());
    }
    QWidget* heads() { return grid->horizontalHeader()->viewport(); }
    QPoint heading(int col) {
        QHeaderView* h = grid->horizontalHeader();
        return {h->sectionViewportPosition(col) + h->sectionSize(col) / 2, h->viewport()->height() / 2};
    }
    void pressHeading(int col) { QTest::mousePress(heads(), Qt::LeftButton, {}, heading(col)); }
    void moveHeldTo(int x) {
        const QPoint at(x, heads()->height() / 2);
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(heads()->mapToGlobal(at)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(heads(), &move);
    }
    void releaseAt(int x) { QTest::mouseRelease(heads(), Qt::LeftButton, {}, QPoint(x, heads()->height() / 2)); }
    std::string order() {
        std::string s;
        for (const auto& col : grid->controller()->columns) s += col.FieldName.substr(0, 1);
        return s;
    }
    int scrolled() { return grid->horizontalScrollBar()->value(); }
    // Both arrows of the drop mark at x, in ArrowColor.
    bool markedAt(int x) {
        const QImage img = grid->viewport()->grab().toImage();
        const QColor mark = gridColor(grid->ArrowColor);
        return img.pixelColor(x, 1) == mark && img.pixelColor(x, img.height() - 2) == mark;
    }
};

// With EnhRowColMove a heading dragged over another shows arrows at the line it would drop
// on (right of that column when moving right, left of it when moving left) and the release
// moves the column there with its cells; a fixed heading does not drag. Without it the
// header's own drag moves the column, with no arrows.
TEST_F(GridColumns, ADraggedColumnShowsArrowsAndDropsUnderTheMouse) {
    startMovable();
    grid->ArrowColor = 0x00FF00;
    struct Case {
        bool enh;
        int from, to;
        const char* after;
        const char* firstCell;   // of column 1 after the drop
    };
    const Case cases[] = {
        {true, 1, 2, "CQNNC", "Q1"}, {true, 2, 1, "CQNNC", "Q1"}, {true, 1, 1, "CNQNC", "n1"},
        {true, 0, 2, "CNQNC", "n1"}, {false, 1, 2, "CQNNC", "Q1"},
    };
    auto* c = grid->controller();
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.from) + ">" + std::to_string(k.to) + (k.enh ? "" : " own drag"));
        if (order() == "CQNNC") c->ColumnMoved(1, 2);
        ASSERT_EQ(order(), "CNQNC");
        grid->EnhRowColMove = k.enh;
        const int toX = grid->columnViewportPosition(k.to), toW = grid->columnWidth(k.to);
        // Past the middle of the column, where the header's own drag takes it too.
        const int dropX = k.to > k.from ? toX + toW * 3 / 4 : toX + toW / 4;
        pressHeading(k.from);
        moveHeldTo(dropX);
        const bool drags = k.enh && k.from >= c->FixedCols;
        EXPECT_EQ(grid->dragCol(), drags ? k.from : -1);
        const bool marks = drags && k.from != k.to;
        EXPECT_EQ(markedAt(k.to > k.from ? toX + toW - 1 : toX), marks);
        EXPECT_FALSE(markedAt(k.to > k.from ? toX : toX + toW - 1));
        releaseAt(dropX);
        EXPECT_EQ(grid->dragCol(), -1);
        EXPECT_FALSE(markedAt(toX));
        EXPECT_FALSE(markedAt(toX + toW - 1));
        EXPECT_EQ(order(), k.after);
        EXPECT_EQ(shown(0, 1), k.firstCell);   // the cells went with their column
    }
}

// Held beyond the right edge the grid scrolls one column per move and per tick, and the column
// drops on the last one shown; held left of the fixed columns it scrolls back. Without
// EnhRowColMove the header's own drag neither marks nor scrolls.
TEST_F(GridColumns, ADraggedColumnScrollsTheGridAtItsEdges) {
    startMovable();
    const int right = grid->viewport()->width() + 5;
    pressHeading(1);
    moveHeldTo(right);
    grid->dragTimer();
    EXPECT_EQ(grid->dragCol(), -1);
    EXPECT_EQ(scrolled(), 0);
    moveHeldTo(heading(1).x());
    releaseAt(heading(1).x());
    grid->EnhRowColMove = true;
    ASSERT_EQ(order(), "CNQNC");
    const int last = grid->horizontalScrollBar()->maximum();
    ASSERT_GE(last, 2);
    pressHeading(1);
    moveHeldTo(right);
    EXPECT_EQ(scrolled(), 1);
    grid->dragTimer();
    EXPECT_EQ(scrolled(), 2);
    for (int i = 0; i < 5; ++i) grid->dragTimer();
    EXPECT_EQ(scrolled(), last);   // stops at the last column
    EXPECT_EQ(grid->dropCol(), 4);
    releaseAt(right);
    EXPECT_EQ(order(), "CQNCN");
    // Back: left of the fixed column (scrolled out of sight, so left of the cells).
    pressHeading(4);
    moveHeldTo(-5);
    EXPECT_EQ(scrolled(), last - 1);
    for (int i = 0; i < 5; ++i) grid->dragTimer();
    EXPECT_EQ(scrolled(), 0);
    EXPECT_EQ(grid->dropCol(), 1);   // the first column that moves
    // Over the fixed column at the left edge nothing is left to scroll; the drop stays.
    moveHeldTo(10);
    EXPECT_EQ(scrolled(), 0);
    EXPECT_EQ(grid->dropCol(), 1);
    releaseAt(10);
    EXPECT_EQ(order(), "CNQNC");
}

// While the thumb of the grid's bar is dragged a hint in HintColor shows the row it stands
// for, across the whole file; the column bar's hint shows the first column shown.
TEST_F(DataGridTest, ScrollHintsShowTheRowWhileTheThumbIsDragged) {
    records(200);
    grid->setGeometry(0, 0, 160, 2 + 24 + 18 * 8 + 2);
    for (auto& c : grid->controller()->columns) c.Width = 120;
    showForm();
    ASSERT_TRUE(grid->controller()->PopulateGrid());
    QScrollBar* bar = grid->positionBar();
    ASSERT_TRUE(bar->isVisible());
    QLabel* hint = grid->scrollHint();
    struct Case {
        int hints, pos;
        const char* text;   // nullptr: no hint
    };
    const Case cases[] = {
        {0, 50, nullptr}, {1, 50, nullptr}, {2, 1, "Row : 1"}, {2, 50, "Row : 99"}, {3, 100, "Row : 200"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.pos);
        grid->ScrollHints = k.hints;
        bar->setSliderDown(true);
        bar->setSliderPosition(k.pos == 1 ? 2 : 1);
        bar->setSliderPosition(k.pos);
        EXPECT_EQ(hint->isVisible(), k.text != nullptr);
        if (k.text) {
            EXPECT_EQ(hint->text(), k.text);
        }
        bar->setSliderDown(false);
        EXPECT_FALSE(hint->isVisible());
    }
    grid->HintColor = 0x00FFFF;
    grid->ScrollHints = 3;
    bar->setSliderDown(true);
    bar->setSliderPosition(30);
    EXPECT_EQ(hint->grab().toImage().pixelColor(1, 1), QColor(255, 255, 0));
    bar->setSliderDown(false);
    QScrollBar* cols = grid->horizontalScrollBar();
    ASSERT_GT(cols->maximum(), 0);
    for (int hints : {2, 1}) {
        grid->ScrollHints = hints;
        cols->setSliderDown(true);
        cols->setSliderPosition(1);
        EXPECT_EQ(hint->isVisible(), hints == 1);
        if (hints == 1) {
            EXPECT_EQ(hint->text(), "Col : 2");
        }
        cols->setSliderDown(false);
        EXPECT_FALSE(hint->isVisible());
        cols->setValue(0);
    }
}

}  // namespace
}  // namespace qv::test
