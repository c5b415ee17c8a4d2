#pragma once
// Who holds a record lock. Open-description locks carry no owner, so every holder also notes
// its process and name in a small table that all processes opening the file share. The lock
// itself stays the kernel's: the table only names it, and an entry whose process is gone, or
// whose lock another process has since taken, counts as free.

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace qv::platform {
class SharedMemory;
}

namespace qv::data::keyed {

class LockOwners {
public:
    // The table of the data file with this device and inode; null when the system has no
    // shared memory for it (locks then work as before, only without names).
    static std::unique_ptr<LockOwners> open(dev_t device, ino_t inode);
    ~LockOwners();
    LockOwners(const LockOwners&) = delete;
    LockOwners& operator=(const LockOwners&) = delete;

    // This process now holds the lock on record `id`.
    void noteHeld(std::uint32_t id);
    // This process let the lock on `id` go.
    void noteReleased(std::uint32_t id);
    // The name of the live process that noted `id`, if any.
    std::optional<std::string> holder(std::uint32_t id);

    // How a holder names itself: login name, host and process id, in printable ASCII.
    static std::string ownName();

private:
    explicit LockOwners(std::unique_ptr<platform::SharedMemory> table);
    std::unique_ptr<platform::SharedMemory> table_;
};

}  // namespace qv::data::keyed
