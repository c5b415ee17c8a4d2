/*
 * Reads FILELOC and FILEDICT back into file definitions in two passes. The first pass turns each
 * live FILELOC row into a file and notes its place under its buffer name. The second hangs each
 * FILEDICT row on the file with the same buffer name, so FILELOC has to be read first. A table
 * that cannot be opened ends the read with a reason instead of a partial list.
 */
#include "data/dictionary/dictionary_reader.h"

#include "data/xbase/table_library.h"

#include <map>
#include <set>

namespace qv::data {

namespace fs = std::filesystem;
namespace xb = xbase;

namespace {

std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

// Closes its table at the end of the scope. A Table has to be declared after the library object,
// so that it is closed before the library shuts down.
struct Table {
    xb::DATA4* d = nullptr;
    ~Table() {
        if (d) xb::d4close(d);
    }
    // A column the table lacks reads as empty text, and in number() as 0, so it does not stop the
    // read.
    std::string text(const char* column) const {
        xb::FIELD4* f = xb::d4field(d, column);
        return f ? trimmed(xb::f4str(f)) : std::string();
    }
    int number(const char* column) const {
        xb::FIELD4* f = xb::d4field(d, column);
        return f ? xb::f4int(f) : 0;
    }
};

}  // namespace

platform::Result<std::vector<DictFileDef>> readDescribedFiles(const fs::path& dir) {
    struct Library {
        xb::CODE4* c4 = xb::code4init();
        ~Library() {
            if (c4) xb::code4initUndo(c4);
        }
    } lib;
    if (!lib.c4) return platform::fail("the table library did not start");
    // With this off, a failed open just returns null, and the code below reports it.
    xb::code4errOpen(lib.c4, 0);
    std::vector<DictFileDef> files;
    std::map<std::string, std::size_t> byBuffer;
    {
        Table loc;
        loc.d = xb::d4open(lib.c4, (dir / "FILELOC.DBF").string());
        if (!loc.d) return platform::fail("cannot read " + (dir / "FILELOC.DBF").string());
        // No tag selected: the rows come in record order and do not depend on an index.
        xb::d4tagSelectP(loc.d, nullptr);
        const std::set<std::string> own{"FILELOC", "FILEDICT", "FILEKNUM", "FILEDFLD", "FILEKEY", "FILEDBF", "ERRMSG"};
        for (int rc = xb::d4top(loc.d); rc == 0 && !xb::d4eof(loc.d); rc = xb::d4skip(loc.d, 1)) {
            if (xb::d4deleted(loc.d)) continue;
            DictFileDef f;
            f.buffName = loc.text("BUFFNAME");
            f.fileName = loc.text("FILENAME");
            // Kept untrimmed, because the blanks belong to the code, as in "C  ".
            f.compCode = xb::f4str(xb::d4field(loc.d, "COMPCODE"));
            f.recSize = loc.number("RECSIZE");
            const std::string type = loc.text("RECTYPE");
            f.recType = type.empty() ? 'B' : type[0];
            f.location = loc.text("LOCATION");
            f.description = loc.text("DESCRIPT");
            // Both tests are needed: an application file that shares a name such as ERRMSG but has
            // another code is kept.
            if (own.count(f.fileName) && trimmed(f.compCode) == "C") continue;
            byBuffer[f.buffName] = files.size();
            files.push_back(std::move(f));
        }
    }
    Table dict;
    dict.d = xb::d4open(lib.c4, (dir / "FILEDICT.DBF").string());
    if (!dict.d) return platform::fail("cannot read " + (dir / "FILEDICT.DBF").string());
    xb::d4tagSelectP(dict.d, nullptr);
    for (int rc = xb::d4top(dict.d); rc == 0 && !xb::d4eof(dict.d); rc = xb::d4skip(dict.d, 1)) {
        if (xb::d4deleted(dict.d)) continue;
        const auto it = byBuffer.find(dict.text("BUFFNAME"));
        // Rows of files left out above, the dictionary's own tables among them, find no entry and
        // are passed over.
        if (it == byBuffer.end()) continue;
        DictFieldDef field;
        field.name = dict.text("FIELDNAME");
        const std::string type = dict.text("TYPE");
        field.type = type.empty() ? 'A' : type[0];
        field.size = dict.number("SIZE");
        field.dec = dict.number("DEC");
        field.arrayEle = dict.number("ARRAYELE");
        field.offset = dict.number("OFFSET");
        field.upcase = dict.text("UPCASE") == "Y";
        files[it->second].fields.push_back(std::move(field));
    }
    return files;
}

}  // namespace qv::data
