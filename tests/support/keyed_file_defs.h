#pragma once
// Dictionary entries for the small data files the transaction and concurrency tests use: two
// text columns, the first the file's unique key. Header only (the entries are plain structs).

#include "data/dictionary/dictionary_builder.h"

#include <string>

namespace qv::test {

struct TwoColumnFile {
    std::string buffName, fileName;
    std::string keyField;
    int keySize = 8;
    std::string nameField;
    int nameSize = 20;
    std::string keyName;
    bool table = false;    // an xBase table (else a keyed file of company code B01)
    std::string location;  // the file's directory in the dictionary; empty: beside the settings
};

inline data::DictFileDef twoColumnFile(const TwoColumnFile& t) {
    data::DictFileDef f;
    f.buffName = t.buffName;
    f.fileName = t.fileName;
    f.compCode = t.table ? "C  " : "B01";
    f.recType = t.table ? 'C' : 'B';
    f.location = t.location;
    data::DictFieldDef key, name;
    key.name = t.keyField;
    key.size = t.keySize;
    name.name = t.nameField;
    name.size = t.nameSize;
    f.fields = {key, name};
    data::DictKeySegmentDef seg;
    seg.keyName = t.keyName;
    seg.field = t.keyField;
    seg.unique = true;
    f.segments = {seg};
    return f;
}

// The commit tests' three files in DATA: CUSTOMER and ORDERS keyed, CLIENTS a table.
inline data::DictionaryContent commitTestFiles() {
    data::DictionaryContent c;
    c.files = {twoColumnFile({"CUST", "CUSTOMER", "CUSTNO", 8, "CUSTNAME", 12, "CUSTKEY", false, "DATA"}),
               twoColumnFile({"ORD", "ORDERS", "ORDNO", 6, "ORDCUST", 12, "ORDKEY", false, "DATA"}),
               twoColumnFile({"CLI", "CLIENTS", "CLINO", 4, "CLINAME", 12, "CLIKEY", true, "DATA"})};
    return c;
}

}  // namespace qv::test
