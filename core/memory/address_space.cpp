#include "core/memory/address_space.h"

#include "core/errors/run_error.h"

#include <sys/mman.h>

#include <cstring>
#include <new>
#include <string>

namespace qv::core {

namespace {
constexpr std::size_t PageSize = 4096;
// Address 0 is nil; the first page is never handed out.
constexpr Addr FirstAddress = PageSize;

std::size_t roundUp(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }
}  // namespace

AddressSpace::AddressSpace(std::size_t reserveBytes) {
    if (reserveBytes > (std::size_t{1} << 32)) reserveBytes = std::size_t{1} << 32;
    reserveBytes = roundUp(reserveBytes, PageSize);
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
    const std::size_t need = roundUp(size == 0 ? 1 : size, Alignment);
    std::lock_guard lock(mutex_);
    for (auto it = free_.begin(); it != free_.end(); ++it) {
        if (it->second < need) continue;
        const Addr start = it->first;
        const std::size_t left = it->second - need;
        free_.erase(it);
        if (left) free_.emplace(start + static_cast<Addr>(need), left);
        live_.emplace(start, size == 0 ? 1 : size);
        inUse_ += need;
        std::memset(base_ + start, 0, need);
        return start;
    }
    return 0;
}

void AddressSpace::release(Addr addr) {
    if (addr == 0) return;
    std::lock_guard lock(mutex_);
    auto it = live_.find(addr);
    if (it == live_.end())
        throw RunError::direct("Invalid memory release at address " + std::to_string(addr));
    Addr start = it->first;
    std::size_t size = roundUp(it->second, Alignment);
    live_.erase(it);
    inUse_ -= size;
    // Hand whole pages back to the system; they read as zeros when touched again.
    const std::size_t pageStart = roundUp(start, PageSize);
    const std::size_t pageEnd = (start + size) / PageSize * PageSize;
    if (pageEnd > pageStart) ::madvise(base_ + pageStart, pageEnd - pageStart, MADV_DONTNEED);
    // Coalesce with the neighbours.
    auto next = free_.lower_bound(start);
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
    if (old.start != addr)
        throw RunError::direct("Invalid memory reallocation at address " + std::to_string(addr));
    const Addr fresh = allocate(newSize);
    if (!fresh) return 0;
    std::memcpy(base_ + fresh, base_ + addr, old.size < newSize ? old.size : newSize);
    release(addr);
    return fresh;
}

AddressSpace::Block AddressSpace::blockOf(Addr addr) const {
    std::lock_guard lock(mutex_);
    auto it = live_.upper_bound(addr);
    if (it == live_.begin()) return {};
    --it;
    if (addr - it->first >= it->second) return {};
    return {it->first, it->second};
}

bool AddressSpace::valid(Addr addr, std::size_t size) const {
    const Block b = blockOf(addr);
    if (b.size == 0) return false;
    return size <= b.size - (addr - b.start);
}

std::size_t AddressSpace::extent(Addr addr) const {
    const Block b = blockOf(addr);
    return b.size ? b.size - (addr - b.start) : 0;
}

void AddressSpace::throwBadAccess(Addr addr, std::size_t size) const {
    throw RunError::direct("Invalid memory reference: " + std::to_string(size) + " bytes at address " +
                           std::to_string(addr));
}

std::span<std::uint8_t> AddressSpace::bytes(Addr addr, std::size_t size) {
    if (!valid(addr, size == 0 ? 1 : size)) throwBadAccess(addr, size);
    return {base_ + addr, size};
}

std::span<const std::uint8_t> AddressSpace::bytes(Addr addr, std::size_t size) const {
    if (!valid(addr, size == 0 ? 1 : size)) throwBadAccess(addr, size);
    return {base_ + addr, size};
}

std::size_t AddressSpace::bytesInUse() const {
    std::lock_guard lock(mutex_);
    return inUse_;
}

std::size_t AddressSpace::blocksInUse() const {
    std::lock_guard lock(mutex_);
    return live_.size();
}

AddressSpace& addressSpace() {
    static AddressSpace space;
    return space;
}

bool AddressBlock::resize(std::size_t newSize) {
    const Addr fresh = addressSpace().reallocate(addr_, newSize);
    if (!fresh) return false;
    addr_ = fresh;
    size_ = newSize;
    return true;
}

}  // namespace qv::core
