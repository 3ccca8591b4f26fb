#include "engine/platform/LinuxSound.h"

#include "engine/core/ResourceLoader.h"
#include "engine/platform/LinuxSoundPlayer.h"

#include <SDL_mixer.h>

namespace Tesk {

LinuxSound::LinuxSound(ResourceLoader* loader, const std::string& path)
    : Sound(loader, path), mChunk(nullptr) {
}

LinuxSound::~LinuxSound() {
    freeChunk();
    // A chain entry naming this sound would otherwise start a deleted sound later.
    if (LinuxSoundPlayer* player = LinuxSoundPlayer::getInstance()) {
        player->forget(this);
    }
}

bool LinuxSound::init(bool full) {
    if (!full) {
        return true;
    }
    return mLoader != nullptr && mLoader->loadSound(this);
}

void LinuxSound::destroy(bool full) {
    if (full) {
        freeChunk();
    }
}

void LinuxSound::setChunk(Mix_Chunk* chunk) {
    if (chunk != mChunk) {
        freeChunk();
    }
    mChunk = chunk;
}

void LinuxSound::freeChunk() {
    if (mChunk == nullptr) {
        return;
    }
    // Only the SDL_mixer player can be playing the chunk; stop it there before freeing, and
    // keep no chain from starting it without a chunk.
    if (LinuxSoundPlayer* player = LinuxSoundPlayer::getInstance()) {
        player->forget(this);
    }
    Mix_FreeChunk(mChunk);
    mChunk = nullptr;
}

} // namespace Tesk
