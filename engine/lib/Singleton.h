#pragma once
// Singleton: the one contract of every process-wide object (a factory, a registry, the messenger,
// the game): a base class, named after the class it serves (`class MovieFactory : public
// TeskLib::Singleton<MovieFactory>`), that gives it static create, destroy, instance and exists.
//
// Rules of use:
// - An object of the class is the instance from the start of its construction to the end of its
//   destruction, so that what it builds in its constructor and tears down in its destructor
//   already finds it (and nothing finds a half-made object of another). create() makes one on
//   the heap, owned by the slot until destroy() deletes it; destroy() with none is nothing.
//   Nothing is made on first use: code that runs before create or after destroy asks exists().
// - A second object while one lives is a programming error (asserted; without assertions the
//   first one stays the instance, as everybody already holds it).
// - instance() between create and destroy answers the object. Outside that life it asserts, or,
//   for the classes whose contract says so (kNoneOutsideLife), answers null.
// - An implementation of a service interface (the game behind GameServices, a fake in a test)
//   derives from the interface, which is the singleton; it may live on the stack of the code
//   that owns it (main, a test) instead of through create().
// - Main thread only, except reads of instance() by threads started after create and joined
//   before destroy. The slot deletes nothing at process exit.
#include "engine/lib/TeskAssert.h"

#include <utility>

namespace TeskLib {

enum class SingletonAccess { kAssertsOutsideLife, kNoneOutsideLife };

template <class T, SingletonAccess kAccess = SingletonAccess::kAssertsOutsideLife> class Singleton {
public:
    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

    // Makes the instance (a T, or `Made`, a class derived from T) with the given arguments.
    template <class Made = T, class... Args> static Made* create(Args&&... args) {
        TESK_ASSERT(sObject == nullptr);
        Made* made = new Made(std::forward<Args>(args)...);
        if (instance_() != made) {
            delete made; // a second while one lives; it has already been refused its slot
            return nullptr;
        }
        return made;
    }
    // Deletes the instance made by create; nothing when there is none.
    static void destroy() {
        T* object = instance_();
        delete object; // clears the slot as the object's last destructor step
    }
    static T* instance() {
        if (kAccess == SingletonAccess::kAssertsOutsideLife) {
            TESK_ASSERT(sObject != nullptr);
        }
        return instance_();
    }
    static bool exists() { return sObject != nullptr; }

protected:
    Singleton() {
        TESK_ASSERT(sObject == nullptr);
        if (sObject == nullptr) {
            sObject = this;
        }
    }
    ~Singleton() {
        if (sObject == this) {
            sObject = nullptr;
        }
    }

private:
    // The slot keeps the base: a T is only named once its construction has reached T's own
    // body, which is where its constructor first asks for the instance.
    static T* instance_() { return static_cast<T*>(sObject); }
    static inline Singleton* sObject = nullptr;
};

} // namespace TeskLib
