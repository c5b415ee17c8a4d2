#include "gridtools/gui/export_dialog.h"
#include "gridtools/gui/grid_pour_form.h"
#include "gridtools/workbook/workbook.h"
#include "tests/gridtools/workbook/workbook_fixtures.h"
#include "tests/support/fixed_gui_app.h"
#include "tests/support/recording_host.h"
#include "tests/support/temp_dir.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using ui::grid::TGridPourForm;

QString cell(QTableWidget* g, int r, int c) {
    auto* item = g->item(r, c);
    return item ? item->text() : QString();
}

class GridPourTest : public ::testing::Test {
protected:
    GridPourTest() : scoped_(host) { fixedGuiApp(); }
    TempDir dir;
    RecordingHost host;

private:
    platform::ScopedHost scoped_;
};

TEST_F(GridPourTest, CommandLineLoadsWithTheDelimiterAndProposesTheExportFile) {
    const auto file = dir.write("data.tab", "Name\tQty\tNote\n\"Ann\"\t3\tx\nB\xE9la\t4\n");
    auto form = ui::grid::startGridPour({QString::fromStdString(file.string()), "tab", "/tmp/out.xlsx"});
    form->show();
    EXPECT_TRUE(form->tabButton()->isChecked());
    EXPECT_EQ(form->fileEdit()->text().toStdString(), file.string());
    EXPECT_EQ(form->exportFileName(), "/tmp/out.xlsx");
    QTableWidget* g = form->grid();
    ASSERT_TRUE(g->isVisible());
    EXPECT_TRUE(form->closeButton()->isVisible());
    EXPECT_EQ(g->columnCount(), 30);
    EXPECT_EQ(g->rowCount(), 3);
    EXPECT_EQ(g->horizontalHeaderItem(0)->text(), "");   // the header row stays empty
    EXPECT_EQ(cell(g, 0, 0), "Name");                      // the first line is the first data row
    EXPECT_EQ(cell(g, 1, 0), "Ann");
    EXPECT_EQ(cell(g, 2, 0), QString::fromUtf8("B\xC3\xA9la"));   // CP1252 text shown as such
    EXPECT_EQ(cell(g, 2, 2), "");
    EXPECT_TRUE(host.boxes.empty());

    QTest::mouseClick(form->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(g->isVisible());
    EXPECT_EQ(g->rowCount(), 0);
}

TEST_F(GridPourTest, MissingAndOneLineFilesAreRefused) {
    auto form = ui::grid::startGridPour({QString::fromStdString((dir.path() / "nope.csv").string())});
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text, "Unable to find file.");
    EXPECT_FALSE(form->grid()->isVisibleTo(form.get()));

    form->fileEdit()->setText(QString::fromStdString(dir.write("one.csv", "a,b,c\n").string()));
    form->findChild<QPushButton*>("btnLoadFile")->click();
    ASSERT_EQ(host.boxes.size(), 2u);
    EXPECT_EQ(host.boxes[1].text.rfind("EReadError error raised, with message : ", 0), 0u) << host.boxes[1].text;
    EXPECT_FALSE(form->grid()->isVisibleTo(form.get()));
}

TEST_F(GridPourTest, ExportOfAThreeByThreeGridReadsBack) {
    const auto file = dir.write("g.csv", "a,b,c\n1,2,3\nx,y,z\n");
    const auto out = dir.path() / "grid.xlsx";
    auto form = ui::grid::startGridPour({QString::fromStdString(file.string()), "COMMA", QString::fromStdString(out.string())});
    bool dialogSeen = false;
    form->setExportHook([&](ui::grid::ExportDialog& dialog) {
        dialogSeen = true;
        EXPECT_EQ(dialog.format(), ui::grid::ExportFormat::Xlsx);
        EXPECT_EQ(dialog.fileName().toStdString(), out.string());
        dialog.okButton()->click();
    });
    form->exportButton()->click();
    ASSERT_TRUE(dialogSeen);
    const auto back = ui::grid::readXlsx(out);
    ASSERT_TRUE(back.ok()) << back.error;
    EXPECT_EQ(back.book.sheets.at(0).rows, 3u);
    EXPECT_EQ(back.book.sheets.at(0).cols, 3u);
    EXPECT_EQ(openpyxlDump(out, dir.path() / "dump.txt"),
              "Sheet1\nA1='a'\nB1='b'\nC1='c'\nA2='1'\nB2='2'\nC2='3'\nA3='x'\nB3='y'\nC3='z'\n");
}

TEST_F(GridPourTest, FailedExportShowsTheErrorAndKeepsTheDialog) {
    auto form = ui::grid::startGridPour({QString::fromStdString(dir.write("g.csv", "a\nb\n").string()), "COMMA",
                                         QString::fromStdString((dir.path() / "no" / "such" / "x.xlsx").string())});
    bool stillOpen = false;
    form->setExportHook([&](ui::grid::ExportDialog& dialog) {
        dialog.okButton()->click();
        stillOpen = dialog.isVisible();
        dialog.reject();
    });
    form->exportButton()->click();
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text.rfind("EFCreateError error raised, with message : ", 0), 0u);
}

}  // namespace
}  // namespace qv::test
