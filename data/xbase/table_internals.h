#pragma once
// The library's objects behind the opaque handles of table_library.h. SharedTable is one
// open description of a table (file, map, memo file, index, lock bookkeeping); every d4open
// makes its own, so two opens conflict in their locks even inside one process, while clones
// share their origin's. DATA4 is a handle: position, record buffer and pending memos.

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "data/xbase/dbf_layout.h"
#include "data/xbase/dbt_memo_file.h"
#include "data/xbase/mdx_index.h"
#include "data/xbase/tag_expression.h"
#include "data/xbase/table_library.h"
#include "platform/locks/ofd_lock.h"

namespace qv::data::xbase {

struct SharedTable;
class RemoteTable;

struct TAG4 {
    SharedTable* table = nullptr;
    int index = 0;
    StoredTag info;
    std::optional<TagExpression> expr;
    std::optional<TagExpression> filter;
};

struct FIELD4 {
    DATA4* data = nullptr;
    int index = 0;  // into the table's columns
};

struct EXPR4 {
    DATA4* data = nullptr;
    std::optional<TagExpression> expr;
};

// Lock bytes on the table file, far past any data: presence of openers, of writers, the
// deny-write mode, the append and whole-file markers, then one byte per record.
namespace lockbytes {
inline constexpr std::uint64_t kBase = std::uint64_t{1} << 40;
inline constexpr std::uint64_t kOpen = kBase;
inline constexpr std::uint64_t kDenyWrite = kBase + 1;
inline constexpr std::uint64_t kWriter = kBase + 2;
inline constexpr std::uint64_t kAppend = kBase + 3;
inline constexpr std::uint64_t kFileMark = kBase + 4;
inline constexpr std::uint64_t kRecords = kBase + 16;
inline constexpr std::uint64_t kRecordSpan = std::uint64_t{1} << 32;
}  // namespace lockbytes

struct SharedTable {
    ~SharedTable();

    CODE4* code = nullptr;
    std::filesystem::path dbfPath, dbtPath, mdxPath;
    int fd = -1;
    bool writable = false;
    DbfHeader header;
    // The file mapped read-only with room to grow. knownSize is the file's size when last
    // looked at and never exceeds mapLength: every byte below it may be read through map.
    std::uint8_t* map = nullptr;
    std::size_t mapLength = 0;
    std::uint64_t knownSize = 0;
    DbtMemoFile memo;
    std::shared_ptr<MdxIndex> index;
    std::vector<std::unique_ptr<TAG4>> tags;

    std::map<std::uint32_t, int> recordLocks;  // record -> handles of this description holding it
    int fileLocks = 0;
    bool writerSession = false;
    std::uint64_t device = 0, inode = 0;

    // Inside a transaction the appends hold the append lock to its end and keep the count in
    // memory: the file's count and end mark are written once, by releaseAppend(). Until then
    // other processes see the table as it was, and the other descriptions of the file in this
    // process take the count from the holder.
    bool appendHeld = false;
    std::uint32_t heldCount = 0;
    // While the appends are held the whole-file mark is held shared too: a lock of the whole
    // table by another waits for the commit, and no append needs to ask whether one was taken.
    bool fileMarkShared = false;
    static inline std::vector<SharedTable*> appendHolders;
    SharedTable* appendHolder() const;
    // The append lock, waiting a little while another holds it; Busy when it stays held.
    platform::LockResult lockAppend();
    // Takes the append lock for the rest of the transaction; r4success, r4locked or an error.
    int holdAppend();
    // Writes the held count and end mark (after the journal's buffered entries and the
    // waiting records) and lets the lock go; false on a write error.
    bool releaseAppend();
    // The records appended while the lock is held wait here (from appendFrom on, 0: none) and
    // reach the file in large writes: before the count that names them, and before any
    // other description of the file in this process reads or writes one of them.
    std::string appendBuffer;
    std::uint32_t appendFrom = 0;
    bool waiting(std::uint32_t recNo) const {
        return appendFrom && recNo >= appendFrom && recNo - appendFrom < appendBuffer.size() / header.recordLength;
    }
    // True when record recNo waits in the buffer of this process's holder of the appends.
    bool appendWaiting(std::uint32_t recNo) const {
        if (appendHolders.empty()) return false;
        const SharedTable* holder = appendHolder();
        return holder && holder->waiting(recNo);
    }
    bool bufferAppend(std::uint32_t recNo, const char* bytes);
    // Takes back the last record appended when it still waits; false when it does not.
    bool dropWaitingAppend(std::uint32_t recNo);
    bool flushAppends();

    // On a database server (the client/server build): no file, map or index here.
    std::unique_ptr<RemoteTable> remote;
    TagReads* reads() const;

    std::uint32_t recordCount() const {
        if (remote) return remoteCount();
        if (!appendHolders.empty())
            if (const SharedTable* holder = appendHolder()) return holder->heldCount;
        if (!map) return 0;
        const std::uint32_t n = static_cast<std::uint32_t>(map[4]) | (static_cast<std::uint32_t>(map[5]) << 8) |
                                (static_cast<std::uint32_t>(map[6]) << 16) | (static_cast<std::uint32_t>(map[7]) << 24);
        return n < kMaxRecordCount ? n : kMaxRecordCount;
    }
    std::uint32_t remoteCount() const;
    std::uint64_t recordOffset(std::uint32_t recNo) const {
        return header.headerLength + static_cast<std::uint64_t>(recNo - 1) * header.recordLength;
    }
    // Copies record recNo (1..count) into out; false when it is not in the file.
    bool readRecord(std::uint32_t recNo, char* out);
    bool writeRecord(std::uint32_t recNo, const char* bytes);
    bool writeCount(std::uint32_t count);
    bool writeEndMark(std::uint32_t count);
    // 1 when the header's count was short of the records the index names and was put right
    // (countRepair says so), 0 when it stands, below 0 on a write error.
    int checkRecordCount();
    std::string countRepair;
    bool remap();
    bool ensureMapped(std::uint64_t end);
    void unmap();

    // Encoded keys of a record for each tag; nullopt where the filter leaves it out.
    std::vector<std::optional<std::string>> keysOf(const char* record) const;
    // Starts the writer session on first modification; false with the library error set.
    int beginWrite();
    void endWriterSession();
    // Recovery after a writer died: undo dead transactions, rebuild the index. Needs the
    // writer byte held exclusively.
    // journals: the table's before-image journals when the caller has just listed them.
    int recover(const std::vector<std::filesystem::path>* journals = nullptr);
    int rebuildIndex();
    // With no writer active: every tag holds exactly the keys of the table's records (count
    // and bytes). Each version of the files is compared once per process; large tables only
    // on request. False with the first difference in `why`.
    bool indexMatchesTable(std::string& why);
    bool loadTags(std::string& why);
    bool loadTags(const std::vector<StoredTag>& stored, std::string& why);
    bool upgradeIndex(std::string& why);
};

struct PendingMemo {
    std::string bytes;
};

struct DATA4 {
    CODE4* code = nullptr;
    std::shared_ptr<SharedTable> table;
    std::vector<char> record;  // width bytes and a closing 0
    std::vector<FIELD4> fields;
    std::map<int, PendingMemo> memos;
    std::uint32_t recNo = 0;
    bool bof = false, eof = false;
    bool changed = false;
    bool appending = false;
    TAG4* selected = nullptr;
    std::optional<IndexEntry> tagPos;
    std::set<std::uint32_t> locks;
    bool fileLocked = false;
    bool unlockDeferred = false;
};

struct TransactionTable {
    std::shared_ptr<SharedTable> table;
    std::filesystem::path journal;
    int fd = -1;
    std::uint32_t startCount = 0;
    std::set<std::uint32_t> saved;     // records whose before-image is in the journal
    std::vector<std::uint32_t> appended;
    // Entries not yet written: appends wait here, since the header's start count undoes them
    // while the count is held; a before-image goes out with them before its record changes.
    std::string pending;
    std::uint32_t check = 0;  // of the last entry, the next one's taken on from it
    off_t written = 0;        // bytes of whole entries on the disk: a failed write is cut back to it
};

struct CODE4 {
    int errOpen = 1, safety = 1, singleOpen = 0, unlockAuto = 0, lockDelay = 100, lockAttempts = 1;
    int errDefaultUnique = r4unique, optimize = 0, readLock = 0, accessMode = 0, errFieldName = 1;
    int errorCode = 0;
    std::string errorCause;  // why the last open failed, in words, when the code cannot say it
    std::string openWarning;  // what the last open put right, for the user; may be empty
    long lockItem = 0;
    std::vector<DATA4*> tables;
    std::filesystem::path logFile;
    std::string logUser;
    bool logOpen = false;
    int logMode = 0;
    bool inTransaction = false;
    // The transaction has written a table on the database server, which holds it open there.
    bool serverTransaction = false;
    // The program whose keyed files' server transaction the tables' one joins (a client id).
    std::optional<std::array<std::uint8_t, 16>> keyedPartner;
    std::vector<TransactionTable> transaction;
};

// Sets the library error and returns it.
int setError(CODE4* c4, int code);
// The transaction entry of a table, made (with its journal) on first use.
TransactionTable* transactionFor(CODE4* c4, const std::shared_ptr<SharedTable>& table, int& rc);
// Before-image of a record about to change inside a transaction.
int journalBefore(TransactionTable& t, std::uint32_t recNo, const char* oldBytes, std::size_t width);
int journalAppend(TransactionTable& t, std::uint32_t recNo);
// Writes the buffered entries.
int flushJournal(TransactionTable& t);
// The transaction entry of a table if it has one.
TransactionTable* transactionOf(CODE4* c4, const SharedTable* table);
// Ties the journal to the intent journal of a commit over several files.
int journalIntent(TransactionTable& t, const std::filesystem::path& intent);
// Applies the journals that dead writers left beside a table.
int recoverJournals(SharedTable& table, const std::vector<std::filesystem::path>* journals = nullptr);

std::shared_ptr<SharedTable> openShared(CODE4* c4, const std::filesystem::path& dbf, int accessMode, int& rc);

}  // namespace qv::data::xbase
