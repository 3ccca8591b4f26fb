#pragma once
// TickableSet: runs its items side by side, the most recently added first in each update. An
// item is removed in the update in which it finishes; items added during a tick wait for the
// next one. The set is finished exactly when it is empty and can be reused. A set always deletes
// itself when finished inside a container (its own delete-when-finished flag is set).
// cancel() cancels every item, first added first, then deletes the flagged ones; destruction
// deletes the flagged items without cancelling any. An item may cancel the set from inside its
// own tick(); it is then deleted (when flagged) right after that tick() returns.
#include "engine/lib/Tickable.h"
#include "engine/lib/WalkSafeList.h"

namespace TeskLib {

class TickableSet : public Tickable {
public:
    TickableSet();
    ~TickableSet() override;
    TickableSet(const TickableSet&) = delete;
    TickableSet& operator=(const TickableSet&) = delete;

    void add(Tickable* tickable);
    bool tick() override;
    void cancel() override;

private:
    WalkSafeList<Tickable*> mItems;
    // An item may cancel its own set from inside its tick(); its deletion then waits until that
    // tick() has returned.
    Tickable* mTicking = nullptr;
    bool mDeleteTickingLater = false;
    bool mCancelledWhileTicking = false;
};

} // namespace TeskLib
