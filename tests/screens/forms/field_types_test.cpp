// Values typed into a form's controls reach fields of every storage type: program fields, a
// keyed file's fields (memo included) and an xBase table's fields, read back by the form
// program, by a second run of the run time and, for the table, by an outside DBF reader.
#include "tests/screens/forms/form_app.h"

#include <gtest/gtest.h>

#include <fstream>

namespace qv::ui {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> squeezedLines(std::vector<std::string> lines) {
    for (auto& l : lines) {
        std::string out;
        for (char c : l)
            if (c != ' ' || out.empty() || out.back() != ' ') out += c;
        l = out;
    }
    return lines;
}

class FieldTypes : public test::FormApp {
protected:
    void SetUp() override {
        fs::create_directories(app() / "DICT");
        write("QELPRO7.INI", "[Setup]\r\nDataDictPath=DICT\r\nMainMenu=N\r\n[FileManager]\r\nUseBtrvMemos=1\r\n");
        write("TYPES.TXT", R"(FILE KTYPES KEYED BUFFER KTYPES
  FIELD KNO A 4
  FIELD KB B 3
  FIELD KI I 6
  FIELD KD D 10
  FIELD KD2 D 10
  FIELD KM M 60
  KEY KKEY 1 KNO UNIQUE
END
FILE XTYPES XBASE BUFFER XTYPES
  FIELD XNO A 4
  FIELD XC A 8
  FIELD XN N 8 2
  FIELD XI N 5
  FIELD XD D 8
  FIELD XL L 1
  FIELD XM M 10
  KEY XKEY 1 XNO UNIQUE
END
)");
        ASSERT_EQ(test::runTool({QVDICTBUILD_EXE, "--files", "TYPES.TXT", "--data", app().string(), (app() / "DICT").string()},
                                app()),
                  0);
    }
};

// Each control bound to a field of another storage: the byte and long integers drop what stops
// them, a date edit and a date typed into an entry (a bad one keeps the field), memos of both
// file kinds over several lines, an xBase table's text, number, whole number, date, logical.
TEST_F(FieldTypes, EveryFieldTypeTakesTheControlsValueAndKeepsItInItsFile) {
    std::string controls;
    int top = 4, order = 0;
    auto add = [&](const std::string& name, const std::string& cls, const std::string& field, const std::string& extra = {}) {
        controls += "  object " + name + ": " + cls + "\n    Left = 8\n    Top = " + std::to_string(top) +
                    "\n    Width = 160\n    Height = 22\n    TabOrder = " + std::to_string(order++) + "\n    FieldName = '" +
                    field + "'\n" + extra + "  end\n";
        top += 26;
    };
    add("EKB", "TQELENTER", "KB");
    add("EKI", "TQELENTER", "KI");
    add("EPR", "TQELENTER", "PR");
    add("DKD", "TQELDateEdit", "KD");
    add("EKD2", "TQELENTER", "KD2");
    add("MKM", "TQELMemo", "KM", "    ReturnIsTab = False\n");
    add("EXC", "TQELENTER", "XC");
    add("NXN", "TQELNumEnter", "XN", "    DecimalPlaces = 2\n");
    add("EXI", "TQELENTER", "XI");
    add("DXD", "TQELDateEdit", "XD");
    add("CXL", "TQELCheckBox", "XL", "    Caption = 'Paid'\n");
    add("MXM", "TQELMemo", "XM");
    form("TYPES", "object TypesForm: TQELForm\n  Caption = 'Types'\n  ClientHeight = 360\n  ClientWidth = 300\n"
                  "  WindowState = wsNormal\n  OpenFiles = 'OPENFILES'\n" +
                      controls +
                      "  object SaveBtn: TButton\n    Left = 200\n    Top = 4\n    Width = 60\n    Height = 24\n"
                      "    Caption = 'Save'\n  end\nend\n");
    write("TYPES.SRC", R"(#WINFORM TYPES
DEFINE HK, HX TYPE R
DEFINE T TYPE A SIZE 80
DEFINE PR TYPE R
OPENFILES:
OPENV "KTYPES" FNUM HK
OPENV "XTYPES.DBF" FNUM HX
RET
START:
TRACE START "TYPES.LOG"
KD2 = "07/04/1999"
REFRESHFORM
T = GET_OBJ_PROP("EKD2", "Text")
TRACE WRITE T
RET
SAVEBTN.CLICK:
T = GET_OBJ_PROP("EKB", "Text")
TRACE WRITE "shown [" - T - "]"
T = GET_OBJ_PROP("EKD2", "Text")
TRACE WRITE "shown " + T
T = GET_OBJ_PROP("DKD", "Text")
TRACE WRITE "shown " + T
GOSUB SHOW
T = "PR " + PR
TRACE WRITE T
KNO = "K001"
XNO = "X001"
SAVE @HK NOCNF ERR NOT_SAVED
SAVE @HX NOCNF ERR NOT_SAVED
CLOSE @HK
CLOSE @HX
QUIT
RET
NOT_SAVED:
TRACE WRITE "not saved"
QUIT
RET
SHOW:
T = "KB " + KB
TRACE WRITE T
T = "KI " + KI
TRACE WRITE T
T = "KD " + KD
TRACE WRITE T
T = "KD2 " + KD2
TRACE WRITE T
TRACE WRITE KM
T = "XC [" - XC - "]"
TRACE WRITE T
T = "XN " + XN
TRACE WRITE T
T = "XI " + XI
TRACE WRITE T
T = "XD " + XD
TRACE WRITE T
T = "XL " + XL
TRACE WRITE T
TRACE WRITE XM
RET
)");
    write("TYPES.EVENTS", R"(type EKB 2x7
key EKB Tab
type EKI 12a345
key EKI Tab
type EPR -7b0000000
key EPR Tab
type DKD 02292024
key DKD Tab
type EKD2 31/31/2020
key EKD2 Tab
type MKM first line
key MKM Return
append MKM second line
key MKM Tab
)"
                                   "type EXC Cr\xe8me\n"
                                   R"(key EXC Tab
type NXN 1234.56
key NXN Tab
type EXI 42
key EXI Tab
type DXD 123199
key DXD Tab
key CXL Space
type MXM A longer memo than its field's ten bytes
key MXM Tab
click SaveBtn
)");
    write("READBACK.SRC", R"(DEFINE HK, HX TYPE R
DEFINE T TYPE A SIZE 80
TRACE START "READBACK.LOG"
OPENV "KTYPES" FNUM HK
OPENV "XTYPES.DBF" FNUM HX
FINDV M FNUM HK KEY KKEY VAL "K001" ERR MISSING
FINDV M FNUM HX KEY XKEY VAL "X001" ERR MISSING
GOSUB SHOW
QUIT
MISSING:
TRACE WRITE "missing"
QUIT
SHOW:
T = "KB " + KB
TRACE WRITE T
T = "KI " + KI
TRACE WRITE T
T = "KD " + KD
TRACE WRITE T
T = "KD2 " + KD2
TRACE WRITE T
TRACE WRITE KM
T = "XC [" - XC - "]"
TRACE WRITE T
T = "XN " + XN
TRACE WRITE T
T = "XI " + XI
TRACE WRITE T
T = "XD " + XD
TRACE WRITE T
T = "XL " + XL
TRACE WRITE T
TRACE WRITE XM
RET
)");
    ASSERT_EQ(compile("TYPES.SRC"), 0);
    ASSERT_EQ(compile("READBACK.SRC"), 0);
    const auto r = runWithEvents("TYPES.RWN", "TYPES.EVENTS");
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> fields = {"KB 27",
                                             "KI 12345",
                                             "KD 02/29/2024",
                                             "KD2 07/04/1999",
                                             "first line",
                                             "second line",
                                             "XC [Cr\xe8me]",
                                             "XN 1234.56",
                                             "XI 42",
                                             "XD 12/31/99",
                                             "XL .T.",
                                             "A longer memo than its field's ten bytes"};
    std::vector<std::string> expected = {"07/04/1999", "shown [ 27]", "shown 07/04/1999", "shown 02/29/2024"};
    expected.insert(expected.end(), fields.begin(), fields.end());
    expected.push_back("PR -70000000");
    EXPECT_EQ(squeezedLines(test::traceLines(app() / "TYPES.LOG")), squeezedLines(expected)) << r.err;

    const auto back = run("READBACK.RUN");
    EXPECT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(squeezedLines(test::traceLines(app() / "READBACK.LOG")), squeezedLines(fields)) << back.err;

    // The table as another program reads it.
    const fs::path script = app() / "read.py";
    // The reader takes a memo block's length without its 8-byte header, so it reads 8 bytes
    // past the text: zeros, cut here.
    write("read.py", R"(import sys, dbfread
for r in dbfread.DBF(sys.argv[1], encoding="cp1252"):
    print(r["XNO"], r["XC"], "%.2f" % r["XN"], r["XI"], r["XD"].isoformat(), r["XL"], r["XM"].rstrip("\0"), sep="|")
)");
    const auto py = test::runProcess({"/usr/bin/python3", script.string(), (app() / "XTYPES.DBF").string()}, app());
    EXPECT_EQ(py.status, 0) << py.err;
    EXPECT_EQ(py.out, "X001|Cr\xc3\xa8me|1234.56|42|1999-12-31|True|A longer memo than its field's ten bytes\n") << py.err;
}

// A program assigning dates to an xBase table's date column: texts of both year lengths (a
// literal and an alpha field), a D field, a day number and a text that names no day; each
// saved record read back by the run time and by an outside DBF reader.
TEST_F(FieldTypes, TextDatesAssignedToAnXbaseDateColumnKeepTheirDay) {
    write("XDATES.SRC", R"(DEFINE HX TYPE R
DEFINE T TYPE A SIZE 40
DEFINE TA TYPE A SIZE 8
DEFINE TD TYPE D SIZE 10
DEFINE DAY TYPE R
TRACE START "XDATES.LOG"
OPENV "XTYPES.DBF" FNUM HX
XNO = "X001"
XD = "03/01/2024"
GOSUB KEEP
XNO = "X002"
TA = "12/31/99"
XD = TA
GOSUB KEEP
XNO = "X003"
TD = "02/29/2000"
XD = TD
GOSUB KEEP
XNO = "X004"
DAY = TD
DAY = DAY + 1
XD = DAY
GOSUB KEEP
XNO = "X005"
XD = "31/31/2020"
GOSUB KEEP
QUIT
KEEP:
T = XNO - " " + XD
TRACE WRITE T
SAVE @HX NOCNF
RET
)");
    ASSERT_EQ(compile("XDATES.SRC"), 0);
    const auto r = run("XDATES.RUN");
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> expected = {"X001 03/01/24", "X002 12/31/99", "X003 02/29/00", "X004 03/01/00", "X005 00/00/00"};
    EXPECT_EQ(squeezedLines(test::traceLines(app() / "XDATES.LOG")), expected) << r.err;
    write("dates.py", R"(import sys, dbfread
for r in dbfread.DBF(sys.argv[1]):
    print(r["XNO"], r["XD"].isoformat() if r["XD"] else "blank")
)");
    const auto py = test::runProcess({"/usr/bin/python3", (app() / "dates.py").string(), (app() / "XTYPES.DBF").string()}, app());
    EXPECT_EQ(py.status, 0) << py.err;
    EXPECT_EQ(py.out, "X001 2024-03-01\nX002 1999-12-31\nX003 2000-02-29\nX004 2000-03-01\nX005 blank\n") << py.err;
}

}  // namespace
}  // namespace qv::ui
