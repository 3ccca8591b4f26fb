#include "engine/platform/ProcessMemory.h"
#include "engine/lib/AddressSanitizer.h"
#include "engine/platform/LinuxImage.h"

#include "LinuxImageFixture.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <malloc.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Resident memory of this process in bytes, from /proc.
size_t residentBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return size_t(std::strtoul(line.c_str() + 6, nullptr, 10)) * 1024;
        }
    }
    return 0;
}

} // namespace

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

// A picture's pixels, freed when its group unloads the image (or its first draw makes the
// texture), count towards the next return; the memory goes back once the freed pixels reach the
// threshold, and the count starts again.
TEST(ProcessMemoryTest, FreedPicturePixelsAreReturnedOnceTheyAddUp) {
    LinuxImageFixtureLoader loader;
    const int side = 512; // a quarter of the threshold
    loader.setPicture(side, side, std::vector<uint32_t>(size_t(side) * side, 0x336699ffu));
    ASSERT_EQ(size_t(side) * side * 4 * 4, Tesk::RETURN_AFTER_BYTES);
    std::vector<std::unique_ptr<Tesk::LinuxImage>> images;
    for (int i = 0; i < 4; ++i) {
        images.push_back(std::make_unique<Tesk::LinuxImage>(&loader, "picture"));
        ASSERT_TRUE(images.back()->load());
    }
    Tesk::returnFreedMemory();
    for (int i = 0; i < 3; ++i) {
        images[size_t(i)]->destroy(true);
    }
    EXPECT_FALSE(Tesk::returnFreedMemoryWhenMuch());
    images[3]->destroy(true);
    EXPECT_TRUE(Tesk::returnFreedMemoryWhenMuch());
    EXPECT_FALSE(Tesk::returnFreedMemoryWhenMuch());
    // An image without pixels frees nothing more.
    images[3]->destroy(true);
    images.clear();
    EXPECT_FALSE(Tesk::returnFreedMemoryWhenMuch());
}

// Pixels decoded on a picture worker and freed on the main thread stay in the worker's heap; a
// return gives their whole pages back to the system. (Only the main heap's free top goes back
// too: a worker heap's top is given back by the C library's free alone, beyond the trim
// threshold. Here, as in the game, a block still in use lies above the freed ones.)
TEST(ProcessMemoryTest, ReturnGivesBackWhatAnotherThreadsHeapHolds) {
    ASSERT_TRUE(Tesk::keepFreedMemoryInProcess());
    if (ZV_ADDRESS_SANITIZER) {
        return; // the sanitizer's allocator keeps its own heap
    }
    const size_t blockBytes = size_t(2) << 20;
    const int blocks = 16;
    std::vector<unsigned char*> made;
    std::thread worker([&] {
        made.reserve(blocks + 1);
        for (int i = 0; i <= blocks; ++i) {
            unsigned char* block = static_cast<unsigned char*>(std::calloc(blockBytes, 1));
            if (block == nullptr) {
                return;
            }
            std::memset(block, 7, blockBytes);
            made.push_back(block);
        }
    });
    worker.join();
    ASSERT_EQ(made.size(), size_t(blocks) + 1);
    const size_t inUse = residentBytes();
    for (int i = 0; i < blocks; ++i) {
        std::free(made[size_t(i)]);
    }
    const size_t holding = residentBytes();
    Tesk::returnFreedMemory();
    const size_t after = residentBytes();
    std::free(made.back());
    // Measured from the blocks in use: where the C library gives such blocks back on free
    // already (the i386 build, whose worker heaps are smaller than the blocks), the return has
    // nothing left to do, and the memory must be gone all the same.
    EXPECT_GE(inUse, after + blockBytes * blocks * 3 / 4)
        << "resident in use " << inUse << ", before the return " << holding << ", after " << after;
}
