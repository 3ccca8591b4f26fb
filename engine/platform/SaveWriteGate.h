#pragma once
// Keeps the save folder whole when the process is ended from outside. Every write of the save
// store (a save, the marks, a damaged file set aside, the player's answer to an offered file)
// runs inside a Scope; ending the process without its shutdown first closes the gate, which
// waits for the write under way and refuses every later one. A write cut off by the end of the
// process would already leave the old file whole (each file is replaced atomically), but the
// files of one save belong together, and a save that never started cannot be half done.
//
// The gate is closed for good: once the game is ending on a quit signal before it ran, the
// saves hold exactly what the start read, and nothing of that run is saved.
//
// Rules of use: scopes nest on one thread (a save inside an answer); close() may be called from
// any thread, but never inside a scope of its own thread.
#include <mutex>

namespace Tesk {

class SaveWriteGate {
public:
    class Scope {
    public:
        // Without a gate (a store made outside an environment) every write is allowed.
        explicit Scope(SaveWriteGate* gate) : mGate(gate) {
            if (mGate != nullptr) {
                mGate->mMutex.lock();
            }
        }
        ~Scope() {
            if (mGate != nullptr) {
                mGate->mMutex.unlock();
            }
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

        // False once the gate is closed: the scope must write nothing.
        bool allowed() const { return mGate == nullptr || !mGate->mClosed; }

    private:
        SaveWriteGate* mGate;
    };

    SaveWriteGate() = default;
    SaveWriteGate(const SaveWriteGate&) = delete;
    SaveWriteGate& operator=(const SaveWriteGate&) = delete;

    // Waits until no write is under way, then refuses all further ones.
    void close();

private:
    std::recursive_mutex mMutex;
    bool mClosed = false;
};

} // namespace Tesk
