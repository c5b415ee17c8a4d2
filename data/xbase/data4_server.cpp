// Tables on a database server: the handle's steps that go to the server instead of the file.
#include <algorithm>
#include <cctype>

#include "data/xbase/data4_helpers.h"
#include "data/xbase/server_tables.h"

namespace qv::data::xbase {

namespace {

// The pointer lives inside the function, so it is built on first use and a call made during
// another file's static initialisation still finds it constructed.
std::shared_ptr<ServerTables>& installed() {
    static std::shared_ptr<ServerTables> tables;
    return tables;
}

// Opening and creating both pass names through here, so they ask the server for the same table:
// CUSTOMER becomes CUSTOMER.DBF, while customer.dbf is left as it is.
std::string tableName(std::string_view fileName) {
    std::string n(fileName);
    if (!std::filesystem::path(n).has_extension()) n += ".DBF";
    return n;
}

// The server's reason kept for the message that names the failed table.
int failed(DATA4* d, RemoteTable& r, int code) {
    // Codes that are not negative skip this copy and leave errorCause as it was.
    if (code < 0 && d->code) d->code->errorCause = r.reason();
    return setError(d->code, code);
}

std::map<int, std::string> memosOf(const DATA4* d) {
    std::map<int, std::string> out;
    for (const auto& [fi, memo] : d->memos) out[fi] = memo.bytes;
    return out;
}

// A write inside a transaction makes the server's transaction begin, once.
int joinTransaction(DATA4* d) {
    // Success here can also mean there was nothing to do: no transaction is open, or an earlier
    // write already began the server's.
    if (!d->code->inTransaction || d->code->serverTransaction) return r4success;
    const int rc = serverTables()->begin(d->code->keyedPartner ? &*d->code->keyedPartner : nullptr);
    if (rc != r4success) return setError(d->code, rc);
    // Set only once begin has succeeded, so after a failure the next write tries again.
    d->code->serverTransaction = true;
    return r4success;
}

}  // namespace

// The caller gets a plain pointer with no share in the ownership, so it must not be kept across a
// call to setServerTables.
ServerTables* serverTables() { return installed().get(); }
void setServerTables(std::shared_ptr<ServerTables> tables) { installed() = std::move(tables); }

// A server table answers through remote even if an index is present; the result is null when the
// table has neither.
TagReads* SharedTable::reads() const {
    if (remote) return remote.get();
    return index.get();
}

std::uint32_t SharedTable::remoteCount() const { return remote->count(); }

bool d4onServer(DATA4* d) { return isValidHandle(d) && d->table->remote != nullptr; }

void code4tranJoinKeyed(CODE4* c4, const std::array<std::uint8_t, 16>& clientId) {
    if (c4) c4->keyedPartner = clientId;
}

bool d4lockHolderServer(DATA4* d, std::string& name, std::string& address) {
    if (!d4onServer(d)) return false;
    // While appending, 0 is passed in place of recNo, because a new record gets its number only
    // when the server appends it.
    return d->table->remote->lockHolder(d->appending ? 0 : d->recNo, name, address);
}

DATA4* d4openServer(CODE4* c4, std::string_view fileName) {
    if (!c4) return nullptr;
    ServerTables* server = serverTables();
    // Messages of an earlier call go first, so that what is found after a failure belongs to this
    // attempt.
    c4->errorCause.clear();
    c4->openWarning.clear();
    if (!server) {
        setError(c4, e4connect);
        return nullptr;
    }
    auto t = std::make_shared<SharedTable>();
    t->code = c4;
    t->dbfPath = tableName(fileName);
    int rc = 0;
    std::string why;
    std::vector<StoredTag> tags;
    t->remote = server->open(t->dbfPath.string(), c4->accessMode >= 2, t->header, tags, rc, why);
    if (!t->remote) {
        c4->errorCause = why;
        // The server's own code is reported when it is negative; otherwise a missing table object
        // still has to end as an error, so e4open stands in.
        setError(c4, rc < 0 ? rc : e4open);
        return nullptr;
    }
    // Tags that cannot be loaded fail the whole open, and leaving the function drops the
    // SharedTable with its remote part.
    if (!t->loadTags(tags, why)) {
        c4->errorCause = "the table " + t->dbfPath.filename().string() + " on the server cannot be used: " + why;
        setError(c4, e4index);
        return nullptr;
    }
    t->writable = true;
    return makeHandleFor(c4, std::move(t));
}

DATA4* d4createServer(CODE4* c4, std::string_view fileName, std::span<const FIELD4INFO> fields,
                      std::span<const TAG4INFO> tagInfo) {
    if (!c4) return nullptr;
    ServerTables* server = serverTables();
    if (!server) {
        setError(c4, e4connect);
        return nullptr;
    }
    DbfHeader h;
    std::vector<StoredTag> tags;
    std::string why;
    // The description is checked before the server is asked anything, so bad fields or tags leave
    // no trace there.
    if (!describeTable(c4, fields, tagInfo, h, tags)) return nullptr;
    const std::string name = tableName(fileName);
    if (c4->safety && server->exists(name)) {
        c4->errorCause = "the table " + std::filesystem::path(name).filename().string() + " is on the server already";
        setError(c4, e4create);
        return nullptr;
    }
    c4->errorCause.clear();
    if (server->create(name, h, tags, why) != r4success) {
        c4->errorCause = why;
        setError(c4, e4create);
        return nullptr;
    }
    // The handle comes from an ordinary open, so a null result can also mean that the table was
    // created but could not be opened.
    return d4openServer(c4, name);
}

int loadRemoteRecord(DATA4* d, std::uint32_t recNo) {
    std::map<int, std::string> memos;
    // The handle's number, memos and flags change only after a successful read.
    if (!d->table->remote->read(recNo, d->record.data(), &memos)) return failed(d, *d->table->remote, e4read);
    d->recNo = recNo;
    d->memos.clear();
    for (auto& [fi, bytes] : memos) d->memos[fi].bytes = std::move(bytes);
    d->changed = false;
    d->appending = false;
    d->bof = d->eof = false;
    positionTagAtRecord(d);
    return r4success;
}

int writeRemoteRecord(DATA4* d, std::uint32_t recNo) {
    auto& t = *d->table;
    int rc = joinTransaction(d);
    if (rc != r4success) return rc;
    // The keys are computed from the same buffer that is sent, so the record and its index entries
    // agree.
    rc = t.remote->write(recNo, d->record.data(), memosOf(d), t.keysOf(d->record.data()));
    if (rc == r4locked) d->code->lockItem = t.remote->lockedItem();
    if (rc != r4success) return failed(d, *t.remote, rc);
    d->changed = false;
    // Writing a record other than the current one leaves the tag position alone.
    if (d->recNo == recNo) positionTagAtRecord(d);
    return r4success;
}

int appendRemoteRecord(DATA4* d) {
    auto& t = *d->table;
    int rc = joinTransaction(d);
    if (rc != r4success) return rc;
    std::uint32_t recNo = 0;
    rc = t.remote->append(d->record.data(), memosOf(d), t.keysOf(d->record.data()), recNo);
    if (rc == r4locked) d->code->lockItem = -1;
    if (rc != r4success) return failed(d, *t.remote, rc);
    return standOnAppended(d, recNo);
}

int lockRemote(DATA4* d, std::uint32_t recNo, bool whole) {
    auto& t = *d->table;
    const int rc = whole ? t.remote->lockAll() : t.remote->lock(recNo);
    if (rc == r4locked) d->code->lockItem = whole ? -1 : t.remote->lockedItem();
    // Only negative codes go through failed(); a lock held elsewhere sets lockItem and is returned
    // to the caller.
    if (rc < 0) return failed(d, *t.remote, rc);
    return rc;
}

int refuseOnServer(DATA4* d, const char* what) {
    d->code->errorCause = std::string(what) + " cannot be done on a table on the database server";
    return setError(d->code, e4notSupported);
}

}  // namespace qv::data::xbase
