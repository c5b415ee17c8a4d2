/*
 * Maintains a hash table of 1024 fixed slots in shared memory, mapping a record id to the process
 * that noted its lock. Noting, releasing and looking up walk the same run of 32 slots from the
 * id's home, wrapping at the end of the table and never stopping at a free slot, so clearing one
 * entry can't hide another behind it. Each walk runs under the shared memory's own lock.
 */
#include "data/keyed/lock_owners.h"

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "platform/ipc/shared_memory.h"

namespace qv::data::keyed {

namespace {

struct Entry {
    std::uint32_t id;  // 0: free
    std::int32_t pid;
    char name[56];
};
// Processes map these bytes directly, so the layout must be the same in all of them: 4 + 4 + 56
// bytes.
static_assert(sizeof(Entry) == 64);

constexpr std::size_t kEntries = 1024;
// Entries looked at from a record's home slot; a lock beyond them goes unnamed.
constexpr std::size_t kProbe = 32;

// Signal 0 only tests for existence. A refusal for lack of permission still proves the process is
// there, so ESRCH alone means gone; zero and negative pids would address process groups.
bool alive(std::int32_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno != ESRCH); }

// The multiplier scatters neighbouring ids: 1, 2 and 3 start at slots 433, 866 and 275.
std::size_t home(std::uint32_t id) { return (id * 2654435761u) % kEntries; }

Entry* entries(platform::SharedMemory& m) { return reinterpret_cast<Entry*>(m.data()); }

class Held {
public:
    explicit Held(platform::SharedMemory& m) : m_(m) { m_.Lock(); }
    ~Held() { m_.UnLock(); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

private:
    platform::SharedMemory& m_;
};

std::string printable(std::string s) {
    for (char& c : s)
        if (c < ' ' || c > 'z') c = '_';
    return s;
}

}  // namespace

LockOwners::LockOwners(std::unique_ptr<platform::SharedMemory> table) : table_(std::move(table)) {}
LockOwners::~LockOwners() = default;

// Naming the table by device and inode lets processes that reach the file by different paths share
// it.
std::unique_ptr<LockOwners> LockOwners::open(dev_t device, ino_t inode) {
    platform::SharedOpenOptions o;
    o.resetWhenStale = true;
    auto m = platform::SharedMemory::open(fmt::format("qv7_lock_owners_{:x}_{:x}", device, inode),
                                          kEntries * sizeof(Entry), o);
    if (!m) return nullptr;
    return std::unique_ptr<LockOwners>(new LockOwners(std::move(*m)));
}

std::string LockOwners::ownName() {
    std::string user;
    std::string buf(4096, '\0');
    passwd pw{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_name)
        user = found->pw_name;
    else
        user = std::to_string(geteuid());
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0) std::strcpy(host, "localhost");
    return printable(fmt::format("{}@{} ({})", user, host, ::getpid()));
}

void LockOwners::noteHeld(std::uint32_t id) {
    if (id == 0) return;
    // Cut to 55 bytes so that the cleared field keeps a terminating zero.
    static const std::string name = ownName().substr(0, sizeof(Entry::name) - 1);
    const std::int32_t self = ::getpid();
    Held h(*table_);
    Entry* e = entries(*table_);
    Entry* into = nullptr;
    for (std::size_t i = 0; i < kProbe; ++i) {
        Entry& x = e[(home(id) + i) % kEntries];
        // Whoever noted this record before has let it go, or this process would not hold it.
        if (x.id == id) x.id = 0;
        // The first usable slot is remembered but the walk goes on, since an older entry for this
        // id may sit further along and would otherwise survive as a second holder.
        if (!into && (x.id == 0 || !alive(x.pid))) into = &x;
    }
    if (!into) return;
    into->id = id;
    into->pid = self;
    std::memset(into->name, 0, sizeof into->name);
    std::memcpy(into->name, name.data(), name.size());
}

void LockOwners::noteReleased(std::uint32_t id) {
    if (id == 0) return;
    const std::int32_t self = ::getpid();
    Held h(*table_);
    Entry* e = entries(*table_);
    for (std::size_t i = 0; i < kProbe; ++i) {
        Entry& x = e[(home(id) + i) % kEntries];
        // The pid must match too: another process may have taken the lock and noted itself
        // already, and its entry has to stay.
        if (x.id == id && x.pid == self) x.id = 0;
    }
}

std::optional<std::string> LockOwners::holder(std::uint32_t id) {
    if (id == 0) return std::nullopt;
    Held h(*table_);
    const Entry* e = entries(*table_);
    for (std::size_t i = 0; i < kProbe; ++i) {
        const Entry& x = e[(home(id) + i) % kEntries];
        if (x.id == id && alive(x.pid)) return std::string(x.name, strnlen(x.name, sizeof x.name));
    }
    return std::nullopt;
}

}  // namespace qv::data::keyed
