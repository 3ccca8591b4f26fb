/*
 * Gives the harnesses their scratch files, encrypted input and file-free resources. The scratch
 * folder is made on first use and its path kept in gScratch, so clearing and writing go through
 * scratchFolder() rather than rely on an earlier setup call. Both ways of writing encrypted data
 * share encryptWithBuildKey.
 */
#include "FuzzSupport.h"

#include "engine/core/Crypto.h"
#include "engine/core/DataKey.h"

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

void fuzzCheckFailed(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "FUZZ_CHECK failed: %s at %s:%d\n", condition, file, line);
    std::abort();
}

namespace {

std::string gScratch;

// rmdir removes only an empty folder, so the files go first. Exit handlers run in reverse order of
// registration: a harness that registers removeScratchRes after its first scratchFolder() call has
// the res/ tree gone by now.
void removeScratch() {
    clearScratch();
    rmdir(gScratch.c_str());
}

class FuzzImage : public Tesk::Image {
public:
    FuzzImage(Tesk::ResourceLoader* loader, const std::string& path) : Image(loader, path) {}
    bool init(bool) override { return true; }
    void destroy(bool) override {}
    int getWidth() const override { return 256; }
    int getHeight() const override { return 64; }
};

class FuzzSound : public Tesk::Sound {
public:
    FuzzSound(Tesk::ResourceLoader* loader, const std::string& path) : Sound(loader, path) {}
    bool init(bool) override { return true; }
    void destroy(bool) override {}
};

} // namespace

const std::string& scratchFolder() {
    if (gScratch.empty()) {
        struct stat info;
        const char* tmp = std::getenv("TMPDIR");
        // /dev/shm must exist and be writable; otherwise a non-empty TMPDIR is used, and /tmp
        // last.
        std::string base = stat("/dev/shm", &info) == 0 && access("/dev/shm", W_OK) == 0
                               ? "/dev/shm"
                               : (tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp");
        std::string pattern = base + "/zv-fuzz-XXXXXX";
        // mkdtemp overwrites the six X's in place, so pattern holds the real path afterwards.
        if (mkdtemp(&pattern[0]) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        gScratch = pattern;
        std::atexit(removeScratch);
    }
    return gScratch;
}

void clearScratch() {
    DIR* folder = opendir(scratchFolder().c_str());
    if (folder == nullptr) {
        return;
    }
    while (const dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            unlink((gScratch + "/" + name).c_str());
        }
    }
    closedir(folder);
}

std::string writeScratchFile(const std::string& name, const void* data, size_t size) {
    const std::string path = scratchFolder() + "/" + name;
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the path is returned.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

std::string encryptWithBuildKey(const void* data, size_t size) {
    unsigned char* cipher = nullptr;
    size_t cipherSize = 0;
    Tesk::aesEncrypt(buildKey(), static_cast<const unsigned char*>(data), size, &cipher,
                     &cipherSize);
    // Copied by length, since cipher bytes may include zeros; the buffer from aesEncrypt is then
    // freed here.
    std::string bytes(reinterpret_cast<const char*>(cipher), cipherSize);
    delete[] cipher;
    return bytes;
}

std::string encryptedFileFromInput(const uint8_t* data, size_t size) {
    // "Rab" gives the raw bytes "ab" and a lone "R" an empty file, while an empty input is
    // encrypted as empty text.
    if (size > 0 && data[0] == 'R') {
        return std::string(reinterpret_cast<const char*>(data) + 1, size - 1);
    }
    return encryptWithBuildKey(data, size);
}

const unsigned char* buildKey() {
    return Tesk::getBuildDataKey();
}

Tesk::Image* FuzzLoader::createImage(const std::string& path) {
    return new FuzzImage(this, path);
}

Tesk::Sound* FuzzLoader::createSound(const std::string& path) {
    return new FuzzSound(this, path);
}

void writeEncryptedFile(const std::string& path, const std::string& text) {
    const std::string bytes = encryptWithBuildKey(text.data(), text.size());
    FILE* file = std::fopen(path.c_str(), "wb");
    // fopen creates no folders, so the path's folder must already exist or the run aborts here.
    FUZZ_CHECK(file != nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

void removeScratchRes() {
    // With an error code passed, remove_all reports a failure there instead of throwing, which
    // would end the process in an exit handler.
    std::error_code ignored;
    std::filesystem::remove_all(scratchFolder() + "/res", ignored);
}
