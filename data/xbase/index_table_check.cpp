// The index compared with its table at open: damage that keeps LMDB's own order (a key's
// bytes changed in place, an entry lost or added) passes the page check but would make finds
// miss records or return the wrong ones.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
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
    // Each record's key per tag, kept flat (a tag's keys are at most its key length): a
    // table of a million records is compared in well under a second.
    struct TagKeys {
        std::size_t width = 0;
        std::string bytes;                  // record r's key at (r - 1) * width
        std::vector<std::uint16_t> length;  // 0: no key (filtered out); else its length + 1
    };
    const std::uint32_t count = recordCount();
    const std::size_t tagCount = std::min(tags.size(), index->tags().size());
    std::vector<TagKeys> keyOf(tagCount);
    for (std::size_t t = 0; t < tagCount; ++t) {
        keyOf[t].width = static_cast<std::size_t>(std::max(index->tags()[t].keyLength, 0));
        keyOf[t].bytes.resize(keyOf[t].width * count);
        keyOf[t].length.assign(count, 0);
    }
    std::vector<char> rec(header.recordLength);
    for (std::uint32_t r = 1; r <= count; ++r) {
        if (!readRecord(r, rec.data())) {
            why = "record " + std::to_string(r) + " cannot be read";
            return false;
        }
        auto keys = keysOf(rec.data());
        for (std::size_t t = 0; t < keys.size() && t < tagCount; ++t) {
            if (!keys[t]) continue;
            TagKeys& k = keyOf[t];
            const std::size_t n = keys[t]->size();
            if (n > k.width || n >= 0xffff) {  // keys are cut to the tag's length: cannot happen
                why = "record " + std::to_string(r) + " has a key longer than the tag " + index->tags()[t].name + " holds";
                return false;
            }
            std::memcpy(k.bytes.data() + std::size_t(r - 1) * k.width, keys[t]->data(), n);
            k.length[r - 1] = static_cast<std::uint16_t>(n + 1);
        }
    }
    for (std::size_t t = 0; t < tagCount; ++t) {
        const int tag = static_cast<int>(t);
        const StoredTag& st = index->tags()[t];
        const TagKeys& k = keyOf[t];
        auto keyAt = [&](std::uint32_t r) {
            return std::string_view(k.bytes.data() + std::size_t(r - 1) * k.width, std::size_t(k.length[r - 1] - 1));
        };
        std::size_t keyed = 0;
        for (std::uint32_t r = 1; r <= count; ++r) keyed += k.length[r - 1] != 0;
        // Every entry is its record's key. A unique tag holds each distinct key once: its
        // entries' keys rise strictly, and a record without an entry has a key some entry holds.
        std::vector<std::uint8_t> entered(st.unique ? count : 0);
        std::size_t found = 0;
        std::string_view lastKey;
        std::string wrong;
        const bool walked = index->walk(tag, std::uint64_t(keyed) + 1, [&](std::string_view key, std::uint32_t recNo) {
            ++found;
            const bool has = recNo >= 1 && recNo <= count && k.length[recNo - 1] != 0;
            if (!has || keyAt(recNo) != key) {
                wrong = "the tag " + st.name + " holds a key that record " + std::to_string(recNo) + " does not have";
                return false;
            }
            if (st.unique) {
                if (found > 1 && !(key > lastKey)) {
                    wrong = "the tag " + st.name + " holds the key of record " + std::to_string(recNo) + " twice";
                    return false;
                }
                lastKey = key;
                entered[recNo - 1] = 1;
            }
            return true;
        });
        if (!wrong.empty()) {
            why = wrong;
            return false;
        }
        if (!walked) {
            why = "the tag " + st.name + " cannot be read";
            return false;
        }
        std::size_t wanted = keyed;
        if (st.unique) {
            // Records whose key an earlier record took: each must find its key in the tag.
            for (std::uint32_t r = 1; r <= count; ++r) {
                if (k.length[r - 1] == 0 || entered[r - 1]) continue;
                const std::string_view key = keyAt(r);
                const auto e = index->seek(tag, key);
                if (!e || e->key != key) {
                    why = "the tag " + st.name + " holds " + std::to_string(found) + " keys where the table has more";
                    return false;
                }
                --wanted;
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
