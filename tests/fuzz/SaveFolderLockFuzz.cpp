// The save folder's lock file, "Zorvale.lock": whatever stands at its place when the game starts
// (left by an older game, another user, or put there by hand). The first byte picks what stands
// there: nothing, a file, a folder, a link to a file, a link to nothing, a pipe; the second gives
// the file's permission bits; the rest is the file's content.
//
// Properties: the lock is taken only on a file (never through a link, never on a pipe, which
// must not hang the start either); taken, it keeps a second taker out; refused, it says why and
// names the file; no content is read or changed.
#include "FuzzSupport.h"

#include "engine/platform/SaveFolderLock.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

enum Kind { NOTHING, FILE_THERE, FOLDER, LINK_TO_FILE, LINK_TO_NOTHING, PIPE, KINDS };

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    clearScratch();
    const std::string& folder = scratchFolder();
    const std::string path = folder + "/" + Tesk::SaveFolderLock::FILE_NAME;
    ::rmdir(path.c_str());
    const Kind kind = size > 0 ? static_cast<Kind>(data[0] % KINDS) : NOTHING;
    const mode_t mode = size > 1 ? (static_cast<mode_t>(data[1]) << 1) & 0777 : 0600;
    const std::string content =
        size > 2 ? std::string(reinterpret_cast<const char*>(data) + 2, size - 2) : std::string();
    std::string target = folder + "/target";
    switch (kind) {
    case FILE_THERE:
        writeScratchFile(Tesk::SaveFolderLock::FILE_NAME, content.data(), content.size());
        ::chmod(path.c_str(), mode);
        break;
    case FOLDER:
        FUZZ_CHECK(::mkdir(path.c_str(), mode | 0700) == 0);
        break;
    case LINK_TO_FILE:
        writeScratchFile("target", content.data(), content.size());
        FUZZ_CHECK(::symlink(target.c_str(), path.c_str()) == 0);
        break;
    case LINK_TO_NOTHING:
        FUZZ_CHECK(::symlink((folder + "/nothing").c_str(), path.c_str()) == 0);
        break;
    case PIPE:
        FUZZ_CHECK(::mkfifo(path.c_str(), mode) == 0);
        break;
    default:
        break;
    }

    std::string reason;
    Tesk::SaveFolderLock lock;
    const Tesk::SaveFolderLock::Result result = lock.acquire(folder, reason);
    FUZZ_CHECK(result != Tesk::SaveFolderLock::HELD_ELSEWHERE);
    struct stat info;
    if (result == Tesk::SaveFolderLock::TAKEN) {
        FUZZ_CHECK(kind == NOTHING || kind == FILE_THERE);
        FUZZ_CHECK(::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode));
        Tesk::SaveFolderLock second;
        std::string secondReason;
        FUZZ_CHECK(second.acquire(folder, secondReason) == Tesk::SaveFolderLock::HELD_ELSEWHERE);
    } else {
        FUZZ_CHECK(kind != NOTHING);
        FUZZ_CHECK(!reason.empty() && reason.find(path) != std::string::npos);
    }
    if (kind == FILE_THERE) {
        ::chmod(path.c_str(), 0600);
        FUZZ_CHECK(readFile(path) == content);
    }
    if (kind == LINK_TO_FILE) {
        FUZZ_CHECK(readFile(target) == content);
    }
    if (kind == LINK_TO_NOTHING) {
        FUZZ_CHECK(::lstat((folder + "/nothing").c_str(), &info) != 0);
    }
    ::rmdir(path.c_str());
    return 0;
}
