#pragma once
// LevelModel: one level being played. So far it holds what the layers below read through
// LevelServices: its scene (lent by the scene cache, not owned), the ball tank's scene (owned),
// the exit (owned), the exit pipe (owned, in the scene), the fires (owned, in the scene), its
// balls (owned, bodies of the scene's world), its running text effects (owned), four cursor
// slots with the held and the hovered ball, the strand-geometry setting and the ball speed
// factor. The per-tick rules, strands, criteria and undo copies arrive with the levels.
//
// Rules of use: main thread only; cursor indexes 0 to NUM_CURSORS - 1. setScene comes first:
// the pipe, the fires and the balls go into the scene. The level is destroyed before its scene:
// the destructor takes its balls out of the scene's world and deletes them.
#include "game/core/LevelServices.h"

#include <cstdint>
#include <vector>

class Fire;
class TextEffect;

class LevelModel : public LevelServices {
public:
    LevelModel();
    ~LevelModel() override;
    LevelModel(const LevelModel&) = delete;
    LevelModel& operator=(const LevelModel&) = delete;

    // --- LevelServices ---
    Tesk::Scene* getScene() const override { return mScene; }
    Tesk::Scene* getTankScene() const override { return mTankScene; }
    LevelExit* getExit() const override { return mExit; }
    Pipe* getPipe() const override { return mPipe; }
    NolpBall* getHeldBall(int cursor) const override;
    NolpBall* getHoveredBall(int cursor) const override;
    bool getStrandGeometry() const override { return mStrandGeom; }
    float getBallSpeedFactor() const override { return mBallSpeed; }
    std::string getLevelName() const override;
    std::string getMusicId() const override { return mMusicId; }
    Tesk::Sound* getLoopSound() const override { return mLoopSound; }
    int findClosestBalls(const TeskLib::Vector2& point, NolpBall** out, int count,
                         bool includeGrumpy, bool assumeAttached, float maxDistance,
                         const NolpBall* excluded) override;
    void addBall(NolpBall* ball) override;
    void addTextEffect(const std::string& fontId, const Tesk::UString& text,
                       const std::string& animation, float x, float y, float maxWidth,
                       float rotation) override;
    void setButtonsEnabled(bool enabled) override;

    // --- set-up by the level loader ---
    void setScene(Tesk::Scene* scene) { mScene = scene; }
    // Takes ownership of the tank scene.
    void setTankScene(Tesk::Scene* scene);
    // Takes ownership of the exit (a previous one is deleted).
    void setExit(LevelExit* exit);
    // Takes ownership and adds the pipe to the scene.
    void setPipe(Pipe* pipe);
    // Takes ownership and adds the fire to the scene.
    void addFire(Fire* fire);
    const std::vector<Fire*>& getFires() const { return mFires; }
    void setStrandGeometry(bool solid) { mStrandGeom = solid; }
    void setMusicId(const std::string& id) { mMusicId = id; }
    // Not owned: a resource of the resource manager.
    void setLoopSound(Tesk::Sound* sound) { mLoopSound = sound; }
    void setBallSpeedFactor(float factor) { mBallSpeed = factor; }
    void setHeldBall(int cursor, NolpBall* ball);
    void setHoveredBall(int cursor, NolpBall* ball);
    bool getButtonsEnabled() const { return mButtonsEnabled; }
    int getBallCount() const { return static_cast<int>(mBalls.size()); }
    NolpBall* getBall(int index) const { return mBalls[index]; }
    // Erases the ball's first occurrence, takes it out of its world and tells it; not deleted.
    void removeBall(NolpBall* ball);

    // --- text effects ---
    // A text effect in the level's scene with the font and a new player of the named animation;
    // rotation in degrees, maxWidth <= 0 no limit. Owned by the caller.
    TextEffect* createTextEffect(const std::string& fontId, const Tesk::UString& text,
                                 const std::string& animation, bool loop, uint32_t color, float x,
                                 float y, float scale, float maxWidth, float rotation);
    // Ticks the running text effects, last to first, and deletes the finished ones.
    void tickTextEffects();
    const std::vector<TextEffect*>& getTextEffects() const { return mTextEffects; }
    void setTextColor(uint32_t argb) { mTextColor = argb; }
    uint32_t getTextColor() const { return mTextColor; }

private:
    Tesk::Scene* mScene;
    Tesk::Scene* mTankScene;
    LevelExit* mExit;
    Pipe* mPipe;
    std::vector<Fire*> mFires;
    std::vector<NolpBall*> mBalls;
    std::vector<TextEffect*> mTextEffects;
    uint32_t mTextColor;
    std::string mMusicId;
    Tesk::Sound* mLoopSound = nullptr;
    NolpBall* mHeldBall[NUM_CURSORS];
    NolpBall* mHoveredBall[NUM_CURSORS];
    bool mStrandGeom;
    float mBallSpeed;
    bool mButtonsEnabled;
};
