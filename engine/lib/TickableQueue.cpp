/*
 * Runs tickables strictly in order, keeping the running one at the front of the deque until it
 * finishes. Since an item's tick() may call back into cancel(), the two methods cooperate through
 * shared members: a null mCurrent after the call tells tick() that a cancel happened, and
 * mDeleteTickingLater hands it the deletion that cancel() had to leave out.
 */
#include "engine/lib/TickableQueue.h"

#include "engine/lib/TeskAssert.h"

#include <vector>

namespace TeskLib {

TickableQueue::TickableQueue(bool deleteWhenFinished)
    : Tickable(deleteWhenFinished), mCurrent(nullptr), mTicking(nullptr),
      mDeleteTickingLater(false) {
}

TickableQueue::~TickableQueue() {
    mCurrent = nullptr;
    while (!mItems.empty()) {
        Tickable* item = mItems.front();
        mItems.pop_front();
        if (item->getDeleteWhenFinished()) {
            delete item;
        }
    }
}

void TickableQueue::add(Tickable* tickable) {
    TESK_ASSERT(tickable != nullptr);
    mItems.push_back(tickable);
}

bool TickableQueue::tick() {
    if (mItems.empty()) {
        return true;
    }
    if (mCurrent == nullptr) {
        mCurrent = mItems.front();
    }
    while (true) {
        mTicking = mCurrent;
        bool finished = mCurrent->tick();
        // Kept in a local because mTicking is cleared next and mCurrent is null after a cancel,
        // yet the delete below still needs the pointer.
        Tickable* ticked = mTicking;
        mTicking = nullptr;
        // An item may cancel the queue that ticks it: everything is gone then, and only items
        // added after the cancel remain.
        if (mCurrent == nullptr) {
            if (mDeleteTickingLater) {
                mDeleteTickingLater = false;
                delete ticked;
            }
            return mItems.empty();
        }
        if (!finished) {
            return false;
        }
        // The item is still at the front: items are only appended behind it while it ticks.
        Tickable* done = mCurrent;
        mCurrent = nullptr;
        // Removed before the delete, so the queue holds no dangling pointer while the item's
        // destructor runs.
        mItems.pop_front();
        if (done->getDeleteWhenFinished()) {
            delete done;
        }
        if (mItems.empty()) {
            return true;
        }
        mCurrent = mItems.front();
    }
}

void TickableQueue::cancel() {
    mCurrent = nullptr;
    // Deletion waits until every item has been cancelled, so a cancel() can still reach items
    // cancelled before it.
    std::vector<Tickable*> doomed;
    while (!mItems.empty()) {
        Tickable* item = mItems.front();
        item->cancel();
        if (item->getDeleteWhenFinished()) {
            doomed.push_back(item);
        }
        mItems.pop_front();
    }
    for (Tickable* item : doomed) {
        if (item == mTicking) {
            mDeleteTickingLater = true;
        } else {
            delete item;
        }
    }
}

} // namespace TeskLib
