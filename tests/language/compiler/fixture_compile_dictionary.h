// A small data dictionary behind the compiler's interface: a keyed file CUST and an xBase
// table ORD.
#pragma once

#include <cstring>
#include <map>
#include <string>

#include "language/compiler/program_target.h"

namespace qv::test {

// Names are matched exactly as stored, in upper case, and a failed lookup returns false and leaves
// out untouched.
class FixtureCompileDictionary final : public lang::CompileDictionary {
public:
    FixtureCompileDictionary() {
        // The positions are written by hand and have to follow the internal sizes: 4 bytes of
        // CUSTNO put CUSTNAME at 4, and its 30 bytes put BALANCE at 34.
        add("CUSTNO", 'R', 10, 4, 0, "CUST", 0);
        add("CUSTNAME", 'A', 30, 30, 0, "CUST", 4, /*upcase=*/true);
        add("BALANCE", 'N', 12, 8, 2, "CUST", 34);
        // An xBase field is located by its start, 7 here, which is given outright and not worked
        // out from other fields.
        add("ORDQTY", 'I', 5, 2, 0, "ORD", 0, false, /*xbase=*/true, 7);
        keys_["CUSTNO"] = {1, "CUST"};
    }
    bool findField(std::string_view name, Field& out) const override {
        auto it = fields_.find(std::string(name));
        if (it == fields_.end()) return false;
        out = it->second;
        return true;
    }
    bool findKey(std::string_view name, Key& out) const override {
        auto it = keys_.find(std::string(name));
        if (it == keys_.end()) return false;
        out = it->second;
        return true;
    }

private:
    void add(const std::string& name, char typ, std::int32_t dsize, std::int32_t isize, std::uint8_t dec,
             const std::string& buffer, std::uint32_t pos, bool upcase = false, bool xbase = false,
             std::uint16_t dbfStart = 0) {
        Field f;
        // Names are padded with blanks and have no terminator. The copy below relies on the name
        // being no longer than Name.
        std::memset(f.spec.Name, ' ', sizeof f.spec.Name);
        std::memcpy(f.spec.Name, name.data(), name.size());
        f.spec.Typ = typ;
        f.spec.Dsize = dsize;
        f.spec.Isize = isize;
        f.spec.Dec = dec;
        f.spec.Pos = pos;
        f.spec.UpcaseFlg = upcase;
        f.spec.FileFld = true;
        f.bufferName = buffer;
        f.xbase = xbase;
        f.dbfStart = dbfStart;
        // A name added twice keeps the later definition.
        fields_[name] = f;
    }
    std::map<std::string, Field> fields_;
    std::map<std::string, Key> keys_;
};

}  // namespace qv::test
