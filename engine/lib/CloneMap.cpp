#include "engine/lib/CloneMap.h"

#include <stdexcept>

namespace TeskLib {

void CloneMap::reserve(std::size_t count) {
    if (count * 2 > mSlots.size()) {
        grow(count);
    }
}

Cloneable* CloneMap::at(const Cloneable* source) const {
    const_iterator it = find(source);
    if (it == end()) {
        throw std::out_of_range("CloneMap::at: no copy of this object");
    }
    return it->second;
}

void CloneMap::grow(std::size_t count) {
    std::size_t capacity = 8;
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
