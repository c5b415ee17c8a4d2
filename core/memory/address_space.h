#pragma once
// The program-visible address space. Run files and field specs hold 4-byte addresses and
// programs can hold pointers, so every address a program can see is a 32-bit offset into one
// region reserved once per process. 0 is nil. Translating an address is one addition; every
// access a program can steer goes through a checked call that confirms the bytes lie inside
// one live block, so a bad address ends the program with an error instead of touching memory.
//
// Threading: the address space belongs to the run-time thread (the one GUI thread that runs
// programs). Nothing in it locks: checked access is on every operand's path, and a lookup
// that took a lock would cost more than the access it guards. Another thread may use it only
// while the run-time thread is known not to (for instance before it starts).

#include <cstddef>
#include <cstdint>
#include <array>
#include <map>
#include <span>
#include <vector>

namespace qv::core {

using Addr = std::uint32_t;

class AddressSpace {
public:
    static constexpr std::size_t DefaultReserve = std::size_t{1} << 31;  // 2 GiB
    static constexpr std::size_t Alignment = 16;

    explicit AddressSpace(std::size_t reserveBytes = DefaultReserve);
    ~AddressSpace();
    AddressSpace(const AddressSpace&) = delete;
    AddressSpace& operator=(const AddressSpace&) = delete;

    // A zero-filled block of at least size bytes (size 0 gives a 1-byte block); 0 when the
    // region has no room.
    Addr allocate(std::size_t size);
    // Releases a block by its start address. Releasing 0 does nothing; an address that does
    // not start a live block, or starts one an owner holds, throws RunError.
    void release(Addr addr);
    // A held block belongs to an owner (an AddressBlock): only the owner releases it, so an
    // address a damaged program steers cannot free a program's own segments under it.
    void hold(Addr addr);
    bool held(Addr addr) const noexcept;
    void releaseHeld(Addr addr);
    // A new block of newSize holding the old contents (cut or zero-extended); the old block
    // is released. 0 (and the old block kept) when there is no room.
    Addr reallocate(Addr addr, std::size_t newSize);

    // True when [addr, addr + size) lies inside one live block.
    bool valid(Addr addr, std::size_t size) const noexcept {
        const Slot& s = cache_[slotOf(addr)];
        if (addr - s.start < s.size) return size <= std::size_t{s.size} - (addr - s.start);
        return validSlow(addr, size);
    }
    // The block holding addr: its start and size; {0, 0} when none.
    struct Block {
        Addr start = 0;
        std::size_t size = 0;
    };
    Block blockOf(Addr addr) const noexcept;
    // Bytes left in addr's block from addr on; 0 when addr is in no block.
    std::size_t extent(Addr addr) const noexcept;

    // Checked access: throws RunError when the range is not inside one live block.
    std::span<std::uint8_t> bytes(Addr addr, std::size_t size) {
        if (!valid(addr, size == 0 ? 1 : size)) throwBadAccess(addr, size);
        return {base_ + addr, size};
    }
    std::span<const std::uint8_t> bytes(Addr addr, std::size_t size) const {
        if (!valid(addr, size == 0 ? 1 : size)) throwBadAccess(addr, size);
        return {base_ + addr, size};
    }

    // Unchecked translation for hot paths that already checked the range.
    std::uint8_t* at(Addr addr) noexcept { return base_ + addr; }
    const std::uint8_t* at(Addr addr) const noexcept { return base_ + addr; }

    std::size_t bytesInUse() const { return inUse_; }
    std::size_t blocksInUse() const { return live_.size(); }
    std::size_t capacity() const { return reserved_; }

private:
    [[noreturn]] void throwBadAccess(Addr addr, std::size_t size) const;
    bool validSlow(Addr addr, std::size_t size) const noexcept;
    // Index in live_ of the block holding addr; -1 when none.
    std::ptrdiff_t find(Addr addr) const noexcept;
    void forget(Addr start, std::size_t size) noexcept;

    std::uint8_t* base_ = nullptr;
    std::size_t reserved_ = 0;
    // Live blocks sorted by start; size as asked (the block takes it rounded up to Alignment).
    std::vector<Block> live_;
    std::map<Addr, std::size_t> free_;   // start -> size, coalesced
    std::vector<Addr> held_;             // a handful: each program's segments and cells
    std::size_t inUse_ = 0;
    // The blocks found last, one slot per 16-byte stretch of addresses (direct-mapped): a
    // program touches a handful of blocks (its fields, its temporaries, its constants) over
    // and over, and a slot is found by the address alone. A stretch is the blocks' alignment,
    // so neighbouring small blocks never share one. Higher address bits are folded in,
    // so that blocks a multiple of the slots' reach apart do not keep taking each other's
    // slot; behind the slots, the four blocks found last catch those that still do. Only live
    // blocks are ever in either. A block is under 4 GiB (so is the region), which keeps a
    // slot to 8 bytes.
    struct Slot {
        Addr start = 0;
        std::uint32_t size = 0;
    };
    static constexpr unsigned SlotShift = 4;
    static constexpr std::size_t SlotCount = 512;
    static_assert(std::size_t{1} << SlotShift == Alignment);
    static std::size_t slotOf(Addr addr) noexcept {
        return ((addr >> SlotShift) ^ (addr >> (SlotShift + 9))) & (SlotCount - 1);
    }
    mutable std::array<Slot, SlotCount> cache_{};
    mutable std::array<Slot, 4> recent_{};
    mutable unsigned nextRecent_ = 0;
};

// The process's address space, created on first use.
inline AddressSpace& addressSpace() {
    static AddressSpace space;
    return space;
}

// An owned block: released when the owner goes.
class AddressBlock {
public:
    AddressBlock() = default;
    explicit AddressBlock(std::size_t size) : addr_(addressSpace().allocate(size)), size_(addr_ ? size : 0) {
        if (addr_) addressSpace().hold(addr_);
    }
    ~AddressBlock() { reset(); }
    AddressBlock(AddressBlock&& o) noexcept : addr_(o.addr_), size_(o.size_) { o.addr_ = 0; o.size_ = 0; }
    AddressBlock& operator=(AddressBlock&& o) noexcept {
        if (this != &o) { reset(); addr_ = o.addr_; size_ = o.size_; o.addr_ = 0; o.size_ = 0; }
        return *this;
    }
    AddressBlock(const AddressBlock&) = delete;
    AddressBlock& operator=(const AddressBlock&) = delete;

    Addr addr() const { return addr_; }
    std::size_t size() const { return size_; }
    explicit operator bool() const { return addr_ != 0; }
    std::uint8_t* data() { return addressSpace().at(addr_); }
    std::span<std::uint8_t> span() { return {data(), size_}; }
    // Grows or shrinks in place of the old block; false (contents kept) when there is no room.
    bool resize(std::size_t newSize);
    void reset() { if (addr_) addressSpace().releaseHeld(addr_); addr_ = 0; size_ = 0; }

private:
    Addr addr_ = 0;
    std::size_t size_ = 0;
};

}  // namespace qv::core
