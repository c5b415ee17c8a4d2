#include "core/errors/run_error.h"
#include "core/memory/address_space.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace qv::core {
namespace {

// A small space of its own, so the checks do not depend on what else the process holds.
class AddressSpaceTest : public ::testing::Test {
protected:
    AddressSpace space{std::size_t{1} << 20};
};

TEST_F(AddressSpaceTest, BlocksAreZeroedAlignedAndNeverNil) {
    const Addr a = space.allocate(10);
    const Addr b = space.allocate(1);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_EQ(a % AddressSpace::Alignment, 0u);
    EXPECT_GE(b, a + 16);
    std::memset(space.at(a), 0xAB, 10);
    space.release(a);
    const Addr again = space.allocate(10);
    EXPECT_EQ(again, a);   // first fit reuses the hole
    for (int i = 0; i < 10; ++i) EXPECT_EQ(space.at(again)[i], 0);
}

TEST_F(AddressSpaceTest, CheckedAccessStaysInsideOneBlock) {
    const Addr a = space.allocate(32);
    const Addr b = space.allocate(32);
    EXPECT_TRUE(space.valid(a, 32));
    EXPECT_TRUE(space.valid(a + 31, 1));
    EXPECT_FALSE(space.valid(a + 31, 2));      // would run into the next block
    EXPECT_FALSE(space.valid(0, 1));           // nil
    EXPECT_FALSE(space.valid(b + 64, 1));      // free space
    EXPECT_NO_THROW(space.bytes(a, 32));
    EXPECT_THROW(space.bytes(a + 16, 17), RunError);
    EXPECT_THROW(space.bytes(0xFFFFFFF0u, 4), RunError);
    EXPECT_EQ(space.extent(a + 8), 24u);
    space.release(b);
    EXPECT_THROW(space.bytes(b, 1), RunError);  // released memory is no longer reachable
}

// A held block (a program's segment) is freed only by its owner, also after it has moved.
TEST_F(AddressSpaceTest, AHeldBlockIsReleasedOnlyByItsOwner) {
    Addr a = space.allocate(64);
    space.hold(a);
    EXPECT_THROW(space.release(a), RunError);
    EXPECT_TRUE(space.valid(a, 64));
    const Addr moved = space.reallocate(a, 4096);
    ASSERT_NE(moved, 0u);
    EXPECT_TRUE(space.held(moved));
    EXPECT_FALSE(space.held(a));
    EXPECT_THROW(space.release(moved), RunError);
    space.releaseHeld(moved);
    EXPECT_FALSE(space.valid(moved, 1));
    EXPECT_FALSE(space.held(moved));
}

TEST_F(AddressSpaceTest, ReleaseOfAnAddressThatStartsNoBlockIsAnError) {
    const Addr a = space.allocate(64);
    EXPECT_THROW(space.release(a + 16), RunError);
    EXPECT_NO_THROW(space.release(0));
    space.release(a);
    EXPECT_THROW(space.release(a), RunError);   // twice
}

TEST_F(AddressSpaceTest, FreedNeighboursCoalesceIntoOneHole) {
    const Addr a = space.allocate(4096);
    const Addr b = space.allocate(4096);
    const Addr c = space.allocate(4096);
    space.release(a);
    space.release(c);
    space.release(b);
    EXPECT_EQ(space.blocksInUse(), 0u);
    EXPECT_EQ(space.allocate(3 * 4096), a);
}

TEST_F(AddressSpaceTest, ExhaustionGivesNilNotACrash) {
    EXPECT_EQ(space.allocate(std::size_t{2} << 20), 0u);
    const Addr a = space.allocate(100);
    EXPECT_EQ(space.reallocate(a, std::size_t{2} << 20), 0u);
    EXPECT_TRUE(space.valid(a, 100));   // the old block is kept
    // Sizes near the top of size_t must not wrap round to a tiny block that claims them.
    for (const std::size_t huge : {SIZE_MAX, SIZE_MAX - 3, SIZE_MAX - 15, (std::size_t{1} << 20) + 1})
        EXPECT_EQ(space.allocate(huge), 0u) << huge;
    EXPECT_FALSE(space.valid(a, SIZE_MAX));
}

TEST_F(AddressSpaceTest, ReallocateKeepsTheContents) {
    const Addr a = space.allocate(8);
    std::memcpy(space.at(a), "ABCDEFGH", 8);
    const Addr b = space.reallocate(a, 5000);
    ASSERT_NE(b, 0u);
    EXPECT_EQ(std::memcmp(space.at(b), "ABCDEFGH", 8), 0);
    EXPECT_EQ(space.at(b)[8], 0);
    EXPECT_FALSE(space.valid(a, 8) && space.blockOf(a).start == a);
}

// Lookups remember the blocks they found; a block released or moved must stop being
// reachable however recently it was used, and a smaller block in its place must not inherit
// its old bounds.
TEST_F(AddressSpaceTest, RecentlyUsedBlocksStopBeingReachableWhenReleased) {
    std::vector<Addr> blocks;
    for (int i = 0; i < 8; ++i) blocks.push_back(space.allocate(64));
    for (const Addr a : blocks) EXPECT_NO_THROW(space.bytes(a, 64));
    const Addr gone = blocks[7];
    space.release(gone);
    EXPECT_THROW(space.bytes(gone, 1), RunError);
    EXPECT_EQ(space.extent(gone), 0u);
    const Addr smaller = space.allocate(16);
    ASSERT_EQ(smaller, gone);   // first fit puts it in the same place
    EXPECT_NO_THROW(space.bytes(smaller, 16));
    EXPECT_THROW(space.bytes(smaller, 17), RunError);
    EXPECT_FALSE(space.valid(smaller + 16, 1));

    const Addr moved = space.reallocate(blocks[6], 8192);
    ASSERT_NE(moved, 0u);
    EXPECT_FALSE(space.valid(blocks[6], 1));
    EXPECT_TRUE(space.valid(moved + 8191, 1));
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(space.valid(blocks[i], 64)) << i;
    EXPECT_EQ(space.blocksInUse(), 8u);
}

// Blocks sharing a stretch of addresses take turns in one lookup slot, and a block wider
// than all the slots reach is forgotten everywhere it was seen once it goes.
TEST_F(AddressSpaceTest, NeighboursAndWideBlocksKeepTheirOwnBounds) {
    const Addr small1 = space.allocate(16);
    const Addr small2 = space.allocate(16);
    ASSERT_EQ(small2, small1 + 16);
    for (int round = 0; round < 3; ++round) {
        EXPECT_TRUE(space.valid(small1, 16));
        EXPECT_FALSE(space.valid(small1 + 8, 16));   // runs into the neighbour
        EXPECT_TRUE(space.valid(small2, 16));
        EXPECT_FALSE(space.valid(small2 + 15, 2));
    }
    const std::size_t wide = 80 * 1024;
    const Addr a = space.allocate(wide);
    for (std::size_t off = 0; off < wide; off += 16) ASSERT_TRUE(space.valid(a + off, 16)) << off;
    EXPECT_FALSE(space.valid(a + wide - 16, 17));
    space.release(a);
    for (std::size_t off = 0; off < wide; off += 16) ASSERT_FALSE(space.valid(a + off, 1)) << off;
    EXPECT_TRUE(space.valid(small1, 16));
    EXPECT_TRUE(space.valid(small2, 16));
}

TEST(AddressBlockTest, OwnsItsBlockInTheProcessSpace) {
    const std::size_t before = addressSpace().blocksInUse();
    {
        AddressBlock block(100);
        ASSERT_TRUE(block);
        EXPECT_TRUE(addressSpace().valid(block.addr(), 100));
        ASSERT_TRUE(block.resize(200));
        EXPECT_TRUE(addressSpace().valid(block.addr(), 200));
        AddressBlock moved = std::move(block);
        EXPECT_FALSE(block);
        EXPECT_EQ(addressSpace().blocksInUse(), before + 1);
    }
    EXPECT_EQ(addressSpace().blocksInUse(), before);
}

}  // namespace
}  // namespace qv::core
