// Fields of open data files read by decoded expressions against the generic evaluator, through
// the real programs: the same program run by qv7runtime --batch with the decoded paths off and
// on writes the same lines and messages, and the lines a person expects.
#include "data/xbase/server_tables.h"
#include "data/xbase/table_library.h"
#include "tests/apps/runtime/installation.h"

#include <gtest/gtest.h>

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace qv::test {
namespace {

using data::DictFieldDef;
using data::DictFileDef;
namespace xb = data::xbase;

std::string describe(const ProcessResult& r) { return "exit " + std::to_string(r.exitCode) + "\n" + r.err + r.out; }

// LEDGER, an xBase table (a number with decimals, a whole number, a date, a memo), ITEMS, a
// keyed file with a number, and LEDGER2, a table whose amount has LEDGER's field name.
data::DictionaryContent ledgerFiles() {
    data::DictionaryContent c;
    DictFileDef led;
    led.buffName = "LED";
    led.fileName = "LEDGER";
    led.compCode = "C  ";
    led.recType = 'C';
    led.fields = {{.name = "LEDNO", .type = 'A', .size = 4},
                  {.name = "LEDAMT", .type = 'N', .size = 9, .dec = 2},
                  {.name = "LEDQTY", .type = 'N', .size = 5},
                  {.name = "LEDDATE", .type = 'D', .size = 8},
                  {.name = "LEDMEMO", .type = 'M', .size = 10}};
    led.segments = {{.keyName = "LEDKEY", .keyNum = 1, .field = "LEDNO", .unique = true}};
    c.files.push_back(led);
    DictFileDef itm;
    itm.buffName = "ITM";
    itm.fileName = "ITEMS";
    itm.compCode = "B01";
    itm.recType = 'B';
    itm.fields = {{.name = "ITMNO", .type = 'A', .size = 4}, {.name = "ITMAMT", .type = 'N', .size = 9, .dec = 2}};
    itm.segments = {{.keyName = "ITMKEY", .keyNum = 1, .field = "ITMNO", .unique = true}};
    c.files.push_back(itm);
    // A second table with a field of the same name as LEDGER's amount.
    DictFileDef two;
    two.buffName = "LE2";
    two.fileName = "LEDGER2";
    two.compCode = "C  ";
    two.recType = 'C';
    two.fields = {{.name = "L2NO", .type = 'A', .size = 4}, {.name = "LEDAMT", .type = 'N', .size = 9, .dec = 2}};
    c.files.push_back(two);
    return c;
}

// Rows of both files, then amount texts no program writes put into LEDGER's rows 3 to 6: a
// blank, a damaged number, an exponent and stars (a number too wide for the column).
void fillLedger(Installation& inst) {
    inst.describe(ledgerFiles());
    const auto r = inst.compileAndRun("FILL", R"(DEFINE H, K TYPE R
OPENV "LEDGER.DBF" FNUM H
OPENV "ITEMS" FNUM K
LEDNO = "A01"
LEDAMT = 1234.56
LEDQTY = 7
LEDDATE = "12/24/2025"
LEDMEMO = "a memo"
SAVE @H NOCNF
LEDNO = "A02"
LEDAMT = -12.75
LEDQTY = -3
SAVE @H NOCNF
LEDNO = "A03"
SAVE @H NOCNF
LEDNO = "A04"
SAVE @H NOCNF
LEDNO = "A05"
SAVE @H NOCNF
LEDNO = "A06"
SAVE @H NOCNF
ITMNO = "I01"
ITMAMT = 10.25
SAVE @K NOCNF
ITMNO = "I02"
ITMAMT = -0.75
SAVE @K NOCNF
CLOSE @H
CLOSE @K
QUIT
)");
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    xb::CODE4* c4 = xb::code4init();
    const std::string path = inst.path("LEDGER.DBF").string();
    xb::DATA4* d = xb::serverTables() ? xb::d4openServer(c4, path) : xb::d4open(c4, path);
    ASSERT_NE(d, nullptr);
    const std::pair<long, const char*> texts[] = {{3, ""}, {4, "12X4"}, {5, "1.5E3"}, {6, "*********"}};
    for (const auto& [rec, text] : texts) {
        ASSERT_EQ(xb::d4go(d, rec), 0);
        xb::f4assign(xb::d4field(d, "LEDAMT"), text);
        ASSERT_EQ(xb::d4write(d, -1), 0);
    }
    xb::d4close(d);
    const std::string two = inst.path("LEDGER2.DBF").string();
    d = xb::serverTables() ? xb::d4openServer(c4, two) : xb::d4open(c4, two);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(xb::d4appendStart(d, 0), 0);
    xb::d4blank(d);
    xb::f4assign(xb::d4field(d, "L2NO"), "B01");
    xb::f4assign(xb::d4field(d, "LEDAMT"), "500.25");
    ASSERT_EQ(xb::d4append(d), 0);
    xb::d4close(d);
    xb::code4initUndo(c4);
}

// The program run with the decoded paths off ([0]) and on ([1]), each in an installation of
// its own with the files filled afresh: both end alike (with `status`), with the same messages
// and the same log, which is `expected`.
void expectSameEitherWay(const char* name, const std::string& program, const std::vector<std::string>& expected,
                         int status = 0) {
    ProcessResult runs[2];
    std::vector<std::string> lines[2];
    for (const int on : {0, 1}) {
        Installation inst;
        fillLedger(inst);
        const auto compiled = inst.compile(name, program);
        ASSERT_EQ(compiled.exitCode, 0) << describe(compiled);
        ProcessOptions o;
        o.env["QV7_DECODED_EXPRESSIONS"] = std::to_string(on);
        o.env["QV7_DECODED_COMMANDS"] = std::to_string(on);
        runs[on] = inst.run(std::string(name) + ".RUN", {}, o);
        lines[on] = inst.logLines(std::string(name) + ".LOG");
    }
    EXPECT_EQ(runs[1].exitCode, runs[0].exitCode) << describe(runs[1]);
    EXPECT_EQ(runs[1].err + runs[1].out, runs[0].err + runs[0].out);
    EXPECT_EQ(runs[0].exitCode, status) << describe(runs[0]);
    EXPECT_EQ(lines[0], expected) << describe(runs[0]);
    EXPECT_EQ(lines[1], expected) << describe(runs[1]);
}

// Amounts with decimals, negative, blank, damaged, with an exponent and too wide, summed,
// computed with and compared along the table's tag, each record's value read afresh after
// each FINDV; a whole-number column; then at the end of the file; a date (which stays with the
// generic evaluator).
TEST(DecodedFileFields, TableNumbersReadTheSameEitherWay) {
    expectSameEitherWay("WALK", R"(DEFINE H, CNT TYPE R
DEFINE TOTAL, X, Y TYPE N SIZE 14 DEC 2
TRACE START "WALK.LOG"
OPENV "LEDGER.DBF" FNUM H
FINDV F FNUM H KEY LEDKEY ERR DONE
MORE:
TOTAL = TOTAL + LEDAMT
X = LEDAMT * 2 - LEDQTY / 4
Y = -LEDAMT
TRACE WRITE X
TRACE WRITE Y
IF LEDAMT > 100 .OR. LEDAMT < 0 THEN INC CNT
FINDV N FNUM H KEY LEDKEY ERR DONE
GOTO MORE
DONE:
TRACE WRITE TOTAL
TRACE WRITE CNT
X = LEDAMT + 1
TRACE WRITE X
FINDV F FNUM H KEY LEDKEY ERR DONE2
X = LEDDATE + 1
TRACE WRITE X
DONE2:
TRACE STOP
QUIT
)",
                        {"2467.37", "-1234.56", "-24.75", "12.75", "0.00", "0.00", "24.00", "-12.00", "3000.00",
                         "-1500.00", "0.00", "0.00", "2733.81", "3", "1.00", "46016.00"});
}

// A field changed between two reads of it, by a store into it, by SAVE (which leaves the
// buffer blank) and by FINDV of another record; a number with no current record yet; the keyed
// file's number beside it.
TEST(DecodedFileFields, ReadsFollowTheRecordBuffer) {
    expectSameEitherWay("FOLLOW", R"(DEFINE H, K, I TYPE R
DEFINE X, S TYPE N SIZE 14 DEC 2
TRACE START "FOLLOW.LOG"
OPENV "LEDGER.DBF" FNUM H
OPENV "ITEMS" FNUM K
X = LEDAMT + 0.5
TRACE WRITE X
LEDNO = "A01"
FINDV M FNUM H KEY LEDKEY ERR DONE
I = 0
WHILE I < 4
  INC I
  X = LEDAMT + ITMAMT
  TRACE WRITE X
  IF I = 1 THEN LEDAMT = LEDAMT + 100
  IF I = 2 THEN SAVE @H NOCNF
  IF I = 3
    LEDNO = "A02"
    FINDV M FNUM H KEY LEDKEY ERR DONE
  ENDIF
ENDW
LEDNO = "A01"
FINDV M FNUM H KEY LEDKEY ERR DONE
X = LEDAMT - 0
TRACE WRITE X
FINDV F FNUM K KEY ITMKEY ERR DONE
WHILE 1 = 1
  S = S + ITMAMT * 2
  FINDV N FNUM K KEY ITMKEY ERR ENDK
ENDW
ENDK:
TRACE WRITE S
DONE:
TRACE STOP
QUIT
)",
                        {"0.50", "1234.56", "1334.56", "0.00", "-12.75", "1334.56", "19.00"});
}

// Two open tables with a field of the same name: the field reads the record of the file that
// binds it, and once that file closes it is no field at all, either way.
TEST(DecodedFileFields, OneFieldNameInTwoOpenFiles) {
    expectSameEitherWay("TWICE", R"(DEFINE H, H2, I TYPE R
DEFINE X TYPE N SIZE 14 DEC 2
TRACE START "TWICE.LOG"
OPENV "LEDGER.DBF" FNUM H
OPENV "LEDGER2.DBF" FNUM H2
FINDV F FNUM H KEY LEDKEY ERR DONE
FINDV F FNUM H2 KEY @0 ERR DONE
WHILE I < 5
  INC I
  X = LEDAMT + 1
  TRACE WRITE X
  IF I = 1 THEN FINDV N FNUM H KEY LEDKEY ERR DONE
  IF I = 2 THEN CLOSE @H
ENDW
DONE:
TRACE STOP
QUIT
)",
                        {"1235.56", "-11.75", "*** ERROR *** The field has not been allocated: LEDAMT"}, 1);
}

}  // namespace
}  // namespace qv::test
