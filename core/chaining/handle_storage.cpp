/*
 * Keeps a table of process ids in a shared memory block, so that run times on the same data
 * directory can find each other, and answers the requests they send. A process opens the block,
 * installs it as its own storage and claims a slot; usedSlots then filters out dead processes for
 * both the close request and the choice of the next process. Control answers are separate state of
 * this process under their own mutex.
 */
#include "core/chaining/handle_storage.h"

#include "platform/ipc/control_socket.h"

#include <cstring>
#include <mutex>
#include <unistd.h>

namespace qv::core {

namespace {
std::unique_ptr<HandleStorage> processStorage;

// Holds the block's lock for a scope, so that early returns, as in registerHandle, release it too.
struct Locked {
    explicit Locked(platform::SharedMemory& m) : m_(m) { m_.Lock(); }
    ~Locked() { m_.UnLock(); }
    platform::SharedMemory& m_;
};
}  // namespace

HandleStorage* formHandleStorage() { return processStorage.get(); }

void setFormHandleStorage(std::unique_ptr<HandleStorage> storage) { processStorage = std::move(storage); }

std::int32_t ownHandle() { return static_cast<std::int32_t>(::getpid()); }

void askOtherRunTimesToClose() {
    HandleStorage* storage = formHandleStorage();
    // Only the process named at offset 0 may ask the others to close; from any other process the
    // call does nothing.
    if (!storage || storage->firstProcess() != ownHandle()) return;
    for (const HandleStorage::Slot& slot : storage->usedSlots())
        if (slot.IntHandle != ownHandle()) (void)platform::askProcess(slot.IntHandle, "close");
}

namespace {
std::mutex answersMutex;
ControlAnswers installedAnswers;
}  // namespace

// The mutex is not recursive, so an installed answer must not call this function itself.
void setControlAnswers(ControlAnswers answers) {
    std::lock_guard lock(answersMutex);
    installedAnswers = std::move(answers);
}

std::string answerControlRequest(const std::string& request) {
    // Answered under the lock: whoever removes the answers waits for one under way.
    std::lock_guard lock(answersMutex);
    if (installedAnswers) return installedAnswers(request);
    if (request == "minimised") return "yes";
    if (request == "front") return "ok";
    return "no";
}

std::string HandleStorage::nameFor(const std::string& dfltPath) {
    std::string name = dfltPath;
    while (!name.empty() && name.back() == ' ') name.pop_back();
    while (!name.empty() && name.front() == ' ') name.erase(0, 1);
    // The trimmed path comes first, so two spellings that differ only in outer spaces give the
    // same block.
    return name + "QV7RT_FHS";
}

platform::Result<std::unique_ptr<HandleStorage>> HandleStorage::open(const std::string& dfltPath) {
    platform::SharedOpenOptions o;
    o.resetWhenStale = true;
    auto mem = platform::SharedMemory::open(nameFor(dfltPath), DataSize, o);
    if (!mem) return platform::fail(mem.error());
    return std::unique_ptr<HandleStorage>(new HandleStorage(std::move(mem).value()));
}

std::int32_t HandleStorage::read(std::size_t offset) const {
    std::int32_t v = 0;
    std::memcpy(&v, mem_->data() + offset, 4);
    return v;
}

void HandleStorage::write(std::size_t offset, std::int32_t value) { std::memcpy(mem_->data() + offset, &value, 4); }

HandleStorage::Slot HandleStorage::slotAt(int index) const {
    Slot s;
    s.index = index;
    // Skips the 8 bytes of the two leading fields. Slot 2 starts at 8 + 16 = 24, with its handle
    // in bytes 24 to 27 and its flag in byte 28. The last slot, 509, starts at 4080 and ends
    // before 4088, inside the 4096 bytes.
    const std::size_t at = 8 + 8 * static_cast<std::size_t>(index);
    s.IntHandle = read(at);
    s.RunType = mem_->data()[at + 4] != 0;
    return s;
}

void HandleStorage::putSlot(int index, std::int32_t handle, bool runType) {
    const std::size_t at = 8 + 8 * static_cast<std::size_t>(index);
    write(at, handle);
    // Clears the three bytes after the flag as well, so nothing of the previous entry stays
    // behind.
    std::memset(mem_->data() + at + 4, 0, 4);
    mem_->data()[at + 4] = runType ? 1 : 0;
}

void HandleStorage::initSlots() {
    Locked lock(*mem_);
    for (int i = 0; i < Slots; ++i) putSlot(i, Free, false);
}

std::optional<int> HandleStorage::registerHandle(std::int32_t handle, bool runType) {
    Locked lock(*mem_);
    for (int i = 0; i < Slots; ++i) {
        const Slot s = slotAt(i);
        // A process killed without freeing its slot leaves it to the next one.
        if (s.IntHandle == Free || s.IntHandle == 0 || !platform::processAlive(s.IntHandle)) {
            putSlot(i, handle, runType);
            write(4, handle);
            return i;
        }
    }
    // The handshake is written even when no slot was found, so it no longer reads -1 to a waiting
    // parent.
    write(4, handle);
    return std::nullopt;
}

bool HandleStorage::ResetHandleValue(std::int32_t handle) {
    Locked lock(*mem_);
    bool found = false;
    // The loop does not stop at the first match, because registerHandle lets one handle claim
    // several slots.
    for (int i = 0; i < Slots; ++i)
        if (slotAt(i).IntHandle == handle) {
            putSlot(i, Free, false);
            found = true;
        }
    return found;
}

std::vector<HandleStorage::Slot> HandleStorage::usedSlots() const {
    std::vector<Slot> used;
    // Every slot: one freed in the middle does not hide those after it.
    for (int i = 0; i < Slots; ++i) {
        const Slot s = slotAt(i);
        if (s.IntHandle != Free && s.IntHandle != 0 && platform::processAlive(s.IntHandle)) used.push_back(s);
    }
    return used;
}

// Goes round the live slots in order, starting after self. With handles 10, 20 and 30, self 20
// gives 30 and self 30 wraps to 10. A self that is not registered, or has no other process beside
// it, gives nullopt.
std::optional<std::int32_t> HandleStorage::nextProcess(std::int32_t self, bool firstProcess) const {
    const auto used = usedSlots();
    if (used.empty()) return std::nullopt;
    // Here self is not looked at, so the result may be the calling process.
    if (firstProcess) return used.front().IntHandle;
    std::size_t mine = used.size();
    for (std::size_t i = 0; i < used.size(); ++i)
        if (used[i].IntHandle == self) {
            mine = i;
            break;
        }
    if (mine == used.size()) return std::nullopt;
    for (std::size_t i = mine + 1; i < used.size(); ++i)
        if (used[i].IntHandle != self) return used[i].IntHandle;
    for (std::size_t i = 0; i < mine; ++i)
        if (used[i].IntHandle != self) return used[i].IntHandle;
    return std::nullopt;
}

}  // namespace qv::core
