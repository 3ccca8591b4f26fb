#pragma once
// MovieFactory: the process-wide loader of cut-scenes. A movie named N lives in "res/movie/N/":
// the file "N.movie" with the build's suffix (".binltl64", or ".binltl" in the 32-bit build)
// and the encrypted resource manifest "N.resrc" whose group "movie_N" holds its images, fonts
// and sounds. The first request loads the group and the file as a template; every request
// returns a new copy; the movie and its group are unloaded when its count (copies plus
// references) returns to 0.
//
// Rules of use:
// - create() once at system start-up, destroy() at shutdown.
// - A copy belongs to whoever asked for it (the unique_ptr); the factory only counts it. A
//   copy still alive when the factory goes is told so (it no longer reports its deletion) and
//   logged; the factory never deletes a copy it handed out.
// - The name becomes part of paths: an unsafe one (Tesk::isSafeDataName) is refused with an
//   "ERROR: " line before any path is built.
// - A movie that cannot be loaded gives null. A manifest that cannot be read, or that does not
//   declare the group "movie_N", refuses the movie with an "ERROR: " line (its actors could
//   only name resources that are not loaded); so does a damaged file, and the group loaded for
//   it is unloaded again. A missing movie file gives null without a line. Only groups this
//   factory loaded are ever unloaded.
// - Asking for "Chapter5End" also loads "credits" and keeps one copy of it, owned by the
//   factory, until the factory is destroyed.
// - Safe to call from the loader thread and the main thread at once (one lock).
#include "engine/lib/Singleton.h"
#include "game/effects/Actor.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

class Movie;

class MovieFactory : public TeskLib::Singleton<MovieFactory> {
public:
    // Larger than any cut-scene; a bigger file is refused unread.
    static constexpr int32_t MAX_FILE_BYTES = 64 * 1024 * 1024;

    virtual ~MovieFactory();

    // A new copy owned by the caller, or null when the movie cannot be loaded.
    std::unique_ptr<Movie> getMovie(const std::string& name,
                                    const MovieSubstitutions* substitutions);
    void addRef(const std::string& name);
    void removeRef(const std::string& name);
    // Called by the destructor of every copy handed out while the factory exists.
    void releaseMovie(Movie* copy);

    // A new template, or null (with an "ERROR: " line when the file is there but damaged).
    Movie* loadMovieFile(const std::string& name);
    // Whether the manifest was read and declares the movie's group (which is then loaded);
    // false with an "ERROR: " line otherwise.
    bool loadResources(const std::string& name);
    // Reads the movie's manifest and loads nothing: the id of its resource group, or empty with
    // an "ERROR: " line when the manifest cannot be read or does not declare it.
    std::string declareResources(const std::string& name);
    void unloadMovie(const std::string& name);

    int getRefCount(const std::string& name);
    bool isLoaded(const std::string& name);
    int getLiveCopyCount();

private:
    friend class TeskLib::Singleton<MovieFactory>;
    MovieFactory();

    std::recursive_mutex mMutex;
    std::map<std::string, Movie*> mTemplates;
    std::map<std::string, int32_t> mRefCounts;
    // Every copy handed out and not yet deleted, by whoever owns it; counted, not owned.
    std::map<Movie*, std::string> mLiveCopies;
    // The copy of "credits" that keeps it loaded once "Chapter5End" was asked for.
    std::unique_ptr<Movie> mCreditsHold;
    // Names whose resource group this factory loaded and has not unloaded.
    std::map<std::string, bool> mGroupLoaded;
};
