#pragma once
// Keeps a second copy of the game off a save folder in use. The save store is read once at
// start and written whole at every save point, so two copies on one save folder would each
// write back the map they read: the one that saved last erased the other's progress. The first
// copy holds an exclusive lock on "Zorvale.lock" in the folder for its whole life; a second
// copy finds it held and must not start (the caller tells the player and exits).
//
// The lock is the system's advisory file lock: it goes with the process, so a crashed copy
// never leaves the folder locked. When the lock cannot be taken at all (something else in the
// way of the file, no permission, a read-only folder, a file system without locks) nothing
// proves that the game is alone on the folder: the caller must not start there either.
#include <string>

namespace Tesk {

class SaveFolderLock {
public:
    enum Result { TAKEN, HELD_ELSEWHERE, UNAVAILABLE };
    static constexpr const char* FILE_NAME = "Zorvale.lock";
    // The system's lock call (flock's signature): tests hand in one that fails as a file system
    // without locks does.
    using LockCall = int (*)(int fd, int operation);

    explicit SaveFolderLock(LockCall lockCall = nullptr);
    ~SaveFolderLock();
    SaveFolderLock(const SaveFolderLock&) = delete;
    SaveFolderLock& operator=(const SaveFolderLock&) = delete;

    // Takes the lock of `folder`; UNAVAILABLE says why in `reason`. The file's content is
    // never read nor written.
    Result acquire(const std::string& folder, std::string& reason);

private:
    LockCall mLockCall;
    int mFd = -1;
};

} // namespace Tesk
