#pragma once
// CloneMap: source object -> its copy during a deep copy (see Cloneable.h), compared by
// identity. Owns nothing. Entries are only ever added and looked up: there is no removal and no
// walk over the entries, so nothing can depend on their order. A caller that knows how many
// objects it copies reserves that many entries up front.
//
// Open addressing with linear probing in a power-of-two table at most half full: a big copy
// records and looks up every body, joint and field, and a node per entry (std::unordered_map)
// cost a tenth of it. The lookups read like std::unordered_map's (find/end/count/[]).
#include "engine/lib/TeskAssert.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace TeskLib {

class Cloneable;

class CloneMap {
public:
    struct Entry {
        Cloneable* first;
        Cloneable* second;
    };
    typedef const Entry* const_iterator;

    std::size_t size() const { return mSize; }
    bool empty() const { return mSize == 0; }

    // Room for count entries in all without growing.
    void reserve(std::size_t count);

    // The copy recorded for source, or end().
    const_iterator find(const Cloneable* source) const {
        if (mSize == 0) {
            return end();
        }
        for (std::size_t i = slotOf(source);; i = (i + 1) & mMask) {
            const Entry& entry = mSlots[i];
            if (entry.first == source) {
                return &entry;
            }
            if (entry.first == nullptr) {
                return end();
            }
        }
    }
    const_iterator end() const { return nullptr; }
    std::size_t count(const Cloneable* source) const { return find(source) != end() ? 1 : 0; }

    // The copy recorded for source, added as null when there is none. The source is never null.
    Cloneable*& operator[](Cloneable* source) {
        TESK_ASSERT(source != nullptr);
        if ((mSize + 1) * 2 > mSlots.size()) {
            grow(mSlots.empty() ? 1 : mSlots.size());
        }
        std::size_t i = slotOf(source);
        while (mSlots[i].first != nullptr && mSlots[i].first != source) {
            i = (i + 1) & mMask;
        }
        Entry& entry = mSlots[i];
        if (entry.first == nullptr) {
            entry.first = source;
            ++mSize;
        }
        return entry.second;
    }

private:
    // Fibonacci hashing: the top bits of the address times 2^64 / golden ratio. Addresses of
    // objects made one after the other differ by their size; the product spreads them.
    std::size_t slotOf(const Cloneable* source) const {
        std::uint64_t bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(source));
        return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ULL) >> mShift);
    }
    // Rebuilds the table with room for count entries (at least 2 * count slots).
    void grow(std::size_t count);

    std::vector<Entry> mSlots;
    std::size_t mSize = 0;
    std::size_t mMask = 0;
    unsigned mShift = 64;
};

} // namespace TeskLib
