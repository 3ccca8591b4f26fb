#pragma once
// A fake of the game flow's services for tests of the layers below it: settable clocks, time
// scale, controlling mouse, current level and state; it records the steps enqueued and the movie
// players added. While one lives it is GameServices::instance() (TeskLib::Singleton); destroying it
// deletes the enqueued steps flagged delete-when-finished, as the script queue would.
//
//   FakeGameServices game;
//   game.setGameTime(2.5f);
//   codeUnderTest();
//   EXPECT_EQ(game.enqueued().size(), 1u);
#include "engine/lib/TeskAssert.h"
#include "engine/lib/Tickable.h"
#include "game/core/GameServices.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

class FakeGameServices : public GameServices {
public:
    FakeGameServices() = default;
    ~FakeGameServices() override {
        for (TeskLib::Tickable* step : mEnqueued) {
            if (step->getDeleteWhenFinished()) {
                delete step;
            }
        }
    }
    FakeGameServices(const FakeGameServices&) = delete;
    FakeGameServices& operator=(const FakeGameServices&) = delete;

    // Both random streams from one seed: the gameplay generator and the looks' rand().
    void seedRandom(unsigned int seed) {
        getRandom().seed(seed);
        std::srand(seed);
    }
    void setGameTime(float seconds) { mGameTime = seconds; }
    void setRealTime(float seconds) { mRealTime = seconds; }
    void setTimeScale(float scale) override { mTimeScale = scale; }
    void setControllingMouse(int mouse) { mControllingMouse = mouse; }
    void setCurrentLevelModel(LevelServices* level) { mLevel = level; }
    void setHoveredBall(const NolpBall* ball) { mHovered = ball; }
    void setState(int state) { mState = state; }
    bool isGameMenuAllowed() const { return mGameMenuAllowed; }

    const std::vector<TeskLib::Tickable*>& enqueued() const { return mEnqueued; }
    const std::vector<MoviePlayer*>& moviePlayers() const { return mMoviePlayers; }
    // The levels handed to restoreTower, in order.
    const std::vector<LevelServices*>& restoredTowers() const { return mRestoredTowers; }

    float getGameTime() const override { return mGameTime; }
    float getRealTime() const override { return mRealTime; }
    float getTimeScale() const override { return mTimeScale; }
    bool isBallHovered(const NolpBall* ball) const override {
        return ball != nullptr && ball == mHovered;
    }
    LevelServices* getCurrentLevelModel() const override { return mLevel; }
    int getControllingMouse() const override { return mControllingMouse; }
    void enqueue(TeskLib::Tickable* step) override { mEnqueued.push_back(step); }
    void addMoviePlayer(MoviePlayer* player) override { mMoviePlayers.push_back(player); }
    void removeMoviePlayer(MoviePlayer* player) override {
        auto it = std::find(mMoviePlayers.begin(), mMoviePlayers.end(), player);
        TESK_ASSERT(it != mMoviePlayers.end());
        if (it != mMoviePlayers.end()) {
            mMoviePlayers.erase(it);
        }
    }
    void restoreTower(LevelServices* level) override { mRestoredTowers.push_back(level); }
    // The levels handed to seedTowerBase, in order.
    const std::vector<LevelServices*>& seededTowers() const { return mSeededTowers; }
    void seedTowerBase(LevelServices* level) override { mSeededTowers.push_back(level); }

    // Sign posts: whether a dialog may open, its style, and the cut-scenes queued, each entry
    // "<name> <SIGN_TEXT>" ("loop " in front for a movie beside a step; the step is enqueued).
    void setSignPostsAllowed(bool allowed) { mSignPostsAllowed = allowed; }
    void setAlternateSignStyle(bool alternate) { mAlternateSignStyle = alternate; }
    const std::vector<std::string>& movies() const { return mMovies; }
    bool canOpenSignPost() const override { return mSignPostsAllowed; }
    bool useAlternateSignStyle(const std::string&) const override { return mAlternateSignStyle; }
    void enqueueMovie(const std::string& name,
                      const std::map<std::string, Tesk::UString>* substitutions, bool, bool,
                      bool) override {
        mMovies.push_back(name + " " + signText(substitutions));
    }
    void enqueueMovieWith(const std::string& name,
                          const std::map<std::string, Tesk::UString>* substitutions, bool,
                          TeskLib::Tickable* step, bool) override {
        mMovies.push_back("loop " + name + " " + signText(substitutions));
        enqueue(step);
    }

    int getState() const override { return mState; }
    void setGameMenuAllowed(bool allowed) override { mGameMenuAllowed = allowed; }
    bool isWhistleUnlocked() const override { return mWhistleUnlocked; }
    void setFirstCursorShared(bool shared) { mFirstCursorShared = shared; }
    bool isFirstCursorShared() const override { return mFirstCursorShared; }
    Tesk::Camera* getGameCamera() const override { return mGameCamera; }
    void setWhistleUnlocked(bool unlocked) { mWhistleUnlocked = unlocked; }
    void setGameCamera(Tesk::Camera* camera) { mGameCamera = camera; }

    // The hand's hooks: settable answers, and the calls recorded in order ("capture 0",
    // "keep 0", "discard 0", "move", "towerhud").
    void setUpdateCount(int count) { mUpdateCount = count; }
    void setInputDisabled(bool disabled) { mInputDisabled = disabled; }
    void setBaseZoom(float zoom) { mBaseZoom = zoom; }
    const std::vector<std::string>& calls() const { return mCalls; }
    void clearCalls() { mCalls.clear(); }
    int countCalls(const std::string& call) const {
        return static_cast<int>(std::count(mCalls.begin(), mCalls.end(), call));
    }
    int getUpdateCount() const override { return mUpdateCount; }
    bool isInputDisabled() const override { return mInputDisabled; }
    bool isHoverBlockedByDialog() const override { return false; }
    void countMove() override { mCalls.push_back("move"); }
    void captureUndoPoint(int cursor) override {
        mCalls.push_back("capture " + std::to_string(cursor));
    }
    void keepUndoPoint(int cursor, NolpBall*) override {
        mCalls.push_back("keep " + std::to_string(cursor));
    }
    void discardUndoPoint(int cursor) override {
        mCalls.push_back("discard " + std::to_string(cursor));
    }
    void updateTowerHud() override { mCalls.push_back("towerhud"); }
    float getBaseZoom() const override { return mBaseZoom; }
    // Undo: settable answers; the bugs handed to startUndoEffect, in order.
    void setCanUndo(bool can) { mCanUndo = can; }
    void setUndoEffectRunning(bool running) { mUndoEffectRunning = running; }
    const std::vector<TimeBug*>& undoEffectsStarted() const { return mUndoEffects; }
    bool canUndo() const override { return mCanUndo; }
    bool isUndoEffectRunning() const override { return mUndoEffectRunning; }
    void startUndoEffect(TimeBug* bug) override { mUndoEffects.push_back(bug); }
    // The undo-effect counter the overlay effects bracket themselves with.
    void beginUndoEffect() override { ++undoEffectCounter; }
    void endUndoEffect() override { --undoEffectCounter; }
    int undoEffectCounter = 0;
    int getChapter() const override { return chapter; }
    int chapter = 1;
    // The last level the level loads set; -1 before any.
    void setDebugDrawLevel(int level) override { debugDrawLevel = level; }
    int debugDrawLevel = -1;

private:
    int mUpdateCount = 0;
    bool mInputDisabled = false;
    float mBaseZoom = 1.0f;
    std::vector<std::string> mCalls;
    static std::string signText(const std::map<std::string, Tesk::UString>* substitutions) {
        if (substitutions == nullptr || substitutions->count("SIGN_TEXT") == 0) {
            return "-";
        }
        return substitutions->at("SIGN_TEXT").toUtf8();
    }

    bool mSignPostsAllowed = true;
    bool mAlternateSignStyle = false;
    std::vector<std::string> mMovies;
    int mState = 0;
    bool mGameMenuAllowed = true;
    float mGameTime = 0.0f;
    float mRealTime = 0.0f;
    float mTimeScale = 1.0f;
    int mControllingMouse = 0;
    LevelServices* mLevel = nullptr;
    const NolpBall* mHovered = nullptr;
    std::vector<TeskLib::Tickable*> mEnqueued;
    std::vector<MoviePlayer*> mMoviePlayers;
    std::vector<LevelServices*> mRestoredTowers;
    std::vector<LevelServices*> mSeededTowers;
    bool mCanUndo = false;
    bool mUndoEffectRunning = false;
    std::vector<TimeBug*> mUndoEffects;
    bool mWhistleUnlocked = false;
    bool mFirstCursorShared = false;
    Tesk::Camera* mGameCamera = nullptr;
};
