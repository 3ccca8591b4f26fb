#pragma once
// A sound decoded into one SDL_mixer chunk, created by the resource loader for a path.
//
// The chunk exists from a successful init until destroy, setChunk replaces it or the sound is
// deleted. Freeing it first stops the sound on the player, so no channel ever plays a freed
// chunk; deleting the sound also drops every chain entry that names it.
//
// A music loop is not decoded when it loads: the loader only finds and checks its file
// (deferDecoding), and the player decodes it the first time it is started (decodeDeferred),
// outside the audio lock. Minutes of music would otherwise be decoded at start-up and held as
// PCM, most of it for levels the player never opens.
#include "engine/core/Sound.h"

#include <string>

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
    bool isDecodingDeferred() const { return !mDeferredFile.empty(); }
    // Decodes the deferred file into the chunk; true when a chunk is held afterwards. A file
    // that no longer decodes logs a warning once and leaves the sound silent. Never call it
    // with the audio lock held: decoding takes a good part of a second.
    bool decodeDeferred();

private:
    void freeChunk();

    Mix_Chunk* mChunk;
    std::string mDeferredFile; // empty unless decoding waits for the first use
};

} // namespace Tesk
