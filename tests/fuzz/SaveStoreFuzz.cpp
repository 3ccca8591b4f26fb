// The save store: "pers2.dat" in the save folder, read by the store's constructor. An input
// starting with 'R' is the file's raw bytes; any other input is the plaintext, encrypted here
// so that the record reader sees the fuzzer's bytes.
#include "FuzzSupport.h"

#include "engine/platform/LinuxPersistenceLayer.h"
#include "support/FakeEnvironment.h"

#include <map>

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FakeEnvironment env;
    clearScratch();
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
