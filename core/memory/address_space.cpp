/*
 * Hands out blocks of one reserved region, first fit, named by their offset from its base. The
 * sorted live list, the map of free gaps and the lookup slots have to agree: a release clears the
 * slots, drops the block, moves the counters that make keepers of checked addresses check again,
 * zeroes the memory and merges the gap. Allocation depends on that zeroing, and reallocation is
 * built from an allocation, a copy and a release.
 */
#include "core/memory/address_space.h"

#include "core/errors/run_error.h"
#include "core/memory/release_count.h"
#include "core/memory/change_epochs.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <string>

namespace qv::core {

namespace {
constexpr std::size_t PageSize = 4096;
// Address 0 is nil; the first page is never handed out.
constexpr Addr FirstAddress = PageSize;

// Rounds up to a multiple of to: for 20 and 16, 35 / 16 * 16 gives 32. An n close to the type's
// maximum would wrap, so callers bound it first.
std::size_t roundUp(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }
}  // namespace

// Kept for the one address space of the process (the run-time thread's).
std::uint64_t detail::addressSpaceReleaseCount = 0;

AddressSpace::AddressSpace(std::size_t reserveBytes) {
    // An Addr has 32 bits, so bytes beyond 4 GiB could not be named.
    if (reserveBytes > (std::size_t{1} << 32)) reserveBytes = std::size_t{1} << 32;
    reserveBytes = roundUp(reserveBytes, PageSize);
    // Takes address range only; a page gets memory when first touched and reads as zeros until
    // written.
    void* p = ::mmap(nullptr, reserveBytes, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    base_ = static_cast<std::uint8_t*>(p);
    reserved_ = reserveBytes;
    free_.emplace(FirstAddress, reserved_ - FirstAddress);
}

AddressSpace::~AddressSpace() {
    if (base_) ::munmap(base_, reserved_);
}

Addr AddressSpace::allocate(std::size_t size) {
    // Also keeps the rounding below from wrapping round to a tiny block.
    if (size > reserved_) return 0;
    const std::size_t need = roundUp(size == 0 ? 1 : size, Alignment);
    // The lowest gap that is large enough wins. In a fresh region a request for 20 bytes needs 32,
    // gets address 4096 and leaves a gap from 4128 on.
    for (auto it = free_.begin(); it != free_.end(); ++it) {
        if (it->second < need) continue;
        const Addr start = it->first;
        const std::size_t left = it->second - need;
        free_.erase(it);
        if (left) free_.emplace(start + static_cast<Addr>(need), left);
        const auto pos = std::upper_bound(live_.begin(), live_.end(), start,
                                          [](Addr a, const Block& blk) { return a < blk.start; });
        // The size asked for is recorded, not the rounded one, so checks also reject the padding:
        // of those 32 bytes, the last 12 are out of range.
        live_.insert(pos, Block{start, size == 0 ? 1 : size});
        inUse_ += need;
        // Free memory always reads as zeros (fresh pages, pages handed back, edges cleared at
        // release), so a new block needs no clearing: large blocks cost nothing until used.
        return start;
    }
    // Reached when no single gap fits, even if the gaps together would be enough.
    return 0;
}

// Must run for every block that goes: a slot left behind would make valid() accept freed bytes. A
// block at 4096 of 40 bytes covers stretches 256 to 258, so three slots are looked at.
void AddressSpace::forget(Addr start, std::size_t size) noexcept {
    for (Slot& s : recent_)
        if (s.start == start) s = Slot{};
    // Only the slots of the block's own stretches can hold it; a block with more stretches
    // than there are slots may be in any of them.
    const std::size_t stretches = ((start + size - 1) >> SlotShift) - (start >> SlotShift) + 1;
    if (stretches >= SlotCount) {
        for (Slot& s : cache_)
            if (s.start == start) s = Slot{};
        return;
    }
    for (std::size_t i = 0; i < stretches; ++i) {
        Slot& s = cache_[slotOf(start + static_cast<Addr>(i << SlotShift))];
        if (s.start == start) s = Slot{};
    }
}

void AddressSpace::hold(Addr addr) {
    // Entered once at most, so the single erase in releaseHeld ends the hold.
    if (addr != 0 && !held(addr)) held_.push_back(addr);
}

bool AddressSpace::held(Addr addr) const noexcept {
    return std::find(held_.begin(), held_.end(), addr) != held_.end();
}

void AddressSpace::releaseHeld(Addr addr) {
    const auto it = std::find(held_.begin(), held_.end(), addr);
    // The hold has to go first, because release throws for a held address.
    if (it != held_.end()) held_.erase(it);
    release(addr);
}

void AddressSpace::release(Addr addr) {
    if (addr == 0) return;
    const std::ptrdiff_t i = find(addr);
    // Checked before anything changes, so a refused address leaves all records intact. An address
    // inside a block is found but fails the comparison with its start.
    if (i < 0 || live_[static_cast<std::size_t>(i)].start != addr || held(addr))
        throw RunError::direct("Invalid memory release at address " + std::to_string(addr));
    Addr start = addr;
    forget(start, live_[static_cast<std::size_t>(i)].size);
    std::size_t size = roundUp(live_[static_cast<std::size_t>(i)].size, Alignment);
    live_.erase(live_.begin() + i);
    ++detail::addressSpaceReleaseCount;
    ++storageEpoch;
    inUse_ -= size;
    // Hand whole pages back to the system (they read as zeros when touched again) and clear
    // the parts of pages at either edge, so that all free memory is zero.
    const std::size_t pageStart = roundUp(start, PageSize);
    const std::size_t pageEnd = (start + size) / PageSize * PageSize;
    // For 8192 bytes at 4112, the whole page from 8192 to 12288 is handed back, and 4080 bytes
    // before it and 16 after it are cleared by hand.
    if (pageEnd > pageStart) {
        std::memset(base_ + start, 0, pageStart - start);
        std::memset(base_ + pageEnd, 0, start + size - pageEnd);
        ::madvise(base_ + pageStart, pageEnd - pageStart, MADV_DONTNEED);
    } else {
        std::memset(base_ + start, 0, size);
    }
    // Coalesce with the neighbours.
    auto next = free_.lower_bound(start);
    // The gap above is absorbed first, so that the gap below, if it touches, takes both in one
    // step and no two gaps stay adjacent.
    if (next != free_.end() && start + size == next->first) {
        size += next->second;
        next = free_.erase(next);
    }
    if (next != free_.begin()) {
        auto prev = std::prev(next);
        if (prev->first + prev->second == start) {
            prev->second += size;
            return;
        }
    }
    free_.emplace(start, size);
}

Addr AddressSpace::reallocate(Addr addr, std::size_t newSize) {
    if (addr == 0) return allocate(newSize);
    const Block old = blockOf(addr);
    if (old.start != addr || old.size == 0)
        throw RunError::direct("Invalid memory reallocation at address " + std::to_string(addr));
    // Taken while the old block still lives, so both must fit at once and the address changes even
    // when shrinking.
    const Addr fresh = allocate(newSize);
    if (!fresh) return 0;
    std::memcpy(base_ + fresh, base_ + addr, old.size < newSize ? old.size : newSize);
    // The hold moves along with the contents; otherwise a program could release its owner's new
    // block.
    if (held(addr)) {
        releaseHeld(addr);
        hold(fresh);
    } else {
        release(addr);
    }
    return fresh;
}

std::ptrdiff_t AddressSpace::find(Addr addr) const noexcept {
    // Finds the first block starting past addr, which leaves the one before it as the only
    // candidate. With 20 bytes at 4096, address 4120 lies 24 in and gives -1.
    const auto it = std::upper_bound(live_.begin(), live_.end(), addr,
                                     [](Addr a, const Block& blk) { return a < blk.start; });
    if (it == live_.begin()) return -1;
    const auto& b = *std::prev(it);
    if (addr - b.start >= b.size) return -1;
    return std::prev(it) - live_.begin();
}

AddressSpace::Block AddressSpace::blockOf(Addr addr) const noexcept {
    const Slot& s = cache_[slotOf(addr)];
    // One unsigned comparison tests both ends: an addr below the start wraps to a huge offset, and
    // an empty slot of size 0 never matches.
    if (addr - s.start < s.size) return Block{s.start, s.size};
    const std::ptrdiff_t i = find(addr);
    return i < 0 ? Block{} : live_[static_cast<std::size_t>(i)];
}

// Takes over when the direct slot misses: first the four recent blocks, then the search of the
// live list. A block found refills the slot; a miss is not remembered.
bool AddressSpace::validSlow(Addr addr, std::size_t size) const noexcept {
    Slot found{};
    for (const Slot& s : recent_)
        if (addr - s.start < s.size) { found = s; break; }
    if (found.size == 0) {
        const std::ptrdiff_t i = find(addr);
        if (i < 0) return false;
        const Block& b = live_[static_cast<std::size_t>(i)];
        found = Slot{b.start, static_cast<std::uint32_t>(b.size)};
        recent_[nextRecent_++ % recent_.size()] = found;
    }
    cache_[slotOf(addr)] = found;
    // Compares with the bytes left rather than adding to addr, which could wrap. Ten bytes into a
    // block of 20, a size of 10 passes and 11 fails.
    return size <= std::size_t{found.size} - (addr - found.start);
}

std::size_t AddressSpace::extent(Addr addr) const noexcept {
    const Block b = blockOf(addr);
    return b.size ? b.size - (addr - b.start) : 0;
}

void AddressSpace::throwBadAccess(Addr addr, std::size_t size) const {
    throw RunError::direct("Invalid memory reference: " + std::to_string(size) + " bytes at address " +
                           std::to_string(addr));
}

bool AddressBlock::resize(std::size_t newSize) {
    const Addr fresh = addressSpace().reallocate(addr_, newSize);
    if (!fresh) return false;
    // Pointers and spans taken from the block earlier are stale from here on, since the contents
    // have moved.
    addr_ = fresh;
    size_ = newSize;
    return true;
}

}  // namespace qv::core
