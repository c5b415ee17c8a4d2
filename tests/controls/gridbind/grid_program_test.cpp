// The data grid from compiled Windows-style programs run by qv7runtime: a customer grid over
// the example's xBase table and an invoice-lines grid over program arrays on one form, driven
// by WLISTF, WLISTM and DATA_GRID, with column templates and EXPORTGRID.
#include "platform/files/whole_file.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace qv::test {
namespace {

namespace fs = std::filesystem;

// Some parts exist only for the program below. The ExtraFields entry binds NOTE to the Lines grid
// without a column, so row inserts have an undisplayed array to shift as well. DiscTmpl describes
// a column that CustGrid lacks until NEWCOLUMN uses it. FastSearchFld ties FindBox to CustGrid, so
// setting that control's text moves the grid.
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

// START opens the table and sets up both grids; the rest runs in one tick of the timer, which
// disables itself first so the scenario can't run twice and ends in QUIT so the process returns.
// Each step writes a marker such as "cols" before its values, and the test searches for the two
// together. Order matters: GETCOLUMN overwrites DISCTMPL, so NEWCOLUMN has to use the template
// before it.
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
    // The program saves a changed customer name, so it works on a copy and the demo application
    // keeps its data.
    void SetUp() override { fs::copy(QV_DEMO_APP_DIR, app(), fs::copy_options::recursive); }
    fs::path app() const { return dir.path() / "app"; }
    // Binary mode writes the literals' line ends unchanged on every platform.
    void write(const std::string& name, const std::string& text) { std::ofstream(app() / name, std::ios::binary) << text; }
    // Relative names in argv resolve inside the copied application. The offscreen platform lets Qt
    // create the form on a machine without a display.
    ProcessResult tool(const std::vector<std::string>& argv) {
        ProcessOptions o;
        o.workDir = app();
        o.env["QT_QPA_PLATFORM"] = "offscreen";
        return runProcess(argv, o);
    }
    // A file that can't be read gives empty text, so a program that wrote nothing shows up as an
    // unmet expectation.
    std::string file(const std::string& name) const { return platform::readWholeFile(app() / name).value_or(""); }
    TempDir dir;
};

TEST_F(GridProgram, FileAndListGridsDrivenByTheirCommands) {
    write("GRIDS.txt", kForm);
    // Each step needs the file made by the one before, hence the fatal checks: the form and the
    // source must both be converted before the runtime starts.
    auto conv = tool({QVFORMCONV_EXE, "--to-binary", "GRIDS.txt", "GRIDS.DFM"});
    ASSERT_EQ(conv.exitCode, 0) << conv.err;
    write("GRIDS.SRC", kSource);
    // The source uses CUSTNO, CUSTNAME and CUSTKEY without defining them, so the compiler is given
    // the dictionary.
    auto comp = tool({QVCOMPILE_EXE, "--dict", "DICT", "GRIDS.SRC"});
    ASSERT_EQ(comp.exitCode, 0) << comp.err << comp.out;
    auto run = tool({QV7RUNTIME_EXE, "--batch", app().string(), "/runprg:GRIDS.RWN"});
    // The trace's lines joined by "|" (each value is a line of its own).
    std::string log;
    {
        // Both ends of a line are trimmed because values may come padded to their field's width.
        // An empty element remains as an empty line and appears as "||" in the joined text.
        std::istringstream in(file("GRIDS.LOG"));
        std::string line;
        while (std::getline(in, line)) {
            while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
            while (!line.empty() && line.front() == ' ') line.erase(line.begin());
            // Left in, these lines could fall between two values and break the patterns that
            // expect them side by side.
            if (line.find("PrgLineNum") != std::string::npos) continue;   // the command trace
            log += line + "|";
        }
    }
    // Checked only after the log is built, so a failed run also prints how far the program got.
    ASSERT_EQ(run.exitCode, 0) << run.err << log;
    auto has = [&](const std::string& line) { return log.find(line) != std::string::npos; };
    // Browsing the customer table: the move label runs for the first record, then for row 3.
    EXPECT_TRUE(has("move|C001|maxrows|7|move|C003|row|3|Crane Supply|")) << log;
    // One run each for C001 at the start, C003 from MOVETOROW and C002 from the search box; the
    // column, export and row commands add none.
    EXPECT_TRUE(has("moves|3|")) << log;
    // The fast-search control finds its record: already on screen, its row is selected.
    EXPECT_TRUE(has("move|C002|fast|2|")) << log;
    // The program's change saved through the grid.
    const std::string dbf = file("CUSTOMER.DBF");
    // The table held "Crane Supply" before, so only the added "Ltd" proves the save.
    EXPECT_NE(dbf.find("Crane Supply Ltd"), std::string::npos);
    // Columns: a new column from the template, names into arrays, too small an array.
    EXPECT_TRUE(has("cols|Need more el|")) << log;   // cut to the field's 12 characters
    // COLS has two elements for three columns and gets the message; COLS5 has five and gets the
    // names.
    EXPECT_TRUE(has("cols5|NOCOL|,|NAMECOL|,|DISC|")) << log;
    EXPECT_TRUE(has("template|Name|")) << log;   // column 2 read into the template
    // The shift exchanges two columns: NOCOL, NAMECOL, DISC becomes DISC, NAMECOL, NOCOL. Moving
    // DISC in front of the others would have given CUSTDISC, CUSTNO, CUSTNAME.
    EXPECT_TRUE(has("fields|CUSTDISC|,|CUSTNAME|,|CUSTNO|")) << log;
    EXPECT_TRUE(has("after delete|DISC|,|NOCOL|")) << log;
    // The exported grid: header and the customers as shown.
    EXPECT_TRUE(has("exported|.T.|")) << log;
    const std::string csv = file("CUST.CSV");
    // The template's header had become "Name" by then, so the column keeps the heading it was
    // created with.
    EXPECT_NE(csv.find("Disc."), std::string::npos) << csv;
    EXPECT_NE(csv.find("C001"), std::string::npos) << csv;
    // The invoice lines: an insert shifts every bound array once, a full list refuses.
    EXPECT_TRUE(has("insert|BOLT|,||,|NUT|,|GEAR|act|4|")) << log;
    EXPECT_TRUE(has("notes|b|,||,|n|,|g|")) << log;
    // ACT is 4 and MAX_ELEMENTS is 4, so the second insert changes nothing, although the arrays
    // themselves have six elements.
    EXPECT_TRUE(has("full|BOLT|,|GEAR|act|4|")) << log;
    // The first insert left BOLT, an empty element, NUT and GEAR; deleting row 1 moves the empty
    // one to the front and lowers ACT from 4 to 3.
    EXPECT_TRUE(has("delete||,|NUT|,|GEAR|act|3|")) << log;
    EXPECT_TRUE(has("add act|4|")) << log;
}

}  // namespace
}  // namespace qv::test
