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
    abandonJob();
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
        // A start waiting for a decode that is abandoned here must not fire later either.
        if (mJob != nullptr && LinuxSoundPlayer::instance() != nullptr) {
            LinuxSoundPlayer::instance()->forget(this);
        }
        abandonJob();
        freeChunk();
        mDeferredFile.clear();
        mBackgroundEffect = false;
    }
}

void LinuxSound::setChunk(Mix_Chunk* chunk) {
    abandonJob();
    if (chunk != mChunk) {
        freeChunk();
    }
    mChunk = chunk;
    mDeferredFile.clear();
    mBackgroundEffect = false;
}

void LinuxSound::deferDecoding(const std::string& file) {
    abandonJob();
    freeChunk();
    mDeferredFile = file;
    mBackgroundEffect = false;
}

void LinuxSound::decodeInBackground(const std::string& file, MusicDecoder* decoder) {
    deferDecoding(file);
    startDecoding(decoder);
    mBackgroundEffect = true;
}

void LinuxSound::startDecoding(MusicDecoder* decoder) {
    if (mDeferredFile.empty() || mJob != nullptr || decoder == nullptr) {
        return;
    }
    MusicDecoder::Format format = {0, 0, 0};
    if (Mix_QuerySpec(&format.frequency, &format.format, &format.channels) == 0) {
        return;
    }
    mJob = decoder->submit(mDeferredFile, format);
    mDeferredFile.clear(); // one attempt: a broken file is not read again at every start
}

bool LinuxSound::collectDecoded() {
    if (mJob == nullptr) {
        return mChunk != nullptr;
    }
    const int state = mJob->state.load(std::memory_order_acquire);
    if (state == MusicDecoder::Job::QUEUED) {
        return false;
    }
    std::shared_ptr<MusicDecoder::Job> job = std::move(mJob);
    Mix_Chunk* chunk = nullptr;
    // The decoder refuses more than MAX_PCM_BYTES, so the length fits the chunk's 32 bits.
    static_assert(MusicDecoder::MAX_PCM_BYTES <= 0xFFFFFFFFu, "chunk lengths are 32-bit");
    if (state == MusicDecoder::Job::DONE && !job->pcm.empty()) {
        freeChunk();
        mPcm = std::move(job->pcm);
        // The chunk points into mPcm and leaves freeing it to this sound.
        chunk = Mix_QuickLoad_RAW(mPcm.data(), static_cast<Uint32>(mPcm.size()));
        if (chunk == nullptr) {
            job->error = Mix_GetError();
            mPcm = std::vector<Uint8>();
        }
    }
    if (chunk == nullptr) {
        if (Environment::exists()) {
            TeskLib::logLine("WARNING: decoding the sound file %s failed: %s\n", job->file.c_str(),
                             job->error.c_str());
        }
        return false;
    }
    mChunk = chunk;
    return true;
}

bool LinuxSound::finishDecoding(MusicDecoder* decoder) {
    startDecoding(decoder);
    if (mJob != nullptr && decoder != nullptr) {
        decoder->wait(*mJob);
    }
    return collectDecoded();
}

void LinuxSound::abandonJob() {
    if (mJob != nullptr) {
        mJob->abandoned.store(true, std::memory_order_release);
        mJob.reset();
    }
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
    mPcm = std::vector<Uint8>();
}

} // namespace Tesk
