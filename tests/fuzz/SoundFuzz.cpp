// Sound files as the game loads and starts them: the platform's resource loader finds a sound's
// file among its language variants, refuses one that is no Ogg stream ("OggS") and tries the
// next, and hands the winner to the sound player's decoders (an effect at once to the effects
// worker, a music loop on its first start), with the mixer open on SDL's dummy audio driver.
// Each input is loaded three ways: as an effect's only file, as a music loop's only file, and
// as an effect's primary-language variant in front of a common file that has the Ogg header but
// no stream, so that a refused variant gives way to the next candidate. Each sound is started
// as the game starts it and then deleted, which must leave no channel, start or decode behind.
#include "FuzzSupport.h"

#include "engine/platform/LinuxResourceLoader.h"
#include "engine/platform/LinuxSound.h"
#include "engine/platform/LinuxSoundPlayer.h"
#include "tests/support/FakeEnvironment.h"

#include <SDL.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace {

// The environment and the one sound player of the process, as the game has them.
struct Audio {
    Audio() {
        // Fuzzing must never sound on the machine's speakers.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        FUZZ_CHECK(SDL_InitSubSystem(SDL_INIT_AUDIO) == 0);
        player = std::make_unique<Tesk::LinuxSoundPlayer>(8, 512);
        FUZZ_CHECK(player->getEffectsDecoder() != nullptr);
        env.setSoundPlayer(player.get());
        std::filesystem::create_directories(scratchFolder() + "/res/sounds");
        std::filesystem::create_directories(scratchFolder() + "/res/music");
        // Registered after the scratch folder's own removal, so it runs first.
        std::atexit(removeScratchRes);
    }
    ~Audio() {
        player.reset();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    FakeEnvironment env;
    std::unique_ptr<Tesk::LinuxSoundPlayer> player;
};

Audio& audio() {
    static Audio audio;
    return audio;
}

// What the game's resource manager does with a sound: made by the loader, initialised (which
// loads it), freed and deleted when its group goes.
struct LoadedSound {
    LoadedSound(Tesk::LinuxResourceLoader& loader, const std::string& path)
        : sound(static_cast<Tesk::LinuxSound*>(loader.createSound(path))),
          loaded(sound->init(true)) {}
    ~LoadedSound() {
        sound->destroy(true);
        Tesk::LinuxSoundPlayer* player = audio().player.get();
        FUZZ_CHECK(!player->isPlaying(sound.get()));
        FUZZ_CHECK(!player->isWaitingToStart(sound.get()));
        sound.reset();
    }
    std::unique_ptr<Tesk::LinuxSound> sound;
    bool loaded;
};

bool isOgg(const uint8_t* data, size_t size) {
    return size >= 4 && std::memcmp(data, "OggS", 4) == 0;
}

int countLines(const std::string& text) {
    return audio().env.countLogLines(text);
}

// A started sound either plays or, having failed to decode, warns once and stays silent; a
// music loop's start waits for its decode (bounded: a decode that never ends is a finding).
// Started looping, so that a sound of a few samples is still on its channel when looked at.
void startAndCheck(Tesk::LinuxSound* sound, const std::string& file) {
    Tesk::LinuxSoundPlayer* player = audio().player.get();
    player->play(sound, true, 1.0f);
    for (int i = 0; i < 200000 && player->isWaitingToStart(sound); ++i) {
        player->update();
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    FUZZ_CHECK(!player->isWaitingToStart(sound));
    FUZZ_CHECK(!sound->isDecodingDeferred());
    const int warnings = countLines("WARNING: decoding the sound file " + file + " failed");
    if (sound->getChunk() != nullptr) {
        FUZZ_CHECK(warnings == 0);
        FUZZ_CHECK(player->getChannel(sound) >= 0);
        player->stop(sound);
    } else {
        FUZZ_CHECK(warnings == 1);
        FUZZ_CHECK(!player->isPlaying(sound));
        // A file that failed is not tried again at the next start.
        player->play(sound, true, 1.0f);
        player->update();
        FUZZ_CHECK(!player->isPlaying(sound));
        FUZZ_CHECK(countLines("WARNING: decoding the sound file " + file + " failed") == 1);
    }
}

// The input as the only file of an effect or a music loop.
void loadAlone(const uint8_t* data, size_t size, const char* folder) {
    const std::string path = scratchFolder() + "/res/" + folder + "/alone";
    const std::string file =
        writeScratchFile(std::string("res/") + folder + "/alone.ogg", data, size);
    const bool music = Tesk::LinuxResourceLoader::isMusicPath(path);
    Tesk::LinuxResourceLoader loader("", "");
    {
        LoadedSound loaded(loader, path);
        FUZZ_CHECK(loaded.loaded == isOgg(data, size));
        if (loaded.loaded) {
            FUZZ_CHECK(loaded.sound->isBackgroundEffect() == !music);
            FUZZ_CHECK(countLines("could not load sound \"" + path + "\"") == 0);
            startAndCheck(loaded.sound.get(), file);
        } else {
            FUZZ_CHECK(countLines("WARNING: bad sound file \"" + file + "\": not an Ogg stream") ==
                       1);
            FUZZ_CHECK(countLines("could not load sound \"" + path + "\"") == 1);
            FUZZ_CHECK(loaded.sound->getChunk() == nullptr);
        }
    }
    std::remove(file.c_str());
}

// The input as the primary-language variant of an effect whose common file has an Ogg header
// and nothing that decodes: the variant wins when it is an Ogg stream, else the common file.
void loadBesideFallback(const uint8_t* data, size_t size) {
    const std::string path = scratchFolder() + "/res/sounds/variant";
    const std::string variant = writeScratchFile("res/sounds/variant.de.ogg", data, size);
    const std::string fallback = writeScratchFile("res/sounds/variant.ogg", "OggS\0\0\0\0", 8);
    Tesk::LinuxResourceLoader loader("de", "en");
    {
        LoadedSound loaded(loader, path);
        FUZZ_CHECK(loaded.loaded);
        FUZZ_CHECK(countLines("could not load sound \"" + path + "\"") == 0);
        const int refused =
            countLines("WARNING: bad sound file \"" + variant + "\": not an Ogg stream");
        FUZZ_CHECK(refused == (isOgg(data, size) ? 0 : 1));
        if (refused == 1) {
            startAndCheck(loaded.sound.get(), fallback);
        }
    }
    std::remove(variant.c_str());
    std::remove(fallback.c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    audio().env.clearLog();
    loadAlone(data, size, "sounds");
    loadAlone(data, size, "music");
    loadBesideFallback(data, size);
    return 0;
}
