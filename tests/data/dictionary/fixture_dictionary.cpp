/*
 * Describes in memory the dictionary that tests hand to buildDictionary: seven files with their
 * fields and keys, two defined fields and two stored files. The files differ in record type, field
 * types and key shapes so that each covers other cases. Tests assert exact offsets, sizes, names
 * and key numbers from this content, so changing or reordering an entry can break them. The build
 * options below swap the column names and leave the content alone.
 */
#include "fixture_dictionary.h"

// Designated initialisers leave the rest of each definition at its defaults on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace qv::test {

using data::DictFieldDef;
using data::DictFileDef;
using data::DictKeySegmentDef;

data::DictionaryContent fixtureContent() {
    data::DictionaryContent c;

    DictFileDef cust;
    cust.buffName = "CUST";
    cust.fileName = "CUSTOMER";
    cust.compCode = "B01";
    cust.recType = 'B';
    cust.location = "DATA";
    // The order fixes the offsets: CUSTNO at 0, CUSTNAME at 8, BALANCE at 38 and, as BALANCE is
    // stored in 8 bytes, CUSTMEMO at 46.
    cust.fields = {{.name = "CUSTNO", .type = 'A', .size = 8},
                   {.name = "CUSTNAME", .type = 'A', .size = 30, .upcase = true},
                   {.name = "BALANCE", .type = 'N', .size = 10, .dec = 2},
                   {.name = "CUSTMEMO", .type = 'M', .size = 12, .hType = ' '}};
    // The names overlap on purpose: CUST begins CUSTNAMEKEY and both customer name fields, which
    // lets the tests show that a prefix does not match.
    cust.segments = {{.keyName = "CUST", .keyNum = 1, .field = "CUSTNO", .unique = true},
                     {.keyName = "CUSTNAMEKEY", .keyNum = 2, .field = "CUSTNAME"}};
    c.files.push_back(cust);

    DictFileDef inv;
    inv.buffName = "INV";
    inv.fileName = "INVOICE";
    inv.compCode = "C  ";
    inv.recType = 'C';
    // Covers three array settings: 0, 1 and 12 elements. INVNO alone has no short name.
    inv.fields = {{.name = "INVNO", .type = 'A', .size = 6, .arrayEle = 0},
                  {.name = "INVDUE", .type = 'D', .size = 8, .arrayEle = 1, .shortName = "DUE"},
                  {.name = "INVAMT", .type = 'N', .size = 9, .dec = 2, .arrayEle = 12, .shortName = "AMT"}};
    // Two segments with the same name and number form one key, on INVNO and then INVDUE.
    inv.segments = {{.keyName = "INVKEY", .keyNum = 1, .field = "INVNO"},
                    {.keyName = "INVKEY", .keyNum = 1, .field = "INVDUE"}};
    c.files.push_back(inv);

    DictFileDef prices;
    prices.buffName = "PRICES";
    prices.fileName = "PRICES";
    prices.compCode = "C  ";
    prices.recType = 'C';
    // This file has no keys. LONGNAME10 already fills the ten characters a dBase field name may
    // have, while its twelve elements still need telling apart.
    prices.fields = {{.name = "PRCODE", .type = 'A', .size = 10},
                     {.name = "PRSIZES", .type = 'A', .size = 5, .arrayEle = 2, .shortName = "SIZES"},
                     {.name = "PRPRICE", .type = 'N', .size = 10, .dec = 2, .arrayEle = 3, .shortName = "PRICE"},
                     {.name = "PRLONG", .type = 'A', .size = 2, .arrayEle = 12, .shortName = "LONGNAME10"}};
    c.files.push_back(prices);

    DictFileDef kt;
    kt.buffName = "KT";
    kt.fileName = "KEYTYPES";
    kt.compCode = "C  ";
    kt.recType = 'C';
    // One field for each of six types. The keys below use them all: the first joins text and date,
    // and the others take one field each, with descending, unique and ignoreCase among them.
    kt.fields = {{.name = "KTNAME", .type = 'A', .size = 20, .shortName = "NAME"},
                 {.name = "KTDUE", .type = 'D', .size = 8, .shortName = "DUE"},
                 {.name = "KTQTY", .type = 'N', .size = 7, .dec = 2, .shortName = "QTY"},
                 {.name = "KTFLAG", .type = 'L', .size = 1, .shortName = "FLAG"},
                 {.name = "KTTIME", .type = 'T', .size = 8, .shortName = "TM"},
                 {.name = "KTCNT", .type = 'I', .size = 5, .shortName = "CNT"}};
    kt.segments = {{.keyName = "KTNAMEDUE", .keyNum = 1, .field = "KTNAME"},
                   {.keyName = "KTNAMEDUE", .keyNum = 1, .field = "KTDUE"},
                   {.keyName = "KTQTYKEY", .keyNum = 2, .field = "KTQTY", .descending = true, .unique = true},
                   {.keyName = "KTFLAGKEY", .keyNum = 3, .field = "KTFLAG", .ignoreCase = true},
                   {.keyName = "KTTIMEKEY", .keyNum = 4, .field = "KTTIME"},
                   {.keyName = "KTCNTKEY", .keyNum = 5, .field = "KTCNT"}};
    c.files.push_back(kt);

    DictFileDef wide;
    wide.buffName = "WIDE";
    wide.fileName = "WIDEKEY";
    wide.compCode = "C  ";
    wide.recType = 'C';
    // Makes 24 two-byte fields with a key on each. For i = 3 the field is WIDEW3, its short name
    // W3, and its key WIDEKEY3 with number 3.
    for (int i = 1; i <= 24; ++i) {
        const std::string n = "W" + std::to_string(i);
        wide.fields.push_back({.name = "WIDE" + n, .type = 'A', .size = 2, .shortName = n});
        wide.segments.push_back({.keyName = "WIDEKEY" + std::to_string(i), .keyNum = i, .field = "WIDE" + n});
    }
    c.files.push_back(wide);

    DictFileDef notes;
    notes.buffName = "NOTES";
    notes.fileName = "NOTES";
    notes.compCode = "B01";
    notes.recType = 'B';
    notes.fields = {{.name = "NOTEID", .type = 'A', .size = 4}, {.name = "NOTETEXT", .type = 'M', .size = 12}};
    notes.segments = {{.keyName = "NOTEKEY", .keyNum = 1, .field = "NOTEID", .unique = true}};
    c.files.push_back(notes);

    DictFileDef lines;
    lines.buffName = "LINES";
    lines.fileName = "LINES";
    lines.compCode = "TXT";
    lines.recType = 'X';
    // The only file here that states its record size, and its single field fills all 80
    // characters.
    lines.recSize = 80;
    lines.fields = {{.name = "LINETEXT", .type = 'A', .size = 80}};
    c.files.push_back(lines);

    // Walking tests expect TOTAL first, USERNAME last and nothing between, so a third entry would
    // change their results.
    c.definedFields = {{.name = "TOTAL", .type = 'N', .size = 12, .dec = 2, .upcase = false},
                       {.name = "USERNAME", .type = 'A', .size = 20, .upcase = true}};
    c.storeFiles = {{"MENU", "RWN", "menu bytes"}, {"PAYROLL", "SRC", "source text"}};
    return c;
}

data::DictBuildOptions oddColumnNames() {
    data::DictBuildOptions o;
    // Only the column's position j is used, so column 3 is Q3Z in every table and a search by the
    // usual column name finds nothing.
    o.columnName = [](const std::string&, int j, const std::string&) { return "Q" + std::to_string(j) + "Z"; };
    return o;
}

}  // namespace qv::test
