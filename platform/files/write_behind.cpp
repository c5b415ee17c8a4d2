#include "platform/files/write_behind.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace qv::platform {

namespace {
struct Registry {
    std::recursive_mutex lock;  // held through a flush, which releases files
    std::vector<WriteBehind*> files;
    std::atomic<bool> any{false};
};

Registry& registry() {
    // Never destroyed: the flush at exit runs after static destructors may have begun.
    static Registry* r = [] {
        auto* made = new Registry;
        std::atexit(flushAllWrites);
        return made;
    }();
    return *r;
}
}  // namespace

void holdWrites(WriteBehind& file) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    if (std::find(r.files.begin(), r.files.end(), &file) == r.files.end()) r.files.push_back(&file);
    r.any.store(true, std::memory_order_release);
}

void releaseWrites(WriteBehind& file) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    std::erase(r.files, &file);
    r.any.store(!r.files.empty(), std::memory_order_release);
}

void flushAllWrites() {
    Registry& r = registry();
    if (!r.any.load(std::memory_order_acquire)) return;
    std::lock_guard guard(r.lock);
    // Each flush releases its file from the list: walk a copy.
    const std::vector<WriteBehind*> files = r.files;
    for (WriteBehind* f : files) f->flushWrites();
}

}  // namespace qv::platform
