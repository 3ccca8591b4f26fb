// The save store: "pers2.dat" in the save folder, read by the store's constructor. An input
// starting with 'R' is the file's raw bytes; any other input is the plaintext, encrypted here
// so that the record reader sees the fuzzer's bytes. An input starting with 'L' is read through
// a link, as a save kept in another folder (the rest of the input is the file, as above).
#include "FuzzSupport.h"

#include "engine/platform/LinuxPersistenceLayer.h"
#include "support/FakeEnvironment.h"

#include <fstream>
#include <iterator>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::map<std::string, std::string> records(Tesk::LinuxPersistenceLayer& store) {
    std::map<std::string, std::string> values;
    const int count = store.getKeyCount();
    for (int i = 0; i < count; ++i) {
        const std::string key = store.getKey(i);
        values[key] = store.getString(key);
    }
    FUZZ_CHECK(static_cast<int>(values.size()) == count);
    return values;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Through a link, the store reads what it reads from the file itself, and its save puts a file
// of its own in the link's place without writing through the link.
void readThroughALink(const std::string& bytes) {
    const std::string target = writeScratchFile("elsewhere", bytes.data(), bytes.size());
    const std::string path = scratchFolder() + "/" + Tesk::LinuxPersistenceLayer::FILE_NAME;
    FUZZ_CHECK(::symlink(target.c_str(), path.c_str()) == 0);
    std::map<std::string, std::string> linked;
    {
        Tesk::LinuxPersistenceLayer store(scratchFolder(), buildKey());
        linked = records(store);
        FUZZ_CHECK(store.save());
    }
    FUZZ_CHECK(readFile(target) == bytes);
    struct stat info;
    FUZZ_CHECK(::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode));
    clearScratch();
    writeScratchFile(Tesk::LinuxPersistenceLayer::FILE_NAME, bytes.data(), bytes.size());
    Tesk::LinuxPersistenceLayer plain(scratchFolder(), buildKey());
    FUZZ_CHECK(records(plain) == linked);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FakeEnvironment env;
    clearScratch();
    if (size > 0 && data[0] == 'L') {
        readThroughALink(encryptedFileFromInput(data + 1, size - 1));
        return 0;
    }
    const std::string bytes = encryptedFileFromInput(data, size);
    writeScratchFile(Tesk::LinuxPersistenceLayer::FILE_NAME, bytes.data(), bytes.size());
    std::map<std::string, std::string> first;
    {
        Tesk::LinuxPersistenceLayer store(scratchFolder(), buildKey());
        first = records(store);
    }
    // Whatever was read back is kept: written out and read again, it is the same.
    clearScratch();
    const std::string plain = Tesk::LinuxPersistenceLayer::serialize(first);
    const std::string again = encryptWithBuildKey(plain.data(), plain.size());
    writeScratchFile(Tesk::LinuxPersistenceLayer::FILE_NAME, again.data(), again.size());
    Tesk::LinuxPersistenceLayer reread(scratchFolder(), buildKey());
    FUZZ_CHECK(records(reread) == first);
    return 0;
}
