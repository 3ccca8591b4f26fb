#pragma once
// Cloneable: deep copy of an object graph in two passes.
//   1. The caller makes an empty CloneMap and calls clone(&map) on every root. Each object
//      allocates its copy, records map[source] = copy and clones the objects it owns into the
//      same map.
//   2. The caller calls remap(map) on every copy (containers forward to their members'
//      copies). Each copy re-points every reference that still names a source object at that
//      object's copy, using remapped() below, which asserts when the map has no copy.
//   3. The map is dropped; the copies belong to the caller.
// Every copy is remapped exactly once; sources are never remapped.
#include "engine/lib/CloneMap.h"
#include "engine/lib/TeskAssert.h"

namespace TeskLib {

class Cloneable {
public:
    virtual ~Cloneable() = default;
    // Returns a new copy owned by the caller and records it in the map. Classes that allow it
    // accept a null map and then record nothing.
    virtual Cloneable* clone(CloneMap* map) = 0;
    virtual void remap(const CloneMap& map) = 0;

protected:
    // Ends a clone(): records the copy as this object's when a map is given; returns the copy.
    template <class T> T* recordCopy(CloneMap* map, T* copy) {
        if (map != nullptr) {
            (*map)[this] = copy;
        }
        return copy;
    }

public:
    // The copy of source in the map, converted to T; a missing entry or a copy of another kind
    // is a programming error. A null source stays null.
    template <class T> static T* remapped(const CloneMap& map, T* source) {
        if (source == nullptr) {
            return nullptr;
        }
        CloneMap::const_iterator it = map.find(source);
        Cloneable* copy = it == map.end() ? nullptr : it->second;
        TESK_ASSERT(copy != nullptr);
        // The checked conversion is a large part of a big copy's cost, so only builds with
        // assertions pay for it; a copy of another kind is a programming error either way.
        TESK_ASSERT(dynamic_cast<T*>(copy) != nullptr);
        return static_cast<T*>(copy);
    }
};

} // namespace TeskLib
