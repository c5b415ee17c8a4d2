/*
 * Drives the CSV grid form inside the test process, from a file on disk through the visible cells
 * to an exported workbook or XML file. Most tests hand a list of start arguments (file, delimiter,
 * export file) to startGridPour, which has already tried the load when it returns. Messages land
 * in the recording host, where their text and number are checked. Exports run through a hook that
 * receives the dialog and presses its buttons, and the written files are then read back by
 * independent readers.
 */
#include "gridtools/gui/export_dialog.h"
#include "gridtools/gui/grid_pour_form.h"
#include "gridtools/workbook/grid_export.h"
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

// Gives an empty string both for a position without an item and for an item with empty text, so a
// check against "" cannot tell the two apart.
QString cell(QTableWidget* g, int r, int c) {
    auto* item = g->item(r, c);
    return item ? item->text() : QString();
}

// The member order matters: host is declared before scoped_, so it exists when scoped_ is built on
// it and is destroyed only after scoped_ is gone.
class GridPourTest : public ::testing::Test {
protected:
    GridPourTest() : scoped_(host) { fixedGuiApp(); }
    TempDir dir;
    RecordingHost host;

private:
    platform::ScopedHost scoped_;
};

TEST_F(GridPourTest, CommandLineLoadsWithTheDelimiterAndProposesTheExportFile) {
    // The last line has two fields, so row 2, column 2 must read as empty. Its byte E9 is é in
    // CP1252 but not valid UTF-8 here, so the C3 A9 expected below proves a conversion took place.
    const auto file = dir.write("data.tab", "Name\tQty\tNote\n\"Ann\"\t3\tx\nB\xE9la\t4\n");
    auto form = ui::grid::startGridPour({QString::fromStdString(file.string()), "tab", "/tmp/out.xlsx"});
    form->show();
    EXPECT_TRUE(form->tabButton()->isChecked());
    EXPECT_EQ(form->fileEdit()->text().toStdString(), file.string());
    EXPECT_EQ(form->exportFileName(), "/tmp/out.xlsx");
    QTableWidget* g = form->grid();
    // isVisible is true only when the parents are shown too, which is why this test calls show()
    // first.
    ASSERT_TRUE(g->isVisible());
    EXPECT_TRUE(form->closeButton()->isVisible());
    // Thirty columns stand there although the widest line has three fields, so the column count
    // says nothing about the file.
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
    // The form is never shown in this test, so isVisible would be false whatever happened;
    // isVisibleTo asks whether the grid would appear along with the form.
    EXPECT_FALSE(form->grid()->isVisibleTo(form.get()));

    form->fileEdit()->setText(QString::fromStdString(dir.write("one.csv", "a,b,c\n").string()));
    // The button is found by its object name; after a rename findChild returns null and this call
    // crashes instead of failing a check.
    form->findChild<QPushButton*>("btnLoadFile")->click();
    ASSERT_EQ(host.boxes.size(), 2u);
    // rfind with position 0 matches only at the start, so this pins the prefix and leaves the rest
    // of the message open.
    EXPECT_EQ(host.boxes[1].text.rfind("EReadError error raised, with message : ", 0), 0u) << host.boxes[1].text;
    EXPECT_FALSE(form->grid()->isVisibleTo(form.get()));
}

// A million short lines (2 MB) would take gigabytes as cells: refused by their count before
// anything is laid out, and a program started on it ends with status 1.
TEST_F(GridPourTest, AFileTooLargeForTheGridIsRefusedWithItsRowCount) {
    std::string lines;
    for (int i = 0; i < 1000000; ++i) lines += "x\n";
    const auto file = dir.write("many.csv", lines);
    auto form = ui::grid::startGridPour({QString::fromStdString(file.string())});
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text,
              "EReadError error raised, with message : the file is too large for the grid (1000000 rows)");
    EXPECT_TRUE(form->refusedAtStart());
    EXPECT_EQ(form->grid()->rowCount(), 0);
    // Loaded from the form, a small file still fills the grid and the start stays refused.
    form->fileEdit()->setText(QString::fromStdString(dir.write("few.csv", "a,b\n1,2\n").string()));
    form->findChild<QPushButton*>("btnLoadFile")->click();
    EXPECT_EQ(form->grid()->rowCount(), 2);
    EXPECT_EQ(host.boxes.size(), 1u);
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
    // Only the filled 3 by 3 area is exported, without the empty columns the grid shows beside it.
    EXPECT_EQ(back.book.sheets.at(0).rows, 3u);
    EXPECT_EQ(back.book.sheets.at(0).cols, 3u);
    EXPECT_EQ(openpyxlDump(out, dir.path() / "dump.txt"),
              "Sheet1\nA1='a'\nB1='b'\nC1='c'\nA2='1'\nB2='2'\nC2='3'\nA3='x'\nB3='y'\nC3='z'\n");
}

// A column of numbers under its heading goes out as numbers that a workbook can sum; a column
// with any text, or a code with a leading zero, stays text.
TEST_F(GridPourTest, ExportWritesNumberColumnsAsNumbers) {
    // One cell decides for its whole column: 007 keeps the 123 below it as text, and n/a does the
    // same to the 1 above it. The text headings do not count, or Qty and Price could not be
    // numbers.
    const auto file = dir.write("n.csv", "Item,Qty,Price,Zip,Mixed\nnut,10,1200,007,1\nbolt,-3,2.5,123,n/a\n");
    const auto out = dir.path() / "n.xlsx";
    auto form = ui::grid::startGridPour({QString::fromStdString(file.string()), "COMMA", QString::fromStdString(out.string())});
    form->setExportHook([&](ui::grid::ExportDialog& dialog) { dialog.okButton()->click(); });
    form->exportButton()->click();
    EXPECT_EQ(openpyxlDump(out, dir.path() / "o.txt"),
              "Sheet1\nA1='Item'\nB1='Qty'\nC1='Price'\nD1='Zip'\nE1='Mixed'\n"
              "A2='nut'\nB2=10\nC2=1200\nD2='007'\nE2='1'\nA3='bolt'\nB3=-3\nC3=2.5\nD3='123'\nE3='n/a'\n");
    const std::string kinds = xlrdDump(out, dir.path() / "x.txt");
    EXPECT_NE(kinds.find("B2 number 10.0\nC2 number 1200.0\nD2 text '007'"), std::string::npos) << kinds;
}

// XML cannot hold most control characters: the export refuses the grid instead of writing a
// file no reader takes; tabs, line ends and markup characters go through.
TEST_F(GridPourTest, XmlExportStaysWellFormed) {
    const auto good = dir.path() / "good.xml";
    ASSERT_TRUE(ui::grid::exportTable(ui::grid::textTable({{"a<b&c", "tab\there", "cr\rlf\n"}}), ui::grid::ExportFormat::Xml, good).ok());
    // The script exits with 0 only if the file parses and the cells match exactly. An XML parser
    // turns a bare carriage return into a line feed, so the \r survives only if it was written as
    // a character reference.
    const std::string check = "import sys, xml.dom.minidom as m\n"
                              "d = m.parse(sys.argv[1])\n"
                              "cells = [c.firstChild.data for c in d.getElementsByTagName('cell')]\n"
                              "sys.exit(0 if cells == ['a<b&c', 'tab\\there', 'cr\\rlf\\n'] else 3)\n";
    EXPECT_EQ(runPython(check, {good.string()}), 0);
    const auto bad = dir.path() / "bad.xml";
    // The bell sits in the second cell of the second row, which the message names as a spreadsheet
    // user would: row 2, column B.
    const auto refused = ui::grid::exportTable(ui::grid::textTable({{"ok"}, {"x", "bell\x07"}}), ui::grid::ExportFormat::Xml, bad);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "the cell in row 2, column B holds a control character, which XML cannot hold");
    EXPECT_FALSE(std::filesystem::exists(bad));
}

TEST_F(GridPourTest, FailedExportShowsTheErrorAndKeepsTheDialog) {
    // The folders no/such are never created, so the export file cannot be opened for writing.
    auto form = ui::grid::startGridPour({QString::fromStdString(dir.write("g.csv", "a\nb\n").string()), "COMMA",
                                         QString::fromStdString((dir.path() / "no" / "such" / "x.xlsx").string())});
    bool stillOpen = false;
    form->setExportHook([&](ui::grid::ExportDialog& dialog) {
        dialog.okButton()->click();
        // Read before reject(), which hides the dialog and would make this false in every case.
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
