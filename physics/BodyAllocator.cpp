#include "physics/BodyAllocator.h"

#include <new>

#if ZV_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#define ZV_POISON(block, size) ASAN_POISON_MEMORY_REGION(block, size)
#define ZV_UNPOISON(block, size) ASAN_UNPOISON_MEMORY_REGION(block, size)
#else
#define ZV_POISON(block, size) ((void)(block), (void)(size))
#define ZV_UNPOISON(block, size) ((void)(block), (void)(size))
#endif

namespace PhysTesk {

BodyAllocator::~BodyAllocator() {
    for (void* slab : mSlabs) {
        ZV_UNPOISON(slab, SLAB_SIZE);
        ::operator delete(slab);
    }
}

void* BodyAllocator::allocate(std::size_t size) {
    if (size > MAX_POOLED) {
        return ::operator new(size);
    }
    const std::size_t rounded = (size + GRAIN - 1) / GRAIN * GRAIN;
    Lock lock(mBusy);
    FreeBlock*& head = mFree[rounded / GRAIN];
    if (head != nullptr) {
        FreeBlock* block = head;
        ZV_UNPOISON(block, rounded);
        head = block->next;
        return block;
    }
    if (mCursor == nullptr || static_cast<std::size_t>(mSlabEnd - mCursor) < rounded) {
        // The rest of the old slab stays unused (less than one block of this class).
        char* slab = static_cast<char*>(::operator new(SLAB_SIZE));
        mSlabs.push_back(slab);
        ZV_POISON(slab, SLAB_SIZE);
        mCursor = slab;
        mSlabEnd = slab + SLAB_SIZE;
    }
    void* block = mCursor;
    mCursor += rounded;
    ZV_UNPOISON(block, rounded);
    return block;
}

void BodyAllocator::release(void* block, std::size_t size) {
    if (block == nullptr) {
        return;
    }
    if (size > MAX_POOLED) {
        ::operator delete(block);
        return;
    }
    const std::size_t rounded = (size + GRAIN - 1) / GRAIN * GRAIN;
    Lock lock(mBusy);
    FreeBlock*& head = mFree[rounded / GRAIN];
    FreeBlock* freed = static_cast<FreeBlock*>(block);
    freed->next = head;
    head = freed;
    ZV_POISON(block, rounded);
}

BodyAllocator& BodyAllocator::shared() {
    // Never destroyed: bodies may still be deleted while static objects are being destroyed.
    static BodyAllocator* allocator = new BodyAllocator();
    return *allocator;
}

} // namespace PhysTesk
