// Opens tables built from fuzz input and reads everything in them. The first byte chooses
// the damaged file: 0 the table itself, 1 its memo file, 2 the meta pages of its index.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "data/xbase/table_library.h"
#include "tests/support/fuzz_files.h"

using namespace qv::data::xbase;

namespace {

using qv::test::put;
using qv::test::slurp;

// Builds one sound table with memo and index, and keeps the bytes of the three files as templates
// for the inputs to damage.
struct Workspace {
    std::filesystem::path dir;
    std::string dbfTemplate, dbtTemplate, mdxTemplate;
    Workspace() {
        // In memory where the machine has it: every open syncs, and a disk made that the cost.
        char shm[] = "/dev/shm/qvfuzz-xbase-XXXXXX";
        char tmp[] = "/tmp/qvfuzz-xbase-XXXXXX";
        // mkdtemp writes the final name into its argument, hence the char arrays, and returns null
        // on failure, which leads to the second directory.
        const char* made = mkdtemp(shm);
        dir = made ? made : mkdtemp(tmp);
        CODE4* c4 = code4init();
        code4safety(c4, 0);
        const std::vector<FIELD4INFO> fields = {{"NAME", 'C', 8, 0}, {"QTY", 'N', 6, 1}, {"DUE", 'D', 8, 0}, {"NOTE", 'M', 10, 0}};
        const std::vector<TAG4INFO> tags = {{"NAME", "UPPER(NAME)", ".NOT. DELETED()", 0, 0}, {"DUE", "DTOS(DUE)+STR(QTY,6,1)", "", r4unique, r4descending}};
        DATA4* d = d4create(c4, (dir / "T.DBF").string(), fields, tags);
        // Names repeat every seven rows, while date and quantity grow with i and keep the unique
        // tag free of duplicates. Memo lengths run from 0 to 1443.
        for (int i = 0; i < 40 && d; ++i) {
            d4appendStart(d, 0);
            d4blank(d);
            f4assign(d4field(d, "NAME"), "n" + std::to_string(i % 7));
            f4assignDouble(d4field(d, "QTY"), i);
            f4assignLong(d4field(d, "DUE"), 2450000 + i);
            f4memoAssign(d4field(d, "NOTE"), std::string(static_cast<std::size_t>(i * 37), 'm'));
            d4append(d);
        }
        // The library is shut down before the files are read, so that the templates are complete.
        code4initUndo(c4);
        dbtTemplate = slurp(dir / "T.DBT");
        mdxTemplate = slurp(dir / "T.MDX");
        dbfTemplate = slurp(dir / "T.DBF");
    }
    ~Workspace() {
        // The error_code form doesn't throw, as a destructor must not.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

void readEverything(CODE4* c4, const std::filesystem::path& table) {
    DATA4* d = d4open(c4, table.string());
    // Refusing a damaged table is a normal outcome.
    if (!d) return;
    for (int pass = 0; pass < 2; ++pass) {
        int steps = 0;
        // The step limit ends the walk even if damaged data makes it go round in circles.
        for (int rc = d4top(d); rc == r4success && steps < 1000; rc = d4skip(d, 1), ++steps)
            for (int j = 1; j <= d4numFields(d); ++j) {
                FIELD4* f = d4fieldJ(d, j);
                (void)f4str(f);
                (void)f4double(f);
                if (f4type(f) == 'M') (void)f4memoLen(f);
            }
        // Selected after the first walk, so the second pass walks with this tag.
        d4tagSelectP(d, d4tagDefault(d));
        d4seek(d, "N3");
        d4bottom(d);
        d4skip(d, -3);
        (void)d4position(d);
        d4positionSet(d, 0.5);
    }
    // Leaves nothing pending for the close to write.
    d4changed(d, 0);
    d4close(d);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Workspace ws;
    if (size < 1) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::error_code ec;
    // The remainder gives every first byte a case, so no input is wasted.
    switch (data[0] % 3) {
    case 0:
        put(ws.dir / "T.DBF", bytes);
        qv::test::putUnlessSame(ws.dir / "T.DBT", ws.dbtTemplate);
        std::filesystem::remove(ws.dir / "T.MDX", ec);
        break;
    case 1:
        // An earlier input may have left its bytes in any of the files, so each case settles all
        // three.
        qv::test::putUnlessSame(ws.dir / "T.DBF", ws.dbfTemplate);
        put(ws.dir / "T.DBT", bytes);
        qv::test::putUnlessSame(ws.dir / "T.MDX", ws.mdxTemplate);
        break;
    default: {
        // LMDB follows its own pages without checking them; we check the meta pages, which
        // are what the fuzz input replaces.
        std::string mdx = ws.mdxTemplate;
        // LMDB's two meta pages come first in the file, 8192 bytes with 4 KiB pages. A shorter
        // input replaces only its own length and the template's bytes follow.
        const std::size_t meta = std::min<std::size_t>(bytes.size(), 8192);
        mdx.replace(0, meta, bytes.substr(0, meta));
        qv::test::putUnlessSame(ws.dir / "T.DBF", ws.dbfTemplate);
        qv::test::putUnlessSame(ws.dir / "T.DBT", ws.dbtTemplate);
        put(ws.dir / "T.MDX", mdx);
        break;
    }
    }
    // A new handle for each input, so no error code carries over.
    CODE4* c4 = code4init();
    readEverything(c4, ws.dir / "T.DBF");
    code4initUndo(c4);
    return 0;
}
