// xBase tables on a MariaDB server, through the real programs: the bundled example's order book
// moved there by qvdictbuild and run unchanged, its tables with typed columns as other programs
// of the database see them, and back again; texts kept byte for byte; what cannot be done there
// said so.
#include "data/xbase/table_library.h"
#include "tests/apps/runtime/back_end.h"
#include "tests/apps/runtime/installation.h"
#include "tests/support/demo_order_book.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

namespace qv::test {
namespace {

namespace fs = std::filesystem;

std::string describeRun(const ProcessResult& r) { return "exit " + std::to_string(r.exitCode) + "\n" + r.err + r.out; }

std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The example as the build made it, its settings pointed at the test's server.
class ServerOrderBook : public ::testing::Test {
protected:
    void SetUp() override {
        fs::copy(QV_DEMO_APP_DIR, tmp.path() / "app", fs::copy_options::recursive);
        app = tmp.path() / "app";
        const std::string server = joinServerBackEnd(app.string());
        std::smatch m;
        ASSERT_TRUE(std::regex_search(server, m, std::regex("Database=(\\w+)")));
        database = m[1].str();
        std::string ini = readText(app / "QELPRO7.INI");
        ini.replace(ini.find("[Setup]\n"), 8, "[Setup]\nData Server=MariaDB\n");
        std::ofstream(app / "QELPRO7.INI", std::ios::binary) << ini << server;
    }
    void TearDown() override { leaveServerBackEnd(); }

    ProcessResult dictbuild(const char* option) const {
        ProcessOptions o;
        o.workDir = app;
        return runProcess({QVDICTBUILD_EXE, "--settings", (app / "QELPRO7.INI").string(), option, (app / "DICT").string()}, o);
    }
    ProcessResult runtime() const {
        ProcessOptions o;
        o.workDir = tmp.path();
        o.env = {{"QT_QPA_PLATFORM", "offscreen"}, {"XDG_CONFIG_HOME", (tmp.path() / ".config").string()}};
        return runProcess({QV7RUNTIME_EXE, "--batch", app.string()}, o);
    }
    std::string sql(const std::string& query) const { return serverAdmin("USE " + database + "; " + query); }

    TempDir tmp;
    fs::path app;
    std::string database;
};

// The order book runs on the server as it does on this machine, and its tables go back with
// every record.
TEST_F(ServerOrderBook, RunsUnchangedOnTheServerAndMovesBack) {
    const auto moved = dictbuild("--to-server");
    ASSERT_EQ(moved.exitCode, 0) << describeRun(moved);
    EXPECT_NE(moved.out.find("CUSTOMER.DBF to the server: 3 records checked"), std::string::npos) << moved.out;
    EXPECT_NE(moved.out.find("PRODUCT.DBF to the server: 4 records checked"), std::string::npos) << moved.out;
    EXPECT_FALSE(fs::exists(app / "CUSTOMER.DBF"));
    EXPECT_TRUE(fs::exists(app / "CUSTOMER.DBF.old"));

    const auto run = runtime();
    ASSERT_EQ(run.exitCode, 0) << describeRun(run);
    std::vector<std::string> got;
    std::istringstream log(readText(app / "DEMO.LOG"));
    for (std::string line; std::getline(log, line);) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (!line.empty() && line.front() != ' ') got.push_back(squeezed(line));
    }
    EXPECT_EQ(got, demoOrderBookLog());
    // Nothing of the tables was made on this machine.
    EXPECT_FALSE(fs::exists(app / "INVOICE.DBF"));

    // Other programs of the database read the invoices as typed values.
    EXPECT_EQ(sql("SELECT INVNO, INVCUST, INVLINES, INVSUB, INVDISC, INVTAX, INVTOTAL FROM INVOICE_DBF ORDER BY qv_recno"),
              "1001\tC001\t2\t92.50\t9.25\t16.65\t99.90\n"
              "1002\tC002\t2\t158.80\t0.00\t31.76\t190.56\n"
              "1003\tC003\t4\t170.15\t8.51\t32.33\t193.97\n");
    EXPECT_EQ(sql("SELECT COLUMN_NAME, COLUMN_TYPE FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND "
                  "TABLE_NAME = 'ORDERS_DBF' AND COLUMN_NAME LIKE 'ORD%' ORDER BY ORDINAL_POSITION"),
              "ORDNO\tchar(6)\nORDCUST\tchar(4)\nORDDATE\tdate\nORDPROD\tchar(4)\nORDQTY\tdecimal(6,0)\n"
              "ORDAMT\tdecimal(10,2)\nORDPAID\ttinyint(1)\nORDNOTE\tlongblob\n");
    // The key is a unique index of the table.
    EXPECT_EQ(sql("SELECT NON_UNIQUE FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE() AND "
                  "TABLE_NAME = 'INVOICE_DBF' AND INDEX_NAME = 'qv_k1_i'"),
              "0\n");

    leaveServerBackEnd();
    fs::rename(app / "INVOICE.DBF.old", app / "INVOICE.DBF.before");
    for (const char* side : {".MDX", ".DBT"})
        if (fs::exists(app / (std::string("INVOICE.DBF.old") + side)))
            fs::remove(app / (std::string("INVOICE.DBF.old") + side));
    const auto back = dictbuild("--from-server");
    ASSERT_EQ(back.exitCode, 0) << describeRun(back);
    EXPECT_NE(back.out.find("INVOICE.DBF from the server: 3 records checked"), std::string::npos) << back.out;
    EXPECT_EQ(sql("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME LIKE "
                  "'%_DBF'"),
              "0\n");
    namespace xb = data::xbase;
    xb::CODE4* c4 = xb::code4init();
    xb::DATA4* d = xb::d4open(c4, (app / "INVOICE.DBF").string());
    ASSERT_NE(d, nullptr);
    std::vector<std::string> rows;
    xb::d4tagSelectP(d, xb::d4tagDefault(d));
    for (int rc = xb::d4bottom(d); rc == 0 && !xb::d4bof(d); rc = xb::d4skip(d, -1))
        rows.push_back(squeezed(xb::f4str(xb::d4field(d, "INVNO")) + " " + xb::f4str(xb::d4field(d, "INVTOTAL"))));
    xb::d4close(d);
    xb::code4initUndo(c4);
    EXPECT_EQ(rows, (std::vector<std::string>{"1003 193.97", "1002 190.56", "1001 99.90"}));
}

// A table moves to the server only from a side that has it and never over one that is there.
TEST_F(ServerOrderBook, MoveIsNotRepeatedOverTheServersTable) {
    ASSERT_EQ(dictbuild("--to-server").exitCode, 0);
    fs::copy_file(app / "CUSTOMER.DBF.old", app / "CUSTOMER.DBF");
    const auto again = dictbuild("--to-server");
    EXPECT_NE(again.exitCode, 0);
    EXPECT_NE(again.err.find("CUSTOMER.DBF is on the server already (it is not replaced)"), std::string::npos)
        << describeRun(again);
    EXPECT_EQ(sql("SELECT COUNT(*) FROM CUSTOMER_DBF"), "3\n");
}

// The program's texts are the table's bytes on the server (Windows ANSI, as written), a deleted
// record is flagged and counted there, and a pack is refused with its reason.
TEST(ServerTables, TextsKeepTheirBytesAndWhatCannotBeDoneSaysSo) {
    Installation inst;
    inst.describe(Installation::exampleFiles());
    const auto r = inst.compileAndRun("CAFE", "DEFINE H TYPE R\nDEFINE T TYPE A SIZE 12\nDEFINE K TYPE A SIZE 4\n"
                                              "OPENV \"CLIENTS.DBF\" FNUM H\n"
                                              "CLINO = \"C\x80\xE9 \"\nCLINAME = \"Caf\xE9 \x80 \"\nSAVE @H NOCNF\n"
                                              "CLINAME = \"\"\nK = \"C\x80\xE9\"\nFINDV M FNUM H KEY CLIKEY VAL K\n"
                                              "TRACE START \"CAFE.LOG\"\nTRACE WRITE CLINAME\nT = \"not packed\"\n"
                                              "IF PACK_DBF(H)\n  T = \"packed\"\nENDIF\nTRACE WRITE T\n"
                                              "DEL @H NOCNF\nT = TRIM(STR(CBDELETED(H), 4, 0), \"L\")\nTRACE WRITE T\n"
                                              "TRACE STOP\nQUIT\n");
    // Ends with "warnings only": the pack was refused, and said so.
    ASSERT_EQ(r.exitCode, 3) << describeRun(r);
    std::smatch m;
    const std::string settings = inst.settings();
    ASSERT_TRUE(std::regex_search(settings, m, std::regex("Database=(\\w+)")));
    // Deleted, the record stays with its flag set, as in a table file.
    const std::string stored =
        serverAdmin("SELECT qv_deleted, HEX(CLINO), HEX(CLINAME) FROM " + m[1].str() + ".CLIENTS_DBF");
    EXPECT_EQ(stored, "1\t4380E9\t436166E92080\n");
    const std::string refused = "PACK_DBF() cannot pack CLIENTS.DBF: the table is on the database server.";
    EXPECT_EQ(inst.logLines("CAFE.LOG"),
              (std::vector<std::string>{"Caf\xE9 \x80", "*** ERROR *** " + refused, "not packed", "1"}));
    EXPECT_NE(r.err.find(refused), std::string::npos) << describeRun(r);
}

// qvdictbuild with the settings of a server makes the described tables there (typed columns, a
// unique index per unique key), and a key that ignores case orders the records so on the server.
TEST(ServerTables, DescribedTablesAreMadeOnTheServerWithTheirKeysRules) {
    Installation inst;
    std::ofstream(inst.path("FILES.TXT")) << "FILE PEOPLE XBASE BUFFER PEOPLE\n"
                                             "  FIELD PNO A 4\n  FIELD PNAME A 20\n  FIELD PPAY N 8 2\n"
                                             "  FIELD PBORN D 10\n  FIELD POK L 1\n  FIELD PNOTE M 10\n"
                                             "  KEY PKEY 1 PNO UNIQUE\n  KEY PNAMEKEY 2 PNAME NOCASE\nEND\n";
    ProcessOptions o = inst.processOptions();
    const auto built = runProcess({QVDICTBUILD_EXE, "--settings", inst.path("QELPRO7.INI").string(), "--files",
                                   inst.path("FILES.TXT").string(), inst.path("DICT").string()},
                                  o);
    ASSERT_EQ(built.exitCode, 0) << describeRun(built);
    EXPECT_FALSE(fs::exists(inst.path("PEOPLE.DBF")));
    std::string source = "DEFINE H TYPE R\nOPENV \"PEOPLE.DBF\" FNUM H\n";
    for (const char* row : {"P1 bob", "P2 Alice", "P3 carol"})
        source += std::string("PNO = \"") + std::string(row).substr(0, 2) + "\"\nPNAME = \"" + (row + 3) +
                  "\"\nPPAY = 12.5\nSAVE @H NOCNF\n";
    source += "TRACE START \"NAMES.LOG\"\nFINDV F FNUM H KEY PNAMEKEY ERR DONE\nMORE:\nTRACE WRITE PNAME\n"
              "FINDV N FNUM H KEY PNAMEKEY ERR DONE\nGOTO MORE\nDONE:\nFINDV L FNUM H KEY PNAMEKEY\nTRACE WRITE PNAME\n"
              "PNO = \"P2\"\nPNAME = \"dup\"\nSAVE @H NOCNF\nTRACE STOP\nQUIT\n";
    const auto r = inst.compileAndRun("NAMES", source);
    // The second P2 is refused by the unique key: the run ends with that warning only.
    EXPECT_EQ(r.exitCode, 3) << describeRun(r);
    EXPECT_EQ(inst.logLines("NAMES.LOG"),
              (std::vector<std::string>{"Alice", "bob", "carol", "carol",
                                        "*** ERROR *** CodeBase Error - " + inst.path("PEOPLE.DBF").string() + " Status: 20"}));
    std::smatch m;
    const std::string settings = inst.settings();
    ASSERT_TRUE(std::regex_search(settings, m, std::regex("Database=(\\w+)")));
    const std::string db = m[1].str();
    EXPECT_EQ(serverAdmin("SELECT PNO, PNAME, PPAY, PBORN IS NULL, POK IS NULL, PNOTE IS NULL FROM " + db +
                          ".PEOPLE_DBF ORDER BY qv_recno"),
              "P1\tbob\t12.50\t1\t1\t1\nP2\tAlice\t12.50\t1\t1\t1\nP3\tcarol\t12.50\t1\t1\t1\n");
    EXPECT_EQ(serverAdmin("SELECT INDEX_NAME, NON_UNIQUE FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = '" + db +
                          "' AND TABLE_NAME = 'PEOPLE_DBF' AND SEQ_IN_INDEX = 1 ORDER BY INDEX_NAME"),
              "PRIMARY\t0\nqv_k1_i\t0\nqv_k2_i\t1\n");
}

}  // namespace
}  // namespace qv::test
