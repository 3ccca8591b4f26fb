#include "engine/platform/SaveFolderLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Tesk {

SaveFolderLock::SaveFolderLock(LockCall lockCall)
    : mLockCall(lockCall != nullptr ? lockCall : ::flock) {
}

SaveFolderLock::~SaveFolderLock() {
    if (mFd >= 0) {
        ::close(mFd); // releases the lock
    }
}

SaveFolderLock::Result SaveFolderLock::acquire(const std::string& folder, std::string& reason) {
    if (mFd >= 0) {
        return TAKEN;
    }
    const std::string path = folder + "/" + FILE_NAME;
    // Read only: the lock needs no more, so a file of another owner that the player may read
    // still serves. Not through a link, and never waiting: whatever stands in the file's place
    // (a pipe, a device) is refused, not opened as a file.
    const int fd =
        ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        reason = "cannot open \"" + path + "\": " + std::strerror(errno);
        return UNAVAILABLE;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        reason = "\"" + path + "\" is not a file";
        return UNAVAILABLE;
    }
    int result;
    do {
        result = mLockCall(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) {
            return HELD_ELSEWHERE;
        }
        reason = "cannot lock \"" + path + "\": " + std::strerror(error);
        return UNAVAILABLE;
    }
    mFd = fd;
    return TAKEN;
}

} // namespace Tesk
