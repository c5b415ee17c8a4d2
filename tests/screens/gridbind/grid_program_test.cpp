// The data grid from compiled Windows-style programs run by qv7runtime: a customer grid over
// the example's xBase table and an invoice-lines grid over program arrays on one form, driven
// by WLISTF, WLISTM and DATA_GRID, with column templates and EXPORTGRID.
#include "platform/files/whole_file.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <fstream>
#include <sstream>

namespace qv::test {
namespace {

namespace fs = std::filesystem;

const char* kForm = R"(object GridForm: TQELForm
  Caption = 'Grids'
  ClientHeight = 400
  ClientWidth = 520
  OnStart = 'START'
  object CustGrid: TQELDataGrid
    Left = 8
    Top = 8
    Width = 300
    Height = 150
    FastSearchFld = 'FindBox'
    Options = [goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRowSelect]
    Columns = <
      item
        FieldName = 'CUSTNO'
        Header = 'No.'
        Name = 'NOCOL'
        Width = 60
      end
      item
        FieldName = 'CUSTNAME'
        Header = 'Name'
        Name = 'NAMECOL'
        Width = 150
      end>
  end
  object Lines: TQELDataGrid
    Left = 8
    Top = 170
    Width = 300
    Height = 100
    Options = [goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goEditing]
    Navigation.AllowInsertRow = True
    Columns = <
      item
        FieldName = 'ITEM'
        Header = 'Item'
        Name = 'ITEMCOL'
      end
      item
        FieldName = 'QTY'
        Header = 'Qty'
        Name = 'QTYCOL'
      end>
    ExtraFields = <
      item
        FieldName = 'NOTE'
      end>
  end
  object DiscTmpl: TQELDGColTemplate
    FieldName = 'CUSTDISC'
    Header = 'Disc.'
    Width = 70
    Alignment = taRightJustify
  end
  object FindBox: TQELENTER
    Left = 320
    Top = 8
    Width = 80
    Height = 21
  end
  object Ticker: TRtnTimer
    Interval = 20
  end
end
)";

const char* kSource = R"(#WINFORM GRIDS
DEFINE HC, R, I, CNT, ACT TYPE R
DEFINE ITEM TYPE A SIZE 6 ARRAY 6
DEFINE QTY TYPE R ARRAY 6
DEFINE NOTE TYPE A SIZE 4 ARRAY 6
DEFINE COLS TYPE A SIZE 12 ARRAY 2
DEFINE COLS5 TYPE A SIZE 12 ARRAY 5
DEFINE MOVES TYPE R
DEFINE T TYPE A SIZE 40
DEFINE OK, STARTED TYPE L
START:
TRACE START "GRIDS.LOG"
OPENV "CUSTOMER.DBF" FNUM HC
WLISTF "CUSTGRID" SETUP FNUM HC KEY CUSTKEY
ITEM[1] = "BOLT"
ITEM[2] = "NUT"
ITEM[3] = "GEAR"
QTY[1] = 10
QTY[2] = 20
QTY[3] = 30
NOTE[1] = "b"
NOTE[2] = "n"
NOTE[3] = "g"
ACT = 3
WLISTM "LINES" SETUP COUNTER_FLD CNT ACTIVE_ELEMENTS ACT MAX_ELEMENTS 4
STARTED = .T.
RET
CUSTGRID.MOVE:
MOVES = MOVES + 1
TRACE WRITE "move"
TRACE WRITE CUSTNO
RET
TICKER.CALL:
* Labels run nested while the grids start may let the timer through: wait for the start.
IF .NOT. STARTED
  RET
ENDIF
R = SET_OBJ_PROP("TICKER", "ENABLED", "False")
T = GET_OBJ_PROP("CUSTGRID", "MAXROWS")
TRACE WRITE "maxrows"
TRACE WRITE T
DATA_GRID "CUSTGRID" MOVETOROW NUM 3
T = GET_OBJ_PROP("CUSTGRID", "CURRENTROW")
TRACE WRITE "row"
TRACE WRITE T
TRACE WRITE CUSTNAME
DATA_GRID "CUSTGRID" GOEDIT
CUSTNAME = "Crane Supply Ltd"
DATA_GRID "CUSTGRID" SAVEGRIDREC
DATA_GRID "CUSTGRID" NEWCOLUMN NAME "disc" TEMPLATE "DISCTMPL"
DATA_GRID "CUSTGRID" GETARRAYCOLS RECVFLD COLS
TRACE WRITE "cols"
TRACE WRITE COLS[1]
DATA_GRID "CUSTGRID" GETARRAYCOLS RECVFLD COLS5
TRACE WRITE "cols5"
TRACE WRITE COLS5[1]
TRACE WRITE ","
TRACE WRITE COLS5[2]
TRACE WRITE ","
TRACE WRITE COLS5[3]
DATA_GRID "CUSTGRID" GETCOLUMN NUM 2 TEMPLATE "DISCTMPL"
T = GET_OBJ_PROP("DISCTMPL", "HEADER")
TRACE WRITE "template"
TRACE WRITE T
DATA_GRID "CUSTGRID" SHIFTCOLUMN NAME "DISC" TO 1
DATA_GRID "CUSTGRID" GETARRAYFLDS RECVFLD COLS5
TRACE WRITE "fields"
TRACE WRITE COLS5[1]
TRACE WRITE ","
TRACE WRITE COLS5[2]
TRACE WRITE ","
TRACE WRITE COLS5[3]
DATA_GRID "CUSTGRID" DELETECOLUMN NAME "NAMECOL"
DATA_GRID "CUSTGRID" GETARRAYCOLS RECVFLD COLS5
TRACE WRITE "after delete"
TRACE WRITE COLS5[1]
TRACE WRITE ","
TRACE WRITE COLS5[2]
OK = EXPORTGRID("CUSTGRID", "CUST.CSV")
TRACE WRITE "exported"
TRACE WRITE OK
DATA_GRID "LINES" INSERTROW NUM 2
TRACE WRITE "insert"
TRACE WRITE ITEM[1]
TRACE WRITE ","
TRACE WRITE ITEM[2]
TRACE WRITE ","
TRACE WRITE ITEM[3]
TRACE WRITE ","
TRACE WRITE ITEM[4]
TRACE WRITE "act"
TRACE WRITE ACT
TRACE WRITE "notes"
TRACE WRITE NOTE[1]
TRACE WRITE ","
TRACE WRITE NOTE[2]
TRACE WRITE ","
TRACE WRITE NOTE[3]
TRACE WRITE ","
TRACE WRITE NOTE[4]
DATA_GRID "LINES" INSERTROW NUM 1
TRACE WRITE "full"
TRACE WRITE ITEM[1]
TRACE WRITE ","
TRACE WRITE ITEM[4]
TRACE WRITE "act"
TRACE WRITE ACT
DATA_GRID "LINES" DELETEROW NUM 1
TRACE WRITE "delete"
TRACE WRITE ITEM[1]
TRACE WRITE ","
TRACE WRITE ITEM[2]
TRACE WRITE ","
TRACE WRITE ITEM[3]
TRACE WRITE "act"
TRACE WRITE ACT
DATA_GRID "LINES" ADDROW
TRACE WRITE "add act"
TRACE WRITE ACT
R = SET_OBJ_PROP("FINDBOX", "TEXT", "C002")
T = GET_OBJ_PROP("CUSTGRID", "CURRENTROW")
TRACE WRITE "fast"
TRACE WRITE T
WLISTM "LINES" CLOSE
WLISTF "CUSTGRID" CLOSE
TRACE WRITE "moves"
TRACE WRITE MOVES
QUIT
RET
)";

class GridProgram : public ::testing::Test {
protected:
    void SetUp() override { fs::copy(QV_DEMO_APP_DIR, app(), fs::copy_options::recursive); }
    fs::path app() const { return dir.path() / "app"; }
    void write(const std::string& name, const std::string& text) { std::ofstream(app() / name, std::ios::binary) << text; }
    ProcessResult tool(const std::vector<std::string>& argv) {
        ProcessOptions o;
        o.workDir = app();
        o.env["QT_QPA_PLATFORM"] = "offscreen";
        return runProcess(argv, o);
    }
    std::string file(const std::string& name) const { return platform::readWholeFile(app() / name).value_or(""); }
    // NAME.txt made into NAME.DFM, NAME.SRC compiled, and NAME.RWN run offscreen with the
    // events written to NAME.EVENTS.
    ProcessResult runForm(const std::string& name, const std::string& form, const std::string& source,
                          const std::string& events) {
        write(name + ".txt", form);
        write(name + ".SRC", source);
        write(name + ".EVENTS", events);
        const auto conv = tool({QVFORMCONV_EXE, "--to-binary", name + ".txt", name + ".DFM"});
        const auto comp = tool({QVCOMPILE_EXE, "--dict", "DICT", name + ".SRC"});
        if (conv.exitCode != 0 || comp.exitCode != 0) {
            ADD_FAILURE() << conv.err << comp.err << comp.out;
            return {};
        }
        ProcessOptions o;
        o.workDir = app();
        o.env["QT_QPA_PLATFORM"] = "offscreen";
        o.env["QV7_FORM_EVENTS"] = (app() / (name + ".EVENTS")).string();
        return runProcess({QV7RUNTIME_EXE, "--batch", app().string(), "/runprg:" + name + ".RWN"}, o);
    }
    TempDir dir;
};

TEST_F(GridProgram, FileAndListGridsDrivenByTheirCommands) {
    write("GRIDS.txt", kForm);
    auto conv = tool({QVFORMCONV_EXE, "--to-binary", "GRIDS.txt", "GRIDS.DFM"});
    ASSERT_EQ(conv.exitCode, 0) << conv.err;
    write("GRIDS.SRC", kSource);
    auto comp = tool({QVCOMPILE_EXE, "--dict", "DICT", "GRIDS.SRC"});
    ASSERT_EQ(comp.exitCode, 0) << comp.err << comp.out;
    auto run = tool({QV7RUNTIME_EXE, "--batch", app().string(), "/runprg:GRIDS.RWN"});
    // The trace's lines joined by "|" (each value is a line of its own).
    std::string log;
    {
        std::istringstream in(file("GRIDS.LOG"));
        std::string line;
        while (std::getline(in, line)) {
            while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
            while (!line.empty() && line.front() == ' ') line.erase(line.begin());
            if (line.find("PrgLineNum") != std::string::npos) continue;   // the command trace
            log += line + "|";
        }
    }
    ASSERT_EQ(run.exitCode, 0) << run.err << log;
    auto has = [&](const std::string& line) { return log.find(line) != std::string::npos; };
    // Browsing the customer table: the move label runs for the first record, then for row 3.
    EXPECT_TRUE(has("move|C001|maxrows|7|move|C003|row|3|Crane Supply|")) << log;
    EXPECT_TRUE(has("moves|3|")) << log;
    // The fast-search control finds its record: already on screen, its row is selected.
    EXPECT_TRUE(has("move|C002|fast|2|")) << log;
    // The program's change saved through the grid.
    const std::string dbf = file("CUSTOMER.DBF");
    EXPECT_NE(dbf.find("Crane Supply Ltd"), std::string::npos);
    // Columns: a new column from the template, names into arrays, too small an array.
    EXPECT_TRUE(has("cols|Need more el|")) << log;   // cut to the field's 12 characters
    EXPECT_TRUE(has("cols5|NOCOL|,|NAMECOL|,|DISC|")) << log;
    EXPECT_TRUE(has("template|Name|")) << log;   // column 2 read into the template
    EXPECT_TRUE(has("fields|CUSTDISC|,|CUSTNAME|,|CUSTNO|")) << log;
    EXPECT_TRUE(has("after delete|DISC|,|NOCOL|")) << log;
    // The exported grid: header and the customers as shown.
    EXPECT_TRUE(has("exported|.T.|")) << log;
    const std::string csv = file("CUST.CSV");
    EXPECT_NE(csv.find("Disc."), std::string::npos) << csv;
    EXPECT_NE(csv.find("C001"), std::string::npos) << csv;
    // The invoice lines: an insert shifts every bound array once, a full list refuses.
    EXPECT_TRUE(has("insert|BOLT|,||,|NUT|,|GEAR|act|4|")) << log;
    EXPECT_TRUE(has("notes|b|,||,|n|,|g|")) << log;
    EXPECT_TRUE(has("full|BOLT|,|GEAR|act|4|")) << log;
    EXPECT_TRUE(has("delete||,|NUT|,|GEAR|act|3|")) << log;
    EXPECT_TRUE(has("add act|4|")) << log;
}

// The customer grid as a user works it, over the example's xBase table: keys and typing from
// an events file reach the grid of the real run time. A duplicate customer number is refused
// with the box and the row keeps what was typed; the corrected number saves the whole row. A
// click on the grid runs the program's MOUSE_LBD trap.
const char* kTypedForm = R"(object TypedForm: TQELForm
  Caption = 'Customers'
  ClientHeight = 240
  ClientWidth = 420
  OnStart = 'START'
  object CustGrid: TQELDataGrid
    Left = 8
    Top = 8
    Width = 400
    Height = 150
    Options = [goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goEditing]
    Columns = <
      item
        FieldName = 'CUSTNO'
        Header = 'No.'
        Name = 'NOCOL'
        Width = 60
      end
      item
        FieldName = 'CUSTNAME'
        Header = 'Name'
        Name = 'NAMECOL'
        Width = 150
      end
      item
        FieldName = 'CUSTDISC'
        Header = 'Disc.'
        Name = 'DISCCOL'
        Width = 70
      end>
  end
  object DoneBtn: TButton
    Left = 8
    Top = 170
    Width = 75
    Height = 25
    Caption = 'Done'
  end
end
)";

const char* kTypedSource = R"(#WINFORM TYPED
DEFINE HC TYPE R
DEFINE OK TYPE L
START:
TRACE START "TYPED.LOG"
OPENV "CUSTOMER.DBF" FNUM HC
WLISTF "CUSTGRID" SETUP FNUM HC KEY CUSTKEY
TRAP MOUSE_LBD GOSUB CLICKED
RET
CUSTGRID.MOVE:
TRACE WRITE "move"
TRACE WRITE CUSTNO
TRACE WRITE CUSTNAME
RET
CLICKED:
TRACE WRITE "clicked"
RET
DONEBTN.CLICK:
OK = EXPORTGRID("CUSTGRID", "TYPED.XLSX")
TRACE WRITE "exported"
TRACE WRITE OK
WLISTF "CUSTGRID" CLOSE
QUIT
RET
)";

const char* kTypedEvents = R"(# Row 2: the number of customer 1 typed over C002, then a name.
key CustGrid Down
type CustGrid C001
key CustGrid Tab
type CustGrid Typed Name
key CustGrid Down
# Refused: row 2 shows customer 2 as stored again. A free number over it saves that.
key CustGrid Left
type CustGrid C009
key CustGrid Down
# A click on the grid posts its mouse message to the form, which runs the MOUSE_LBD trap.
click CustGrid
click DoneBtn
)";

// The trace's lines joined by "|", without the command trace.
std::string traceLines(const std::string& text) {
    std::string log;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        while (!line.empty() && line.front() == ' ') line.erase(line.begin());
        if (line.find("PrgLineNum") != std::string::npos) continue;
        log += line + "|";
    }
    return log;
}

TEST_F(GridProgram, TypedCellsOverAnXbaseTableRefuseADuplicateKeyAndReadTheRowAgain) {
    write("TYPED.txt", kTypedForm);
    ASSERT_EQ(tool({QVFORMCONV_EXE, "--to-binary", "TYPED.txt", "TYPED.DFM"}).exitCode, 0);
    write("TYPED.SRC", kTypedSource);
    auto comp = tool({QVCOMPILE_EXE, "--dict", "DICT", "TYPED.SRC"});
    ASSERT_EQ(comp.exitCode, 0) << comp.err << comp.out;
    write("TYPED.EVENTS", kTypedEvents);
    ProcessOptions o;
    o.workDir = app();
    o.env["QT_QPA_PLATFORM"] = "offscreen";
    o.env["QV7_FORM_EVENTS"] = (app() / "TYPED.EVENTS").string();
    auto run = runProcess({QV7RUNTIME_EXE, "--batch", app().string(), "/runprg:TYPED.RWN"}, o);
    const std::string log = traceLines(file("TYPED.LOG"));
    EXPECT_EQ(run.exitCode, 0) << run.err << log;
    // The refusal was shown (a batch run writes its boxes to standard error), with the
    // table's duplicate-key status, once.
    const std::string refusal = "An error occured while trying to save the new record. Err: 20";
    const auto at = run.err.find(refusal);
    EXPECT_NE(at, std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(refusal, at + 1), std::string::npos) << run.err;
    EXPECT_NE(log.find("clicked|"), std::string::npos) << log;
    EXPECT_LT(log.find("clicked|"), log.find("exported|.T.|")) << log;
    EXPECT_NE(log.find("exported|.T.|"), std::string::npos) << log;
    // The table: customer 2 is now C009 with its stored name, since the refused row was read
    // again; the name typed before the refusal is gone; customer 1 is as it was.
    const std::string dbf = file("CUSTOMER.DBF");
    EXPECT_NE(dbf.find("C009Bolt & Co"), std::string::npos);
    EXPECT_EQ(dbf.find("Typed Name"), std::string::npos);
    EXPECT_NE(dbf.find("C001Acme Tools"), std::string::npos);
    EXPECT_EQ(dbf.find("C002"), std::string::npos);
}

// EXPORTGRID to a workbook from a real program: a list grid over arrays of every kind of
// field, read back by openpyxl with the cells' values and types; the CSV keeps the shown text.
const char* kExportForm = R"(object ExportForm: TQELForm
  Caption = 'Export'
  ClientHeight = 200
  ClientWidth = 520
  OnStart = 'START'
  object Lines: TQELDataGrid
    Left = 8
    Top = 8
    Width = 500
    Height = 150
    Options = [goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine]
    Columns = <
      item
        FieldName = 'ITEM'
        Header = 'Item'
      end
      item
        FieldName = 'QTY'
        Header = 'Qty'
      end
      item
        FieldName = 'PRICE'
        Header = 'Price'
      end
      item
        FieldName = 'DUE'
        Header = 'Due'
      end
      item
        FieldName = 'PAID'
        Header = 'Paid'
      end
      item
        FieldName = 'PIN'
        Header = 'Pin'
        Password = True
      end>
  end
  object ExportBtn: TButton
    Left = 8
    Top = 165
    Width = 75
    Height = 25
    Caption = 'Export'
  end
end
)";

const char* kExportSource = R"(#WINFORM EXPORT
DEFINE R, CNT, ACT TYPE R
DEFINE ITEM TYPE A SIZE 6 ARRAY 4
DEFINE QTY TYPE R ARRAY 4
DEFINE PRICE TYPE N SIZE 10 DEC 2 ARRAY 4
DEFINE DUE TYPE D SIZE 10 ARRAY 4
DEFINE PAID TYPE L ARRAY 4
DEFINE PIN TYPE A SIZE 4 ARRAY 4
DEFINE OK TYPE L
START:
TRACE START "EXPORT.LOG"
ITEM[1] = "BOLT"
ITEM[2] = "NUT"
ITEM[3] = "123"
QTY[1] = 10
QTY[2] = -2
QTY[3] = 0
PRICE[1] = 12.5
PRICE[2] = 1234.56
DUE[1] = CTOD("02/29/2024")
DUE[3] = CTOD("12/31/1999")
PAID[1] = .T.
PAID[2] = .F.
PIN[1] = "4711"
ACT = 3
WLISTM "LINES" SETUP COUNTER_FLD CNT ACTIVE_ELEMENTS ACT MAX_ELEMENTS 4
RET
EXPORTBTN.CLICK:
OK = EXPORTGRID("LINES", "LINES.XLSX")
TRACE WRITE "xlsx"
TRACE WRITE OK
OK = EXPORTGRID("LINES", "LINES.CSV")
TRACE WRITE "csv"
TRACE WRITE OK
WLISTM "LINES" CLOSE
QUIT
RET
)";

// Each row of the first sheet as "type:value" cells joined by "|".
const char* kReadBack = R"(import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
for row in wb.worksheets[0].iter_rows(values_only=True):
    print("|".join("%s:%s" % (type(v).__name__, v) for v in row))
)";

TEST_F(GridProgram, ExportGridToAWorkbookKeepsTheCellsTyped) {
    write("EXPORT.txt", kExportForm);
    ASSERT_EQ(tool({QVFORMCONV_EXE, "--to-binary", "EXPORT.txt", "EXPORT.DFM"}).exitCode, 0);
    write("EXPORT.SRC", kExportSource);
    auto comp = tool({QVCOMPILE_EXE, "--dict", "DICT", "EXPORT.SRC"});
    ASSERT_EQ(comp.exitCode, 0) << comp.err << comp.out;
    // The button is clicked once the form shows its grid.
    write("EXPORT.EVENTS", "click ExportBtn\n");
    ProcessOptions o;
    o.workDir = app();
    o.env["QT_QPA_PLATFORM"] = "offscreen";
    o.env["QV7_FORM_EVENTS"] = (app() / "EXPORT.EVENTS").string();
    auto run = runProcess({QV7RUNTIME_EXE, "--batch", app().string(), "/runprg:EXPORT.RWN"}, o);
    const std::string log = traceLines(file("EXPORT.LOG"));
    ASSERT_EQ(run.exitCode, 0) << run.err << log;
    EXPECT_NE(log.find("xlsx|.T.|csv|.T.|"), std::string::npos) << log;
    write("readback.py", kReadBack);
    auto read = tool({"/usr/bin/python3", (app() / "readback.py").string(), (app() / "LINES.XLSX").string()});
    ASSERT_EQ(read.exitCode, 0) << read.err;
    // A number is a number, a date a date, a logical a Boolean; blank cells are empty, the
    // digits of a text field stay text and a password column stays masked.
    EXPECT_EQ(read.out,
              "str:Item|str:Qty|str:Price|str:Due|str:Paid|str:Pin\n"
              "str:BOLT|int:10|float:12.5|datetime:2024-02-29 00:00:00|bool:True|str:****\n"
              "str:NUT|int:-2|float:1234.56|NoneType:None|bool:False|NoneType:None\n"
              "str:123|int:0|int:0|datetime:1999-12-31 00:00:00|bool:False|NoneType:None\n");
    const std::string csv = file("LINES.CSV");
    EXPECT_NE(csv.find("12.50"), std::string::npos) << csv;
    EXPECT_EQ(csv.find("4711"), std::string::npos) << csv;
}

// The example's invoice form as a user works it (its own events file): a customer renamed in
// the customer grid, two invoice lines typed into the lines grid over the arrays (a column key
// trap looking the first product up), priced and saved as an invoice; a second run saves the
// next invoice beside it.
TEST_F(GridProgram, ExampleInvoiceFormTakesTypedLinesIntoAnInvoice) {
    ProcessOptions o;
    o.workDir = app();
    o.env["QT_QPA_PLATFORM"] = "offscreen";
    o.env["QV7_FORM_EVENTS"] = (app() / "INVWIN.EVENTS").string();
    auto run = runProcess({QV7RUNTIME_EXE, "--batch", app().string(), "/runprg:INVWIN.RWN"}, o);
    const std::string log = traceLines(file("INVWIN.LOG"));
    EXPECT_EQ(run.exitCode, 0) << run.err << log;
    EXPECT_EQ(run.err.find("events line"), std::string::npos) << run.err;
    auto has = [&](const std::string& line) { return log.find(line) != std::string::npos; };
    // F2 in the product cell ran the column's key trap with the typed product in its field.
    EXPECT_TRUE(has("Invoice form started|Looked up|P10|Hammer|Priced|C002 lines 2   subtotal 92.50       total 111.00|"
                    "P10  4     Hammer                50.00|P40  10    Screws, box of 200    42.50|"
                    "Saved invoice|2001|Invoice form closing|"))
        << log;
    // The invoice for the renamed customer, priced by the example's rules (no discount, 20 % tax).
    EXPECT_NE(file("INVOICE.DBF").find("2001C002  2     92.50      0.00     18.50    111.00"), std::string::npos);
    const std::string customers = file("CUSTOMER.DBF");
    EXPECT_NE(customers.find("C002Bolt & Sons Ltd"), std::string::npos);
    EXPECT_NE(customers.find("C001Acme Tools"), std::string::npos);

    // The next invoice is a new record: the one saved before stays as it was.
    run = runProcess({QV7RUNTIME_EXE, "--batch", app().string(), "/runprg:INVWIN.RWN"}, o);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string invoices = file("INVOICE.DBF");
    EXPECT_NE(invoices.find("2001C002  2     92.50      0.00     18.50    111.00"), std::string::npos) << invoices;
    EXPECT_NE(invoices.find("2002C002  2     92.50      0.00     18.50    111.00"), std::string::npos) << invoices;
}

// A list grid whose first column is fixed, its drag settings given by SET_OBJ_PROP: a row
// dragged by its fixed cell moves its elements in the program's arrays, a held fixed cell and
// a held heading are drawn pressed (sunken edges against the grid before the press), and a
// dragged scroll thumb shows the row it stands for in the hint colour.
TEST_F(GridProgram, RowsDraggedHeadingsPressedAndScrollHintsFromTheEventsFile) {
    write("DRAGS.txt", R"(object DragForm: TQELForm
  Caption = 'Drags'
  ClientHeight = 260
  ClientWidth = 320
  OnStart = 'START'
  object Lines: TQELDataGrid
    Left = 8
    Top = 8
    Width = 260
    Height = 200
    FixedCols = 1
    Options = [goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRowMoving]
    Columns = <
      item
        FieldName = 'CODE'
        Header = 'Code'
        Name = 'CODECOL'
        Width = 80
      end
      item
        FieldName = 'NAME'
        Header = 'Name'
        Name = 'NAMECOL'
        Width = 120
      end>
  end
  object DoneBtn: TButton
    Left = 8
    Top = 220
    Width = 60
    Height = 24
    Caption = 'Done'
  end
end
)");
    write("DRAGS.SRC", R"(#WINFORM DRAGS
DEFINE CODE TYPE A SIZE 4 ARRAY 100
DEFINE NAME TYPE A SIZE 10 ARRAY 100
DEFINE R, CNT, ACT TYPE R
DEFINE T TYPE A SIZE 40
START:
TRACE START "DRAGS.LOG"
CODE[1] = "A"
CODE[2] = "B"
CODE[3] = "C"
CODE[4] = "D"
CODE[5] = "E"
NAME[2] = "bee"
ACT = 100
R = SET_OBJ_PROP("LINES", "FIXEDASBUTTONS", 1)
R = SET_OBJ_PROP("LINES", "ENHROWCOLMOVE", 1)
R = SET_OBJ_PROP("LINES", "SCROLLHINTS", 3)
R = SET_OBJ_PROP("LINES", "HINTCOLOR", 65280)
T = GET_OBJ_PROP("LINES", "SCROLLHINTS")
TRACE WRITE "hints"
TRACE WRITE T
WLISTM "LINES" SETUP COUNTER_FLD CNT ACTIVE_ELEMENTS ACT MAX_ELEMENTS 100
RET
DONEBTN.CLICK:
T = CODE[1] - CODE[2] - CODE[3] - CODE[4] - CODE[5] - " " + NAME[5]
TRACE WRITE T
WLISTM "LINES" CLOSE
QUIT
RET
)");
    write("DRAGS.EVENTS", R"(grab Lines PLAIN.PNG
press Lines 0,2
grab Lines PRESSED.PNG
move Lines 0,4
move Lines 0,5
release Lines 0,5
grab Lines DROPPED.PNG
press Lines 1,0
grab Lines HEADING.PNG
release Lines
slide Lines 50
hint Lines
release Lines
hint Lines
click DoneBtn
)");
    ASSERT_EQ(tool({QVFORMCONV_EXE, "--to-binary", "DRAGS.txt", "DRAGS.DFM"}).exitCode, 0);
    auto comp = tool({QVCOMPILE_EXE, "--dict", "DICT", "DRAGS.SRC"});
    ASSERT_EQ(comp.exitCode, 0) << comp.err << comp.out;
    ProcessOptions o;
    o.workDir = app();
    o.env["QT_QPA_PLATFORM"] = "offscreen";
    o.env["QV7_FORM_EVENTS"] = (app() / "DRAGS.EVENTS").string();
    auto run = runProcess({QV7RUNTIME_EXE, "--batch", app().string(), "/runprg:DRAGS.RWN"}, o);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // B dropped on the fifth row: C, D and E move up, B's name goes with it.
    EXPECT_EQ(traceLines(file("DRAGS.LOG")), "hints|ssBoth|ACDEB bee|") << run.err;
    // Thumb position 50 of a bar over the hundred elements.
    EXPECT_NE(run.err.find("events line 12: Lines hints Row : 50 on #00ff00\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("events line 14: Lines shows no hint"), std::string::npos) << run.err;

    auto image = [&](const char* name) { return QImage(QString::fromStdString((app() / name).string())); };
    // The pixels that differ from the grid before the press.
    auto changed = [&](const char* name, const char* before) {
        const QImage img = image(name), plain = image(before);
        QRect box;
        if (img.isNull() || img.size() != plain.size()) return box;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixel(x, y) != plain.pixel(x, y)) box |= QRect(x, y, 1, 1);
        return box;
    };
    auto sunken = [&](const char* name, const QRect& box) {
        const QImage img = image(name);
        const QColor dark = img.pixelColor(box.topLeft());
        return dark.lightness() < 200 && img.pixelColor(box.left() + 1, box.top() + 1) == dark &&
               img.pixelColor(box.left() + 1, box.center().y()) == dark && img.pixelColor(box.bottomRight()) == QColor(Qt::white);
    };
    const QRect cell = changed("PRESSED.PNG", "PLAIN.PNG");
    ASSERT_FALSE(cell.isEmpty());
    EXPECT_TRUE(sunken("PRESSED.PNG", cell));
    // The fixed cell of the second row: the column's width, a row's height, under the heading.
    EXPECT_NEAR(cell.width(), 80, 2);
    EXPECT_NEAR(cell.height(), 18, 2);
    const QRect heading = changed("HEADING.PNG", "DROPPED.PNG");
    ASSERT_FALSE(heading.isEmpty());
    EXPECT_TRUE(sunken("HEADING.PNG", heading));
    EXPECT_NEAR(heading.width(), 120, 2);
    EXPECT_LT(heading.bottom(), cell.top());
    EXPECT_GT(heading.left(), cell.right() - 2);
}

// A number column's editor opens on the cell as the program shows it, less a leading currency
// sign: F2 on each row of a list grid, and the editor's text read back.
TEST_F(GridProgram, NumberEditorOpensOnTheShownTextLessItsCurrencySign) {
    struct Case {
        const char* shown;
        const char* editor;
    };
    const Case cases[] = {{"$1,234.50", "1,234.50"}, {"+$7", "+7"}, {"-$3.25", "-3.25"}, {"  12.5", "12.5"}, {"(8.00)", "8.00)"}};
    const std::string form = R"(object NumForm: TQELForm
  Caption = 'Numbers'
  ClientHeight = 240
  ClientWidth = 320
  OnStart = 'START'
  object Lines: TQELDataGrid
    Left = 8
    Top = 8
    Width = 260
    Height = 200
    Options = [goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goEditing]
    Columns = <
      item
        FieldName = 'AMT'
        Header = 'Amount'
        Editor = edNumeric
        Width = 120
      end>
  end
end
)";
    std::string source = "#WINFORM NUMS\nDEFINE AMT TYPE A SIZE 12 ARRAY 8\nDEFINE CNT, ACT TYPE R\nSTART:\n";
    std::string events;
    int n = 0;
    for (const Case& c : cases) {
        ++n;
        source += "AMT[" + std::to_string(n) + "] = \"" + c.shown + "\"\n";
        events += std::string(n > 1 ? "key Lines Down\n" : "") + "key Lines F2\ntext Lines\nkey Lines Escape\n";
    }
    source += "ACT = " + std::to_string(n) + "\nWLISTM \"LINES\" SETUP COUNTER_FLD CNT ACTIVE_ELEMENTS ACT MAX_ELEMENTS 8\nRET\n";
    const auto run = runForm("NUMS", form, source, events + "close\n");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Row by row, in order.
    std::size_t at = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        const auto found = run.err.find(std::string(": Lines shows ") + c.editor + "\n", at);
        ASSERT_NE(found, std::string::npos) << run.err;
        at = found + 1;
    }
}

// The combo editor's change is the column's change: the program's field holds the chosen item
// (or the typed text) when the column's CHANGE label runs.
TEST_F(GridProgram, ComboEditorChangeRunsTheColumnsChangeLabel) {
    const std::string form = R"(object ComboForm: TQELForm
  Caption = 'Colours'
  ClientHeight = 240
  ClientWidth = 320
  OnStart = 'START'
  object Lines: TQELDataGrid
    Left = 8
    Top = 8
    Width = 260
    Height = 150
    Options = [goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goEditing]
    Columns = <
      item
        FieldName = 'COLOUR'
        Header = 'Colour'
        Name = 'COLCOL'
        Editor = edComboList
        ComboItems.Strings = (
          'Red'
          'Green'
          'Blue')
        Width = 100
      end
      item
        FieldName = 'SHADE'
        Header = 'Shade'
        Name = 'SHADECOL'
        Editor = edComboEdit
        ComboItems.Strings = (
          'Dark'
          'Light')
        Width = 100
      end>
  end
end
)";
    const std::string source = R"(#WINFORM COMBO
DEFINE COLOUR TYPE A SIZE 8 ARRAY 4
DEFINE SHADE TYPE A SIZE 8 ARRAY 4
DEFINE CNT, ACT TYPE R
START:
TRACE START "COMBO.LOG"
COLOUR[1] = "Red"
COLOUR[2] = "Blue"
ACT = 2
WLISTM "LINES" SETUP COUNTER_FLD CNT ACTIVE_ELEMENTS ACT MAX_ELEMENTS 4
RET
COLCOL.CHANGE:
TRACE WRITE "colour " + TRIM(COLOUR[1]) + "," + TRIM(COLOUR[2])
RET
SHADECOL.CHANGE:
TRACE WRITE "shade " + TRIM(SHADE[1])
RET
)";
    // Row 1: Down in the open list picks Green; then the free-text column typed into.
    const auto run = runForm("COMBO", form, source,
                             "key Lines F2\nkey Lines Down\nkey Lines Return\nkey Lines Right\nkey Lines F2\n"
                             "type Lines Dim\nkey Lines Return\nclose\n");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string log = traceLines(file("COMBO.LOG"));
    EXPECT_NE(log.find("colour Green,Blue|"), std::string::npos) << log << run.err;
    EXPECT_NE(log.find("shade D|shade Di|shade Dim|"), std::string::npos) << log << run.err;
}

// A file grid's row dragged by its fixed cell moves on the display only: the dropped row shows
// (and, picked, reads) the record dragged there, and the table stays as it was.
TEST_F(GridProgram, FileGridRowDraggedMovesOnTheDisplayOnly) {
    const std::string form = R"(object DragForm: TQELForm
  Caption = 'Drags'
  ClientHeight = 260
  ClientWidth = 320
  OnStart = 'START'
  object Cust: TQELDataGrid
    Left = 8
    Top = 8
    Width = 280
    Height = 200
    FixedCols = 1
    Options = [goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRowMoving]
    Columns = <
      item
        FieldName = 'CUSTNO'
        Header = 'No.'
        Width = 60
      end
      item
        FieldName = 'CUSTNAME'
        Header = 'Name'
        Width = 150
      end>
  end
end
)";
    const std::string source = R"(#WINFORM FDRAG
DEFINE HC TYPE R
START:
TRACE START "FDRAG.LOG"
OPENV "CUSTOMER.DBF" FNUM HC
WLISTF "CUST" SETUP FNUM HC KEY CUSTKEY
RET
CUST.MOVE:
TRACE WRITE "at " + CUSTNO
RET
)";
    // The last of the three customers dropped on the first row, which is then picked by its
    // name cell (the current row moved down with its record).
    const std::string before = file("CUSTOMER.DBF");
    const auto run = runForm("FDRAG", form, source,
                             "press Cust 0,3\nmove Cust 0,2\nmove Cust 0,1\nrelease Cust 0,1\npress Cust 1,1\nrelease Cust 1,1\nclose\n");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string log = traceLines(file("FDRAG.LOG"));
    // The first record on entry, then the dragged record where it was dropped.
    EXPECT_EQ(log.substr(0, log.find('|') + 1), "at C001|") << log;
    EXPECT_EQ(log.substr(log.rfind('|', log.size() - 2) + 1), "at C003|") << log;
    EXPECT_EQ(file("CUSTOMER.DBF"), before);
}


// A column dragged by its heading with EnhRowColMove, from a form's events file: arrows in
// ArrowColor mark the line right of the column it would drop on, the release moves the column
// there, and the moved column edits its own field.
TEST_F(GridProgram, ColumnDraggedByItsHeadingShowsArrowsAndMovesItsField) {
    const std::string form = R"(object ColsForm: TQELForm
  Caption = 'Columns'
  ClientHeight = 260
  ClientWidth = 320
  OnStart = 'START'
  object Lines: TQELDataGrid
    Left = 8
    Top = 8
    Width = 280
    Height = 150
    EnhRowColMove = True
    ArrowColor = 65280
    Options = [goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goColMoving, goEditing]
    Columns = <
      item
        FieldName = 'CODE'
        Header = 'Code'
        Name = 'CODECOL'
        Width = 80
      end
      item
        FieldName = 'NAME'
        Header = 'Name'
        Name = 'NAMECOL'
        Width = 80
      end
      item
        FieldName = 'CITY'
        Header = 'City'
        Name = 'CITYCOL'
        Width = 80
      end>
  end
  object DoneBtn: TButton
    Left = 8
    Top = 220
    Width = 60
    Height = 24
    Caption = 'Done'
  end
end
)";
    const std::string source = R"(#WINFORM COLS
DEFINE CODE TYPE A SIZE 4 ARRAY 4
DEFINE NAME TYPE A SIZE 8 ARRAY 4
DEFINE CITY TYPE A SIZE 8 ARRAY 4
DEFINE CNT, ACT TYPE R
START:
TRACE START "COLS.LOG"
CODE[1] = "A1"
NAME[1] = "Ann"
CITY[1] = "Rome"
ACT = 1
WLISTM "LINES" SETUP COUNTER_FLD CNT ACTIVE_ELEMENTS ACT MAX_ELEMENTS 4
RET
DONEBTN.CLICK:
TRACE WRITE TRIM(CODE[1]) + "," + TRIM(NAME[1]) + "," + TRIM(CITY[1])
WLISTM "LINES" CLOSE
QUIT
RET
)";
    // Code dragged onto Name; then the first cell, now Name's, is clicked and typed into.
    const auto run = runForm("COLS", form, source,
                             "press Lines 0,0\nmove Lines 1,0\ngrab Lines ARROWS.PNG\nrelease Lines 1,0\n"
                             "grab Lines DROPPED.PNG\npress Lines 0,1\nrelease Lines 0,1\nkey Lines F2\ntype Lines zz\n"
                             "key Lines Return\nclick DoneBtn\n");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string log = traceLines(file("COLS.LOG"));
    EXPECT_NE(log.find("A1,"), std::string::npos) << log << run.err;
    EXPECT_NE(log.find("zz,Rome|"), std::string::npos) << log << run.err;   // Name took the typing

    // The pure green pixels of an image.
    auto marks = [&](const char* name) {
        const QImage img(QString::fromStdString((app() / name).string()));
        QRect box;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixelColor(x, y) == QColor(0, 255, 0)) box |= QRect(x, y, 1, 1);
        return box;
    };
    const QRect arrows = marks("ARROWS.PNG");
    ASSERT_FALSE(arrows.isEmpty()) << run.err;
    // Around x = 159 of the cells (the right edge of the second column), frame included; from
    // under the heading to the bottom.
    EXPECT_NEAR(arrows.center().x(), 160, 3);
    EXPECT_LE(arrows.width(), 10);
    EXPECT_GT(arrows.top(), 10);
    EXPECT_GT(arrows.height(), 100);
    EXPECT_TRUE(marks("DROPPED.PNG").isEmpty());
}
}  // namespace
}  // namespace qv::test
