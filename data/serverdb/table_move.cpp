// Moving xBase tables between this machine's disks and the database server: made anew on the
// other side with the same columns and tags, every record copied, then read back and compared
// (its bytes, its deletion flag and its memos) before the caller sets the old copy aside.
#include <cstring>
#include <filesystem>
#include <memory>

#include "data/serverdb/file_move.h"
#include "data/xbase/server_tables.h"
#include "data/xbase/table_files.h"
#include "data/xbase/table_internals.h"

namespace qv::data::serverdb {

namespace {

namespace xb = xbase;

// Owns the library handle for one move. Declare it ahead of the tables: locals are destroyed in
// reverse order, so the tables close before the handle is undone.
struct Library {
    xb::CODE4* c4 = xb::code4init();
    ~Library() {
        if (c4) xb::code4initUndo(c4);
    }
};

// Closes its table on every return. Code that closes d by hand must set it to nullptr, or the
// table would be closed a second time.
struct Table {
    xb::DATA4* d = nullptr;
    ~Table() {
        if (d) xb::d4close(d);
    }
};

// Falls back to the error number when the library recorded no text, so the message to the user
// never ends in an empty cause.
std::string causeOf(xb::CODE4* c4) {
    const std::string why = xb::code4errorCause(c4);
    return why.empty() ? "error " + std::to_string(xb::code4errorCode(c4, xb::c4query)) : why;
}

// Copies every record of from into the empty table to, then compares them one by one.
bool copyRecords(xb::DATA4* from, xb::DATA4* to, MoveOutcome& out, const std::string& path) {
    // Expects to to be empty and made from the columns of from, since whole record images are
    // copied and record numbers must come out equal. Records are reached by number, so deleted
    // ones are copied as well.
    const long count = xb::d4recCountDo(from);
    const int fields = xb::d4numFields(from);
    const int width = xb::d4recWidthLow(from);
    auto memoColumn = [&](int j) { return xb::f4type(xb::d4fieldJ(from, j)) == 'M'; };
    for (long r = 1; r <= count; ++r) {
        // The comma operator sets the error first and then yields false. The other failure returns
        // here use the same form.
        if (xb::d4go(from, r) != 0) return out.error = "cannot read record " + std::to_string(r) + " of " + path, false;
        if (xb::d4appendStart(to, 0) != 0) return out.error = "cannot add to " + path, false;
        // The image includes byte 0, the deletion flag, which the comparison below checks
        // separately from the fields.
        std::memcpy(xb::d4recordLow(to), xb::d4recordLow(from), static_cast<std::size_t>(width));
        for (int j = 1; j <= fields; ++j) {
            if (!memoColumn(j)) continue;
            xb::FIELD4* target = xb::d4fieldJ(to, j);
            // Fields are numbered from 1 in the library calls but from 0 in the header, so field 1
            // is fields[0].
            const auto def = to->table->header.fields[static_cast<std::size_t>(j - 1)];
            // The copied bytes of a memo column refer to the source's memo storage. They are
            // blanked before the text itself is assigned, so that the new record doesn't carry a
            // reference from the other table.
            std::memset(xb::d4recordLow(to) + def.offset, ' ', static_cast<std::size_t>(def.length));
            xb::f4memoAssign(target, xb::f4memoStr(xb::d4fieldJ(from, j)));
        }
        if (const int rc = xb::d4append(to); rc != 0)
            return out.error = "cannot copy record " + std::to_string(r) + " of " + path + ": " +
                               (rc == xb::r4unique ? "a unique key is held twice" : causeOf(to->code)),
                   false;
        // The read-back pairs record r with record r, so a shifted number would compare the wrong
        // records.
        if (xb::d4recNoLow(to) != r)
            return out.error = "record " + std::to_string(r) + " of " + path + " took another number", false;
    }
    if (xb::d4recCountDo(to) != count) return out.error = "the record count of " + path + " differs after the copy", false;
    // The second pass starts only after every record has been added, and reads both sides anew by
    // number instead of relying on the buffers of the copy.
    for (long r = 1; r <= count; ++r) {
        if (xb::d4go(from, r) != 0 || xb::d4go(to, r) != 0)
            return out.error = "cannot read record " + std::to_string(r) + " of " + path + " back", false;
        const char* a = xb::d4recordLow(from);
        const char* b = xb::d4recordLow(to);
        bool same = a[0] == b[0];
        for (int j = 1; j <= fields && same; ++j) {
            xb::FIELD4* fa = xb::d4fieldJ(from, j);
            xb::FIELD4* fb = xb::d4fieldJ(to, j);
            // Memos are compared by their text, as the references in the record may differ between
            // the two tables. Other columns are compared by their field contents.
            same = memoColumn(j) ? xb::f4memoStr(fa) == xb::f4memoStr(fb) : xb::f4str(fa) == xb::f4str(fb);
        }
        if (!same) return out.error = "record " + std::to_string(r) + " of " + path + " reads back differently", false;
    }
    out.records = count;
    return true;
}

// Keeps the order of the fields, on which copyRecords relies for its offsets and field numbers.
std::vector<xb::FIELD4INFO> columnsOf(const xb::DbfHeader& h) {
    std::vector<xb::FIELD4INFO> cols;
    for (const auto& f : h.fields) cols.push_back({f.name, f.type, f.length, f.decimals});
    return cols;
}

// Turns each tag's unique and descending flags into the library's codes, with 0 where a flag is
// not set.
std::vector<xb::TAG4INFO> tagsOf(const xb::SharedTable& t) {
    std::vector<xb::TAG4INFO> tags;
    for (const auto& tag : t.tags)
        tags.push_back({tag->info.name, tag->info.expression, tag->info.filter, tag->info.unique ? xb::r4unique : 0,
                        tag->info.descending ? xb::r4descending : 0});
    return tags;
}

}  // namespace

// A table already on the server is refused before anything is made. The drop after a failed copy
// therefore concerns the table created by this call.
MoveOutcome copyTableToServer(const std::string& path) {
    MoveOutcome out;
    xb::ServerTables* server = xb::serverTables();
    if (!server) return out.error = "no server connected", out;
    std::error_code ec;
    // A missing source is reported through missing alone: ok stays false and error stays empty, so
    // callers have to look at both.
    if (!std::filesystem::exists(path, ec)) return out.missing = true, out;
    if (server->exists(path)) return out.error = path + " is on the server already (it is not replaced)", out;
    Library lib;
    xb::code4accessMode(lib.c4, 2);
    Table from;
    from.d = xb::d4open(lib.c4, path);
    if (!from.d) return out.error = "cannot open " + path + " exclusively: " + causeOf(lib.c4), out;
    Table to;
    to.d = xb::d4createServer(lib.c4, path, columnsOf(from.d->table->header), tagsOf(*from.d->table));
    if (!to.d) return out.error = "cannot make " + path + " on the server: " + causeOf(lib.c4), out;
    if (!copyRecords(from.d, to.d, out, path)) {
        // The table is closed before it is dropped, and d is cleared so that the destructor leaves
        // it alone.
        xb::d4close(to.d);
        to.d = nullptr;
        std::string why;
        server->drop(path, why);  // a move that failed leaves nothing on the server to be passed over later
        return out;
    }
    out.ok = true;
    return out;
}

// The same move in the other direction, with a local table as the target. Its cleanup has more to
// do, because a table on disk consists of data files, an index and stamps.
MoveOutcome copyTableFromServer(const std::string& path) {
    MoveOutcome out;
    xb::ServerTables* server = xb::serverTables();
    if (!server) return out.error = "no server connected", out;
    if (!server->exists(path)) return out.missing = true, out;
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) return out.error = path + " exists on this machine (it is not replaced)", out;
    Library lib;
    xb::code4accessMode(lib.c4, 2);
    xb::code4safety(lib.c4, 1);
    Table from;
    from.d = xb::d4openServer(lib.c4, path);
    if (!from.d) return out.error = "cannot open " + path + " on the server exclusively: " + causeOf(lib.c4), out;
    Table to;
    to.d = xb::d4create(lib.c4, path, columnsOf(from.d->table->header), tagsOf(*from.d->table));
    if (!to.d) return out.error = "cannot make " + path + ": " + causeOf(lib.c4), out;
    if (!copyRecords(from.d, to.d, out, path)) {
        xb::d4close(to.d);
        to.d = nullptr;
        const auto files = xb::tableFiles(path);
        // The error_code form keeps a failed removal from throwing, so the copy's own error still
        // reaches the caller.
        for (const auto& f : files.data()) std::filesystem::remove(f, ec);
        xb::MdxIndex::removeFiles(files.mdx);
        xb::removeStamps(files);
        return out;
    }
    out.ok = true;
    return out;
}

bool dropServerTable(const std::string& path, std::string& why) {
    xb::ServerTables* server = xb::serverTables();
    if (!server) return why = "no server connected", false;
    return server->drop(path, why);
}

}  // namespace qv::data::serverdb
