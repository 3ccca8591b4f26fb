#pragma once
// The platform's resource loader, except that every sound under res/music/ is given a short
// silent chunk instead of its decoded file.
//
// For headless tests that open the built game folder: the music a level or the map starts would
// otherwise be decoded (in the background, minutes of it under the emulated i386 build), and no
// headless test listens to the music; they only need the sounds to exist under their ids and to
// start at once.
// Everything else, music's file lookup rules included, stays the platform loader's.
#include "engine/platform/LinuxResourceLoader.h"
#include "engine/platform/LinuxSound.h"

#include <SDL_mixer.h>
#include <string>

class SilentMusicLoader : public Tesk::LinuxResourceLoader {
public:
    using Tesk::LinuxResourceLoader::LinuxResourceLoader;

    bool loadSound(Tesk::Sound* sound) override {
        auto* linuxSound = dynamic_cast<Tesk::LinuxSound*>(sound);
        if (linuxSound == nullptr || !isMusicPath(sound->getPath()) ||
            Mix_QuerySpec(nullptr, nullptr, nullptr) == 0) {
            return Tesk::LinuxResourceLoader::loadSound(sound);
        }
        // The chunk does not own the samples (QuickLoad), so freeing it leaves them alone.
        static Uint8 silence[1024] = {};
        Mix_Chunk* chunk = Mix_QuickLoad_RAW(silence, sizeof silence);
        if (chunk == nullptr) {
            return Tesk::LinuxResourceLoader::loadSound(sound);
        }
        linuxSound->setChunk(chunk);
        return true;
    }
};
