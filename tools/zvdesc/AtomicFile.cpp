/*
 * Runs create, write, flush, close and rename as one chain: the first failure fills `error`, and
 * the later steps are skipped apart from closing.
 */
#include "AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

bool writeFileAtomically(const std::string& path, const void* data, size_t size,
                         std::string& error) {
    namespace fs = std::filesystem;
    // If a folder is still missing after this, the open below fails and reports it.
    std::error_code ignored;
    const fs::path target(path);
    if (target.has_parent_path())
        fs::create_directories(target.parent_path(), ignored);
    const std::string temporary = path + ".tmp-" + std::to_string(getpid());
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot create " + temporary + ": " + std::strerror(errno);
        return false;
    }
    const char* bytes = static_cast<const char*>(data);
    size_t done = 0;
    bool ok = true;
    // write may take only part of the data: with 10 bytes and 4 taken, the next pass sends 6 from
    // offset 4.
    while (done < size) {
        const ssize_t written = write(fd, bytes + done, size - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            error = "cannot write " + temporary + ": " + std::strerror(errno);
            ok = false;
            break;
        }
        done += static_cast<size_t>(written);
    }
    if (ok && fsync(fd) != 0) {
        error = "cannot flush " + temporary + ": " + std::strerror(errno);
        ok = false;
    }
    // The descriptor is closed after a failure too, but testing `ok` keeps a close error from
    // replacing the earlier message.
    if (close(fd) != 0 && ok) {
        error = "cannot close " + temporary + ": " + std::strerror(errno);
        ok = false;
    }
    if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot rename " + temporary + " to " + path + ": " + std::strerror(errno);
        ok = false;
    }
    if (!ok)
        unlink(temporary.c_str());
    return ok;
}
