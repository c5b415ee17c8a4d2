// qv7runtime itself on Windows-style programs: a form program run headless until its timer
// quits it, and the stream conversions called from a compiled program.
#include "data/dictionary/dictionary_builder.h"
#include "platform/files/whole_file.h"
#include "tests/screens/forms/form_app.h"

#include <gtest/gtest.h>

#include <fstream>

namespace qv::ui {
namespace {

namespace fs = std::filesystem;

class RuntimeForms : public test::FormApp {
protected:
    void SetUp() override { copyExample(); }
};

TEST_F(RuntimeForms, FormProgramRunsUntilItsTimerQuitsIt) {
    write("TIMED.txt", R"(object TimedForm: TQELForm
  Caption = 'Timed'
  ClientHeight = 60
  ClientWidth = 200
  OnClose = 'CLOSING'
  object Note: TLabel
    Left = 8
    Top = 8
    Width = 100
    Height = 14
    Caption = 'Closing soon'
  end
  object Ticker: TRtnTimer
    Interval = 20
  end
end
)");
    ASSERT_EQ(test::runTool({QVFORMCONV_EXE, "--to-binary", "TIMED.txt", "TIMED.DFM"}, app()), 0);
    write("TIMED.SRC", R"(#WINFORM TIMED
DEFINE N TYPE R
START:
TRACE START "TIMED.LOG"
TRACE WRITE "started"
RET
TICKER.CALL:
N = N + 1
IF N = 3
  TRACE WRITE "third tick"
  QUIT
ENDIF
RET
CLOSING:
TRACE WRITE "closing"
RET
)");
    ASSERT_EQ(compile("TIMED.SRC"), 0);
    EXPECT_EQ(run("TIMED.RWN").status, 0);
    std::string log;
    for (const auto& line : {std::string("started"), std::string("third tick"), std::string("closing")}) {
        const auto at = file("TIMED.LOG").find(line);
        ASSERT_NE(at, std::string::npos) << line << "\n" << file("TIMED.LOG");
        log += line + " ";
    }
    const std::string text = file("TIMED.LOG");
    EXPECT_LT(text.find("started"), text.find("third tick"));
    EXPECT_LT(text.find("third tick"), text.find("closing"));
}

// A form whose text ends inside a control character (^ as its last byte) is refused with the
// load failure and the line, instead of being read for ever.
TEST_F(RuntimeForms, FormEndingInsideAControlCharacterIsRefusedWithItsLine) {
    // The compiler reads the form too: the program compiles against a whole one first.
    write("CUT.DFM", "object A: TQELForm\nend\n");
    write("CUT.SRC", "#WINFORM CUT\nSTART:\nQUIT\nRET\n");
    ASSERT_EQ(compile("CUT.SRC"), 0);
    write("CUT.DFM", "object A:X\n  P = (^");
    const auto r = run("CUT.RWN");
    EXPECT_LT(r.status, 128) << r.err;
    EXPECT_NE(r.err.find("CUT.DFM: the stream ends inside a control character (line 2)"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Unable to load form due to an exception"), std::string::npos) << r.err;
}

// A currency literal past the 64-bit range is refused with the load failure, not stored
// with its sign flipped.
TEST_F(RuntimeForms, FormWithACurrencyPastItsRangeIsRefused) {
    write("BIG.DFM", "object A: TQELForm\nend\n");
    write("BIG.SRC", "#WINFORM BIG\nSTART:\nQUIT\nRET\n");
    ASSERT_EQ(compile("BIG.SRC"), 0);
    write("BIG.DFM", "object A: TQELForm\n  Tag = 922337203685478c\nend\n");
    const auto r = run("BIG.RWN");
    EXPECT_LT(r.status, 128) << r.err;
    EXPECT_NE(r.err.find("BIG.DFM: the currency value 922337203685478 is out of range (line 2)"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Unable to load form due to an exception"), std::string::npos) << r.err;
}

TEST_F(RuntimeForms, StreamConversionsFromACompiledProgram) {
    write("CONVERT.SRC", R"(DEFINE OK TYPE L
OK = DFM_TO_TXT("CUSTFORM.XYZ", "CUSTTEXT")
OK = TXT_TO_DFM("CUSTTEXT", "BACK.ANY")
QUIT
)");
    ASSERT_EQ(compile("CONVERT.SRC"), 0);
    EXPECT_EQ(run("CONVERT.RUN").status, 0);
    // The text form as we write it for people, and the binary made back from it.
    const std::string text = file("CUSTTEXT.txt");
    EXPECT_EQ(text.rfind("object CustForm: TQELForm\r\n", 0), 0u) << text.substr(0, 80);
    EXPECT_NE(text.find("  object MainMenu1: TMainMenu\r\n"), std::string::npos);
    EXPECT_NE(text.find("    Caption = '&Find'\r\n"), std::string::npos);
    EXPECT_EQ(file("BACK.dfm"), file("CUSTFORM.DFM"));
}

}  // namespace
}  // namespace qv::ui

namespace qv::ui {
namespace {

// qv7runtime on the example's customer form, offscreen, driven by the events file the
// example ships: a customer found, renamed and saved, a discount refused by the validity
// check (its box) and a valid one saved, the navigator stepping, the menu ending it.
TEST_F(RuntimeForms, ExampleCustomerFormDrivenByItsEventsFile) {
    const auto r = runWithEvents("CUSTWIN.RWN", "CUSTWIN.EVENTS");
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines;
    const std::string log = file("CUSTWIN.LOG");
    for (std::size_t at = 0; at < log.size();) {
        const auto end = log.find('\n', at);
        std::string line = log.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? log.size() : end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (!line.empty() && line[0] != ' ') lines.push_back(line);
    }
    const std::vector<std::string> expected = {"Customer form started", "Found customer", "Bolt & Co", "Saved customer",
                                               "Bolt & Sons", "Saved customer", "Bolt & Sons", "Moved to", "C001",
                                               "Moved to", "C002", "Moved to", "C003", "Customer form closing"};
    EXPECT_EQ(lines, expected) << log;
    // The record as the table holds it: number, name padded to 20, discount in 6.
    const std::string table = file("CUSTOMER.DBF");
    EXPECT_NE(table.find(std::string("C002Bolt & Sons") + std::string(9, ' ') + "  5.00"), std::string::npos);
    EXPECT_EQ(table.find("Bolt & Co"), std::string::npos);
    EXPECT_EQ(table.find("75.00"), std::string::npos);
}

// qv7runtime on the example's order form, driven by its events file: two orders typed into
// controls bound to the ORDERS table's fields (text, date, number, logical, memo), customers
// and products found by key, a quantity of 0 refused by the validity check, both orders saved
// and stepped through with the navigator; the table read back by an outside DBF reader.
TEST_F(RuntimeForms, ExampleOrderFormEntersOrdersIntoTheTable) {
    const auto r = runWithEvents("ORDWIN.RWN", "ORDWIN.EVENTS");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("An order needs a quantity above 0."), std::string::npos) << r.err;
    const std::vector<std::string> expected = {"Order form started", "Customer", "Crane Supply", "Product", "Cordless drill",
                                               "Saved order", "O1001", "253.65", "Customer", "Acme Tools", "Product",
                                               "Hammer", "Saved order", "O1002", "22.50", "Moved to", "O1001", "Moved to",
                                               "O1002", "Order form closing"};
    EXPECT_EQ(test::traceLines(app() / "ORDWIN.LOG"), expected) << r.err;
    // The reader takes a memo block's length without its 8-byte header: the zeros it reads
    // past the text are cut.
    write("orders.py", R"(import sys, dbfread
for r in dbfread.DBF(sys.argv[1]):
    print(r["ORDNO"], r["ORDCUST"], r["ORDDATE"].isoformat(), r["ORDPROD"], r["ORDQTY"], "%.2f" % r["ORDAMT"],
          r["ORDPAID"], (r["ORDNOTE"] or "").rstrip("\0").replace("\r\n", "/"), sep="|")
)");
    const auto py = test::runProcess({"/usr/bin/python3", (app() / "orders.py").string(), (app() / "ORDERS.DBF").string()}, app());
    EXPECT_EQ(py.status, 0) << py.err;
    EXPECT_EQ(py.out,
              "O1001|C003|2026-12-15|P30|3|253.65|True|Deliver to the/back door\n"
              "O1002|C001|2026-12-16|P10|2|22.50|False|\n")
        << py.err;
}

}  // namespace
}  // namespace qv::ui

namespace qv::ui {
namespace {

// A dictionary of our own whose file-manager store holds a form program's run file and its
// form; the settings switch the store on and the disk copies are gone, so both can only come
// from the store. A form the store lacks is refused with the store's text even when the disk
// has it.
class StoredForms : public RuntimeForms {
protected:
    void SetUp() override {
        RuntimeForms::SetUp();
        write("STORED.txt", R"(object StoredForm: TQELForm
  Caption = 'From the store'
  ClientHeight = 80
  ClientWidth = 240
  object Note: TLabel
    Left = 12
    Top = 10
    Width = 120
    Height = 14
    Caption = 'Stored caption'
  end
end
)");
        ASSERT_EQ(test::runTool({QVFORMCONV_EXE, "--to-binary", "STORED.txt", "STORED.DFM"}, app()), 0);
        write("STORED.SRC", R"(#WINFORM STORED
DEFINE CAP TYPE A SIZE 40
START:
TRACE START "STORED.LOG"
CAP = GET_OBJ_PROP("NOTE", "Caption")
TRACE WRITE CAP
CAP = GET_OBJ_PROP("STOREDFORM", "Caption")
TRACE WRITE CAP
QUIT
RET
)");
        ASSERT_EQ(compile("STORED.SRC"), 0);
    }
    // The store's dictionary with the named files of the application directory in it; their
    // disk copies removed.
    void storeFiles(const std::vector<std::string>& names) {
        data::DictionaryContent content;
        for (const std::string& name : names) {
            const auto dot = name.find('.');
            content.storeFiles.push_back({name.substr(0, dot), name.substr(dot + 1), file(name)});
        }
        ASSERT_TRUE(data::buildDictionary(app() / "STOREDICT", content).ok());
        for (const std::string& name : names) fs::remove(app() / name);
        write("QELPRO7.INI", "[Setup]\r\nDataDictPath=" + (app() / "STOREDICT").string() +
                                 "/\r\nMainMenu=N\r\n[FileManager]\r\nUseFileMgr=1\r\n");
    }
};

TEST_F(StoredForms, FormProgramAndItsFormComeFromTheStore) {
    storeFiles({"STORED.RWN", "STORED.DFM"});
    const auto run = test::runProcess({QV7RUNTIME_EXE, "--batch", app().string(), "/runprg:STORED.RWN"}, app());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(test::traceLines(app() / "STORED.LOG"), (std::vector<std::string>{"Stored caption", "From the store"}))
        << run.err;
}

TEST_F(StoredForms, FormMissingFromTheStoreIsNotReadFromTheDisk) {
    storeFiles({"STORED.RWN"});
    ASSERT_EQ(test::runTool({QVFORMCONV_EXE, "--to-binary", "STORED.txt", "STORED.DFM"}, app()), 0);
    const auto run = test::runProcess({QV7RUNTIME_EXE, "--batch", app().string(), "/runprg:STORED.RWN"}, app());
    EXPECT_NE(run.err.find("[Load form error] Unable to load form: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("STORED.DFM"), std::string::npos) << run.err;
    EXPECT_TRUE(test::traceLines(app() / "STORED.LOG").empty());
}

}  // namespace
}  // namespace qv::ui
