// Linked into the libFuzzer builds of the targets that open an LMDB environment for every
// input. A writable environment allocates its dirty-page list (2 MB, zeroed) and its free-page
// list (1 MB) when it opens and frees them when it closes; under the address sanitizer each
// such block is mapped, its shadow poisoned and unmapped again (docs/internals/fuzzing.md says
// what that costs). Here blocks of exactly those sizes are kept when freed and handed to the
// next environment.
// LMDB is not instrumented, so the sanitizer saw nothing in them anyway; every other
// allocation goes to the sanitizer as before.
#include <atomic>
#include <cstddef>
#include <cstring>
#include <mutex>

extern "C" {
void* __interceptor_malloc(std::size_t size);
void* __interceptor_calloc(std::size_t count, std::size_t size);
void* __interceptor_realloc(void* p, std::size_t size);
void __interceptor_free(void* p);
}

namespace {

// LMDB's MDB_IDL_UM_SIZE entries of an MDB_ID2 for the dirty list, and mdb_midl_alloc's
// MDB_IDL_UM_MAX + 2 ids for the free list.
constexpr std::size_t kDirtyCount = std::size_t(1) << 17;
constexpr std::size_t kDirtyEntry = 2 * sizeof(void*);
constexpr std::size_t kFreeBytes = ((std::size_t(1) << 17) + 1) * sizeof(std::size_t);

struct Block {
    std::atomic<void*> p{nullptr};
    bool lent = false;
};

// Enough for the environments one input has open at once (a dictionary's tables and indexes).
constexpr int kKept = 24;
Block dirtyBlocks[kKept], freeBlocks[kKept];
std::mutex blocksMutex;

void* lend(Block (&blocks)[kKept], std::size_t bytes, bool zero) {
    const std::lock_guard<std::mutex> hold(blocksMutex);
    for (Block& b : blocks)
        if (b.p && !b.lent) {
            b.lent = true;
            if (zero) std::memset(b.p, 0, bytes);
            return b.p;
        }
    for (Block& b : blocks)
        if (!b.p) {
            void* fresh = zero ? __interceptor_calloc(1, bytes) : __interceptor_malloc(bytes);
            b.lent = fresh != nullptr;
            b.p = fresh;
            return fresh;
        }
    return zero ? __interceptor_calloc(1, bytes) : __interceptor_malloc(bytes);
}

// The block's size when p is a kept block, else 0.
std::size_t kept(void* p) {
    if (!p) return 0;
    for (const Block& b : dirtyBlocks)
        if (b.p == p) return kDirtyCount * kDirtyEntry;
    for (const Block& b : freeBlocks)
        if (b.p == p) return kFreeBytes;
    return 0;
}

void giveBack(void* p) {
    const std::lock_guard<std::mutex> hold(blocksMutex);
    for (Block& b : dirtyBlocks)
        if (b.p == p) b.lent = false;
    for (Block& b : freeBlocks)
        if (b.p == p) b.lent = false;
}

}  // namespace

extern "C" {

void* calloc(std::size_t count, std::size_t size) {
    if (count == kDirtyCount && size == kDirtyEntry) return lend(dirtyBlocks, count * size, true);
    return __interceptor_calloc(count, size);
}

void* malloc(std::size_t size) {
    if (size == kFreeBytes) return lend(freeBlocks, size, false);
    return __interceptor_malloc(size);
}

void* realloc(void* p, std::size_t size) {
    const std::size_t bytes = kept(p);
    if (bytes == 0) return __interceptor_realloc(p, size);
    // The free-page list grows past its first size only in a big transaction.
    void* moved = __interceptor_malloc(size);
    if (!moved) return nullptr;
    std::memcpy(moved, p, size < bytes ? size : bytes);
    giveBack(p);
    return moved;
}

void free(void* p) {
    if (kept(p) != 0) {
        giveBack(p);
        return;
    }
    __interceptor_free(p);
}
}
