// Opens a table whose index (.MDX) is damaged by fuzz input, reads it along every tag, then
// changes and appends a record. Input: bit 7 of the first byte cuts the index to the next two
// bytes' count of 256-byte units; then edits, each a 4-byte offset (taken modulo the index's
// size), a length byte and that many bytes written there. xbase_open damages only the meta
// pages; these edits reach every page.
//
// Whatever the index holds: a refused open gives an error, and a damaged index says so; an
// open table walks every tag within its record count, before and after the writes.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/xbase/table_library.h"
#include "tests/support/fuzz_damage.h"
#include "tests/support/fuzz_files.h"

using namespace qv::data::xbase;

namespace {

constexpr int kRecords = 60;

using qv::test::put;
using qv::test::slurp;

struct Workspace {
    std::filesystem::path dir;
    std::string dbf, dbt, mdx;
    Workspace() {
        // In memory where the machine has it: every open maps and walks the index.
        char shm[] = "/dev/shm/qvfuzz-mdx-XXXXXX";
        char tmp[] = "/tmp/qvfuzz-mdx-XXXXXX";
        const char* made = mkdtemp(shm);
        dir = made ? made : mkdtemp(tmp);
        CODE4* c4 = code4init();
        code4safety(c4, 0);
        const std::vector<FIELD4INFO> fields = {{"NAME", 'C', 12, 0}, {"QTY", 'N', 6, 1}, {"DUE", 'D', 8, 0}, {"NOTE", 'M', 10, 0}};
        const std::vector<TAG4INFO> tags = {{"NAME", "UPPER(NAME)", ".NOT. DELETED()", 0, 0},
                                            {"DUE", "DTOS(DUE)+STR(QTY,6,1)", "", r4unique, r4descending},
                                            {"QTY", "STR(QTY,6,1)", "", 0, 0}};
        DATA4* d = d4create(c4, (dir / "T.DBF").string(), fields, tags);
        for (int i = 0; i < kRecords && d; ++i) {
            d4appendStart(d, 0);
            d4blank(d);
            f4assign(d4field(d, "NAME"), "name" + std::to_string(i * 7 % 23));
            f4assignDouble(d4field(d, "QTY"), i % 9);
            f4assignLong(d4field(d, "DUE"), 2450000 + i);
            f4memoAssign(d4field(d, "NOTE"), std::string(static_cast<std::size_t>(i * 5), 'm'));
            d4append(d);
        }
        code4initUndo(c4);
        dbf = slurp(dir / "T.DBF");
        dbt = slurp(dir / "T.DBT");
        mdx = slurp(dir / "T.MDX");
    }
    ~Workspace() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

const std::string& damaged(const std::string& original, const std::uint8_t* data, std::size_t size) {
    return qv::test::damagedCopy(original, data, size, 256);
}

void walkTags(DATA4* d) {
    const long count = d4recCountDo(d);
    for (TAG4* tag = d4tagNext(d, nullptr); tag; tag = d4tagNext(d, tag)) {
        d4tagSelectP(d, tag);
        long steps = 0;
        for (int rc = d4top(d); rc == r4success; rc = d4skip(d, 1)) {
            if (++steps > count) std::abort();
            const long r = d4recNoLow(d);
            if (r < 1 || r > count) std::abort();
        }
        steps = 0;
        for (int rc = d4bottom(d); rc == r4success; rc = d4skip(d, -1))
            if (++steps > count) std::abort();
        (void)d4seek(d, "NAME1");
        (void)d4position(d);
        d4positionSet(d, 0.5);
    }
    d4tagSelectP(d, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Workspace ws;
    if (size < 1) return 0;
    qv::test::putUnlessSame(ws.dir / "T.DBF", ws.dbf);
    qv::test::putUnlessSame(ws.dir / "T.DBT", ws.dbt);
    put(ws.dir / "T.MDX", damaged(ws.mdx, data, size));
    std::error_code ec;
    std::filesystem::remove(ws.dir / "T.MDX-lock", ec);

    CODE4* c4 = code4init();
    DATA4* d = d4open(c4, (ws.dir / "T.DBF").string());
    if (!d) {
        const int error = code4errorCode(c4);
        if (error >= 0 || (error == e4index && code4errorCause(c4).empty())) std::abort();
        code4initUndo(c4);
        return 0;
    }
    walkTags(d);
    if (d4go(d, 3) == r4success) {
        f4assign(d4field(d, "NAME"), "changed");
        d4write(d, -1);
    }
    d4appendStart(d, 0);
    d4blank(d);
    f4assign(d4field(d, "NAME"), "added");
    f4assignLong(d4field(d, "DUE"), 2460000);
    d4append(d);
    walkTags(d);
    d4close(d);
    code4initUndo(c4);
    return 0;
}
