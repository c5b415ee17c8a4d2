/*
 * Runs the record manager's operations on one set of tables: slots for opens, clients by id, and
 * files by device and inode. call() strips the lock and key-only modifiers from the operation
 * number and dispatches; the operations here on an open file go through bind first, which turns
 * the caller's position block into a slot, its ClientFile and its FileState. open fills a slot and
 * closeSlot empties it, both keeping the open counts that decide when the file lock is taken,
 * weakened or dropped. A record lock is noted in the slot's lockedId and the file's lockHolders as
 * well as in the system, and these must agree.
 */
#include "data/keyed/engine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "data/keyed/byte_order.h"
#include "data/keyed/lmdb_view.h"
#include "data/keyed/lock_ranges.h"
#include "data/keyed/lock_owners.h"
#include "data/keyed/owner_hash.h"
#include "platform/locks/ofd_lock.h"

namespace qv::data::keyed {

using platform::LockKind;
using platform::LockResult;

namespace {

// setOwner and open both cut the name to this length through ownerName, so a longer name still
// matches itself.
constexpr std::size_t kMaxOwnerName = 8;

// A NUL-terminated text inside a buffer of known size.
std::string boundedText(const std::uint8_t* p, std::size_t n) {
    if (!p) return {};
    const void* end = std::memchr(p, 0, n);
    return std::string(reinterpret_cast<const char*>(p), end ? static_cast<const std::uint8_t*>(end) - p : n);
}

std::string ownerName(const Call& c) {
    return boundedText(c.data, std::min<std::size_t>(c.dataCapacity(), kMaxOwnerName));
}

bool isLockableRead(std::uint16_t base) {
    return (base >= op::GetEqual && base <= op::GetLast) || base == op::GetDirect || base == op::StepNext ||
           (base >= op::StepFirst && base <= op::StepPrevious) || base == op::GetByPercentage;
}

}  // namespace

// Closing the descriptor also drops the locks still held through it, which cleans up when a
// client's first open of a file fails after locking.
ClientFile::~ClientFile() {
    if (fd >= 0) ::close(fd);
}

ClientState& Engine::clientFor(const ClientId& id) {
    auto& slot = clients_[id];
    if (!slot) {
        slot = std::make_unique<ClientState>();
        slot->id = id;
    }
    return *slot;
}

std::int16_t Engine::call(Call& c) {
    const std::uint16_t opNumber = c.base;
    std::uint16_t base = opNumber;
    if (base >= 300) return status::InvalidOperation;
    // The larger modifier is tested first, because a number that carries it would pass the
    // WaitLock test too.
    if (base >= modifier::NoWaitLock) {
        c.lock = true;
        base = std::uint16_t(base - modifier::NoWaitLock);
    } else if (base >= modifier::WaitLock) {
        c.lock = c.waitLock = true;
        base = std::uint16_t(base - modifier::WaitLock);
    }
    if (base >= op::GetEqual + modifier::KeyOnly && base <= op::GetLast + modifier::KeyOnly) {
        c.keyOnly = true;
        base = std::uint16_t(base - modifier::KeyOnly);
    }
    if (c.lock && !isLockableRead(base)) return status::InvalidOperation;
    c.base = base;
    switch (base) {
        case op::Open: return open(c);
        case op::Close: return close(c);
        case op::Insert: return insertRecord(*this, c);
        case op::Update: return updateRecord(*this, c);
        case op::Delete: return deleteRecord(*this, c);
        case op::Create: return create(c);
        case op::Stat: return stat(c);
        case op::BeginTransaction: return beginTransaction(clientFor(*c.clientId));
        case op::EndTransaction: return endTransaction(clientFor(*c.clientId), true);
        case op::AbortTransaction: return endTransaction(clientFor(*c.clientId), false);
        case op::Stop: closeEverything(); return status::Success;
        case op::Version: return version(c);
        case op::Unlock: return unlock(c);
        case op::Reset: return reset(c);
        case op::SetOwner: return setOwner(c, false);
        case op::ClearOwner: return setOwner(c, true);
        case op::StatExtended: return statExtended(c);
        default:
            if (isLockableRead(base) || base == op::GetPosition || base == op::FindPercentage)
                return readOperation(*this, c);
            return status::InvalidOperation;
    }
}

std::int16_t Engine::bind(Call& c, Bound& b) {
    if (!readPosition(*c.pb, b.pos)) return status::FileNotOpen;
    if (b.pos.slot >= slots_.size()) return status::FileNotOpen;
    OpenSlot& slot = slots_[b.pos.slot];
    // Slots are reused after a close, so the generation tells a stale block from a current one: a
    // block written with generation 1 is refused once the slot has been opened again as 2.
    if (!slot.used || slot.generation != b.pos.generation) return status::FileNotOpen;
    b.slot = &slot;
    b.cf = slot.clientFile.get();
    b.file = b.cf->file.get();
    // Locks and transactions follow the id of the call, as the caller passes it.
    b.client = (std::memcmp(b.cf->client->id.data(), c.clientId->data(), 16) == 0) ? b.cf->client
                                                                                 : &clientFor(*c.clientId);
    // The key path comes from the caller's block and is used as an index into layout.keys later,
    // so its range is checked here for all operations that bind.
    if (b.pos.keyPath != kPhysicalPath && b.pos.keyPath >= b.file->layout.keys.size()) return status::FileNotOpen;
    return status::Success;
}

namespace {
thread_local std::string journalRefusal;
}  // namespace

const std::string& lastJournalRefusal() { return journalRefusal; }

// Works inward from the file: shared FileState, this client's ClientFile, file lock, owner check,
// then a slot. Nothing is counted and no slot is taken until all of these have passed.
std::int16_t Engine::open(Call& c) {
    const std::string path = boundedText(c.key, c.keyLength);
    if (path.empty()) return status::InvalidFileName;
    const std::int8_t mode = c.keyNumber;
    if (mode > 0 || mode < open_mode::Exclusive) return status::InvalidOperation;
    // A transaction that a dead process committed only in part is completed first; a journal
    // refused fails this open, once, so that the user learns of it.
    journalRefusal = recoverTransactionsIn(std::filesystem::path(path).parent_path());
    if (!journalRefusal.empty()) return status::IoError;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? status::FileNotFound : status::AccessDenied;
    if (!S_ISREG(st.st_mode)) return status::InvalidFileName;

    // Two paths to one inode must share a FileState, as LMDB does not allow a process to open the
    // same environment twice. The lookup leaves an empty entry for a new file, which the sweep
    // below removes and a successful open puts back.
    std::shared_ptr<FileState> file = files_[{st.st_dev, st.st_ino}].lock();
    if (!file) {
        // Files closed since, or replaced by another of the same name, leave only dead entries.
        std::erase_if(files_, [](const auto& e) { return e.second.expired(); });
        std::int16_t s = openFileState(path, st.st_dev, st.st_ino, file);
        if (s != status::Success) return s;
        files_[{st.st_dev, st.st_ino}] = file;
    }
    ClientState& client = clientFor(*c.clientId);
    // The map key is a bare address, yet it cannot go stale while the entry is live: the
    // ClientFile owns a reference to that FileState, so the address is not reused before the entry
    // expires.
    std::shared_ptr<ClientFile> cf = client.files[file.get()].lock();
    if (!cf) {
        std::erase_if(client.files, [](const auto& e) { return e.second.expired(); });
        cf = std::make_shared<ClientFile>();
        cf->file = file;
        cf->client = &client;
        cf->fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (cf->fd < 0) return status::AccessDenied;
        client.files[file.get()] = cf;
    }
    const bool exclusive = mode == open_mode::Exclusive;
    // The client's first open takes the lock and later ordinary opens rely on it. An exclusive
    // open asks again even so: with one shared open already counted it turns that lock exclusive,
    // or fails with FileLocked while another client has the file.
    if (exclusive || cf->opens == 0) {
        LockResult r = platform::ofdLock(cf->fd, lock_range::File, 1, exclusive ? LockKind::Exclusive : LockKind::Shared,
                                         false);
        if (r != LockResult::Acquired) return r == LockResult::Busy ? status::FileLocked : status::IoError;
    }

    // The owner name: the stored hash decides whether this open may write.
    bool readOnly = mode == open_mode::ReadOnly;
    // Stays true when the file has no owner record; setOwner looks at it before it clears a name.
    bool ownerVerified = true;
    {
        ReadView view(*file, &client);
        if (view.error()) return statusFromMdb(view.error());
        MDB_val k = mdbVal(kOwnerKey, std::strlen(kOwnerKey)), v;
        int rc = mdb_get(view.txn(), file->meta, &k, &v);
        if (rc == 0) {
            std::string record(static_cast<const char*>(v.mv_data), v.mv_size);
            std::uint8_t accessMode = 0;
            if (!ownerRecordMode(record, accessMode)) return status::IoError;
            if (!ownerMatches(record, ownerName(c))) {
                // A wrong name ends the open only if the record does not let others read.
                // Otherwise it goes on as read-only, whatever mode was asked for.
                if (!(accessMode & owner_mode::ReadWithoutOwner)) {
                    if (cf->opens == 0 && !exclusive) platform::ofdUnlock(cf->fd, lock_range::File, 1);
                    if (exclusive) {
                        if (cf->opens > 0) platform::ofdLock(cf->fd, lock_range::File, 1, LockKind::Shared, false);
                        else platform::ofdUnlock(cf->fd, lock_range::File, 1);
                    }
                    return status::InvalidOwner;
                }
                readOnly = true;
                ownerVerified = false;
            }
        } else if (rc != MDB_NOTFOUND) {
            return statusFromMdb(rc);
        }
    }

    // No refusal is returned from here on, so the counts and the slot change together.
    ++cf->opens;
    if (exclusive) ++cf->exclusiveOpens;
    std::size_t index = 0;
    while (index < slots_.size() && slots_[index].used) ++index;
    if (index == slots_.size()) slots_.emplace_back();
    OpenSlot& slot = slots_[index];
    slot.used = true;
    // Raised at each open and not reset by a close or by closeEverything, so blocks from earlier
    // opens no longer match.
    ++slot.generation;
    slot.clientFile = cf;
    slot.readOnly = readOnly;
    slot.exclusive = exclusive;
    slot.ownerVerified = ownerVerified;
    slot.lockedId = 0;
    PositionState pos;
    pos.slot = std::uint32_t(index);
    pos.generation = slot.generation;
    writePosition(*c.pb, pos);
    return status::Success;
}

void Engine::unlockRecord(OpenSlot& slot, ClientFile& cf) {
    if (slot.lockedId == 0) return;
    platform::ofdUnlock(cf.fd, lock_range::record(slot.lockedId), 1);
    if (LockOwners* owners = cf.file->lockOwners()) owners->noteReleased(slot.lockedId);
    auto it = cf.file->lockHolders.find(slot.lockedId);
    // The entry goes only if it names this ClientFile. lockHolders keeps bare pointers, so a
    // record lock has to be given up before its ClientFile is destroyed, as closeSlot does.
    if (it != cf.file->lockHolders.end() && it->second == &cf) cf.file->lockHolders.erase(it);
    slot.lockedId = 0;
}

std::int16_t Engine::lockRecord(Bound& b, std::uint32_t id, bool wait) {
    if (b.slot->lockedId == id) return status::Success;
    auto it = b.file->lockHolders.find(id);
    // Another client of this process has the record. That is refused even when wait is set: the
    // engine's calls are serialised, so a call blocked here would keep the holder from unlocking.
    if (it != b.file->lockHolders.end() && it->second != b.cf) {
        b.slot->refusedId = id;
        return status::RecordLocked;
    }
    // Another holder of the transaction range stops new record locks on the whole file, hence
    // FileLocked and not RecordLocked.
    if (platform::ofdIsLockedByOther(b.cf->fd, lock_range::Transaction, 1, LockKind::Exclusive))
        return status::FileLocked;
    LockResult r = platform::ofdLock(b.cf->fd, lock_range::record(id), 1, LockKind::Exclusive, wait);
    if (r == LockResult::Busy) {
        b.slot->refusedId = id;
        return status::RecordLocked;
    }
    if (r != LockResult::Acquired) return status::IoError;
    // The old lock goes only once the new one is held, so a refused request leaves the open with
    // the lock it had. It must also go before lockedId is overwritten, which names the byte to
    // release.
    unlockRecord(*b.slot, *b.cf);
    b.slot->lockedId = id;
    b.slot->refusedId = 0;
    b.file->lockHolders[id] = b.cf;
    if (LockOwners* owners = b.file->lockOwners()) owners->noteHeld(id);
    return status::Success;
}

void Engine::closeSlot(OpenSlot& slot) {
    ClientFile& cf = *slot.clientFile;
    unlockRecord(slot, cf);
    --cf.opens;
    // When the last exclusive open ends but others remain, the lock is weakened, not dropped: with
    // opens going from 3 to 2 and exclusiveOpens from 1 to 0, the two left still need the shared
    // lock.
    if (slot.exclusive && --cf.exclusiveOpens == 0 && cf.opens > 0)
        platform::ofdLock(cf.fd, lock_range::File, 1, LockKind::Shared, false);
    if (cf.opens == 0) platform::ofdUnlock(cf.fd, lock_range::File, 1);
    slot.used = false;
    // May drop the last reference and destroy the ClientFile, so cf must not be used after this.
    slot.clientFile.reset();
}

std::int16_t Engine::close(Call& c) {
    Bound b;
    if (std::int16_t s = bind(c, b)) return s;
    closeSlot(*b.slot);
    c.pb->fill(0);
    return status::Success;
}

void Engine::dropClient(ClientState& client) {
    // Aborted before the slots close, while the client's files are still open.
    endTransaction(client, false);
    for (auto& slot : slots_)
        if (slot.used && slot.clientFile->client == &client) closeSlot(slot);
}

std::int16_t Engine::reset(Call& c) {
    auto it = clients_.find(*c.clientId);
    if (it == clients_.end()) return status::Success;
    dropClient(*it->second);
    // Opens of other clients may still refer to this client only through their own state.
    if (it->second->files.empty() || std::all_of(it->second->files.begin(), it->second->files.end(),
                                                 [](const auto& p) { return p.second.expired(); }))
        clients_.erase(it);
    return status::Success;
}

void Engine::closeEverything() {
    for (auto& [id, client] : clients_) endTransaction(*client, false);
    // Slots are emptied but stay in the vector, which keeps their generations. The clients are
    // destroyed last, because a ClientFile holds a bare pointer to its client.
    for (auto& slot : slots_)
        if (slot.used) closeSlot(slot);
    clients_.clear();
}

std::int16_t Engine::create(Call& c) {
    const std::string path = boundedText(c.key, c.keyLength);
    if (path.empty()) return status::InvalidFileName;
    FileLayout layout;
    // Parsed before the disk is touched, so a bad specification cannot cost an existing file.
    if (std::int16_t s = parseCreateSpec(c.data, c.dataCapacity(), layout)) return s;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
        if (c.keyNumber == create_mode::NoOverwrite) return status::FileExists;
        if (!S_ISREG(st.st_mode)) return status::InvalidFileName;
        if (!files_[{st.st_dev, st.st_ino}].expired()) return status::FileLocked;
        int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) return status::AccessDenied;
        // A client with the file open in another process holds this range at least shared, so the
        // exclusive request fails and the file counts as in use.
        LockResult r = platform::ofdLock(fd, lock_range::File, 1, LockKind::Exclusive, false);
        ::close(fd);
        if (r != LockResult::Acquired) return status::FileLocked;
    }
    return createDataFile(path, layout);
}

std::int16_t Engine::stat(Call& c) {
    Bound b;
    if (std::int16_t s = bind(c, b)) return s;
    const FileLayout& layout = b.file->layout;
    const std::size_t size = kFileSpecSize + layout.segmentCount() * kKeySegmentSize;
    if (!c.data || c.dataCapacity() < size) return status::DataBufferTooShort;
    ReadView view(*b.file, b.client);
    if (view.error()) return statusFromMdb(view.error());
    MDB_stat ms;
    if (mdb_stat(view.txn(), b.file->records, &ms) != 0) return status::IoError;
    const std::uint32_t total = std::uint32_t(ms.ms_entries);
    std::vector<std::uint32_t> keyTotals;
    // Each key has its own database and so its own count, which need not equal the number of
    // records.
    for (MDB_dbi d : b.file->keyDbs) {
        if (mdb_stat(view.txn(), d, &ms) != 0) return status::IoError;
        keyTotals.push_back(std::uint32_t(ms.ms_entries));
    }
    writeStat(layout, total, keyTotals, c.data);
    *c.dataLength = std::uint32_t(size);
    return status::Success;
}

std::int16_t Engine::setOwner(Call& c, bool clear) {
    Bound b;
    if (std::int16_t s = bind(c, b)) return s;
    if (b.slot->readOnly) return status::AccessDenied;
    std::string record;
    if (!clear) {
        const std::string name = ownerName(c);
        const std::string confirm = boundedText(c.key, std::min<std::size_t>(c.keyLength, kMaxOwnerName));
        if (name.empty() || name != confirm) return status::InvalidOwner;
        // For this operation the key number carries the access mode kept in the owner record, not
        // a key.
        if (c.keyNumber < 0 || c.keyNumber > 3) return status::InvalidOperation;
        record = makeOwnerRecord(name, std::uint8_t(c.keyNumber));
    } else if (!b.slot->ownerVerified) {
        return status::InvalidOwner;
    }
    WriteScope w(*b.cf);
    if (std::int16_t s = w.begin()) return s;
    MDB_val k = mdbVal(kOwnerKey, std::strlen(kOwnerKey)), v;
    int rc = mdb_get(w.txn(), b.file->meta, &k, &v);
    if (rc != 0 && rc != MDB_NOTFOUND) return statusFromMdb(rc);
    if (!clear) {
        // An owner is not replaced in place: it has to be cleared first, which needs an open with
        // ownerVerified set.
        if (rc == 0) return status::OwnerAlreadySet;
        v = mdbVal(record);
        rc = mdb_put(w.txn(), b.file->meta, &k, &v, 0);
    } else if (rc == 0) {
        rc = mdb_del(w.txn(), b.file->meta, &k, nullptr);
    } else {
        return status::Success;
    }
    if (rc != 0) return statusFromMdb(rc);
    return w.commit();
}

std::int16_t Engine::version(Call& c) {
    if (!c.data || c.dataCapacity() < 5) return status::DataBufferTooShort;
    // Whole entries of 5 bytes, three at most: a buffer of 12 bytes gets two of them and a length
    // of 10.
    const std::uint32_t entries = std::min<std::uint32_t>(3, c.dataCapacity() / 5);
    for (std::uint32_t i = 0; i < entries; ++i) {
        std::uint8_t* p = c.data + 5 * i;
        storeU16(p, 7);      // version
        storeU16(p + 2, 0);  // revision
        p[4] = 'L';           // local engine
    }
    *c.dataLength = entries * 5;
    return status::Success;
}

std::int16_t Engine::unlock(Call& c) {
    Bound b;
    if (std::int16_t s = bind(c, b)) return s;
    // An open has at most one record lock, so no record id is needed; with none held this succeeds
    // and does nothing.
    unlockRecord(*b.slot, *b.cf);
    return status::Success;
}

std::int16_t Engine::statExtended(Call& c) {
    Bound b;
    if (std::int16_t s = bind(c, b)) return s;
    if (!c.data || c.dataCapacity() < 8) return status::DataBufferTooShort;
    if (std::memcmp(c.data, "ExSt", 4) != 0) return status::IncorrectDescriptor;
    const std::uint32_t sub = loadU32(c.data + 4);
    if (sub != 5 && sub != 6) return status::IncorrectDescriptor;
    if (sub == 6) return lockOwner(b, c);
    // The files of a local engine are held by this machine: its name, at offset 8.
    if (c.dataCapacity() < 72) return status::DataBufferTooShort;
    std::memset(c.data + 8, 0, 64);
    // The extra byte stays zero whatever gethostname writes into the first 64, so the strlen below
    // stops in time.
    char name[65] = {};
    if (gethostname(name, 64) != 0) std::strcpy(name, "localhost");
    std::memcpy(c.data + 8, name, std::strlen(name));
    *c.dataLength = 72;
    return status::Success;
}

// The holder of the lock on the current record, else on the record whose lock was last
// refused: its name at 40 and its address at 6 (a local engine's clients are on this machine).
// No lock on either answers 1.
std::int16_t Engine::lockOwner(Bound& b, Call& c) {
    if (c.dataCapacity() < 104) return status::DataBufferTooShort;
    // lockHolders covers all clients of this process, so a lock held by another client here is
    // found without asking the system.
    const auto lockedHere = [&](std::uint32_t id) {
        return id != 0 && (b.slot->lockedId == id || b.file->lockHolders.count(id) != 0);
    };
    const auto lockedElsewhere = [&](std::uint32_t id) {
        return id != 0 && platform::ofdIsLockedByOther(b.cf->fd, lock_range::record(id), 1, LockKind::Exclusive);
    };
    std::uint32_t id = b.pos.hasRecord ? b.pos.recordId : 0;
    // After a refused read the position still names the earlier record, while refusedId names the
    // one that was wanted.
    if (!lockedHere(id) && !lockedElsewhere(id)) id = b.slot->refusedId;
    std::string name;
    if (lockedHere(id)) {
        name = LockOwners::ownName();
    } else if (lockedElsewhere(id)) {
        // The name stays empty if the file has no LockOwners or the holder is not known; the call
        // still succeeds, with zeros from offset 40.
        if (LockOwners* owners = b.file->lockOwners())
            if (auto holder = owners->holder(id)) name = *holder;
    } else {
        return status::InvalidOperation;
    }
    std::memset(c.data, 0, 104);
    const std::uint8_t loopback[4] = {127, 0, 0, 1};
    std::memcpy(c.data + 6, loopback, 4);
    // 64 bytes from offset 40 end exactly at the 104 checked above.
    std::memcpy(c.data + 40, name.data(), std::min<std::size_t>(name.size(), 64));
    *c.dataLength = 104;
    return status::Success;
}

}  // namespace qv::data::keyed
