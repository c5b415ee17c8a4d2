#include "controls/gridview/data_grid.h"
#include "controls/widgets/qt_bridge.h"
#include "tests/controls/grid/fake_grid_host.h"
#include "tests/controls/widgets/controls_fixture.h"

#include <QAbstractItemModelTester>
#include <QScrollBar>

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
        char b[8];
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
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(shown(fit - 1, 0), "C200");
    EXPECT_EQ(grid->positionBar()->value(), 100);
    QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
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
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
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
    EXPECT_EQ(shown(0, 0), "C002");   // what the user typed is kept
}

}  // namespace
}  // namespace qv::test
