#include "physics/BodyAllocator.h"

#include "engine/lib/LogLine.h"
#include "engine/lib/TeskAssert.h"

#include <cstring>
#include <new>

#if ZV_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#define ZV_POISON(block, size) ASAN_POISON_MEMORY_REGION(block, size)
#define ZV_UNPOISON(block, size) ASAN_UNPOISON_MEMORY_REGION(block, size)
#else
#define ZV_POISON(block, size) ((void)(block), (void)(size))
#define ZV_UNPOISON(block, size) ((void)(block), (void)(size))
#endif

// Under valgrind's memcheck the pool is a memory pool of its own: a block is known from its
// hand-out to its release, and a read or write of a released one is reported as so many bytes
// inside a freed block of its size, with the stacks of its release and its allocation. Memcheck
// describes an address by a heap block around it before it looks at freed ones, so there the
// slabs are mapped apart from the heap: from a slab taken with operator new every report named
// the 64 KiB slab and the stack that opened it. The requests are a few instructions that do
// nothing outside valgrind; without its header they are left out.
#if !ZV_ADDRESS_SANITIZER && defined(__has_include)
#if __has_include(<valgrind/memcheck.h>)
#include <sys/mman.h>
#include <valgrind/memcheck.h>
#define ZV_MEMCHECK 1
#endif
#endif
#ifndef ZV_MEMCHECK
#define ZV_MEMCHECK 0
#endif

#if defined(TESK_ASSERTS_ENABLED) && defined(TESK_SLOW_ASSERTS_ENABLED) && !ZV_ADDRESS_SANITIZER
#define ZV_FILL_RELEASED 1
#else
#define ZV_FILL_RELEASED 0
#endif

namespace {

#if ZV_FILL_RELEASED
// What a released block holds after its free-list link in a build with the slow checks and
// without AddressSanitizer (`./zv memcheck` makes one, for valgrind): as a pointer it
// points nowhere a process may read, as a float it is a NaN, as a count it is -1. A stale read
// through a pointer to a released body trips on it; a stale write is found when the block is
// handed out again, the pattern no longer whole. The fill and its check touch every byte of
// every block an undo copy replaces, too costly for the game's own build.
constexpr unsigned char RELEASED_FILL = 0xFF;
#endif

char* openSlab(std::size_t size, bool mapped) {
#if ZV_MEMCHECK
    if (mapped) {
        void* slab =
            mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (slab == MAP_FAILED) {
            throw std::bad_alloc();
        }
        return static_cast<char*>(slab);
    }
#endif
    (void)mapped;
    return static_cast<char*>(::operator new(size));
}

void closeSlab(void* slab, std::size_t size, bool mapped) {
#if ZV_MEMCHECK
    if (mapped) {
        munmap(slab, size);
        return;
    }
#endif
    (void)size;
    (void)mapped;
    ::operator delete(slab);
}

} // namespace

namespace PhysTesk {

const bool BodyAllocator::FILLS_RELEASED_BLOCKS = ZV_FILL_RELEASED != 0;

BodyAllocator::BodyAllocator() {
#if ZV_MEMCHECK
    mMappedSlabs = RUNNING_ON_VALGRIND != 0;
    VALGRIND_CREATE_MEMPOOL(this, 0, 0);
#endif
}

BodyAllocator::~BodyAllocator() {
#if ZV_MEMCHECK
    VALGRIND_DESTROY_MEMPOOL(this);
#endif
    for (void* slab : mSlabs) {
        ZV_UNPOISON(slab, SLAB_SIZE);
        closeSlab(slab, SLAB_SIZE, mMappedSlabs);
    }
}

void* BodyAllocator::allocate(std::size_t size) {
    if (size > MAX_POOLED) {
        return ::operator new(size);
    }
    const std::size_t rounded = roundedSize(size);
    Lock lock(mBusy);
    FreeBlock*& head = mFree[rounded / GRAIN];
    if (head != nullptr) {
        FreeBlock* block = head;
        ZV_UNPOISON(block, rounded);
#if ZV_MEMCHECK
        VALGRIND_MAKE_MEM_DEFINED(block, rounded);
#endif
        checkReleasedFill(block, rounded);
        head = block->next;
#if ZV_MEMCHECK
        VALGRIND_MEMPOOL_ALLOC(this, block, rounded);
#endif
        return block;
    }
    if (mCursor == nullptr || static_cast<std::size_t>(mSlabEnd - mCursor) < rounded) {
        // The rest of the old slab stays unused (less than one block of this class).
        char* slab = openSlab(SLAB_SIZE, mMappedSlabs);
        mSlabs.push_back(slab);
        ZV_POISON(slab, SLAB_SIZE);
#if ZV_MEMCHECK
        VALGRIND_MAKE_MEM_NOACCESS(slab, SLAB_SIZE);
#endif
        mCursor = slab;
        mSlabEnd = slab + SLAB_SIZE;
    }
    void* block = mCursor;
    mCursor += rounded;
    ZV_UNPOISON(block, rounded);
#if ZV_MEMCHECK
    VALGRIND_MEMPOOL_ALLOC(this, block, rounded);
#endif
    return block;
}

void BodyAllocator::checkReleasedFill(const void* block, std::size_t rounded) {
#if ZV_FILL_RELEASED
    const unsigned char* bytes = static_cast<const unsigned char*>(block);
    for (std::size_t i = sizeof(FreeBlock); i < rounded; ++i) {
        if (bytes[i] != RELEASED_FILL) {
            TeskLib::logLine("ERROR: BodyAllocator: a released block of %zu bytes at %p was "
                             "written at byte %zu after its release\n",
                             rounded, block, i);
            TESK_ASSERT(false);
            return;
        }
    }
#else
    (void)block;
    (void)rounded;
#endif
}

void BodyAllocator::release(void* block, std::size_t size) {
    if (block == nullptr) {
        return;
    }
    if (size > MAX_POOLED) {
        ::operator delete(block);
        return;
    }
    const std::size_t rounded = roundedSize(size);
    Lock lock(mBusy);
    FreeBlock*& head = mFree[rounded / GRAIN];
#if ZV_MEMCHECK
    // Released for memcheck, then written here: the link and the fill are the pool's own.
    VALGRIND_MEMPOOL_FREE(this, block);
    VALGRIND_MAKE_MEM_UNDEFINED(block, rounded);
#endif
#if ZV_FILL_RELEASED
    std::memset(block, RELEASED_FILL, rounded);
#endif
    FreeBlock* freed = static_cast<FreeBlock*>(block);
    freed->next = head;
    head = freed;
    ZV_POISON(block, rounded);
#if ZV_MEMCHECK
    VALGRIND_MAKE_MEM_NOACCESS(block, rounded);
#endif
}

std::size_t BodyAllocator::roundedSize(std::size_t size) {
    // A request of no bytes still takes a block of its own: two of them must never share one.
    return size == 0 ? GRAIN : (size + GRAIN - 1) / GRAIN * GRAIN;
}

BodyAllocator& BodyAllocator::shared() {
    // Never destroyed: bodies may still be deleted while static objects are being destroyed.
    static BodyAllocator* allocator = new BodyAllocator();
    return *allocator;
}

} // namespace PhysTesk
