#pragma once
// The client/server build of the table library: tables kept on a database server. A table
// opened there has no file, map or index of its own here; its records, keys, locks and memos
// are the server's, reached through the store that the server back end installs at start-up.
// Everything above the table handles (buffers, columns, tags, expressions) is the same.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/xbase/dbf_layout.h"
#include "data/xbase/mdx_index.h"
#include "data/xbase/table_library.h"

namespace qv::data::xbase {

// One table on the server. Records are numbered from 1 without gaps, as in a table file;
// record bytes are those of the table's layout (the deletion flag first), memos apart.
class RemoteTable : public TagReads {
public:
    // The highest record number; 0 when the table is empty or on an error.
    virtual std::uint32_t count() = 0;
    // Record recNo's bytes and its memos (column index -> bytes); false when it is not there.
    virtual bool read(std::uint32_t recNo, char* out, std::map<int, std::string>* memos) = 0;
    // keys: the encoded key of each tag (nullopt: the tag's filter leaves the record out).
    // r4success, r4locked (another holds the record or the table), r4unique or an error.
    virtual int write(std::uint32_t recNo, const char* bytes, const std::map<int, std::string>& memos,
                      const std::vector<std::optional<std::string>>& keys) = 0;
    virtual int append(const char* bytes, const std::map<int, std::string>& memos,
                       const std::vector<std::optional<std::string>>& keys, std::uint32_t& recNo) = 0;
    // One attempt each: r4success, r4locked or an error.
    virtual int lock(std::uint32_t recNo) = 0;
    virtual int lockAll() = 0;
    virtual void unlock(std::uint32_t recNo) = 0;
    virtual void unlockAll() = 0;
    // -1 when the table is held whole by another, else the record last refused.
    virtual long lockedItem() const = 0;
    // Who holds the lock of record current (0: none), else of the table whole, else of the record
    // last refused: the holder's name and address as the server gives them; false when no one does.
    virtual bool lockHolder(std::uint32_t current, std::string& name, std::string& address) = 0;
    // Why the last call failed, in the server's words.
    virtual std::string reason() const = 0;
};

// The server's side of the library: one per process, installed by the server back end.
class ServerTables {
public:
    virtual ~ServerTables() = default;
    // exclusive: no other workstation may lock or write the table while it is open here.
    virtual std::unique_ptr<RemoteTable> open(const std::string& path, bool exclusive, DbfHeader& header,
                                              std::vector<StoredTag>& tags, int& rc, std::string& why) = 0;
    // Makes the table (an existing one of that name is replaced unless keep); 0 or an error.
    virtual int create(const std::string& path, const DbfHeader& header, const std::vector<StoredTag>& tags,
                       std::string& why) = 0;
    virtual bool exists(const std::string& path) = 0;
    virtual bool drop(const std::string& path, std::string& why) = 0;
    // One server transaction over every table on the server; with keyedPartner (a client id),
    // the same one as that client's keyed files' transaction when it has one open.
    virtual int begin(const std::array<std::uint8_t, 16>* keyedPartner) = 0;
    virtual int commit() = 0;
    virtual int rollback() = 0;
};

// nullptr: tables are files on this machine. Tables open on the server keep their store alive
// after it is replaced.
ServerTables* serverTables();
void setServerTables(std::shared_ptr<ServerTables> tables);

// A table of the server: opened there, made there, and whether a handle is one of them.
DATA4* d4openServer(CODE4* c4, std::string_view fileName);
DATA4* d4createServer(CODE4* c4, std::string_view fileName, std::span<const FIELD4INFO> fields,
                      std::span<const TAG4INFO> tags);
bool d4onServer(DATA4* d);
// c4's transaction under way takes its tables on the server into the keyed files' server
// transaction of the program with this client id (from its first write on a table there).
void code4tranJoinKeyed(CODE4* c4, const std::array<std::uint8_t, 16>& clientId);
// For LOCK_OWNER: the holder of the lock on the table's current record (see RemoteTable::lockHolder).
bool d4lockHolderServer(DATA4* d, std::string& name, std::string& address);

}  // namespace qv::data::xbase
