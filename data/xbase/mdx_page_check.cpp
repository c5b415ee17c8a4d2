#include "data/xbase/mdx_page_check.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "data/xbase/le_codec.h"

namespace qv::data::xbase {

namespace {

// The on-disk layout of LMDB 0.9 pages, as far as the walk needs it.
constexpr std::size_t kPageHeader = 16;   // pgno 8, pad 2, flags 2, lower 2, upper 2
constexpr std::size_t kNodeHeader = 8;    // lo 2, hi 2, flags 2, ksize 2
constexpr std::size_t kDbRecord = 48;     // pad 4, flags 2, depth 2, 4 counters 8 each, root 8
constexpr std::uint16_t kBranch = 0x01, kLeaf = 0x02, kOverflow = 0x04, kMeta = 0x08;
constexpr std::uint16_t kBigData = 0x01, kSubData = 0x02, kDupData = 0x04;
constexpr std::uint64_t kInvalid = ~std::uint64_t{0};

std::uint64_t le64(const std::uint8_t* p) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

enum class Tree { Free, Main, Sub };

class Walker {
public:
    Walker(const std::uint8_t* file, std::size_t size, std::size_t psize, std::uint64_t lastPage)
        : f_(file), size_(size), psize_(psize), last_(lastPage), seen_(lastPage + 1, false) {}

    bool db(const std::uint8_t* rec, Tree kind, std::string& why) {
        const std::uint16_t flags = loadU16(rec + 4);
        const std::uint16_t depth = loadU16(rec + 6);
        const std::uint64_t root = le64(rec + 40);
        // Key-order flags change how LMDB reads a tree; only the free list's integer keys are ours.
        const std::uint16_t orderFlags = flags & 0x7E;
        if (orderFlags != (kind == Tree::Free ? 0x08 : 0)) return fail(why, "unexpected database flags");
        if (root == kInvalid) return true;
        if (depth < 1 || depth > 32) return fail(why, "bad tree depth");
        return page(root, depth, kind, why);
    }

private:
    bool fail(std::string& why, const char* what) {
        why = what;
        return false;
    }
    const std::uint8_t* at(std::uint64_t pgno) const { return f_ + pgno * psize_; }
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
        if (le64(p) != op || !(loadU16(p + 10) & kOverflow) || loadU32(p + 12) < pages) return fail(why, "bad overflow page");
        out = p + kPageHeader;
        return true;
    }

    bool page(std::uint64_t pgno, int depth, Tree kind, std::string& why) {
        if (!claim(pgno, 1, why)) return false;
        const std::uint8_t* p = at(pgno);
        const std::uint8_t* end = p + psize_;
        const std::uint16_t flags = loadU16(p + 10), lower = loadU16(p + 12), upper = loadU16(p + 14);
        if (le64(p) != pgno) return fail(why, "page number mismatch");
        const bool branch = (flags & (kBranch | kLeaf | kOverflow | kMeta)) == kBranch;
        const bool leaf = (flags & (kBranch | kLeaf | kOverflow | kMeta)) == kLeaf;
        if (!branch && !leaf) return fail(why, "bad page kind");
        if (branch != (depth > 1)) return fail(why, "tree depth does not match its pages");
        if (lower < kPageHeader || (lower - kPageHeader) % 2 || lower > upper || upper > psize_) return fail(why, "bad page bounds");
        const std::size_t keys = (lower - kPageHeader) / 2;
        if (keys == 0) return fail(why, "empty page in a tree");
        for (std::size_t i = 0; i < keys; ++i) {
            const std::uint16_t off = loadU16(p + kPageHeader + 2 * i);
            if (off < upper || off + kNodeHeader > psize_) return fail(why, "node outside its page");
            const std::uint8_t* node = p + off;
            const std::uint16_t ksize = loadU16(node + 6), nflags = loadU16(node + 4);
            if (node + kNodeHeader + ksize > end || ksize > 511) return fail(why, "key runs past its page");
            if (branch) {
                const std::uint64_t child = loadU16(node) | (std::uint64_t{loadU16(node + 2)} << 16) |
                                            (std::uint64_t{nflags} << 32);
                if (!page(child, depth - 1, kind, why)) return false;
                continue;
            }
            if (nflags & kDupData) return fail(why, "unexpected duplicate data");
            const std::size_t dsize = loadU16(node) | (static_cast<std::size_t>(loadU16(node + 2)) << 16);
            const std::uint8_t* d = nullptr;
            if (!data(node, end, dsize, nflags, d, why)) return false;
            switch (kind) {
            case Tree::Free: {
                if (ksize != 8 || dsize < 8 || dsize % 8) return fail(why, "bad free list entry");
                const std::uint64_t n = le64(d);
                if (n * 8 + 8 != dsize) return fail(why, "bad free list length");
                for (std::uint64_t k = 1; k <= n; ++k)
                    if (le64(d + 8 * k) > last_) return fail(why, "free page out of range");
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
    std::vector<bool> seen_;
};

}  // namespace

bool checkIndexPages(const std::filesystem::path& path, std::string& why) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) { why = "index missing"; return false; }
    struct stat st{};
    const long psize = sysconf(_SC_PAGESIZE);
    if (fstat(fd, &st) != 0 || st.st_size < psize * 2) {
        ::close(fd);
        why = "index too short";
        return false;
    }
    const auto size = static_cast<std::size_t>(st.st_size);
    void* m = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    if (m == MAP_FAILED) { why = "index cannot be read"; return false; }
    const auto* f = static_cast<const std::uint8_t*>(m);
    bool ok = true;
    const std::uint8_t* newest = nullptr;
    std::uint64_t newestTxn = 0;
    for (int i = 0; i < 2 && ok; ++i) {
        const std::uint8_t* p = f + i * psize;
        const std::uint8_t* meta = p + kPageHeader;
        const std::uint64_t last = le64(meta + 24 + 2 * kDbRecord);
        ok = le64(p) == static_cast<std::uint64_t>(i) && (loadU16(p + 10) & kMeta) && loadU32(meta) == 0xBEEFC0DE &&
             loadU32(meta + 4) == 1 && loadU32(meta + 24) == static_cast<std::uint32_t>(psize) &&
             last < size / static_cast<std::uint64_t>(psize);
        const std::uint64_t txn = le64(meta + 24 + 2 * kDbRecord + 8);
        if (ok && (!newest || txn > newestTxn)) { newest = meta; newestTxn = txn; }
    }
    if (ok) {
        const std::uint64_t last = le64(newest + 24 + 2 * kDbRecord);
        Walker w(f, size, static_cast<std::size_t>(psize), last);
        ok = w.db(newest + 24, Tree::Free, why) && w.db(newest + 24 + kDbRecord, Tree::Main, why);
    } else {
        why = "bad meta page";
    }
    munmap(m, size);
    if (!ok) why = "index damaged: " + why;
    return ok;
}

}  // namespace qv::data::xbase
