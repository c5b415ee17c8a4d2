// The index compared with its table at open: damage that keeps LMDB's own order (a key's
// bytes changed in place, an entry lost or added) passes the page check but would make finds
// miss records or return the wrong ones.
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <tuple>

#include "data/xbase/table_internals.h"

namespace qv::data::xbase {

namespace {

// Tables larger than this are not read whole at open (opening stays fast); their index is
// compared on request.
constexpr std::uint64_t kCompareAtOpenLimit = std::uint64_t(64) << 20;

using Stamp = std::tuple<std::int64_t, std::int64_t, std::int64_t, std::int64_t>;

Stamp stampOf(const struct stat& dbf, const struct stat& mdx) {
    auto ns = [](const struct stat& s) { return std::int64_t(s.st_mtim.tv_sec) * 1000000000 + s.st_mtim.tv_nsec; };
    return {std::int64_t(dbf.st_size), ns(dbf), std::int64_t(mdx.st_size), ns(mdx)};
}

struct Compared {
    std::mutex mutex;
    std::map<std::pair<dev_t, ino_t>, Stamp> sound;
};
Compared& compared() {
    static Compared c;
    return c;
}

}  // namespace

bool SharedTable::indexMatchesTable(std::string& why) {
    if (!index) return true;
    struct stat dbf{}, mdx{};
    if (fstat(fd, &dbf) != 0 || ::stat(mdxPath.c_str(), &mdx) != 0) return true;
    if (std::uint64_t(dbf.st_size) > kCompareAtOpenLimit) return true;
    const auto id = std::make_pair(mdx.st_dev, mdx.st_ino);
    const Stamp stamp = stampOf(dbf, mdx);
    {
        std::lock_guard lock(compared().mutex);
        auto it = compared().sound.find(id);
        if (it != compared().sound.end() && it->second == stamp) return true;
    }
    // Each record's key per tag; a unique tag holds one entry per distinct key.
    std::vector<std::map<std::uint32_t, std::string>> keyOf(tags.size());
    const std::uint32_t count = recordCount();
    std::vector<char> rec(header.recordLength);
    for (std::uint32_t r = 1; r <= count; ++r) {
        if (!readRecord(r, rec.data())) {
            why = "record " + std::to_string(r) + " cannot be read";
            return false;
        }
        auto keys = keysOf(rec.data());
        for (std::size_t t = 0; t < keys.size() && t < keyOf.size(); ++t)
            if (keys[t]) keyOf[t].emplace(r, std::move(*keys[t]));
    }
    for (std::size_t t = 0; t < keyOf.size() && t < index->tags().size(); ++t) {
        const int tag = static_cast<int>(t);
        const StoredTag& st = index->tags()[t];
        std::size_t wanted = keyOf[t].size();
        if (st.unique) {
            std::vector<std::string> distinct;
            for (const auto& [r, k] : keyOf[t]) distinct.push_back(k);
            std::sort(distinct.begin(), distinct.end());
            wanted = static_cast<std::size_t>(std::unique(distinct.begin(), distinct.end()) - distinct.begin());
        }
        std::size_t found = 0;
        for (auto e = index->first(tag); e && found <= wanted; e = index->after(tag, *e), ++found) {
            const auto it = keyOf[t].find(e->recNo);
            if (it == keyOf[t].end() || it->second != e->key) {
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
    std::lock_guard lock(compared().mutex);
    compared().sound[id] = stamp;
    return true;
}

}  // namespace qv::data::xbase
