#include "engine/lib/TickableSet.h"

#include "engine/lib/TeskAssert.h"

#include <cstddef>

namespace TeskLib {

TickableSet::TickableSet() : Tickable(true) {
}

TickableSet::~TickableSet() {
    for (std::size_t i = mItems.size(); i-- > 0;) {
        if (mItems[i]->getDeleteWhenFinished()) {
            delete mItems[i];
        }
    }
}

void TickableSet::add(Tickable* tickable) {
    TESK_ASSERT(tickable != nullptr);
    mItems.pushBack(tickable);
}

bool TickableSet::tick() {
    // Items added during this tick wait for the next one.
    mItems.forEachReverse([this](Tickable* item) {
        mTicking = item;
        const bool finished = item->tick();
        mTicking = nullptr;
        if (mCancelledWhileTicking) {
            // The item cancelled this set, which emptied it: whatever is left was added after
            // the cancel.
            mCancelledWhileTicking = false;
            if (mDeleteTickingLater) {
                mDeleteTickingLater = false;
                delete item;
            }
            return;
        }
        if (finished) {
            mItems.remove(item);
            if (item->getDeleteWhenFinished()) {
                delete item;
            }
        }
    });
    return mItems.empty();
}

void TickableSet::cancel() {
    if (mTicking != nullptr) {
        mCancelledWhileTicking = true;
    }
    // Items added by a cancel() are not cancelled but still deleted when flagged.
    mItems.forEach([](Tickable* item) { item->cancel(); });
    const std::vector<Tickable*> items = mItems.items();
    mItems.clear();
    for (Tickable* item : items) {
        if (!item->getDeleteWhenFinished()) {
            continue;
        }
        if (item == mTicking) {
            mDeleteTickingLater = true;
        } else {
            delete item;
        }
    }
}

} // namespace TeskLib
