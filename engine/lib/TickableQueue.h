#pragma once
// TickableQueue: runs its items one after another. An item that finishes makes its successor
// start in the same update, so a run of items that finish on their first tick completes within
// one tick() of the queue. The queue is finished exactly when it is empty and can be reused.
// cancel() cancels every item, front to back, then deletes the flagged ones; destruction
// deletes the flagged items without cancelling any. An item may cancel the queue from inside
// its own tick(); it is then deleted (when flagged) right after that tick() returns.
#include "engine/lib/Tickable.h"

#include <deque>

namespace TeskLib {

class TickableQueue : public Tickable {
public:
    explicit TickableQueue(bool deleteWhenFinished);
    ~TickableQueue() override;
    TickableQueue(const TickableQueue&) = delete;
    TickableQueue& operator=(const TickableQueue&) = delete;

    // Appends at the back; null is a programming error.
    void add(Tickable* tickable);
    bool tick() override;
    void cancel() override;
    bool isEmpty() const { return mItems.empty(); }
    // The items waiting or running, front first.
    const std::deque<Tickable*>& getItems() const { return mItems; }
    // The front item once it has been ticked; null before that and after each item leaves.
    Tickable* getCurrent() const { return mCurrent; }

private:
    Tickable* mCurrent;
    std::deque<Tickable*> mItems;
    // An item may cancel its own queue from inside its tick(); its deletion then waits until
    // that tick() has returned.
    Tickable* mTicking;
    bool mDeleteTickingLater;
};

} // namespace TeskLib
