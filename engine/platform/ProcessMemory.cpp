#include "engine/platform/ProcessMemory.h"

#include "engine/lib/AddressSanitizer.h"

#include <atomic>
#include <malloc.h>

namespace Tesk {

namespace {

// Freed memory at the top of the heap is given back only beyond this much.
const int TRIM_THRESHOLD = 256 * 1024 * 1024;
// Blocks below this size come from the heap rather than from a mapping of their own, which
// would be unmapped when freed. Setting the trim threshold turns off the C library's own
// raising of this limit, so it is set too (16 MB is within the library's maximum on 32-bit
// and 64-bit systems).
const int MMAP_THRESHOLD = 16 * 1024 * 1024;

std::atomic<size_t> gCountedBytes{0};

} // namespace

bool keepFreedMemoryInProcess() {
    // The sanitizer's allocator has its own rules and refuses these settings.
    if (ZV_ADDRESS_SANITIZER) {
        return true;
    }
    const bool mapped = mallopt(M_MMAP_THRESHOLD, MMAP_THRESHOLD) == 1;
    const bool trimmed = mallopt(M_TRIM_THRESHOLD, TRIM_THRESHOLD) == 1;
    return mapped && trimmed;
}

void countFreedBlock(size_t bytes) {
    gCountedBytes.fetch_add(bytes, std::memory_order_relaxed);
}

bool returnFreedMemoryWhenMuch() {
    if (gCountedBytes.load(std::memory_order_relaxed) < RETURN_AFTER_BYTES) {
        return false;
    }
    returnFreedMemory();
    return true;
}

void returnFreedMemory() {
    gCountedBytes.store(0, std::memory_order_relaxed);
    // The sanitizer's allocator does not use the C library's heap: nothing to give back there.
    if (!ZV_ADDRESS_SANITIZER) {
        // Every arena: the whole free pages inside free blocks and the free top of each heap.
        malloc_trim(0);
    }
}

} // namespace Tesk
