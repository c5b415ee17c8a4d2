#pragma once
// A temporary data directory with a library handle, and a small customer table.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/xbase/table_library.h"
#include "tests/support/temp_dir.h"

namespace qv::data::xbase::test {

struct Library {
    CODE4* c4 = code4init();
    Library() { code4safety(c4, 0); }
    ~Library() { code4initUndo(c4); }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
};

class XbaseTest : public ::testing::Test {
protected:
    qv::test::TempDir dir;
    Library lib;

    std::string path(const std::string& name) const { return (dir.path() / name).string(); }

    // CUST: NAME C10, CITY C8, QTY N7.2, DUE D, OK L, NOTE M; tags NAME (UPPER, .NOT. DELETED()),
    // QTY (STR), DUEDESC (descending by date), CITYU (unique).
    DATA4* createCustomers(const std::string& name = "CUST.DBF") {
        const std::vector<FIELD4INFO> fields = {
            {"NAME", 'C', 10, 0}, {"CITY", 'C', 8, 0}, {"QTY", 'N', 7, 2}, {"DUE", 'D', 8, 0}, {"OK", 'L', 1, 0}, {"NOTE", 'M', 10, 0}};
        const std::vector<TAG4INFO> tags = {
            {"NAME", "UPPER(NAME)", ".NOT. DELETED()", 0, 0},
            {"QTY", "STR(QTY,7,2)", "", 0, 0},
            {"DUEDESC", "DTOS(DUE)", "", 0, r4descending},
            {"CITYU", "CITY", "", r4unique, 0},
        };
        DATA4* d = d4create(lib.c4, path(name), fields, tags);
        EXPECT_NE(d, nullptr) << code4errorCode(lib.c4);
        return d;
    }

    static int add(DATA4* d, const std::string& name, const std::string& city, double qty, long julian, bool ok) {
        // As the database-file object clears a buffer: recall, append start, blank.
        d4recall(d);
        d4changed(d, 0);
        d4appendStart(d, 0);
        d4blank(d);
        f4assign(d4field(d, "NAME"), name);
        f4assign(d4field(d, "CITY"), city);
        f4assignDouble(d4field(d, "QTY"), qty);
        f4assignLong(d4field(d, "DUE"), julian);
        f4assign(d4field(d, "OK"), ok ? "T" : "F");
        return d4append(d);
    }

    static std::string trimmed(std::string s) {
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
    static std::string name(DATA4* d) { return trimmed(f4str(d4field(d, "NAME"))); }

    // Names in the order of the selected tag (or record order).
    static std::vector<std::string> walk(DATA4* d) {
        std::vector<std::string> out;
        for (int rc = d4top(d); rc == r4success; rc = d4skip(d, 1)) out.push_back(name(d));
        return out;
    }
    bool journalsAreGone() const {
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            if (e.path().extension() == ".TBI") return false;
        return true;
    }
    static TAG4* tagNamed(DATA4* d, const std::string& n) {
        for (TAG4* t = d4tagDefault(d); t; t = d4tagNext(d, t))
            if (t4alias(t) == n) return t;
        return nullptr;
    }
};

}  // namespace qv::data::xbase::test
