#pragma once
// Model: the game's state. For now it holds the script queue that every subsystem appends steps
// to, the steps run beside it, the list of movie players the renderer draws over everything,
// the controlling mouse and the current level model; the states, pending states, undo points,
// cursors and dialogs join it with the rest of the game flow.
//
// Rules of use: owned by the main game object (Zav); main thread only. Steps handed to enqueue
// belong to the script, which deletes those flagged delete-when-finished once they finish.
// Movie players are owned by the scripts that run them; the list only points at them.
#include "engine/lib/TickableQueue.h"
#include "engine/lib/TickableSet.h"

#include <vector>

class LevelModel;
class MoviePlayer;

class Model {
public:
    Model();
    virtual ~Model();
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    // One fixed update of the scripts: the script queue, then the steps beside it.
    virtual void update();

    void enqueue(TeskLib::Tickable* step);
    // Appended to the steps that run beside the script.
    void addParallel(TeskLib::Tickable* step);
    bool isScriptEmpty() const { return mScript.isEmpty(); }

    // No duplicate check; removing a player that is not in the list is a programming error.
    void addMoviePlayer(MoviePlayer* player);
    void removeMoviePlayer(MoviePlayer* player);
    const std::vector<MoviePlayer*>& getMoviePlayers() const { return mMoviePlayers; }

    int getControllingMouse() const { return mControllingMouse; }
    void setControllingMouse(int mouse) { mControllingMouse = mouse; }

    // The level of the current screen, or null. Not owned here yet.
    LevelModel* getCurrentLevelModel() const { return mCurrentLevel; }
    void setCurrentLevelModel(LevelModel* level) { mCurrentLevel = level; }

private:
    TeskLib::TickableQueue mScript;
    TeskLib::TickableSet mParallel;
    std::vector<MoviePlayer*> mMoviePlayers;
    int mControllingMouse;
    LevelModel* mCurrentLevel;
};
