#include "physics/BodyAllocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using PhysTesk::BodyAllocator;

namespace {

class BodyAllocatorSizes : public ::testing::TestWithParam<std::size_t> {};

bool aligned(void* block) {
    return reinterpret_cast<std::uintptr_t>(block) % 16 == 0;
}

} // namespace

// Enough blocks to fill several slabs: each is whole (written end to end; under AddressSanitizer
// a block reaching past its slab or into a neighbour is reported), aligned and apart from every
// other; a released block is what the next allocation of its size gets.
TEST_P(BodyAllocatorSizes, HandsOutSeparateBlocksAndReusesReleasedOnes) {
    const std::size_t size = GetParam();
    BodyAllocator allocator;
    std::vector<char*> blocks;
    for (int i = 0; i < 100; ++i) {
        char* block = static_cast<char*>(allocator.allocate(size));
        ASSERT_TRUE(aligned(block));
        std::memset(block, i, size);
        blocks.push_back(block);
    }
    for (int i = 0; i < 100 && size > 0; ++i) {
        ASSERT_EQ(static_cast<char>(i), blocks[i][0]) << i;
        ASSERT_EQ(static_cast<char>(i), blocks[i][size - 1]) << i;
    }
    std::vector<char*> sorted = blocks;
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t i = 1; i < sorted.size(); ++i) {
        // Even a request of no bytes gets a block of its own.
        ASSERT_GE(static_cast<std::size_t>(sorted[i] - sorted[i - 1]), std::max<std::size_t>(size, 1));
    }
    allocator.release(blocks[40], size);
    char* again = static_cast<char*>(allocator.allocate(size));
    if (size <= BodyAllocator::MAX_POOLED) {
        EXPECT_EQ(blocks[40], again);
    }
    blocks[40] = again;
    for (char* block : blocks) {
        allocator.release(block, size);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, BodyAllocatorSizes,
                         ::testing::Values(0, 1, 16, 17, 504, 544, BodyAllocator::MAX_POOLED,
                                           BodyAllocator::MAX_POOLED + 1, 100000));

#if !ZV_ADDRESS_SANITIZER
// Only a build with the slow checks and without AddressSanitizer fills released blocks: a write
// through a stale pointer is caught when the block is handed out again. `./zv memcheck` makes such
// a build and demands the fill (ZV_REQUIRE_RELEASED_FILL=1), so that a build without it fails here
// instead of hunting with one checker less. (Under AddressSanitizer the write itself is reported.)
TEST(BodyAllocatorFill, AWriteIntoAReleasedBlockIsCaughtWhenTheBlockIsHandedOutAgain) {
    if (!BodyAllocator::FILLS_RELEASED_BLOCKS) {
        EXPECT_EQ(nullptr, std::getenv("ZV_REQUIRE_RELEASED_FILL"))
            << "this build does not fill released blocks";
        return;
    }
    BodyAllocator allocator;
    char* block = static_cast<char*>(allocator.allocate(64));
    allocator.release(block, 64);
    // The pool's own slab: the write lands, as a stale one would.
    EXPECT_DEATH(
        {
            block[40] = 7;
            allocator.allocate(64);
        },
        "ERROR: BodyAllocator: a released block of 64 bytes at 0x[0-9a-f]+ was written at byte 40 "
        "after its release");
    // Untouched, it is handed out again without a word.
    EXPECT_EQ(block, allocator.allocate(64));
    allocator.release(block, 64);
}
#endif
