#pragma once
// Keeps a second copy of the game off a save folder in use. The save store is read once at
// start and written whole at every save point, so two copies on one save folder would each
// write back the map they read: the one that saved last erased the other's progress. The first
// copy holds an exclusive lock on "Zorvale.lock" in the folder for its whole life; a second
// copy finds it held and must not start (the caller tells the player and exits).
//
// The lock is the system's advisory file lock: it goes with the process, so a crashed copy
// never leaves the folder locked. Where locks are not available (some network file systems) or
// the file cannot be made, the game runs unguarded after a warning.
#include <string>

namespace Tesk {

class SaveFolderLock {
public:
    enum Result { TAKEN, HELD_ELSEWHERE, UNAVAILABLE };
    static constexpr const char* FILE_NAME = "Zorvale.lock";

    SaveFolderLock() = default;
    ~SaveFolderLock();
    SaveFolderLock(const SaveFolderLock&) = delete;
    SaveFolderLock& operator=(const SaveFolderLock&) = delete;

    // Takes the lock of `folder`; UNAVAILABLE says why in `reason`.
    Result acquire(const std::string& folder, std::string& reason);

private:
    int mFd = -1;
};

} // namespace Tesk
