// The save store's digest file, "pers2.sum", read with "pers2.dat" by the store's constructor.
// The save is a fixed one of four records, saved by the store itself. An input starting with 'D'
// damages that save instead (the next two bytes pick the byte, the third is XORed into it) and
// keeps its own digests; an input starting with 'O' is the mark of a question left open
// ("pers2.offer", the rest of the input) beside a copy of the save set aside as "pers2.dat.bad";
// any other input is the digest file, beside the undamaged save.
//
// Properties: no value read back differs from the one saved (a damaged record is dropped, not
// read as garbage); whenever what was read differs from the save, the player is told and the
// file as it was is kept aside, and a save leaves that copy alone. A well-formed file the digests
// do not prove is offered whole: taken by the player's choice, it gives every record of the file
// (the saved values themselves when only the digests were touched), and the store it saves
// loads back the same without another word; the values it replaced (progress saved after the
// question was asked among them) are first kept whole in the copy the store named for them.
#include "FuzzSupport.h"

#include "engine/core/Crypto.h"
#include "engine/platform/LinuxPersistenceLayer.h"
#include "support/FakeEnvironment.h"

#include <fstream>
#include <iterator>
#include <map>

namespace {

using Values = std::map<std::string, std::string>;

std::string readScratchFile(const std::string& name) {
    std::ifstream in(scratchFolder() + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const Values& saved() {
    static const Values values = [] {
        Values made;
        for (int i = 0; i < 4; ++i) {
            made["profile_" + std::to_string(i)] =
                std::to_string(i) + ",12,Player" + std::to_string(i) + std::string(40, 'x');
        }
        return made;
    }();
    return values;
}

Values contents(Tesk::LinuxPersistenceLayer& store) {
    Values values;
    for (int i = 0; i < store.getKeyCount(); ++i) {
        values[store.getKey(i)] = store.getString(store.getKey(i));
    }
    return values;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FakeEnvironment env;
    clearScratch();
    {
        Tesk::LinuxPersistenceLayer store(scratchFolder(), buildKey());
        for (const auto& entry : saved()) {
            store.setString(entry.first, entry.second, false);
        }
        FUZZ_CHECK(store.save());
    }
    std::string file = readScratchFile(Tesk::LinuxPersistenceLayer::FILE_NAME);
    if (size >= 4 && data[0] == 'D') {
        const size_t at = (static_cast<size_t>(data[1]) << 8 | data[2]) % file.size();
        file[at] = static_cast<char>(file[at] ^ (data[3] != 0 ? data[3] : 1));
        writeScratchFile(Tesk::LinuxPersistenceLayer::FILE_NAME, file.data(), file.size());
    }
    const std::string damagedCopy = std::string(Tesk::LinuxPersistenceLayer::FILE_NAME) + ".bad";
    if (size >= 1 && data[0] == 'O') {
        writeScratchFile(damagedCopy, file.data(), file.size());
        writeScratchFile(Tesk::LinuxPersistenceLayer::OFFER_MARK_NAME, data + 1, size - 1);
    } else if (!(size >= 4 && data[0] == 'D')) {
        writeScratchFile(Tesk::LinuxPersistenceLayer::CHECKS_FILE_NAME, data, size);
    }

    Tesk::LinuxPersistenceLayer store(scratchFolder(), buildKey());
    const Values found = contents(store);
    for (const auto& entry : found) {
        const auto it = saved().find(entry.first);
        FUZZ_CHECK(it != saved().end() && it->second == entry.second);
    }
    const Tesk::PersistenceLayer::Problem problem = store.takeProblemToTell(true);
    const bool told = problem == Tesk::PersistenceLayer::PROBLEM_DAMAGED ||
                      problem == Tesk::PersistenceLayer::PROBLEM_UNPROVEN;
    if (found != saved()) {
        FUZZ_CHECK(told);
    }
    if (told) {
        FUZZ_CHECK(readScratchFile(damagedCopy) == file);
        FUZZ_CHECK(store.getSetAsidePath() == scratchFolder() + "/" + damagedCopy);
    }
    store.setString("later", "progress", true);
    if (told) {
        FUZZ_CHECK(readScratchFile(damagedCopy) == file);
    }
    // The later progress is in no file as found: taking one keeps the values as they stand.
    const Values before = contents(store);
    const std::string kept = store.getPathKeptOnUse();
    FUZZ_CHECK(kept.empty() == (problem != Tesk::PersistenceLayer::PROBLEM_UNPROVEN));
    FUZZ_CHECK(store.useFileAsFound() == (problem == Tesk::PersistenceLayer::PROBLEM_UNPROVEN));
    if (problem == Tesk::PersistenceLayer::PROBLEM_UNPROVEN) {
        std::ifstream in(kept, std::ios::binary);
        const std::string copy((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        unsigned char* plain = nullptr;
        size_t plainSize = 0;
        FUZZ_CHECK(Tesk::aesDecrypt(buildKey(), reinterpret_cast<const unsigned char*>(copy.data()),
                                    copy.size(), &plain, &plainSize));
        const std::string text(reinterpret_cast<const char*>(plain), plainSize);
        delete[] plain;
        FUZZ_CHECK(text == Tesk::LinuxPersistenceLayer::serialize(before));
        const Values chosen = contents(store);
        if (!(size >= 4 && data[0] == 'D')) {
            FUZZ_CHECK(chosen == saved());
        }
        Tesk::LinuxPersistenceLayer again(scratchFolder(), buildKey());
        FUZZ_CHECK(contents(again) == chosen);
        FUZZ_CHECK(again.takeProblemToTell(true) == Tesk::PersistenceLayer::PROBLEM_NONE);
    }
    return 0;
}
