#pragma once
// BodyAllocator: the memory of bodies (springs, balls and strands included). A world copy
// makes thousands of them at once; the general heap spends a few hundred instructions on each
// block of that size (its per-thread cache keeps only a handful per size) and gives freed
// memory back to the system, so the next copy takes fresh pages again.
//
// Blocks come in size classes of 16 bytes up to MAX_POOLED; a released block waits in its
// class for the next allocation of that class, and slabs are never given back. Larger blocks
// go to the general heap. A block is released with the size it was allocated with (sized
// delete hands it over). Thread-safe. Under AddressSanitizer released blocks are poisoned
// until they are handed out again (and Body does not use the shared allocator there, so that
// the sanitizer still sees every body's own allocation, with its red zones and quarantine).
// Elsewhere a write through a stale pointer lands in another body's block, far from its cause:
// so in a build with the slow checks (ZV_SLOW_CHECKS; without the sanitizers that is the build
// `./zv memcheck` makes) a released block is filled with a pattern that is checked when the block
// is handed out again (an "ERROR: BodyAllocator: " line, then the assertion), and under
// valgrind's memcheck the pool tells memcheck which blocks are handed out.
#include "engine/lib/AddressSanitizer.h"

#include <atomic>
#include <cstddef>
#include <vector>

namespace PhysTesk {

class BodyAllocator {
public:
    static const std::size_t MAX_POOLED = 2048;

    BodyAllocator();
    BodyAllocator(const BodyAllocator&) = delete;
    BodyAllocator& operator=(const BodyAllocator&) = delete;
    // Slabs live as long as the allocator: blocks it handed out must not outlive it.
    ~BodyAllocator();

    void* allocate(std::size_t size);
    void release(void* block, std::size_t size);

    // The one that Body's operator new and delete use.
    static BodyAllocator& shared();

    // Whether this build fills released blocks and checks the fill (above).
    static const bool FILLS_RELEASED_BLOCKS;

private:
    static const std::size_t GRAIN = 16;
    static const std::size_t SLAB_SIZE = 64 * 1024;

    struct FreeBlock {
        FreeBlock* next;
    };

    // The block size a request takes: a multiple of GRAIN, never 0.
    static std::size_t roundedSize(std::size_t size);
    // Reports a released block whose fill changed while it waited in its class.
    static void checkReleasedFill(const void* block, std::size_t rounded);

    // Held for a few instructions at a time, and bodies are made on one thread at a time in
    // practice: a spin lock costs a tenth of a mutex here.
    class Lock {
    public:
        explicit Lock(std::atomic_flag& flag) : mFlag(flag) {
            while (mFlag.test_and_set(std::memory_order_acquire)) {
            }
        }
        ~Lock() { mFlag.clear(std::memory_order_release); }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        std::atomic_flag& mFlag;
    };

    std::atomic_flag mBusy = ATOMIC_FLAG_INIT;
    FreeBlock* mFree[MAX_POOLED / GRAIN + 1] = {};
    std::vector<void*> mSlabs;
    char* mCursor = nullptr;
    char* mSlabEnd = nullptr;
    // Under valgrind slabs are mapped apart from the heap, so that memcheck's reports name the
    // block rather than its slab.
    bool mMappedSlabs = false;
};

} // namespace PhysTesk
