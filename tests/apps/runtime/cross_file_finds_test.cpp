// A find whose key value is a field of another file, of every kind the value can come from
// (a keyed file's field, an xBase table's field, a defined field) into a keyed file and into
// an xBase table, by a program run by qv7runtime --batch.
#include "tests/apps/runtime/installation.h"

#include <gtest/gtest.h>

// Designated initialisers leave the rest of each definition at its defaults on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace qv::test {
namespace {

std::string describe(const ProcessResult& r) { return "exit " + std::to_string(r.exitCode) + "\n" + r.err + r.out; }

data::DictFileDef file(const char* buff, const char* name, char kind, std::vector<data::DictFieldDef> fields,
                       std::vector<data::DictKeySegmentDef> keys) {
    data::DictFileDef f;
    f.buffName = buff;
    f.fileName = name;
    f.compCode = kind == 'B' ? "B01" : "C  ";
    f.recType = kind;
    f.fields = std::move(fields);
    f.segments = std::move(keys);
    return f;
}

// Customers and products in a keyed file and in a table each; the orders that point at them
// in a keyed file and in a table.
data::DictionaryContent files() {
    data::DictionaryContent c;
    c.files.push_back(file("CUST", "CUSTOMER", 'B',
                           {{.name = "CUSTNO", .type = 'A', .size = 6}, {.name = "CUSTNAME", .type = 'A', .size = 12}},
                           {{.keyName = "CUSTKEY", .keyNum = 1, .field = "CUSTNO", .unique = true}}));
    c.files.push_back(file("PROD", "PRODUCT", 'B',
                           {{.name = "PRODNO", .type = 'R', .size = 4}, {.name = "PRODNAME", .type = 'A', .size = 12}},
                           {{.keyName = "PRODKEY", .keyNum = 1, .field = "PRODNO", .unique = true}}));
    c.files.push_back(file("CLI", "CLIENTS", 'C',
                           {{.name = "CLINO", .type = 'A', .size = 6}, {.name = "CLINAME", .type = 'A', .size = 12}},
                           {{.keyName = "CLIKEY", .keyNum = 1, .field = "CLINO", .unique = true}}));
    c.files.push_back(file("ORD", "ORDERS", 'B',
                           {{.name = "ORDNO", .type = 'A', .size = 4},
                            {.name = "ORDCUST", .type = 'A', .size = 6},
                            {.name = "ORDPROD", .type = 'R', .size = 4}},
                           {{.keyName = "ORDKEY", .keyNum = 1, .field = "ORDNO", .unique = true}}));
    c.files.push_back(file("SHP", "SHIPS", 'C',
                           {{.name = "SHPNO", .type = 'A', .size = 4},
                            {.name = "SHPCUST", .type = 'A', .size = 6},
                            {.name = "SHPPROD", .type = 'N', .size = 6}},
                           {{.keyName = "SHPKEY", .keyNum = 1, .field = "SHPNO", .unique = true}}));
    return c;
}

// Each row: the field holding the key value, the file searched, its key, the field shown.
TEST(CrossFileFinds, KeyValueFromEveryFieldKindFindsInEveryFileKind) {
    Installation inst;
    inst.describe(files());
    std::string src = R"(DEFINE HC, HP, HL, HO, HS TYPE R
DEFINE WANT TYPE A SIZE 6
DEFINE WANTNO TYPE R
OPENV "CUSTOMER" FNUM HC
OPENV "PRODUCT" FNUM HP
OPENV "CLIENTS.DBF" FNUM HL
OPENV "ORDERS" FNUM HO
OPENV "SHIPS.DBF" FNUM HS
CLR @HC
CUSTNO = "C1"
CUSTNAME = "keyed C1"
SAVE @HC NOCNF
CLR @HC
CUSTNO = "C2"
CUSTNAME = "keyed C2"
SAVE @HC NOCNF
CLR @HP
PRODNO = 7
PRODNAME = "keyed 7"
SAVE @HP NOCNF
CLR @HP
PRODNO = 8
PRODNAME = "keyed 8"
SAVE @HP NOCNF
CLR @HL
CLINO = "C1"
CLINAME = "table C1"
SAVE @HL NOCNF
CLR @HL
CLINO = "C2"
CLINAME = "table C2"
SAVE @HL NOCNF
CLR @HO
ORDNO = "O1"
ORDCUST = "C2"
ORDPROD = 8
SAVE @HO NOCNF
CLR @HS
SHPNO = "S1"
SHPCUST = "C2"
SHPPROD = 8
SAVE @HS NOCNF
WANT = "C2"
WANTNO = 8
FINDV F FNUM HO
FINDV F FNUM HS
TRACE START "FINDS.LOG"
)";
    struct Case {
        const char* from;   // the field holding the value
        const char* file;   // handle searched
        const char* key;
        const char* shown;
    };
    const Case cases[] = {
        {"ORDCUST", "HC", "CUSTKEY", "CUSTNAME"}, {"SHPCUST", "HC", "CUSTKEY", "CUSTNAME"},
        {"WANT", "HC", "CUSTKEY", "CUSTNAME"},    {"ORDCUST", "HL", "CLIKEY", "CLINAME"},
        {"SHPCUST", "HL", "CLIKEY", "CLINAME"},   {"WANT", "HL", "CLIKEY", "CLINAME"},
        {"ORDPROD", "HP", "PRODKEY", "PRODNAME"}, {"SHPPROD", "HP", "PRODKEY", "PRODNAME"},
        {"WANTNO", "HP", "PRODKEY", "PRODNAME"},
    };
    std::vector<std::string> expected;
    int n = 0;
    for (const Case& c : cases) {
        const std::string tag = "F" + std::to_string(++n);
        src += std::string("CLR @") + c.file + "\nFINDV M FNUM " + c.file + " KEY " + c.key + " VAL " + c.from +
               " ERR " + tag + "N\nTRACE WRITE \"" + c.from + " " + c.file + ": \" + " + c.shown + "\nGOTO " + tag +
               "E\n" + tag + "N: TRACE WRITE \"" + c.from + " " + c.file + ": not found\"\n" + tag + "E:\n";
        const std::string shownValue = std::string(c.file) == "HC" ? "keyed C2" : std::string(c.file) == "HL" ? "table C2" : "keyed 8";
        expected.push_back(std::string(c.from) + " " + c.file + ": " + shownValue);
    }
    src += "QUIT\n";
    const auto r = inst.compileAndRun("FINDS", src);
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_EQ(inst.logLines("FINDS.LOG"), expected) << r.err;
}

}  // namespace
}  // namespace qv::test
