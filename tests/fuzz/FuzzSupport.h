#pragma once
// Shared pieces of the fuzz harnesses: a scratch folder for loaders that read real files, a
// resource loader whose images and sounds load without files, and the build's data key.
//
// Rules of use:
// - A harness is called millions of times in one process: it must leave nothing behind
//   (files: clearScratch at the start of each input; no growing global state).
// - A harness aborts (FUZZ_CHECK) only on a broken property of the code under test, never on
//   input the loader rightly refuses.
#include "engine/core/Image.h"
#include "engine/core/ResourceLoader.h"
#include "engine/core/Sound.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Aborts with the failed condition: a finding.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition))                                                                          \
            fuzzCheckFailed(#condition, __FILE__, __LINE__);                                       \
    } while (0)

[[noreturn]] void fuzzCheckFailed(const char* condition, const char* file, int line);

// A private folder for this process (in /dev/shm when there is one), removed at exit.
const std::string& scratchFolder();
// Removes every file in the scratch folder.
void clearScratch();
// Writes the bytes to a file of that name in the scratch folder; returns its path.
std::string writeScratchFile(const std::string& name, const void* data, size_t size);

// The bytes encrypted with the build's data key, as the data tool writes data files.
std::string encryptWithBuildKey(const void* data, size_t size);
const unsigned char* buildKey();
// The file a harness of an encrypted format reads: an input starting with 'R' is the raw file
// after that byte (to reach the decryption's own checks), any other input is the plain text,
// encrypted with the build's key (to reach the parser).
std::string encryptedFileFromInput(const uint8_t* data, size_t size);
// Writes `text` encrypted with the build's key to `path`, as the data tool writes data files.
void writeEncryptedFile(const std::string& path, const std::string& text);
// Removes the res/ tree of the scratch folder (the fixed files a harness writes once per process;
// clearScratch leaves folders alone).
void removeScratchRes();

// Images of 256 by 64 pixels and sounds that load without any file.
class FuzzLoader : public Tesk::ResourceLoader {
public:
    FuzzLoader() : ResourceLoader("en", "") {}
    bool loadImage(Tesk::Image*) override { return true; }
    bool loadSound(Tesk::Sound*) override { return true; }
    Tesk::Image* createImage(const std::string& path) override;
    Tesk::Sound* createSound(const std::string& path) override;
};
