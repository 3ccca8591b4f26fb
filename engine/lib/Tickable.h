#pragma once
// Tickable: something that advances by one fixed update (20 ms) per tick() and reports when it
// has finished. Code that needs the time reads the game clock; tick() takes none.
// The delete-when-finished flag hands ownership to the container holding the tickable
// (TickableQueue, TickableSet, the game's script queue): the container deletes it once it has
// finished, been cancelled, or when the container itself is destroyed. Unflagged items are
// owned elsewhere and only dropped. Main thread only.

namespace TeskLib {

class Tickable {
public:
    explicit Tickable(bool deleteWhenFinished = false) : mDeleteWhenFinished(deleteWhenFinished) {}
    virtual ~Tickable() = default;

    // One fixed update step; true when finished.
    virtual bool tick() = 0;
    // Stop early. Called only when a container is cancelled, never on destruction.
    virtual void cancel() {}

    bool getDeleteWhenFinished() const { return mDeleteWhenFinished; }
    void setDeleteWhenFinished(bool value) { mDeleteWhenFinished = value; }

private:
    bool mDeleteWhenFinished;
};

} // namespace TeskLib
