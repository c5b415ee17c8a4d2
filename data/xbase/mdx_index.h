#pragma once
// The production index: one LMDB file (NAME.MDX, with NAME.MDX-lock beside it) holding a tag
// directory, a small meta table and one sub-database per tag. A tag entry is the key text
// (padded to the tag's key length; each byte complemented for a descending tag, so that one
// byte order serves both) followed by the record number, 4 bytes big-endian, so equal keys
// keep record order. One environment per file per process, shared by every table handle.

#include <lmdb.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/write_behind.h"

namespace qv::data::xbase {

struct StoredTag {
    std::string name;
    std::string expression;
    std::string filter;
    bool unique = false;
    bool descending = false;
    int keyLength = 0;
};

struct IndexEntry {
    std::string key;  // encoded key bytes, keyLength long
    std::uint32_t recNo = 0;
};

// One change to a tag: remove the old key of a record and/or add its new key.
struct KeyChange {
    int tag = 0;
    std::optional<std::string> removeKey;
    std::optional<std::string> addKey;
    std::uint32_t recNo = 0;
};

// Reading a tag's entries in order: the production index here, or a table's index on a server.
class TagReads {
public:
    virtual ~TagReads() = default;
    virtual std::optional<IndexEntry> seek(int tag, std::string_view encodedPrefix) = 0;
    virtual std::optional<IndexEntry> first(int tag) = 0;
    virtual std::optional<IndexEntry> last(int tag) = 0;
    virtual std::optional<IndexEntry> after(int tag, const IndexEntry& at) = 0;
    virtual std::optional<IndexEntry> before(int tag, const IndexEntry& at) = 0;
    virtual std::uint64_t count(int tag) = 0;
    virtual std::uint64_t rank(int tag, const IndexEntry& at) = 0;  // entries before it
    virtual std::optional<IndexEntry> nth(int tag, std::uint64_t n) = 0;
    virtual bool damaged() const = 0;
};

class MdxIndex : public platform::WriteBehind, public TagReads {
public:
    ~MdxIndex();
    MdxIndex(const MdxIndex&) = delete;
    MdxIndex& operator=(const MdxIndex&) = delete;

    // The process's environment for the file (opened on first use). nullptr and why when it
    // is missing, not ours, or damaged.
    static std::shared_ptr<MdxIndex> open(const std::filesystem::path& path, std::string& why);
    // A new index with these tags, replacing any file of that name.
    static std::shared_ptr<MdxIndex> create(const std::filesystem::path& path, const std::vector<StoredTag>& tags,
                                            std::string& why);
    static void removeFiles(const std::filesystem::path& path);

    const std::vector<StoredTag>& tags() const { return tags_; }
    static std::string encode(const StoredTag& tag, std::string_view keyText);

    // Reads. Every result is an entry or nothing; damage reads as nothing and sets damaged().
    std::optional<IndexEntry> seek(int tag, std::string_view encodedPrefix) override;
    std::optional<IndexEntry> first(int tag) override;
    std::optional<IndexEntry> last(int tag) override;
    std::optional<IndexEntry> after(int tag, const IndexEntry& at) override;
    std::optional<IndexEntry> before(int tag, const IndexEntry& at) override;
    std::uint64_t count(int tag) override;
    std::uint64_t rank(int tag, const IndexEntry& at) override;
    std::optional<IndexEntry> nth(int tag, std::uint64_t n) override;
    bool damaged() const override { return damaged_; }
    // Every entry of the tag in order, as encoded key and record number, until `visit` says
    // stop; at most `limit` entries. False when the walk met damage (a bad entry, keys out of
    // order; damaged() then says so) or could not be read.
    bool walk(int tag, std::uint64_t limit, const std::function<bool(std::string_view key, std::uint32_t recNo)>& visit);
    // 2 for the current layout; 1 for an index whose keys are stored as texts (to be rebuilt).
    int formatVersion() const { return formatVersion_; }

    // All changes or none; 0, r4unique (a unique tag already holds the key for another
    // record) or e4index.
    // durable=false leaves the flush to a later sync() (a transaction's commit).
    int apply(const std::vector<KeyChange>& changes, bool durable = true);
    // Replaces every tag's entries; entries[t] holds encoded key + record number per record,
    // in any order. Later duplicates in a unique tag are dropped.
    int rebuild(std::vector<std::vector<IndexEntry>>& entries);

    // Writer sessions not yet closed cleanly; a live count with no live writer means a crash.
    std::int64_t writers();
    bool addWriters(int delta);
    bool setWriters(std::int64_t value);
    bool sync();

    // Changes that need no sync of their own (a table transaction's) go into one write
    // transaction held across calls, so that each costs no commit; reads see them. It is
    // committed (without a sync) before this process writes another index, at sync(), by a
    // durable change, and whenever the process hands its files on (platform::flushAllWrites:
    // a started process, a chain, a wait for the user, the end). Other writers of the index
    // wait for it meanwhile; while holding it this process waits for no other index.
    bool hold();
    bool release();
    void flushWrites() override;

private:
    MdxIndex() = default;
    bool openEnv(const std::filesystem::path& path, bool create, std::string& why);
    bool loadDirectory(std::string& why);
    // The held transaction, else the kept read snapshot: renewed only when the file's last
    // transaction is not the one it was taken at, so a walk costs no renewal per step.
    MDB_txn* beginRead();
    void dropRead();
    // Runs f on a cursor of the tag in beginRead()'s transaction: the snapshot's kept one
    // (standing where the last read left it), or one of the held transaction's for this call.
    template <typename F>
    auto withCursor(int tag, F&& f) -> decltype(f(static_cast<MDB_cursor*>(nullptr)));
    std::optional<IndexEntry> decode(int tag, const MDB_val& key);
    // The held transaction, or a new one; endWrite commits a new one (or aborts it when !ok).
    MDB_txn* beginWrite();
    bool endWrite(MDB_txn* txn, bool ok, bool durable);

    MDB_env* env_ = nullptr;
    MDB_dbi metaDbi_ = 0, dirDbi_ = 0;
    std::vector<MDB_dbi> tagDbis_;
    std::vector<StoredTag> tags_;
    MDB_txn* reader_ = nullptr;
    std::size_t readerTxnId_ = 0;
    std::vector<MDB_cursor*> readCursors_;  // per tag, kept across snapshots
    std::vector<char> readCursorsLive_;     // renewed in the current snapshot
    MDB_txn* held_ = nullptr;
    // Cursors of the held transaction, one per tag, kept from change to change: a load's
    // next key is found on the page the cursor stands on. Its end frees them.
    std::vector<MDB_cursor*> heldCursors_;
    bool heldLost_ = false;
    bool readerActive_ = false;
    bool damaged_ = false;
    int formatVersion_ = 2;
};

}  // namespace qv::data::xbase
