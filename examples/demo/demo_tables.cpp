// demo_tables: fills the example's customer and product tables (made by qvdictbuild from
// FILES.TXT) with their sample rows; the invoices start empty and are written by the program.
//   demo_tables DATADIR

#include "data/xbase/table_library.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace xb = qv::data::xbase;

// Entry i of each row belongs to columns[i], so a row must not be longer than `columns`. The file
// name has no extension; fill adds ".DBF".
struct Table {
    const char* fileName;
    std::vector<const char*> columns;
    std::vector<std::vector<std::string>> rows;  // one text per column
};

const std::vector<Table>& tables() {
    static const std::vector<Table> t = {
        {"CUSTOMER",
         {"CUSTNO", "CUSTNAME", "CUSTDISC"},
         {{"C001", "Acme Tools", "10"}, {"C002", "Bolt & Co", "0"}, {"C003", "Crane Supply", "5"}}},
        {"PRODUCT",
         {"PRODNO", "PRODDESC", "PRODPRICE"},
         {{"P10", "Hammer", "12.50"},
          {"P20", "Wrench set", "34.90"},
          {"P30", "Cordless drill", "89.00"},
          {"P40", "Screws, box of 200", "4.25"}}},
    };
    return t;
}

// Once a step fails, `ok` keeps the remaining fields and records from being touched, yet the table
// is still closed and the failure reported. The library calls tested here count as successful when
// they return 0.
bool fill(xb::CODE4* c4, const std::filesystem::path& dir, const Table& t) {
    const std::string file = (dir / (std::string(t.fileName) + ".DBF")).string();
    xb::DATA4* d = xb::d4open(c4, file);
    if (!d) {
        std::fprintf(stderr, "demo_tables: cannot open %s\n", file.c_str());
        return false;
    }
    bool ok = true;
    for (const auto& row : t.rows) {
        ok = ok && xb::d4appendStart(d, 0) == 0;
        for (std::size_t i = 0; ok && i < row.size(); ++i) {
            // A column the table does not have gives a null field, which ends the filling as a
            // failure.
            xb::FIELD4* f = xb::d4field(d, t.columns[i]);
            const bool number = f && xb::f4type(f) == 'N';
            // Numeric fields are assigned as doubles, so "12.50" goes in as 12.5. std::stod throws
            // on text that does not start with a number, so sample values for such columns must be
            // numeric.
            ok = f && (number ? xb::f4assignDouble(f, std::stod(row[i])) : xb::f4assign(f, row[i])) == 0;
        }
        ok = ok && xb::d4append(d) == 0;
    }
    xb::d4close(d);
    if (!ok) std::fprintf(stderr, "demo_tables: cannot fill %s\n", file.c_str());
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: demo_tables DATADIR\n");
        return 2;
    }
    xb::CODE4* c4 = xb::code4init();
    if (!c4) return 1;
    xb::code4safety(c4, 0);
    bool ok = true;
    // fill stands left of `&&` so that it runs for each table even after an earlier one failed.
    for (const Table& t : tables()) ok = fill(c4, argv[1], t) && ok;
    // The library is released before the result is looked at, so both outcomes pass through it.
    xb::code4initUndo(c4);
    if (!ok) return 1;
    std::printf("Example tables filled in %s\n", argv[1]);
    return 0;
}
