#pragma once
// Movie: a cut-scene, a list of actors over one clock. The movie factory keeps one template per
// loaded name and hands out copies; copies share the template's checked file and records, so a
// copy costs only its actors.
//
// Rules of use:
// - Only the movie factory makes templates and copies. A copy belongs to whoever asked for it
//   (normally a MoviePlayer); deleting it tells the factory, while there is one, which unloads
//   the movie when no copy and no reference is left. A copy may outlive the factory.
// - The length is the longest actor animation's length; -1 without actors.
#include "game/effects/Actor.h"

#include <memory>
#include <vector>

class MovieFactory;

class Movie {
public:
    Movie(std::shared_ptr<const MovieFile> file, bool isTemplate);
    virtual ~Movie();
    Movie(const Movie&) = delete;
    Movie& operator=(const Movie&) = delete;

    float getLength() const { return mLength; }
    int getActorCount() const { return int(mActors.size()); }
    Actor* getActor(int i) const { return mActors[size_t(i)]; }
    const std::shared_ptr<const MovieFile>& getFile() const { return mFile; }

    // Takes the actor; raises the length to its animation's length.
    void addActor(Actor* actor);
    // A copy with each actor cloned under the substitutions (or none).
    std::unique_ptr<Movie> createCopy(const MovieSubstitutions* substitutions) const;
    // Drops the actors' animations and this movie's hold on the file.
    void unloadData();
    // The factory a copy reports its deletion to; null once the factory is gone.
    void setFactory(MovieFactory* factory) { mFactory = factory; }

private:
    std::shared_ptr<const MovieFile> mFile;
    std::vector<Actor*> mActors;
    float mLength = -1.0f;
    bool mIsTemplate;
    MovieFactory* mFactory = nullptr;
};
