#include "engine/platform/ProcessMemory.h"
#include "engine/lib/AddressSanitizer.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <malloc.h>

// A large block (an undo copy's worth) comes from the heap rather than from a mapping of its
// own, and freeing it leaves the memory in the process for the next copy.
TEST(ProcessMemoryTest, FreedLargeBlockStaysInTheProcess) {
    ASSERT_TRUE(Tesk::keepFreedMemoryInProcess());
    // The sanitizer's own allocator manages the heap there: nothing of this to observe.
    if (ZV_ADDRESS_SANITIZER) {
        return;
    }
    const std::size_t size = 4 * 1024 * 1024;
    const struct mallinfo2 before = mallinfo2();
    void* block = std::malloc(size);
    ASSERT_NE(block, nullptr);
    std::memset(block, 1, size);
    const struct mallinfo2 holding = mallinfo2();
    EXPECT_EQ(holding.hblkhd, before.hblkhd);
    std::free(block);
    const struct mallinfo2 after = mallinfo2();
    EXPECT_EQ(after.arena, holding.arena);
    EXPECT_GE(after.fordblks, size);
}
