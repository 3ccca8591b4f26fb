/*
 * Pins down the order in which a queue and a set of tickable items tick, cancel and delete what
 * they hold. Each test fills a container with steps that write to one journal, drives it through
 * tick() or cancel(), and compares the journal with the exact expected sequence. The queue works
 * on one item at a time and moves on within the same update, while the set ticks its items latest
 * first. The delete flag given to an item decides whether the container deletes it. The journal
 * must be declared before the steps and containers, because destructors still write to it.
 */
#include "engine/lib/TickableQueue.h"
#include "engine/lib/TickableSet.h"
#include "support/TestAssert.h"

#include <functional>
#include <string>
#include <vector>

using TeskLib::Tickable;
using TeskLib::TickableQueue;
using TeskLib::TickableSet;

namespace {
// Records every tick, cancel and deletion in a shared journal; finishes after a set number of
// ticks and can run an action on a given tick.
struct Journal {
    std::vector<std::string> events;
};

class Step : public Tickable {
public:
    // A count of 1 finishes on the first tick; a count of 2 returns false once and then true.
    Step(Journal& journal, const std::string& name, int ticksToFinish, bool deleteWhenFinished)
        : Tickable(deleteWhenFinished), mJournal(journal), mName(name), mLeft(ticksToFinish) {}
    ~Step() override { mJournal.events.push_back("delete " + mName); }
    bool tick() override {
        mJournal.events.push_back("tick " + mName);
        if (mOnTick) {
            // The action is copied out and the member cleared before the call, so it runs on one
            // tick only, even if it reaches this step again.
            std::function<void()> action = mOnTick;
            mOnTick = nullptr;
            action();
        }
        return --mLeft <= 0;
    }
    void cancel() override { mJournal.events.push_back("cancel " + mName); }
    std::function<void()> mOnTick;

private:
    Journal& mJournal;
    std::string mName;
    int mLeft;
};

typedef std::vector<std::string> Events;
} // namespace

TEST(TickableContainers, EmptyOnesAreFinished) {
    // The flag is about the queue itself, as an item of another container; it does not affect the
    // items added to it.
    TickableQueue q(false);
    TickableSet s;
    EXPECT_TRUE(q.tick());
    EXPECT_TRUE(s.tick());
    EXPECT_TRUE(q.isEmpty());
    EXPECT_TRUE(s.getDeleteWhenFinished());
}

TEST(TickableQueue, ItemsFinishingAtOnceCompleteInOneUpdate) {
    Journal j;
    TickableQueue q(false);
    q.add(new Step(j, "a", 1, true));
    q.add(new Step(j, "b", 1, true));
    q.add(new Step(j, "c", 1, true));
    EXPECT_TRUE(q.tick());
    // The extra parentheses keep the commas inside the braces from being read as separators of
    // macro arguments.
    EXPECT_EQ((Events{"tick a", "delete a", "tick b", "delete b", "tick c", "delete c"}), j.events);
    EXPECT_TRUE(q.isEmpty());
    EXPECT_EQ(nullptr, q.getCurrent());
}

TEST(TickableQueue, SuccessorStartsInTheUpdateItsPredecessorFinishes) {
    Journal j;
    TickableQueue q(false);
    q.add(new Step(j, "a", 1, true));
    Step* b = new Step(j, "b", 2, true);
    q.add(b);
    q.add(new Step(j, "c", 1, true));
    // a finishes and b gets its first of two ticks in the same update, so b stays current and c is
    // not touched yet.
    EXPECT_FALSE(q.tick());
    EXPECT_EQ(b, q.getCurrent());
    EXPECT_EQ((Events{"tick a", "delete a", "tick b"}), j.events);
    j.events.clear();
    EXPECT_TRUE(q.tick());
    EXPECT_EQ((Events{"tick b", "delete b", "tick c", "delete c"}), j.events);

    // Usable again after it emptied.
    q.add(new Step(j, "d", 2, true));
    EXPECT_FALSE(q.tick());
}

TEST(TickableQueue, CancelCancelsAllBeforeDeletingFlaggedOnes) {
    Journal j;
    // Lives on the stack with the delete flag off, so a container that deleted it would break the
    // test; it also outlives the queue in the inner block.
    Step keep(j, "keep", 5, false);
    {
        TickableQueue q(false);
        q.add(new Step(j, "a", 5, true));
        q.add(&keep);
        q.add(new Step(j, "c", 5, true));
        // Gives a one of its five ticks, so that the cancel meets an item already under way as
        // well as two that have not started.
        q.tick();
        j.events.clear();
        q.cancel();
        EXPECT_EQ((Events{"cancel a", "cancel keep", "cancel c", "delete a", "delete c"}),
                  j.events);
        EXPECT_TRUE(q.isEmpty());
        EXPECT_EQ(nullptr, q.getCurrent());
        j.events.clear();
        q.add(&keep);
        q.add(new Step(j, "d", 5, true));
    }
    // Destruction deletes flagged items without cancelling; the unflagged one survives.
    EXPECT_EQ((Events{"delete d"}), j.events);
}

TEST(TickableQueue, RegressionItemCancellingItsQueueDuringTick) {
    Journal j;
    TickableQueue q(false);
    Step* a = new Step(j, "a", 1, true);
    a->mOnTick = [&q, &j] {
        // The queue is emptied and refilled while its own tick() is still running, so it must not
        // treat "late" as the successor of a in this update.
        q.cancel();
        q.add(new Step(j, "late", 1, true));
    };
    q.add(a);
    q.add(new Step(j, "b", 1, true));
    // False although a reported that it finished: "late" is now in the queue and waits for the
    // next update.
    EXPECT_FALSE(q.tick());
    // a is still inside its tick() when it cancels, so it goes only once that has returned.
    EXPECT_EQ((Events{"tick a", "cancel a", "cancel b", "delete b", "delete a"}), j.events);
    j.events.clear();
    EXPECT_TRUE(q.tick());
    EXPECT_EQ((Events{"tick late", "delete late"}), j.events);
}

TEST(TickableQueueDeathTest, NullItemAsserts) {
    TickableQueue q(false);
    ZV_EXPECT_ASSERT(q.add(nullptr));
}

TEST(TickableSet, TicksLatestFirstAndRemovesEachWhenItFinishes) {
    Journal j;
    TickableSet s;
    s.add(new Step(j, "a", 1, true));
    s.add(new Step(j, "b", 3, true));
    s.add(new Step(j, "c", 2, true));
    // The counts are a 1, b 3 and c 2: the first update finishes a, the second c and the third b,
    // which empties the set.
    EXPECT_FALSE(s.tick());
    EXPECT_EQ((Events{"tick c", "tick b", "tick a", "delete a"}), j.events);
    j.events.clear();
    EXPECT_FALSE(s.tick());
    EXPECT_EQ((Events{"tick c", "delete c", "tick b"}), j.events);
    j.events.clear();
    EXPECT_TRUE(s.tick());
    EXPECT_EQ((Events{"tick b", "delete b"}), j.events);
}

TEST(TickableSet, ItemAddedDuringTickWaitsForTheNextUpdate) {
    Journal j;
    TickableSet s;
    Step* a = new Step(j, "a", 2, true);
    // The set grows while it is being walked. The new step must not be ticked in this update, but
    // being the latest it comes before a in the next.
    a->mOnTick = [&s, &j] { s.add(new Step(j, "late", 1, true)); };
    s.add(a);
    EXPECT_FALSE(s.tick());
    EXPECT_EQ((Events{"tick a"}), j.events);
    j.events.clear();
    EXPECT_TRUE(s.tick());
    EXPECT_EQ((Events{"tick late", "delete late", "tick a", "delete a"}), j.events);
}

// Cancelling goes through the items in insertion order, unlike ticking. Destruction deletes the
// flagged ones latest first, y before x, and writes no cancel entry.
TEST(TickableSet, CancelThenDeleteInInsertionOrderAndDestructionDoesNotCancel) {
    Journal j;
    Step keep(j, "keep", 5, false);
    {
        TickableSet s;
        s.add(new Step(j, "a", 5, true));
        s.add(&keep);
        s.add(new Step(j, "c", 5, true));
        s.cancel();
        EXPECT_EQ((Events{"cancel a", "cancel keep", "cancel c", "delete a", "delete c"}),
                  j.events);
        EXPECT_TRUE(s.tick());
        j.events.clear();
        s.add(new Step(j, "x", 5, true));
        s.add(&keep);
        s.add(new Step(j, "y", 5, true));
    }
    EXPECT_EQ((Events{"delete y", "delete x"}), j.events);
}

TEST(TickableSet, RegressionItemCancellingItsSetDuringTick) {
    Journal j;
    TickableSet s;
    s.add(new Step(j, "a", 1, true));
    Step* b = new Step(j, "b", 1, true);
    b->mOnTick = [&s, &j] {
        s.cancel();
        s.add(new Step(j, "late", 1, true));
    };
    // Added last, b is ticked first, so its cancel takes a out before a had any tick.
    s.add(b);
    EXPECT_FALSE(s.tick());
    // b is deleted only once its tick() has returned; the item added after the cancel waits.
    EXPECT_EQ((Events{"tick b", "cancel a", "cancel b", "delete a", "delete b"}), j.events);
    j.events.clear();
    EXPECT_TRUE(s.tick());
    EXPECT_EQ((Events{"tick late", "delete late"}), j.events);
}

TEST(TickableContainers, NestedQueueInSet) {
    Journal j;
    TickableSet s;
    // Flagged for deletion, the queue belongs to the set once added, and its steps belong to the
    // queue.
    TickableQueue* q = new TickableQueue(true);
    q->add(new Step(j, "q1", 1, true));
    q->add(new Step(j, "q2", 2, true));
    s.add(q);
    s.add(new Step(j, "side", 1, true));
    // "side" was added last and goes first. Then q1 finishes and q2 uses one of its two ticks, so
    // the queue, and with it the set, is not finished until the next update.
    EXPECT_FALSE(s.tick());
    EXPECT_EQ((Events{"tick side", "delete side", "tick q1", "delete q1", "tick q2"}), j.events);
    EXPECT_TRUE(s.tick());
}
