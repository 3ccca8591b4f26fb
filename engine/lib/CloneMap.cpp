/*
 * Sizes and refills the table that the inline lookups probe, keeping empty slots in it so that a
 * probe ends.
 */
#include "engine/lib/CloneMap.h"

namespace TeskLib {

void CloneMap::reserve(std::size_t count) {
    if (count * 2 > mSlots.size()) {
        grow(count);
    }
}

void CloneMap::grow(std::size_t count) {
    std::size_t capacity = 8;
    // Kept at 64 minus log2 of the capacity: count 5 gives capacity 16 and shift 60, so slotOf
    // yields 0 to 15.
    unsigned shift = 61;
    while (capacity < count * 2) {
        capacity *= 2;
        --shift;
    }
    std::vector<Entry> old(capacity, Entry{nullptr, nullptr});
    old.swap(mSlots);
    mMask = capacity - 1;
    mShift = shift;
    for (const Entry& entry : old) {
        if (entry.first != nullptr) {
            std::size_t i = slotOf(entry.first);
            while (mSlots[i].first != nullptr) {
                i = (i + 1) & mMask;
            }
            mSlots[i] = entry;
        }
    }
}

} // namespace TeskLib
