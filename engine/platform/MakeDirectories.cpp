#include "engine/platform/MakeDirectories.h"

#include <cerrno>
#include <sys/stat.h>

namespace Tesk {

namespace {

bool isFolder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

bool makeDirectories(const std::string& path, mode_t mode) {
    if (path.empty()) {
        return false;
    }
    struct stat info;
    if (stat(path.c_str(), &info) == 0) {
        return S_ISDIR(info.st_mode);
    }
    if (errno != ENOENT) {
        return false;
    }
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 && !makeDirectories(path.substr(0, slash), mode)) {
        return false;
    }
    if (mkdir(path.c_str(), mode) == 0) {
        return true;
    }
    // Made by someone else in the meantime, or a trailing "/" named the parent again.
    return errno == EEXIST && isFolder(path);
}

} // namespace Tesk
