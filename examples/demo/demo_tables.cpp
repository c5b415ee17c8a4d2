// demo_tables: builds the example's data dictionary (through the dictionary builder) with its
// three xBase files, and creates those tables in the data directory with their sample data:
// the customers and the products; the invoices start empty and are written by the program.
//   demo_tables DICTDIR DATADIR

#include "data/dictionary/dictionary_builder.h"
#include "data/xbase/table_library.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace xb = qv::data::xbase;
using qv::data::DictFieldDef;
using qv::data::DictFileDef;
using qv::data::DictKeySegmentDef;

struct Column {
    const char* name;
    char type;  // dictionary type: A or N
    int size;
    int dec;
};

struct Table {
    const char* buffName;
    const char* fileName;
    std::vector<Column> columns;
    const char* keyName;
    const char* keyField;
    std::vector<std::vector<std::string>> rows;  // sample data, one text per column
};

const std::vector<Table>& tables() {
    static const std::vector<Table> t = {
        {"CUSTOMER",
         "CUSTOMER",
         {{"CUSTNO", 'A', 4, 0}, {"CUSTNAME", 'A', 20, 0}, {"CUSTDISC", 'N', 6, 2}},
         "CUSTKEY",
         "CUSTNO",
         {{"C001", "Acme Tools", "10"}, {"C002", "Bolt & Co", "0"}, {"C003", "Crane Supply", "5"}}},
        {"PRODUCT",
         "PRODUCT",
         {{"PRODNO", 'A', 4, 0}, {"PRODDESC", 'A', 20, 0}, {"PRODPRICE", 'N', 10, 2}},
         "PRODKEY",
         "PRODNO",
         {{"P10", "Hammer", "12.50"},
          {"P20", "Wrench set", "34.90"},
          {"P30", "Cordless drill", "89.00"},
          {"P40", "Screws, box of 200", "4.25"}}},
        {"INVOICE",
         "INVOICE",
         {{"INVNO", 'A', 4, 0},
          {"INVCUST", 'A', 4, 0},
          {"INVLINES", 'N', 3, 0},
          {"INVSUB", 'N', 10, 2},
          {"INVDISC", 'N', 10, 2},
          {"INVTAX", 'N', 10, 2},
          {"INVTOTAL", 'N', 10, 2}},
         "INVKEY",
         "INVNO",
         {}},
    };
    return t;
}

qv::data::DictionaryContent content() {
    qv::data::DictionaryContent c;
    for (const Table& t : tables()) {
        DictFileDef f;
        f.buffName = t.buffName;
        f.fileName = t.fileName;
        f.compCode = "C  ";
        f.recType = 'C';
        for (const Column& col : t.columns) {
            DictFieldDef d;
            d.name = col.name;
            d.type = col.type;
            d.size = col.size;
            d.dec = col.dec;
            f.fields.push_back(d);
        }
        DictKeySegmentDef k;
        k.keyName = t.keyName;
        k.keyNum = 1;
        k.field = t.keyField;
        k.unique = true;
        f.segments.push_back(k);
        c.files.push_back(f);
    }
    return c;
}

bool createTable(xb::CODE4* c4, const std::filesystem::path& dir, const Table& t) {
    std::vector<xb::FIELD4INFO> cols;
    for (const Column& col : t.columns) cols.push_back({col.name, col.type == 'A' ? 'C' : 'N', col.size, col.dec});
    const std::vector<xb::TAG4INFO> tags{{t.keyName, t.keyField, "", 0, 0}};
    const std::string file = (dir / (std::string(t.fileName) + ".DBF")).string();
    xb::DATA4* d = xb::d4create(c4, file, cols, tags);
    if (!d) {
        std::fprintf(stderr, "demo_tables: cannot create %s\n", file.c_str());
        return false;
    }
    bool ok = true;
    for (const auto& row : t.rows) {
        ok = ok && xb::d4appendStart(d, 0) == 0;
        for (std::size_t i = 0; ok && i < row.size(); ++i) {
            xb::FIELD4* f = xb::d4field(d, t.columns[i].name);
            ok = f && (t.columns[i].type == 'A' ? xb::f4assign(f, row[i]) : xb::f4assignDouble(f, std::stod(row[i]))) == 0;
        }
        ok = ok && xb::d4append(d) == 0;
    }
    xb::d4close(d);
    if (!ok) std::fprintf(stderr, "demo_tables: cannot fill %s\n", file.c_str());
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: demo_tables DICTDIR DATADIR\n");
        return 2;
    }
    const auto built = qv::data::buildDictionary(argv[1], content());
    if (!built.ok()) {
        std::fprintf(stderr, "demo_tables: %s\n", built.error().c_str());
        return 1;
    }
    std::error_code ec;
    std::filesystem::create_directories(argv[2], ec);
    xb::CODE4* c4 = xb::code4init();
    if (!c4) return 1;
    xb::code4safety(c4, 0);
    bool ok = true;
    for (const Table& t : tables()) ok = createTable(c4, argv[2], t) && ok;
    xb::code4initUndo(c4);
    if (!ok) return 1;
    std::printf("Example dictionary in %s, tables in %s\n", argv[1], argv[2]);
    return 0;
}
