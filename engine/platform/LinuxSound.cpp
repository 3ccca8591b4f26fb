#include "engine/platform/LinuxSound.h"

#include "engine/core/Environment.h"
#include "engine/core/ResourceLoader.h"
#include "engine/lib/LogLine.h"
#include "engine/platform/LinuxSoundPlayer.h"

#include <SDL_mixer.h>

namespace Tesk {

LinuxSound::LinuxSound(ResourceLoader* loader, const std::string& path)
    : Sound(loader, path), mChunk(nullptr) {
}

LinuxSound::~LinuxSound() {
    freeChunk();
    // A chain entry naming this sound would otherwise start a deleted sound later.
    if (LinuxSoundPlayer* player = LinuxSoundPlayer::instance()) {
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
        mDeferredFile.clear();
    }
}

void LinuxSound::setChunk(Mix_Chunk* chunk) {
    if (chunk != mChunk) {
        freeChunk();
    }
    mChunk = chunk;
    mDeferredFile.clear();
}

void LinuxSound::deferDecoding(const std::string& file) {
    freeChunk();
    mDeferredFile = file;
}

bool LinuxSound::decodeDeferred() {
    if (mChunk != nullptr || mDeferredFile.empty()) {
        return mChunk != nullptr;
    }
    const std::string file = mDeferredFile;
    mDeferredFile.clear(); // one attempt: a broken file is not read again at every start
    Mix_Chunk* chunk = nullptr;
    if (Mix_QuerySpec(nullptr, nullptr, nullptr) != 0) {
        if (SDL_RWops* reader = SDL_RWFromFile(file.c_str(), "rb")) {
            chunk = Mix_LoadWAV_RW(reader, 1); // frees the reader
        }
    }
    if (chunk == nullptr) {
        if (Environment::exists()) {
            TeskLib::logLine("WARNING: decoding the sound file %s failed: %s\n", file.c_str(),
                             Mix_GetError());
        }
        return false;
    }
    mChunk = chunk;
    return true;
}

void LinuxSound::freeChunk() {
    if (mChunk == nullptr) {
        return;
    }
    // Only the SDL_mixer player can be playing the chunk; stop it there before freeing, and
    // keep no chain from starting it without a chunk.
    if (LinuxSoundPlayer* player = LinuxSoundPlayer::instance()) {
        player->forget(this);
    }
    Mix_FreeChunk(mChunk);
    mChunk = nullptr;
}

} // namespace Tesk
