#include "game/flow/Model.h"

#include "engine/lib/TeskAssert.h"

#include <algorithm>

Model::Model() : mScript(true), mControllingMouse(-1), mCurrentLevel(nullptr) {
}

Model::~Model() = default;

void Model::update() {
    mScript.tick();
    mParallel.tick();
}

void Model::enqueue(TeskLib::Tickable* step) {
    mScript.add(step);
}

void Model::addParallel(TeskLib::Tickable* step) {
    mParallel.add(step);
}

void Model::addMoviePlayer(MoviePlayer* player) {
    mMoviePlayers.push_back(player);
}

void Model::removeMoviePlayer(MoviePlayer* player) {
    auto it = std::find(mMoviePlayers.begin(), mMoviePlayers.end(), player);
    TESK_ASSERT(it != mMoviePlayers.end());
    if (it != mMoviePlayers.end()) {
        mMoviePlayers.erase(it);
    }
}
