#include "data/pagecheck/lmdb_page_check.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/bytes/byte_order.h"

namespace qv::data::pagecheck {

namespace {

using platform::loadU16;
using platform::loadU32;

// The on-disk layout of LMDB 0.9 pages, as far as the checks need it.
constexpr std::size_t kPageHeader = 16;  // pgno 8, pad 2, flags 2, lower 2, upper 2
constexpr std::size_t kNodeHeader = 8;   // lo 2, hi 2, flags 2, ksize 2
constexpr std::size_t kDbRecord = 48;    // pad 4, flags 2, depth 2, 4 counters 8 each, root 8
constexpr std::size_t kMetaDbs = kPageHeader + 24;           // after magic, version, address, map size
constexpr std::size_t kMetaLast = kMetaDbs + 2 * kDbRecord;  // last page, then transaction id
constexpr std::uint16_t kBranch = 0x01, kLeaf = 0x02, kOverflow = 0x04, kMeta = 0x08;
constexpr std::uint16_t kBigData = 0x01, kSubData = 0x02, kDupData = 0x04;
constexpr std::uint16_t kIntegerKey = 0x08;
constexpr std::uint64_t kInvalid = ~std::uint64_t{0};
constexpr std::uint32_t kMagic = 0xBEEFC0DE;

std::uint64_t le64(const std::uint8_t* p) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

std::size_t osPageSize() { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }

// One meta page in the first two pages `head`; nullopt when it is not a sound one.
std::optional<MetaInfo> metaAt(const std::uint8_t* head, int which, std::uint64_t fileSize) {
    const std::size_t psize = osPageSize();
    const std::uint8_t* p = head + which * psize;
    const std::uint8_t* m = p + kPageHeader;
    const std::uint64_t last = le64(p + kMetaLast);
    if (le64(p) != static_cast<std::uint64_t>(which) || !(loadU16(p + 10) & kMeta) || loadU32(m) != kMagic ||
        loadU32(m + 4) != 1 || loadU32(p + kMetaDbs) != psize || last < 1 || last >= fileSize / psize)
        return std::nullopt;
    for (int d = 0; d < 2; ++d) {
        const std::uint8_t* db = p + kMetaDbs + kDbRecord * d;
        const std::uint64_t root = le64(db + 40);
        if (loadU16(db + 6) > 32 || (root != kInvalid && (root < 2 || root > last))) return std::nullopt;
    }
    return MetaInfo{le64(p + kMetaLast + 8), last, fileSize};
}

enum class Tree { Free, Main, Sub };

class Walker {
public:
    Walker(const std::uint8_t* file, std::size_t size, std::size_t psize, std::uint64_t lastPage, std::uint64_t txnid)
        : f_(file), size_(size), psize_(psize), last_(lastPage), txnid_(txnid), seen_(lastPage + 1, false) {}

    // The free list and the main tree of one meta page (a copy of it), then the free pages:
    // LMDB hands a free page out again, so one that a tree still uses would be written over.
    bool snapshot(const std::uint8_t* meta, std::string& why) {
        if (!db(meta + kMetaDbs, Tree::Free, why) || !db(meta + kMetaDbs + kDbRecord, Tree::Main, why)) return false;
        std::vector<bool> listed(last_ + 1, false);
        for (const auto& [txn, pgno] : free_) {
            (void)txn;
            if (pgno < 2) return fail(why, "free page out of range");
            if (seen_[pgno]) return fail(why, "a free page is also in use");
            if (listed[pgno]) return fail(why, "a page is free twice");
            listed[pgno] = true;
        }
        return true;
    }

    bool reached(std::uint64_t pgno) const { return pgno < seen_.size() && seen_[pgno]; }
    std::uint64_t lastPage() const { return last_; }
    // The pages the transaction `txnid` freed, as its free-list entry names them.
    std::vector<std::uint64_t> freedBy(std::uint64_t txnid) const {
        std::vector<std::uint64_t> out;
        for (const auto& [txn, pgno] : free_)
            if (txn == txnid) out.push_back(pgno);
        return out;
    }

    bool db(const std::uint8_t* rec, Tree kind, std::string& why) {
        const std::uint16_t flags = loadU16(rec + 4);
        const std::uint16_t depth = loadU16(rec + 6);
        const std::uint64_t root = le64(rec + 40);
        // Key-order flags change how LMDB reads a tree; only the free list's integer keys are ours.
        if ((flags & 0x7E) != (kind == Tree::Free ? kIntegerKey : 0)) return fail(why, "unexpected database flags");
        if (root == kInvalid) return true;
        if (depth < 1 || depth > 32) return fail(why, "bad tree depth");
        return page(root, depth, kind, {}, {}, why);
    }

private:
    using Key = std::optional<std::string_view>;

    static bool fail(std::string& why, const char* what) {
        why = what;
        return false;
    }
    const std::uint8_t* at(std::uint64_t pgno) const { return f_ + pgno * psize_; }

    // LMDB's orders: integer keys by value, others byte by byte and then by length.
    static int compare(Tree kind, std::string_view a, std::string_view b) {
        if (kind == Tree::Free && a.size() == 8 && b.size() == 8) {
            std::uint64_t x, y;
            std::memcpy(&x, a.data(), 8);
            std::memcpy(&y, b.data(), 8);
            return x < y ? -1 : x > y;
        }
        const int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
        if (c) return c;
        return a.size() < b.size() ? -1 : a.size() > b.size();
    }

    bool claim(std::uint64_t pgno, std::uint64_t count, std::string& why) {
        if (pgno < 2 || count == 0 || pgno > last_ || count > last_ - pgno + 1 || (pgno + count) * psize_ > size_)
            return fail(why, "page number out of range");
        for (std::uint64_t p = pgno; p < pgno + count; ++p) {
            if (seen_[p]) return fail(why, "page reached twice");
            seen_[p] = true;
        }
        return true;
    }

    // The bytes of a node's data: in the page, or in the overflow pages it names.
    bool data(const std::uint8_t* node, const std::uint8_t* pageEnd, std::size_t dsize, std::uint16_t nflags,
              const std::uint8_t*& out, std::string& why) {
        const std::uint8_t* d = node + kNodeHeader + loadU16(node + 6);
        if (!(nflags & kBigData)) {
            if (d + dsize > pageEnd) return fail(why, "node runs past its page");
            out = d;
            return true;
        }
        if (d + 8 > pageEnd) return fail(why, "node runs past its page");
        const std::uint64_t op = le64(d);
        const std::uint64_t pages = (kPageHeader + dsize + psize_ - 1) / psize_;
        if (!claim(op, pages, why)) return false;
        const std::uint8_t* p = at(op);
        if (le64(p) != op || loadU16(p + 10) != kOverflow || loadU32(p + 12) < pages)
            return fail(why, "bad overflow page");
        out = p + kPageHeader;
        return true;
    }

    // Keys of the page lie in [lo, hi) and rise strictly: a step along the tree always moves on.
    bool page(std::uint64_t pgno, int depth, Tree kind, Key lo, Key hi, std::string& why) {
        if (!claim(pgno, 1, why)) return false;
        const std::uint8_t* p = at(pgno);
        const std::uint8_t* end = p + psize_;
        const std::uint16_t flags = loadU16(p + 10), lower = loadU16(p + 12), upper = loadU16(p + 14);
        if (le64(p) != pgno) return fail(why, "page number mismatch");
        // Exactly one kind and no other bit: LMDB's in-memory marks are never written, and a
        // page read as already dirty would be written in place, in the read-only map.
        const bool branch = flags == kBranch;
        const bool leaf = flags == kLeaf;
        if (!branch && !leaf) return fail(why, "bad page kind");
        if (branch != (depth > 1)) return fail(why, "tree depth does not match its pages");
        if (lower < kPageHeader || (lower - kPageHeader) % 2 || lower > upper || upper > psize_)
            return fail(why, "bad page bounds");
        const std::size_t keys = (lower - kPageHeader) / 2;
        if (keys == 0) return fail(why, "empty page in a tree");
        auto keyOf = [&](std::size_t i) {
            const std::uint8_t* node = p + loadU16(p + kPageHeader + 2 * i);
            return std::string_view(reinterpret_cast<const char*>(node + kNodeHeader), loadU16(node + 6));
        };
        for (std::size_t i = 0; i < keys; ++i) {
            const std::uint16_t off = loadU16(p + kPageHeader + 2 * i);
            if (off < upper || off + kNodeHeader > psize_) return fail(why, "node outside its page");
            const std::uint8_t* node = p + off;
            const std::uint16_t ksize = loadU16(node + 6);
            if (node + kNodeHeader + ksize > end || ksize > 511) return fail(why, "key runs past its page");
        }
        // A branch page's first key is not used: its child starts at the page's own bound.
        for (std::size_t i = branch ? 1 : 0; i < keys; ++i) {
            const std::string_view k = keyOf(i);
            if ((lo && compare(kind, k, *lo) < 0) || (hi && compare(kind, k, *hi) >= 0))
                return fail(why, "key outside its page's range");
            if (i > (branch ? 1u : 0u) && compare(kind, keyOf(i - 1), k) >= 0) return fail(why, "keys out of order");
        }
        for (std::size_t i = 0; i < keys; ++i) {
            const std::uint8_t* node = p + loadU16(p + kPageHeader + 2 * i);
            const std::uint16_t nflags = loadU16(node + 4);
            if (branch) {
                const std::uint64_t child =
                    loadU16(node) | (std::uint64_t{loadU16(node + 2)} << 16) | (std::uint64_t{nflags} << 32);
                const Key childLo = i == 0 ? lo : Key(keyOf(i));
                const Key childHi = i + 1 < keys ? Key(keyOf(i + 1)) : hi;
                if (!page(child, depth - 1, kind, childLo, childHi, why)) return false;
                continue;
            }
            if (nflags & kDupData) return fail(why, "unexpected duplicate data");
            const std::size_t dsize = loadU16(node) | (static_cast<std::size_t>(loadU16(node + 2)) << 16);
            const std::uint8_t* d = nullptr;
            if (!data(node, end, dsize, nflags, d, why)) return false;
            switch (kind) {
            case Tree::Free: {
                if (keyOf(i).size() != 8 || dsize < 8 || dsize % 8) return fail(why, "bad free list entry");
                const std::uint64_t n = le64(d);
                if (n * 8 + 8 != dsize) return fail(why, "bad free list length");
                std::uint64_t txn = 0;
                std::memcpy(&txn, keyOf(i).data(), 8);
                // Freed by a commit of this file, so from 1 to this one. LMDB reads the entry of
                // key 0 again and again as if never taken, and hands its pages out twice.
                if (txn < 1 || txn > txnid_) return fail(why, "free list entry of a commit the file never made");
                for (std::uint64_t k = 1; k <= n; ++k) {
                    const std::uint64_t pgno = le64(d + 8 * k);
                    if (pgno > last_) return fail(why, "free page out of range");
                    free_.emplace_back(txn, pgno);
                }
                break;
            }
            case Tree::Main:
                if (!(nflags & kSubData)) break;
                if (dsize != kDbRecord || (nflags & kBigData)) return fail(why, "bad sub-database record");
                if (!db(d, Tree::Sub, why)) return false;
                break;
            case Tree::Sub:
                if (nflags & kSubData) return fail(why, "unexpected nested database");
                break;
            }
        }
        return true;
    }

    const std::uint8_t* f_;
    std::size_t size_, psize_;
    std::uint64_t last_;
    std::uint64_t txnid_;  // the snapshot's commit
    std::vector<bool> seen_;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> free_;  // freeing transaction, page
};

std::uint64_t metaTxn(const std::uint8_t* meta) { return le64(meta + kMetaLast + 8); }

// LMDB writes transaction N's meta page into page N % 2, so the two pages hold ids one apart
// (both 0 before the first commit). Anything else is a meta page written by someone else.
bool metaPair(const MetaInfo& page0, const MetaInfo& page1) {
    if (page0.txnid == 0 && page1.txnid == 0) return true;
    if (page0.txnid % 2 != 0 || page1.txnid % 2 != 1) return false;
    return page0.txnid + 1 == page1.txnid || page1.txnid + 1 == page0.txnid;
}

// Every page of the older snapshot that the newer one no longer reaches was freed by the newer
// transaction. A newer meta page put together from older roots fails this: the pages the real
// last commit wrote are nobody's.
bool olderFitsNewer(const Walker& older, const Walker& newer, std::uint64_t newerTxn, std::string& why) {
    std::vector<std::uint64_t> freed = newer.freedBy(newerTxn);
    std::sort(freed.begin(), freed.end());
    for (std::uint64_t p = 2; p <= older.lastPage(); ++p) {
        if (!older.reached(p) || newer.reached(p)) continue;
        if (!std::binary_search(freed.begin(), freed.end(), p)) {
            why = "the meta pages do not belong together";
            return false;
        }
    }
    return true;
}

struct Mapped {
    const std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
    ~Mapped() {
        if (bytes) munmap(const_cast<std::uint8_t*>(bytes), size);
    }
};

}  // namespace

bool checkMeta(const std::filesystem::path& path, MetaInfo& info, std::string& why) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        why = std::string("cannot be read: ") + std::strerror(errno);
        return false;
    }
    const std::size_t psize = osPageSize();
    std::vector<std::uint8_t> head(2 * psize);
    bool paired = true;
    // Another process may be committing: it grows the file before it writes a meta page, so the
    // size is taken after the pages are read; a meta page read half-written is read again.
    for (int attempt = 0; attempt < 4; ++attempt) {
        struct stat st{};
        const bool read = pread(fd, head.data(), head.size(), 0) == static_cast<ssize_t>(head.size()) &&
                          fstat(fd, &st) == 0;
        if (!read) {
            ::close(fd);
            why = "too short";
            return false;
        }
        const auto size = static_cast<std::uint64_t>(st.st_size);
        const auto a = metaAt(head.data(), 0, size), b = metaAt(head.data(), 1, size);
        if (a && b && metaPair(*a, *b)) {
            ::close(fd);
            info = a->txnid >= b->txnid ? *a : *b;
            return true;
        }
        paired = !(a && b);
    }
    ::close(fd);
    // A meta page naming pages past the end is a truncated file; LMDB would map them.
    why = paired ? "meta pages damaged or the file is cut short" : "the meta pages disagree";
    return false;
}

bool checkPages(const std::filesystem::path& path, std::uint64_t txnid, std::string& why, bool* stale) {
    if (stale) *stale = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        why = std::string("cannot be read: ") + std::strerror(errno);
        return false;
    }
    struct stat st{};
    const std::size_t psize = osPageSize();
    if (fstat(fd, &st) != 0 || st.st_size < static_cast<off_t>(2 * psize)) {
        ::close(fd);
        why = "too short";
        return false;
    }
    Mapped map;
    map.size = static_cast<std::size_t>(st.st_size);
    void* m = mmap(nullptr, map.size, PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    if (m == MAP_FAILED) {
        why = std::string("cannot be read: ") + std::strerror(errno);
        return false;
    }
    map.bytes = static_cast<const std::uint8_t*>(m);
    auto staleness = [&] {
        if (stale) *stale = true;
        why = "the file changed while it was checked";
        return false;
    };
    const std::optional<MetaInfo> metas[2] = {metaAt(map.bytes, 0, map.size), metaAt(map.bytes, 1, map.size)};
    int chosen = -1;
    if (txnid) {
        // With a snapshot held, the other meta page may be a writer's and is not ours to judge.
        for (int i = 0; i < 2; ++i)
            if (metas[i] && metas[i]->txnid == txnid) chosen = i;
        if (chosen < 0) return staleness();
    } else {
        if (!metas[0] || !metas[1]) {
            why = "meta pages damaged or the file is cut short";
            return false;
        }
        if (!metaPair(*metas[0], *metas[1])) {
            why = "the meta pages disagree";
            return false;
        }
        chosen = metas[0]->txnid >= metas[1]->txnid ? 0 : 1;
    }
    // The walk works on a copy: a writer two commits on rewrites this meta page, and one read
    // while it was written names pages of the new tree with the old bounds.
    const std::uint8_t* page = map.bytes + chosen * psize;
    std::uint8_t copy[kMetaLast + 16];
    std::memcpy(copy, page, sizeof copy);
    // Rewritten between the look above and the copy, it names another snapshot, whose pages
    // may lie past the size measured: the caller takes a new snapshot instead.
    if (txnid && metaTxn(copy) != txnid) return staleness();
    Walker newer(map.bytes, map.size, psize, le64(copy + kMetaLast), metaTxn(copy));
    if (!newer.snapshot(copy, why)) {
        if (txnid && std::memcmp(copy, page, sizeof copy) != 0) return staleness();
        return false;
    }
    // The other meta page is the commit before: its pages stay as they were while a reader
    // holds the newer snapshot (LMDB reuses only what older snapshots freed), so its trees must
    // walk too and fit the newer ones. Rewritten meanwhile, a writer moved on and it is not ours.
    const int other = 1 - chosen;
    if (!metas[other] || metas[other]->txnid + 1 != metaTxn(copy)) return true;
    const std::uint8_t* otherPage = map.bytes + other * psize;
    std::uint8_t otherCopy[kMetaLast + 16];
    std::memcpy(otherCopy, otherPage, sizeof otherCopy);
    if (metaTxn(otherCopy) + 1 != metaTxn(copy)) return true;
    Walker older(map.bytes, map.size, psize, le64(otherCopy + kMetaLast), metaTxn(otherCopy));
    std::string otherWhy;
    if (older.snapshot(otherCopy, otherWhy) && olderFitsNewer(older, newer, metaTxn(copy), otherWhy)) return true;
    if (std::memcmp(otherCopy, otherPage, sizeof otherCopy) != 0) return true;
    why = "the previous commit's pages are damaged: " + otherWhy;
    if (otherWhy == "the meta pages do not belong together") why = otherWhy;
    return false;
}

}  // namespace qv::data::pagecheck
