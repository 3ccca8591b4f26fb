/*
 * Checks the life of a single shared object: when its slot is filled, when it is emptied, and what
 * instance() answers during that life and outside it. Two classes stand for the two answers
 * outside, null and an assertion, and each notes in a Seen what it found in the slot from its own
 * constructor and destructor. A table of callbacks runs the same steps over both, and once more
 * over a derived class made through its base.
 */
#include "engine/lib/Singleton.h"
#include "support/TestAssert.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// What an object of the class saw of its own slot while it was built and torn down.
struct Seen {
    int made = 0;
    int deleted = 0;
    bool foundItselfWhileBuilt = false;
    bool foundItselfWhileTornDown = false;
};

// Both answers of instance() outside the life share the rest of the contract; one class of each.
class Answering : public TeskLib::Singleton<Answering, TeskLib::SingletonAccess::kNoneOutsideLife> {
public:
    explicit Answering(Seen* seen) : mSeen(seen) {
        ++mSeen->made;
        // The base constructor has filled the slot before this body runs, so code called from here
        // can already use instance().
        mSeen->foundItselfWhileBuilt = instance() == this && exists();
    }
    ~Answering() {
        ++mSeen->deleted;
        // This body runs before the base destructor, which is why the slot still answers.
        mSeen->foundItselfWhileTornDown = instance() == this;
    }

private:
    Seen* mSeen;
};

class Asserting : public TeskLib::Singleton<Asserting> {
public:
    explicit Asserting(Seen* seen) : mSeen(seen) {
        ++mSeen->made;
        mSeen->foundItselfWhileBuilt = instance() == this && exists();
    }
    // Virtual, because an object made as a DerivedAsserting is deleted as an Asserting.
    virtual ~Asserting() {
        ++mSeen->deleted;
        mSeen->foundItselfWhileTornDown = instance() == this;
    }

private:
    Seen* mSeen;
};

// A class derived from the singleton's class, made through it (a fake of a service).
class DerivedAsserting : public Asserting {
public:
    DerivedAsserting(Seen* seen, int tag) : Asserting(seen), mTag(tag) {}
    int tag() const { return mTag; }

private:
    int mTag;
};

// One life through create/destroy or through an owner's scope, of either class.
struct Case {
    const char* name;
    std::function<bool()> exists;
    std::function<const void*()> create; // makes one; the address the slot should answer
    std::function<const void*()> instanceInLife;
    std::function<void()> destroy;
};

// Global so that the lambdas of the table need no captures, and so that it outlives the objects
// that point at it.
Seen gSeen;

TEST(SingletonTest, OneContractForEveryLife) {
    const Case cases[] = {
        {"answers none, create and destroy", [] { return Answering::exists(); },
         [] { return static_cast<const void*>(Answering::create(&gSeen)); },
         [] { return static_cast<const void*>(Answering::instance()); },
         [] { Answering::destroy(); }},
        {"asserts, create and destroy", [] { return Asserting::exists(); },
         [] { return static_cast<const void*>(Asserting::create(&gSeen)); },
         [] { return static_cast<const void*>(Asserting::instance()); },
         [] { Asserting::destroy(); }},
        {"asserts, a derived class made through create", [] { return Asserting::exists(); },
         [] {
             DerivedAsserting* made = Asserting::create<DerivedAsserting>(&gSeen, 7);
             EXPECT_EQ(made->tag(), 7);
             // instance() answers an Asserting pointer, and a base may lie at another address than
             // the derived object, so the conversion goes through the base before the addresses
             // are compared as void pointers.
             return static_cast<const void*>(static_cast<Asserting*>(made));
         },
         [] { return static_cast<const void*>(Asserting::instance()); },
         [] { Asserting::destroy(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The second round proves that the slot can be filled again after a destroy.
        for (int round = 1; round <= 2; ++round) {
            SCOPED_TRACE(round);
            gSeen = Seen();
            EXPECT_FALSE(c.exists());
            c.destroy(); // none: nothing
            EXPECT_EQ(gSeen.deleted, 0);
            const void* made = c.create();
            ASSERT_NE(made, nullptr);
            EXPECT_TRUE(c.exists());
            EXPECT_EQ(c.instanceInLife(), made);
            EXPECT_TRUE(gSeen.foundItselfWhileBuilt);
            c.destroy();
            EXPECT_EQ(gSeen.made, 1);
            EXPECT_EQ(gSeen.deleted, 1);
            EXPECT_TRUE(gSeen.foundItselfWhileTornDown);
            EXPECT_FALSE(c.exists());
            c.destroy(); // a second destroy: nothing
            EXPECT_EQ(gSeen.deleted, 1);
        }
    }
}

TEST(SingletonTest, TheAnsweringKindIsNullOutsideTheLife) {
    Seen seen;
    EXPECT_EQ(Answering::instance(), nullptr);
    Answering::create(&seen);
    Answering::destroy();
    EXPECT_EQ(Answering::instance(), nullptr);
}

TEST(SingletonTest, AnObjectOwnedByItsScopeIsTheInstanceForItsLife) {
    Seen seen;
    {
        // No create() here: constructing the object fills the slot, and leaving the block empties
        // it.
        Answering owned(&seen);
        EXPECT_EQ(Answering::instance(), &owned);
        EXPECT_TRUE(seen.foundItselfWhileBuilt);
    }
    EXPECT_TRUE(seen.foundItselfWhileTornDown);
    EXPECT_FALSE(Answering::exists());
}

TEST(SingletonDeathTest, AssertingKindRefusesOutsideTheLifeAndASecondObject) {
    ZV_REQUIRE_ASSERTS();
    Seen seen;
    EXPECT_DEATH(Asserting::instance(), "sObject != nullptr");
    Asserting::create(&seen);
    // Runs in a child process; the object made above still lives in this one and needs the
    // destroy() that follows.
    EXPECT_DEATH(Asserting::create(&seen), "sObject == nullptr");
    Asserting::destroy();
}

} // namespace
