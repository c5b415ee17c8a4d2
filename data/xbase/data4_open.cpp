// Opening, creating and closing tables; their tags.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <ctime>

#include "data/xbase/data4_helpers.h"
#include "data/xbase/table_files.h"
#include "platform/host.h"
#include "platform/locks/ofd_lock.h"

namespace qv::data::xbase {

namespace {

// Opens, creates and closes tables and hands out the tags and fields of an open one. Each open
// yields a DATA4 handle with its own record buffer over a SharedTable that several handles may
// share, and every handle built here is listed in its CODE4's tables until d4close removes and
// deletes it. d4create checks the whole description before it touches the disk, writes the table
// and its companion files, then goes through d4open like any other caller. Functions given a
// handle check it with isValidHandle first, except resetHandlesOf, which walks the list itself.
std::filesystem::path tablePath(std::string_view name) {
    std::filesystem::path p{std::string(name)};
    if (!p.has_extension()) p += ".DBF";
    return p;
}

}  // namespace

// The caller gets a raw pointer that lives until d4close deletes it; only the table behind it is
// reference counted.
DATA4* makeHandleFor(CODE4* c4, std::shared_ptr<SharedTable> table) {
    auto* d = new DATA4;
    d->code = c4;
    d->table = std::move(table);
    // One byte more than the record, kept at zero: a record of 20 bytes gets a buffer of 21, with
    // the terminator at index 20.
    d->record.assign(static_cast<std::size_t>(d->table->header.recordLength) + 1, ' ');
    d->record.back() = 0;
    // d4fieldJ and d4field hand out addresses inside this vector, so it must not grow once the
    // handle is in use.
    for (std::size_t i = 0; i < d->table->header.fields.size(); ++i) d->fields.push_back(FIELD4{d, static_cast<int>(i)});
    c4->tables.push_back(d);
    return d;
}

namespace {

// The cast to unsigned char in the lambda matters: isalnum is undefined for negative char values,
// which bytes above 127 can be.
bool validName(const std::string& n) {
    if (n.empty() || n.size() > 10) return false;
    return std::all_of(n.begin(), n.end(), [](unsigned char c) { return std::isalnum(c) || c == '_'; });
}

// On false, errno tells the cause. An existing file is emptied at once, so a failed write does not
// leave the old contents.
bool writeFile(const std::filesystem::path& p, const std::vector<std::uint8_t>& bytes) {
    const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        // write may take fewer bytes than asked, so the loop goes on from where the last call
        // stopped.
        const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w <= 0) break;
        done += static_cast<std::size_t>(w);
    }
    const int err = errno;
    ::close(fd);
    // Closing may overwrite errno, and the caller turns it into the error text.
    errno = err;
    return done == bytes.size();
}

// True when somebody has the table open now.
bool inUse(const std::filesystem::path& dbf) {
    const int fd = ::open(dbf.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // The lock belongs to the open file, not to the process, so this fresh descriptor also sees
    // tables opened elsewhere in the same process.
    const bool busy = platform::ofdIsLockedByOther(fd, lockbytes::kOpen, 1, platform::LockKind::Exclusive);
    ::close(fd);
    return busy;
}

}  // namespace

DATA4* d4open(CODE4* c4, std::string_view fileName) {
    if (!c4) return nullptr;
    int rc = 0;
    auto t = openShared(c4, tablePath(fileName), c4->accessMode, rc);
    if (!t) return nullptr;
    return makeHandleFor(c4, std::move(t));
}

// The clone shares the table and takes over the selected tag, but not the source's current record,
// unsaved edits or locks.
DATA4* d4openClone(DATA4* d) {
    if (!isValidHandle(d)) return nullptr;
    DATA4* c = makeHandleFor(d->code, d->table);
    c->selected = d->selected;
    return c;
}

// The handle is gone whatever the flush returned, so the caller must not use it again even after
// an error code.
int d4close(DATA4* d) {
    if (!isValidHandle(d)) return e4parm;
    const int rc = flushPending(d);
    // Inside a transaction the locks are not given up here, since its changes are still open.
    if (!d->code->inTransaction) releaseLocks(d);
    auto& list = d->code->tables;
    // resetHandlesOf and d4lock walk this list, so the pointer must leave it before the memory is
    // freed.
    list.erase(std::remove(list.begin(), list.end(), d), list.end());
    delete d;
    return rc < 0 ? rc : r4success;
}

// Fills the header and tag list from the caller's descriptions. Fields come first because tag
// expressions are parsed against them.
bool describeTable(CODE4* c4, std::span<const FIELD4INFO> fields, std::span<const TAG4INFO> tagInfo, DbfHeader& h,
                   std::vector<StoredTag>& tags) {
    for (const auto& f : fields) {
        FieldDef fd;
        fd.name = f.name;
        fd.type = static_cast<char>(std::toupper(static_cast<unsigned char>(f.type)));
        // Dates, logicals and memos have fixed lengths whatever the caller asks for: type 'd' with
        // length 20 becomes 'D' with length 8.
        fd.length = fd.type == 'D' ? 8 : fd.type == 'L' ? 1 : fd.type == 'M' ? 10 : f.len;
        fd.decimals = f.dec;
        h.fields.push_back(std::move(fd));
    }
    std::string why;
    if (!layoutFields(h, why)) { setError(c4, e4create); return false; }
    for (const auto& ti : tagInfo) {
        StoredTag st;
        st.name = ti.name;
        for (auto& c : st.name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        st.expression = ti.expression;
        st.filter = ti.filter;
        st.unique = ti.unique != 0;
        st.descending = ti.descending != 0;
        auto e = TagExpression::parse(st.expression, h.fields, why);
        // An empty filter is accepted; any other must parse and give a logical value.
        const bool filterOk = st.filter.empty() || [&] {
            auto f = TagExpression::parse(st.filter, h.fields, why);
            return f && f->kind() == ValueKind::Logical;
        }();
        // Names are compared after upper-casing, so "Name" and "NAME" count as duplicates.
        const bool dup = std::any_of(tags.begin(), tags.end(), [&](const StoredTag& o) { return o.name == st.name; });
        // The count is tested before the new tag is added, so exactly kMaxTags tags can still be
        // stored.
        if (!validName(st.name) || dup || !e || !filterOk || e->storedKeyLength() < 1 || e->storedKeyLength() > kMaxKeyLength || tags.size() >= static_cast<std::size_t>(kMaxTags)) {
            setError(c4, e4expr);
            return false;
        }
        st.keyLength = e->storedKeyLength();
        tags.push_back(std::move(st));
    }
    h.hasMdx = !tags.empty();
    return true;
}

DATA4* d4create(CODE4* c4, std::string_view fileName, std::span<const FIELD4INFO> fields,
                std::span<const TAG4INFO> tagInfo) {
    if (!c4) return nullptr;
    const auto dbf = tablePath(fileName);
    DbfHeader h;
    std::vector<StoredTag> tags;
    if (!describeTable(c4, fields, tagInfo, h, tags)) return nullptr;
    std::string why;
    std::error_code ec;
    // With safety on, any existing file refuses the creation; with it off, only one that is in use
    // does.
    if (std::filesystem::exists(dbf, ec) && (c4->safety || inUse(dbf))) { setError(c4, e4create); return nullptr; }
    const auto now = std::chrono::system_clock::to_time_t(platform::host().now());
    std::tm tm{};
    localtime_r(&now, &tm);
    // localtime_r counts years from 1900 and months from 0: 125 and 0 become 2025 and 1.
    h.year = tm.tm_year + 1900;
    h.month = tm.tm_mon + 1;
    h.day = tm.tm_mday;
    auto bytes = encodeDbfHeader(h);
    bytes.push_back(kDbfFileEnd);
    // A table made anew: no companion of the old one is kept, nor a stamp of its checks.
    const TableFiles files = tableFiles(dbf);
    std::filesystem::remove(files.dbt, ec);
    MdxIndex::removeFiles(files.mdx);
    removeStamps(files);
    // The cause is kept as it happened: what runs after a failed write (closing, the error
    // handler) may change errno.
    auto failed = [&](std::string cause) -> DATA4* {
        c4->errorCause = std::move(cause);
        setError(c4, e4create);
        return nullptr;
    };
    c4->errorCause.clear();
    if (!writeFile(dbf, bytes)) return failed(std::strerror(errno));
    if (h.hasMemo() && !DbtMemoFile::create(files.dbt, dbf.stem().string())) return failed(std::strerror(errno));
    if (h.hasMdx && !MdxIndex::create(files.mdx, tags, why)) return failed(why);
    return d4open(c4, dbf.string());
}

TAG4* d4tagDefault(DATA4* d) {
    if (!isValidHandle(d) || d->table->tags.empty()) return nullptr;
    return d->table->tags.front().get();
}

// Null starts the walk at the first tag and the last tag yields null, so a caller can loop until
// null comes back.
TAG4* d4tagNext(DATA4* d, TAG4* tag) {
    if (!isValidHandle(d)) return nullptr;
    if (!tag) return d4tagDefault(d);
    if (tag->table != d->table.get()) return nullptr;
    const auto next = static_cast<std::size_t>(tag->index) + 1;
    return next < d->table->tags.size() ? d->table->tags[next].get() : nullptr;
}

// A null tag deselects. A tag of another table is refused, because its index would mean nothing
// here.
int d4tagSelectP(DATA4* d, TAG4* tag) {
    if (!isValidHandle(d)) return e4parm;
    if (tag && tag->table != d->table.get()) return setError(d->code, e4parm);
    d->selected = tag;
    positionTagAtRecord(d);
    return r4success;
}

TAG4* d4tagSelected(DATA4* d) { return isValidHandle(d) ? d->selected : nullptr; }
std::string t4exprCB(TAG4* tag) { return tag ? tag->info.expression : std::string(); }
std::string t4alias(TAG4* tag) { return tag ? tag->info.name : std::string(); }

int d4numFields(DATA4* d) { return isValidHandle(d) ? static_cast<int>(d->fields.size()) : 0; }

// Field numbers start at 1: j = 1 gives fields[0].
FIELD4* d4fieldJ(DATA4* d, int j) {
    if (!isValidHandle(d) || j < 1 || j > static_cast<int>(d->fields.size())) return nullptr;
    return &d->fields[static_cast<std::size_t>(j - 1)];
}

FIELD4* d4field(DATA4* d, std::string_view name) {
    if (!isValidHandle(d)) return nullptr;
    std::string n(name);
    while (!n.empty() && n.back() == ' ') n.pop_back();
    // Stored names are compared exactly, so the request is trimmed and upper-cased first: "city  "
    // finds CITY.
    for (auto& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (auto& f : d->fields)
        if (d->table->header.fields[static_cast<std::size_t>(f.index)].name == n) return &f;
    if (d->code->errFieldName) setError(d->code, e4fieldName);
    return nullptr;
}

// Drops unsaved edits and pending memos of every handle on this table. A handle keeps its place
// only when a reload is asked for and its record still exists: on record 12 of a table now 10
// long, it ends up on no record with a blank buffer.
void resetHandlesOf(CODE4* c4, SharedTable* table, bool reload) {
    for (DATA4* d : c4->tables) {
        if (d->table.get() != table) continue;
        d->memos.clear();
        d->changed = false;
        if (reload && d->recNo > 0 && d->recNo <= table->recordCount()) {
            loadRecord(d, d->recNo);
        } else {
            d->recNo = 0;
            d->bof = d->eof = false;
            d->tagPos.reset();
            blankBuffer(d);
        }
    }
}

}  // namespace qv::data::xbase
