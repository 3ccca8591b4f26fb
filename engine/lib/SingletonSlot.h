#pragma once
// SingletonSlot: where a process-wide object (a factory, a registry) lives, so that every one of
// them keeps the same contract: made once at start-up, deleted once at shutdown, and answering
// none (null) from get() before it is made and after it is deleted. Code that may run outside
// that life (teardown, tests of one subsystem) asks exists() or tests the pointer.
//
// Rules of use: a static of the owning class's source file; the owner's init/create hands it the
// object it made, its destroy calls reset(). Making a second object while one lives is a
// programming error: asserted, and the second object is deleted so the first stays the one
// everybody already holds. Main thread only. The slot deletes nothing at process exit: an object
// still alive then is left alone, not torn down after the environment it uses.
#include "engine/lib/TeskAssert.h"

namespace TeskLib {

template <class T> class SingletonSlot {
public:
    constexpr SingletonSlot() = default;
    SingletonSlot(const SingletonSlot&) = delete;
    SingletonSlot& operator=(const SingletonSlot&) = delete;

    // Takes ownership of `object` (not null).
    void set(T* object) {
        TESK_ASSERT(object != nullptr && mObject == nullptr);
        if (mObject != nullptr) {
            delete object;
            return;
        }
        mObject = object;
    }
    // Deletes the object, then forgets it: its destructor still finds itself through get(), as
    // the teardown of what it owns may ask for it. Nothing when there is none.
    void reset() {
        if (mObject == nullptr) {
            return;
        }
        delete mObject;
        mObject = nullptr;
    }
    T* get() const { return mObject; }
    bool exists() const { return mObject != nullptr; }

private:
    T* mObject = nullptr;
};

} // namespace TeskLib
