#pragma once
// A sound decoded into one SDL_mixer chunk, created by the resource loader for a path.
//
// The chunk exists from a successful init until destroy, setChunk replaces it or the sound is
// deleted. Freeing it first stops the sound on the player, so no channel ever plays a freed
// chunk; deleting the sound also drops every chain entry that names it.
#include "engine/core/Sound.h"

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

private:
    void freeChunk();

    Mix_Chunk* mChunk;
};

} // namespace Tesk
