#pragma once
// A sound decoded into one SDL_mixer chunk, created by the resource loader for a path.
//
// The chunk exists from a successful init until destroy, setChunk replaces it or the sound is
// deleted. Freeing it first stops the sound on the player, so no channel ever plays a freed
// chunk; deleting the sound also drops every chain entry that names it.
//
// A music loop is not decoded when it loads: the loader only finds and checks its file
// (deferDecoding). The first time the game prepares or starts it, the player's music decoder
// decodes it on its worker thread (startDecoding), and the main thread wraps the finished PCM
// into the chunk (collectDecoded). Minutes of music would otherwise be decoded at start-up and
// held as PCM, most of it for levels the player never opens, and decoding on the main thread
// stalls the frames.
//
// A sound effect is handed to the player's effects decoder as soon as its file is found
// (decodeInBackground), so the thread that loads the group only finds files. Its first start
// waits for its own samples (finishDecoding): an effect is short and sounds when asked, never
// late.
#include "engine/core/Sound.h"
#include "engine/platform/MusicDecoder.h"

#include <memory>
#include <string>
#include <vector>

struct Mix_Chunk;

namespace Tesk {

class LinuxSound : public Sound {
public:
    LinuxSound(ResourceLoader* loader, const std::string& path);
    ~LinuxSound() override;

    // With `full`, asks the loader to decode the file (ResourceLoader::loadSound).
    bool init(bool full) override;
    // With `full`, frees the chunk.
    void destroy(bool full) override;

    // Frees the chunk held so far and takes ownership of `chunk`.
    void setChunk(Mix_Chunk* chunk);
    Mix_Chunk* getChunk() const { return mChunk; }

    // Drops any chunk and keeps `file` to be decoded on first use.
    void deferDecoding(const std::string& file);
    // Drops any chunk and has `decoder` decode `file` now; the thread that loads resources.
    // Without an open mixer the sound stays silent.
    void decodeInBackground(const std::string& file, MusicDecoder* decoder);
    // Whether the sound is an effect decoded in the background: a start waits for its samples.
    bool isBackgroundEffect() const { return mBackgroundEffect; }
    // Whether the sound waits to be decoded or is being decoded.
    bool isDecodingDeferred() const { return !mDeferredFile.empty() || mJob != nullptr; }
    // Hands a deferred file to the decoder (nothing when none waits, the mixer is closed or
    // there is no decoder). The thread that loads the sound's group, or the main thread.
    void startDecoding(MusicDecoder* decoder);
    // Takes a finished decode into the chunk; true when a chunk is held afterwards. A file that
    // does not decode logs a warning once and leaves the sound silent. Main thread.
    bool collectDecoded();
    // Starts the decode if needed and blocks until it has finished, then collects it: for
    // chains, whose later sounds start from the mixer's callback, and effects. `decoder` must
    // be the one the decode runs on. Main thread.
    bool finishDecoding(MusicDecoder* decoder);

private:
    void freeChunk();
    void abandonJob();

    Mix_Chunk* mChunk;
    // The samples of a chunk made from decoded music (the chunk does not own them); freed after
    // the chunk.
    std::vector<Uint8> mPcm;
    std::string mDeferredFile;               // empty unless decoding waits for the first use
    std::shared_ptr<MusicDecoder::Job> mJob; // the decode in flight, if any
    bool mBackgroundEffect = false;
};

} // namespace Tesk
