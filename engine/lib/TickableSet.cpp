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
    mItems.push_back(tickable);
}

bool TickableSet::tick() {
    // Walking down from the count at the start leaves items added during this tick (appended
    // above it) for the next one; removing the current item only closes up positions above it.
    for (std::size_t i = mItems.size(); i-- > 0;) {
        Tickable* item = mItems[i];
        mTicking = item;
        bool finished = item->tick();
        mTicking = nullptr;
        if (mCancelledWhileTicking) {
            // The item cancelled this set: the items left over were added after the cancel and
            // wait for the next tick.
            mCancelledWhileTicking = false;
            if (mDeleteTickingLater) {
                mDeleteTickingLater = false;
                delete item;
            }
            break;
        }
        if (finished) {
            mItems.erase(mItems.begin() + static_cast<std::ptrdiff_t>(i));
            if (item->getDeleteWhenFinished()) {
                delete item;
            }
        }
    }
    return mItems.empty();
}

void TickableSet::cancel() {
    if (mTicking != nullptr) {
        mCancelledWhileTicking = true;
    }
    std::size_t n = mItems.size();
    for (std::size_t i = 0; i < n && i < mItems.size(); i++) {
        mItems[i]->cancel();
    }
    // Items added by a cancel() are not cancelled but still deleted when flagged.
    std::vector<Tickable*> items;
    items.swap(mItems);
    for (std::size_t i = 0; i < items.size(); i++) {
        if (!items[i]->getDeleteWhenFinished()) {
            continue;
        }
        if (items[i] == mTicking) {
            mDeleteTickingLater = true;
        } else {
            delete items[i];
        }
    }
}

} // namespace TeskLib
