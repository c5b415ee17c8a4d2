// Moving the current record: top, bottom, skip, go, seek and positions, in record order or
// along the selected tag.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "data/xbase/data4_helpers.h"
#include "data/xbase/server_tables.h"

namespace qv::data::xbase {

int flushPending(DATA4* d) {
    if (!d->changed) return r4success;
    if (d->appending || d->recNo == 0) {
        d->changed = false;  // an append that was started and never made
        return r4success;
    }
    return writeRecordAt(d, d->recNo);
}

void setEof(DATA4* d) {
    d->recNo = 0;
    d->eof = true;
    d->changed = false;
    d->appending = false;
    d->tagPos.reset();
    d->record[0] = ' ';
    blankBuffer(d);
}

void positionTagAtRecord(DATA4* d) {
    d->tagPos.reset();
    if (!d->selected || d->recNo == 0) return;
    const auto& t = *d->selected;
    const std::span<const char> rec(d->record.data(), d->table->header.recordLength);
    d->tagPos = IndexEntry{MdxIndex::encode(t.info, t.expr->storedKeyOf(rec)), d->recNo};
}

int standOnAppended(DATA4* d, std::uint32_t recNo) {
    d->recNo = recNo;
    d->bof = d->eof = false;
    d->changed = false;
    d->appending = false;
    positionTagAtRecord(d);
    return r4success;
}

namespace {

int readInto(DATA4* d, std::uint32_t recNo) {
    if (!d->table->readRecord(recNo, d->record.data())) return setError(d->code, e4read);
    d->recNo = recNo;
    d->memos.clear();
    d->changed = false;
    d->appending = false;
    d->bof = d->eof = false;
    return r4success;
}

}  // namespace

int loadRecord(DATA4* d, std::uint32_t recNo) {
    if (d->table->remote) return loadRemoteRecord(d, recNo);
    const int rc = readInto(d, recNo);
    if (rc == r4success) positionTagAtRecord(d);
    return rc;
}

namespace {

// A table on the server that could not be read says why rather than looking empty.
bool remoteFailed(const DATA4* d) { return d->table->remote && d->table->remote->damaged(); }

int readFailure(DATA4* d) {
    if (!d->table->remote) return setError(d->code, e4index);
    if (d->code) d->code->errorCause = d->table->remote->reason();
    return setError(d->code, e4read);
}

// Index entries for records past the count belong to an append that did not finish.
std::optional<IndexEntry> validForward(DATA4* d, std::optional<IndexEntry> e) {
    auto& t = *d->table;
    if (t.remote) return e;  // the server's index holds only its records
    const std::uint32_t count = t.recordCount();
    while (e && e->recNo > count) e = t.reads()->after(d->selected->index, *e);
    return e;
}

std::optional<IndexEntry> validBackward(DATA4* d, std::optional<IndexEntry> e) {
    auto& t = *d->table;
    if (t.remote) return e;
    const std::uint32_t count = t.recordCount();
    while (e && e->recNo > count) e = t.reads()->before(d->selected->index, *e);
    return e;
}

// The entry is the tag's position: the record's key is not worked out again from its fields.
int loadEntry(DATA4* d, const IndexEntry& e) {
    const int rc = d->table->remote ? loadRemoteRecord(d, e.recNo) : readInto(d, e.recNo);
    if (rc == r4success) d->tagPos = e;
    return rc;
}

int stepForward(DATA4* d) {
    auto& t = *d->table;
    if (d->selected) {
        auto e = d->tagPos ? validForward(d, t.reads()->after(d->selected->index, *d->tagPos)) : std::nullopt;
        if (!e && t.reads()->damaged()) return readFailure(d);
        if (!e) { setEof(d); return r4eof; }
        return loadEntry(d, *e);
    }
    if (d->recNo + 1 > t.recordCount()) {
        if (remoteFailed(d)) return readFailure(d);
        setEof(d);
        return r4eof;
    }
    return loadRecord(d, d->recNo + 1);
}

int stepBack(DATA4* d) {
    auto& t = *d->table;
    if (d->selected) {
        auto e = d->tagPos ? validBackward(d, t.reads()->before(d->selected->index, *d->tagPos)) : std::nullopt;
        if (!e && t.reads()->damaged()) return readFailure(d);
        if (!e) { d->bof = true; return r4bof; }
        return loadEntry(d, *e);
    }
    if (d->recNo <= 1) { d->bof = true; return r4bof; }
    return loadRecord(d, d->recNo - 1);
}

int emptyResult(DATA4* d) {
    setEof(d);
    d->bof = true;
    return r4eof;
}

}  // namespace

int d4top(DATA4* d) {
    if (!isValidHandle(d)) return e4parm;
    int rc = flushPending(d);
    if (rc != r4success) return rc;
    if (d->selected) {
        auto e = validForward(d, d->table->reads()->first(d->selected->index));
        if (!e) return remoteFailed(d) ? readFailure(d) : emptyResult(d);
        return loadEntry(d, *e);
    }
    if (d->table->recordCount() == 0) return remoteFailed(d) ? readFailure(d) : emptyResult(d);
    return loadRecord(d, 1);
}

int d4bottom(DATA4* d) {
    if (!isValidHandle(d)) return e4parm;
    int rc = flushPending(d);
    if (rc != r4success) return rc;
    if (d->selected) {
        auto e = validBackward(d, d->table->reads()->last(d->selected->index));
        if (!e) return remoteFailed(d) ? readFailure(d) : emptyResult(d);
        return loadEntry(d, *e);
    }
    const std::uint32_t count = d->table->recordCount();
    if (count == 0) return remoteFailed(d) ? readFailure(d) : emptyResult(d);
    return loadRecord(d, count);
}

namespace {

// Every skip but the sequential step in record order.
[[gnu::noinline]] int skipGeneral(DATA4* d, long n) {
    int rc = flushPending(d);
    if (rc != r4success) return rc;
    if (n == 0) return d->recNo ? loadRecord(d, d->recNo) : (d->eof ? r4eof : r4success);
    if (d->recNo == 0) {
        // From the end of file backwards starts at the last record; an unpositioned handle
        // starts at the first or last.
        if (n > 0 && d->eof) return r4eof;
        rc = n > 0 ? d4top(d) : d4bottom(d);
        if (rc != r4success) return rc;
        n += n > 0 ? -1 : 1;
    }
    d->bof = d->eof = false;
    for (; n > 0; --n)
        if ((rc = stepForward(d)) != r4success) return rc;
    for (; n < 0; ++n)
        if ((rc = stepBack(d)) != r4success) return rc;
    return r4success;
}

// Records are short and of one width per table: whole 16-byte moves, the last one overlapping,
// cost less than a library memcpy per record.
inline void copyRecord(char* to, const std::uint8_t* from, std::size_t width) {
    if (width < 16) {
        std::memcpy(to, from, width);
        return;
    }
    std::size_t i = 0;
    for (; i + 16 < width; i += 16) __builtin_memcpy(to + i, from + i, 16);
    __builtin_memcpy(to + width - 16, from + width - 16, 16);
}

}  // namespace

int d4skip(DATA4* d, long n) {
    if (!isValidHandle(d)) return e4parm;
    // The sequential scan: the next record in record order, copied straight from the table's
    // mapping. The mapping is the file's page cache, so it shows every write the moment it is
    // made, by this process or another; the count is read from it afresh for each record.
    if (n == 1 && !d->selected && !d->changed && d->recNo > 0) {
        const SharedTable& t = *d->table;
        const std::uint32_t next = d->recNo + 1;
        if (next > t.recordCount()) {
            setEof(d);
            return r4eof;
        }
        const std::size_t width = t.header.recordLength;
        const std::uint64_t at = t.recordOffset(next);
        if (at + width <= t.knownSize && !t.appendWaiting(next)) {
            // A page ahead (not past the file): one call per record leaves too little
            // overlap for the processor to keep the next lines coming on its own.
            __builtin_prefetch(t.map + std::min<std::uint64_t>(at + 4096, t.knownSize - 1));
            copyRecord(d->record.data(), t.map + at, width);
            d->recNo = next;
            if (!d->memos.empty()) d->memos.clear();
            d->appending = false;
            d->bof = false;
            return r4success;
        }
    }
    return skipGeneral(d, n);
}

int d4go(DATA4* d, long recNo) {
    if (!isValidHandle(d)) return e4parm;
    int rc = flushPending(d);
    if (rc != r4success) return rc;
    if (recNo < 1 || recNo > static_cast<long>(d->table->recordCount())) return remoteFailed(d) ? readFailure(d) : r4entry;
    return loadRecord(d, static_cast<std::uint32_t>(recNo));
}

int d4seek(DATA4* d, std::string_view key) {
    if (!isValidHandle(d)) return e4parm;
    if (!d->selected) return r4noTag;
    int rc = flushPending(d);
    if (rc != r4success) return rc;
    const auto& tag = *d->selected;
    const std::string prefix = MdxIndex::encode(tag.info, tag.expr->storedKey(key));
    auto e = validForward(d, d->table->reads()->seek(tag.index, prefix));
    if (!e) {
        if (remoteFailed(d)) return readFailure(d);
        setEof(d);
        return r4eof;
    }
    if ((rc = loadEntry(d, *e)) != r4success) return rc;
    return e->key.compare(0, prefix.size(), prefix) == 0 ? r4success : r4after;
}

int d4bof(DATA4* d) { return isValidHandle(d) && d->bof ? 1 : 0; }
int d4eof(DATA4* d) { return isValidHandle(d) && d->eof ? 1 : 0; }

double d4position(DATA4* d) {
    if (!isValidHandle(d)) return 0.0;
    if (d->eof) return 1.0;
    if (d->recNo == 0) return 0.0;
    if (d->selected && d->tagPos) {
        const auto n = d->table->reads()->count(d->selected->index);
        if (n <= 1) return 0.0;
        const auto r = d->table->reads()->rank(d->selected->index, *d->tagPos);
        return std::min(1.0, static_cast<double>(r) / static_cast<double>(n - 1));
    }
    const std::uint32_t count = d->table->recordCount();
    if (count <= 1) return 0.0;
    return static_cast<double>(d->recNo - 1) / static_cast<double>(count - 1);
}

int d4positionSet(DATA4* d, double fraction) {
    if (!isValidHandle(d)) return e4parm;
    int rc = flushPending(d);
    if (rc != r4success) return rc;
    if (!(fraction >= 0.0)) fraction = 0.0;
    if (fraction > 1.0) fraction = 1.0;
    if (d->selected) {
        const auto n = d->table->reads()->count(d->selected->index);
        if (n == 0) return remoteFailed(d) ? readFailure(d) : emptyResult(d);
        auto e = d->table->reads()->nth(d->selected->index, static_cast<std::uint64_t>(std::llround(fraction * static_cast<double>(n - 1))));
        e = validBackward(d, e);
        if (!e) return d4top(d);
        return loadEntry(d, *e);
    }
    const std::uint32_t count = d->table->recordCount();
    if (count == 0) return remoteFailed(d) ? readFailure(d) : emptyResult(d);
    return loadRecord(d, 1 + static_cast<std::uint32_t>(std::llround(fraction * (count - 1))));
}

long d4recNoLow(DATA4* d) { return isValidHandle(d) ? static_cast<long>(d->recNo) : 0; }
long d4recCountDo(DATA4* d) { return isValidHandle(d) ? static_cast<long>(d->table->recordCount()) : 0; }
int d4recWidthLow(DATA4* d) { return isValidHandle(d) ? d->table->header.recordLength : 0; }
char* d4recordLow(DATA4* d) { return isValidHandle(d) ? d->record.data() : nullptr; }

}  // namespace qv::data::xbase
