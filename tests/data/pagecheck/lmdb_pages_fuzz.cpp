// Checks the pages of a keyed file damaged by fuzz input (keyed_damage.h reads the input),
// the walk that keeps a damaged file away from LMDB, without opening it: thousands of files a
// second, where keyed_open, which opens each one, manages dozens. Whatever the file holds,
// a file found unsound says why, and a walk of the newest snapshot agrees with the one that
// names its transaction.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "data/pagecheck/lmdb_page_check.h"
#include "tests/data/keyed/keyed_damage.h"

using namespace qv::test::keyed;
namespace pc = qv::data::pagecheck;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Workspace ws;
    if (size < 1) return 0;
    put(ws.file, damaged(ws, data, size));
    std::string why;
    pc::MetaInfo meta;
    if (!pc::checkMeta(ws.file, meta, why)) {
        if (why.empty()) std::abort();
        why.clear();
        if (pc::checkPages(ws.file, 0, why) || why.empty()) std::abort();
        return 0;
    }
    if (meta.lastPage >= meta.fileSize / 4096 || meta.lastPage < 1) std::abort();
    const bool newest = pc::checkPages(ws.file, 0, why);
    if (!newest && why.empty()) std::abort();
    std::string named;
    bool stale = false;
    const bool byTxn = pc::checkPages(ws.file, meta.txnid, named, &stale);
    if (stale || byTxn != newest) std::abort();
    return 0;
}
