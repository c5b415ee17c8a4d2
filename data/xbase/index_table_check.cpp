// The index compared with its table at open: damage that keeps LMDB's own order (a key's
// bytes changed in place, an entry lost or added) passes the page check but would make finds
// miss records or return the wrong ones.
#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <string_view>

#include "data/filecheck/checked_version.h"
#include "data/xbase/table_internals.h"

namespace qv::data::xbase {

namespace {

// Tables larger than this are not read whole at open (opening stays fast); their index is
// compared on request.
constexpr std::uint64_t kCompareAtOpenLimit = std::uint64_t(64) << 20;

std::int64_t nanoseconds(const timespec& t) { return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; }

// The version of the pair: the table's own, with the index's folded into the place a
// snapshot's id takes, so that a change to either file compares them again.
filecheck::FileVersion pairVersion(const struct stat& dbf, const struct stat& mdx) {
    auto mix = [](std::uint64_t h, std::uint64_t v) {
        h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        return h;
    };
    std::uint64_t folded = 0;
    for (std::uint64_t v : {std::uint64_t(mdx.st_dev), std::uint64_t(mdx.st_ino), std::uint64_t(mdx.st_size),
                            std::uint64_t(nanoseconds(mdx.st_mtim)), std::uint64_t(nanoseconds(mdx.st_ctim))})
        folded = mix(folded, v);
    return filecheck::versionOf(dbf, folded);
}

}  // namespace

bool SharedTable::indexMatchesTable(std::string& why) {
    if (!index) return true;
    struct stat dbf{}, mdx{};
    auto statBoth = [&] { return fstat(fd, &dbf) == 0 && ::stat(mdxPath.c_str(), &mdx) == 0; };
    if (!statBoth()) return true;
    if (std::uint64_t(dbf.st_size) > kCompareAtOpenLimit) return true;
    // Once per version of the two files, by any process: the stamp beside the table says so.
    if (filecheck::checkedBefore(dbfPath.string(), pairVersion(dbf, mdx))) return true;
    // A version is stamped only when both files were last changed before a reading of the
    // file system's clock taken before the version was read: any later write, even within the
    // same tick, then changes what the stamp holds. The table library's own writes need not
    // drop the stamp: a writing session changes both files at its first write (the header's
    // date, the index's writer count), and none can start while this holds the writer lock.
    const std::int64_t now = filecheck::fileSystemNow(dbfPath.string());
    if (!statBoth()) return true;
    const filecheck::FileVersion version = pairVersion(dbf, mdx);
    const bool settled = nanoseconds(dbf.st_ctim) < now && nanoseconds(mdx.st_ctim) < now;
    // Each record's key per tag, by record number (none where the filter leaves it out); a
    // unique tag holds one entry per distinct key.
    const std::uint32_t count = recordCount();
    using Keys = std::vector<std::optional<std::string>>;
    std::vector<Keys> keyOf(tags.size(), Keys(count + std::size_t{1}));
    std::vector<std::size_t> keyed(tags.size(), 0);
    std::vector<char> rec(header.recordLength);
    for (std::uint32_t r = 1; r <= count; ++r) {
        if (!readRecord(r, rec.data())) {
            why = "record " + std::to_string(r) + " cannot be read";
            return false;
        }
        auto keys = keysOf(rec.data());
        for (std::size_t t = 0; t < keys.size() && t < keyOf.size(); ++t)
            if (keys[t]) {
                keyOf[t][r] = std::move(*keys[t]);
                ++keyed[t];
            }
    }
    for (std::size_t t = 0; t < keyOf.size() && t < index->tags().size(); ++t) {
        const int tag = static_cast<int>(t);
        const StoredTag& st = index->tags()[t];
        std::size_t wanted = keyed[t];
        if (st.unique) {
            std::vector<std::string_view> distinct;
            for (const auto& k : keyOf[t])
                if (k) distinct.push_back(*k);
            std::sort(distinct.begin(), distinct.end());
            wanted = static_cast<std::size_t>(std::unique(distinct.begin(), distinct.end()) - distinct.begin());
        }
        std::size_t found = 0;
        for (auto e = index->first(tag); e && found <= wanted; e = index->after(tag, *e), ++found) {
            const bool known = e->recNo >= 1 && e->recNo <= count && keyOf[t][e->recNo];
            if (!known || *keyOf[t][e->recNo] != e->key) {
                why = "the tag " + st.name + " holds a key that record " + std::to_string(e->recNo) + " does not have";
                return false;
            }
        }
        if (found != wanted) {
            why = "the tag " + st.name + " holds " + std::to_string(found) + (found > wanted ? " or more" : "") +
                  " keys where the table has " + std::to_string(wanted);
            return false;
        }
    }
    if (settled) filecheck::rememberChecked(dbfPath.string(), version);
    return true;
}

}  // namespace qv::data::xbase
