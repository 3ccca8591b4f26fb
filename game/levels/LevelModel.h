#pragma once
// LevelModel: one level being played. It owns the level's balls, strands, fires, exit, suction
// field, end criteria, text effects and heads-up objects, borrows its scene from the scene cache
// (the physics world of that scene holds the bodies) and keeps the per-cursor state of up to four
// players. The level loader (LevelFactory) makes and fills one; undo points are copies.
//
// Rules of use:
// - Main thread only; cursor indexes 0 to NUM_CURSORS - 1 (another index is a programming error).
// - setScene comes first and once: everything that goes into the scene needs it.
// - Balls, strands, fires, the exit, the pipe, the end criteria and the intro script handed to the
//   level belong to it from then on. A ball or strand that leaves the level (removeBall,
//   removeStrand, the tank, death, becoming a strand) is forgotten by every cursor slot at once:
//   no held, hovered, preview or detachment pointer outlives its target.
// - The destructor tears down in a fixed order (see ~LevelModel) and gives the scene back to the
//   scene cache last; nothing else of the level may be used after it.
#include "engine/lib/Cloneable.h"
#include "engine/lib/Rect.h"
#include "engine/lib/Vector2.h"
#include "engine/scene/SceneListener.h"
#include "game/core/LevelServices.h"
#include "physics/CollisionListener.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace TeskLib {
class Function;
class SmoothTransitionFunction;
class Tickable;
} // namespace TeskLib
namespace Tesk {
class ButtonGizmo;
class ButtonGroup;
class SceneObject;
} // namespace Tesk
namespace PhysTesk {
class RadialForceField;
}

class CollectedGizmo;
class DetachmentStrand;
class EndCriteria;
class ExitPointer;
class Fire;
class NolpStrand;
class SuckEffect;
class TextEffect;

class LevelModel : public PhysTesk::CollisionListener,
                   public Tesk::SceneListener,
                   public TeskLib::Cloneable,
                   public LevelServices {
public:
    static const int MAX_PREVIEW_STRANDS = 4;
    static const int MAX_TIME_BUGS = 5;
    static const int MARKER_STEPS = 13;

    LevelModel();
    ~LevelModel() override;
    // An undo copy (made through LevelFactory::cloneLevel): shares nothing mutable with the source.
    LevelModel(const LevelModel& source);
    LevelModel& operator=(const LevelModel&) = delete;

    // --- bases ---
    bool collision(PhysTesk::World* world, PhysTesk::Body* body1, PhysTesk::Body* body2,
                   const TeskLib::Vector2& position, const TeskLib::Vector2& normal,
                   float depth) override;
    void postCollision(PhysTesk::World* world) override;
    void objectAdded(Tesk::SceneObject* object) override;
    // Forgets a removed time bug (the scene deletes finished ones on its own).
    void objectRemoved(Tesk::SceneObject* object) override;
    // A level is copied only through LevelFactory::cloneLevel: null.
    TeskLib::Cloneable* clone(TeskLib::CloneMap* map) override;
    void remap(const TeskLib::CloneMap& map) override;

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

    // --- scene binding ---
    // Stores the scene, listens to its world's contacts and to its objects, and adds the exit
    // pointer. withMenuButton is kept for the heads-up layout (getWantsMenuButton).
    void setScene(Tesk::Scene* scene, bool withMenuButton = false);
    bool getWantsMenuButton() const { return mWantsMenuButton; }
    // The scene is given back to the scene cache by the destructor (set by the level loader for a
    // scene it borrowed from the cache; a scene set without it belongs to the caller).
    void setSceneFromCache(bool fromCache) { mSceneFromCache = fromCache; }
    // Takes ownership of the tank scene.
    void setTankScene(Tesk::Scene* scene);

    // --- balls and strands ---
    int getBallCount() const { return static_cast<int>(mBalls.size()); }
    NolpBall* getBall(int index) const { return mBalls[index]; }
    int getStrandCount() const { return static_cast<int>(mStrands.size()); }
    NolpStrand* getStrand(int index) const { return mStrands[index]; }
    // Erases the ball's first occurrence, takes it out of its world, tells it and clears every
    // cursor slot that names it; the ball is not deleted. Nothing for a ball not in the level.
    void removeBall(NolpBall* ball);
    // Appends the strand and adds it to the scene's world.
    void addStrand(NolpStrand* strand);
    // Takes the strand out of the level and deletes it: a carried ball rejoins the level at the
    // middle of the strand; with releaseHolders the first cursor holding one of its balls lets
    // go; with fromPreviews the first cursor previewing it drops it from its previews. Every
    // other cursor reference to the strand is cleared as well.
    void removeStrand(NolpStrand* strand, bool fromPreviews = true, bool releaseHolders = false);
    // A dead ball leaves the level's lists and is kept (not deleted) until the level goes.
    void addDeadBall(NolpBall* ball);
    int getDeadBallCount() const { return static_cast<int>(mDeadBalls.size()); }
    int getTankBallCount() const { return static_cast<int>(mTankBalls.size()); }
    // Ticks every tank ball, last to first.
    void tickTankBalls();

    // --- per cursor ---
    void setHeldBall(int cursor, NolpBall* ball);
    void setHoveredBall(int cursor, NolpBall* ball);
    int getPreviewCount(int cursor) const;
    NolpStrand* getPreviewStrand(int cursor, int index) const;
    // Appends a strand (already added with addStrand) to the cursor's previews; false when full.
    bool addPreviewStrand(int cursor, NolpStrand* strand);
    // A pull-back spring for the ball, in the scene's world; replaces an earlier one.
    DetachmentStrand* createDetachmentStrand(int cursor, NolpBall* ball);
    DetachmentStrand* getDetachmentStrand(int cursor) const;
    void removeDetachmentStrand(int cursor);
    void setCursorColor(int cursor, uint32_t argb);
    // White for cursor 0 on the first island while more than one mouse is connected (the flow
    // answers that through setSharedFirstCursor); otherwise the cursor's colour.
    uint32_t getCursorColor(int cursor) const;
    void setSharedFirstCursor(bool shared) { mSharedFirstCursor = shared; }
    bool isWhistling(int cursor) const;
    bool isAnyCursorWhistling() const;
    void setWhistling(int cursor, bool on);
    // Grab-marker scale looked up by the cursor's marker step (0 to 12).
    float getCursorMarkerScale(int cursor) const;
    int getMarkerCounter(int cursor) const;
    // Once per drawn frame: up by 1 to 12 while hovering; else 1 drops to 0, more drops by 2.
    void updateCursorMarker(int cursor);

    // --- exit, pipe, fires, criteria ---
    // Keeps the exit (a previous one is deleted), makes its suck effect, once the disabled
    // suction field at the exit, and the collected counter for the balls required now.
    void setExit(LevelExit* exit, bool suckActive = false);
    SuckEffect* getSuckEffect() const { return mSuckEffect; }
    PhysTesk::RadialForceField* getSuctionField() const { return mSuctionField; }
    // Keeps the pipe and adds it to the scene (a previous one is removed and deleted).
    void setPipe(Pipe* pipe);
    // Keeps the fire and adds it to the scene.
    void addFire(Fire* fire);
    const std::vector<Fire*>& getFires() const { return mFires; }
    void addEndCriteria(EndCriteria* criteria);
    int getEndCriteriaCount() const { return static_cast<int>(mEndCriteria.size()); }
    EndCriteria* getEndCriteria(int index) const { return mEndCriteria[index]; }
    // The collected-ball counter, made by setExit for the balls required at that moment.
    CollectedGizmo* getCollectedGizmo() const { return mCollectedGizmo; }
    // Keeps the menu button (added to the scene).
    void setMenuButton(Tesk::ButtonGizmo* button);
    Tesk::ButtonGizmo* getMenuButton() const { return mMenuButton; }
    // Made by the constructor, added to the scene by setScene.
    ExitPointer* getExitPointer() const { return mExitPointer; }

    // --- time bugs ---
    bool canAddTimeBug() const { return mTimeBugs.size() < size_t(MAX_TIME_BUGS); }
    int getTimeBugCount() const { return static_cast<int>(mTimeBugs.size()); }
    // Keeps a time bug of the scene (the scene owns it) in the list.
    void addTimeBugObject(Tesk::SceneObject* bug);
    void setTimeBugProbability(float p) { mTimeBugProbability = p; }
    float getTimeBugProbability() const { return mTimeBugProbability; }

    // --- attributes of the level file ---
    void setStrandGeometry(bool solid) { mStrandGeom = solid; }
    void setMusicId(const std::string& id) { mMusicId = id; }
    // Not owned: a resource of the resource manager.
    void setLoopSound(Tesk::Sound* sound) { mLoopSound = sound; }
    void setBallSpeedFactor(float factor) { mBallSpeed = factor; }
    void setRetryTime(float seconds) { mRetryTime = seconds; }
    float getRetryTime() const { return mRetryTime; }
    // mStartTime = real time now (GameServices).
    void startRetryTimer();
    float getStartTime() const { return mStartTime; }
    void setTextColor(uint32_t argb) { mTextColor = argb; }
    uint32_t getTextColor() const override { return mTextColor; }
    void setTextEffectsEnabled(bool on) { mTextEffectsEnabled = on; }
    bool getTextEffectsEnabled() const { return mTextEffectsEnabled; }
    void setAllowSkip(bool on) { mAllowSkip = on; }
    bool getAllowSkip() const { return mAllowSkip; }
    void setBallsRequired(int count) { mBallsRequired = count; }
    int getBallsRequired() const override { return mBallsRequired; }
    int getBallsCollected() const override { return mBallsCollected; }
    void setSnap(float snap) { mSnap = snap; }
    float getSnap() const { return mSnap; }
    void setPickingEnabled(bool on) override;
    bool isPickingEnabled() const { return mPickingEnabled; }
    void setPanningEnabled(bool on) override { mPanningEnabled = on; }
    void setZoomControl(bool on) override { mZoomControl = on; }
    bool getZoomControl() const { return mZoomControl; }
    bool isPanningEnabled() const { return mPanningEnabled; }
    void setStopped(bool stopped) { mStopped = stopped; }
    bool isStopped() const { return mStopped; }
    bool getButtonsEnabled() const { return mButtonsEnabled; }
    float getExitSearchDistance() const { return mExitSearchDistance; }
    // The level file's visualdebug: the game's debug drawing follows it when the level loads.
    void setVisualDebug(bool on) { mVisualDebug = on; }
    bool getVisualDebug() const { return mVisualDebug; }

    // --- letterbox ---
    // Stores the lock and shows the bars at once, whatever the value.
    void setLetterboxLocked(bool locked);
    bool isLetterboxLocked() const { return mLetterboxLocked; }
    // Nothing when unchanged or when hiding a locked letterbox; at once jumps the factor.
    void setLetterboxed(bool shown, bool immediately) override;
    // One update of the bars' slide (0.04 a step); force recomputes the rectangle regardless.
    void updateLetterbox(bool force) override;
    bool isLetterboxShown() const { return mLetterboxShown; }
    float getLetterboxFactor() const { return mLetterboxFactor; }
    const TeskLib::Rect& getLetterboxRect() const { return mLetterboxRect; }

    // --- camera ---
    // Takes ownership of the intro script; takeIntroCamera hands it on (the level forgets it).
    void setIntroCamera(TeskLib::Tickable* script);
    TeskLib::Tickable* getIntroCamera() const { return mIntroCamera; }
    TeskLib::Tickable* takeIntroCamera() override;
    void setCameraStart(float x, float y) { mCameraStart = TeskLib::Vector2(x, y); }
    TeskLib::Vector2 getCameraStart() const override { return mCameraStart; }
    void setViewZoom(float zoom) { mViewZoom = zoom; }
    float getViewZoom() const { return mViewZoom; }
    // Replaces the end point with a copy of it.
    void setCameraEnd(const TeskLib::Vector2& point, float zoom);
    const TeskLib::Vector2* getCameraEnd() const { return mCameraEnd.get(); }
    float getCameraEndZoom() const { return mCameraEndZoom; }

    // --- small rules ---
    void setStrandsHighlighted(NolpBall* ball, bool on);
    void resetBallExitDistances();
    void clearStrandTouchMarks();

    // --- text effects ---
    // A text effect in the level's scene with the font and a new player of the named animation;
    // rotation in degrees, maxWidth <= 0 no limit. Owned by the caller.
    TextEffect* createTextEffect(const std::string& fontId, const Tesk::UString& text,
                                 const std::string& animation, bool loop, uint32_t color, float x,
                                 float y, float scale, float maxWidth, float rotation);
    // Ticks the running text effects, last to first, and deletes the finished ones.
    void tickTextEffects();
    const std::vector<TextEffect*>& getTextEffects() const { return mTextEffects; }

    // --- the tick (tick, exit, suction, tank) ---
    // One fixed update of the level: every rule in its fixed order, then the physics step.
    void tick() override;

    // --- picking up and dragging ---
    void updateDrag(int cursor);
    // forced: a ball to hover regardless of the mouse (a spawned ball), usually null.
    void updateHover(int cursor, NolpBall* forced);
    void updateFlingLaunch(int cursor);

    // --- strand building ---
    void autoAttachBall(NolpBall* ball);
    void wakeBall(NolpBall* ball);
    void seekStrand(NolpBall* ball, bool eager, float reach, float range, float strength);
    void updateExitDistances();

    // --- level buttons and retry hint ---
    void updateRetryHint();
    void highlightRetryButton();

    // --- whistle, earthquake, sweep geometry ---
    void startWhistle(int cursor);
    void stopWhistle(int cursor);
    void stopAllWhistles();
    void detectEarthquake();
    void updateEarthquake();
    void setSweepGeometry(bool on);

    // --- collisions, death and explosions ---
    void killBall(NolpBall* ball);
    void splatAt(const std::string& ballType, const TeskLib::Vector2& position,
                 const TeskLib::Vector2& velocity, int count);

    // --- undo and time bugs ---
    // Tells every time bug whose target lies within distance of the point to flee.
    void fleeTimeBugsNear(const TeskLib::Vector2& point, float distance);

    // --- sign posts ---
    // The level's end has begun (its goal or an end criterion was reached).
    bool isLevelEnding() const override { return mLevelEnding; }

    // --- tower text ---

    // The ordered names of the destructor's steps are written here when set (tests).
    void setTeardownLog(std::vector<std::string>* log) { mTeardownLog = log; }

private:
    bool validCursor(int cursor) const;
    // Clears every cursor slot that names the ball or a strand of it: held, hovered, previews,
    // detachment strand.
    void forgetBall(NolpBall* ball);
    void forgetStrand(NolpStrand* strand);
    void setCollectedGizmo(CollectedGizmo* gizmo);
    void updateLetterboxRect();
    void step(const char* name);

    TeskLib::Rect mLetterboxRect;
    float mLetterboxFactor;
    bool mLetterboxShown;
    bool mLetterboxLocked;
    std::unique_ptr<TeskLib::SmoothTransitionFunction> mLetterboxCurve;
    std::vector<NolpBall*> mBalls;
    std::vector<NolpBall*> mDeadBalls;
    std::vector<NolpBall*> mTankBalls;
    std::vector<NolpStrand*> mStrands;
    std::vector<Fire*> mFires;
    std::vector<TextEffect*> mTextEffects;
    bool mTextEffectsEnabled;
    LevelExit* mExit;
    SuckEffect* mSuckEffect;
    float mExitSearchDistance;
    PhysTesk::RadialForceField* mSuctionField;
    bool mExitOpen;
    bool mExitLatched;
    Pipe* mPipe;
    int mPipeHits;
    ExitPointer* mExitPointer;
    int mBallsRequired;
    int mBallsCollected;
    std::vector<EndCriteria*> mEndCriteria;
    Tesk::Scene* mTankScene;
    Tesk::SceneObject* mTankGizmo;
    float mStartTime;
    float mRetryTime;
    Tesk::Scene* mScene;
    bool mSceneFromCache;
    // An undo copy of a level whose scene the caller keeps owns its cloned scene.
    bool mOwnsScene;
    bool mWantsMenuButton;
    std::string mMusicId;
    Tesk::Sound* mLoopSound;
    NolpBall* mHeldBall[NUM_CURSORS];
    NolpBall* mHoveredBall[NUM_CURSORS];
    NolpStrand* mPreviewStrands[NUM_CURSORS][MAX_PREVIEW_STRANDS];
    int mPreviewCount[NUM_CURSORS];
    DetachmentStrand* mDetachmentStrand[NUM_CURSORS];
    int mMarkerCounter[NUM_CURSORS];
    bool mPickingEnabled;
    bool mPanningEnabled;
    bool mWhistling[NUM_CURSORS];
    uint64_t mCursorColor[NUM_CURSORS];
    bool mSharedFirstCursor;
    TeskLib::Tickable* mIntroCamera;
    std::unique_ptr<TeskLib::Vector2> mCameraEnd;
    TeskLib::Vector2 mCameraStart;
    float mViewZoom;
    float mCameraEndZoom;
    float mDragZoom;
    bool mZoomControl;
    std::unique_ptr<TeskLib::Function> mQuakeCurve;
    float mQuakeStart;
    float mEnergy[3];
    uint32_t mTextColor;
    int mWakeIndex;
    std::vector<Tesk::SceneObject*> mTimeBugs;
    float mTimeBugProbability;
    float mSnap;
    bool mTrialPass;
    float mTopBallY;
    bool mStopped;
    bool mAllowSkip;
    std::string mWhistleSound[NUM_CURSORS];
    bool mWhistleSoundInUse[NUM_CURSORS];
    float mBallSpeedTarget;
    float mBallSpeed;
    Tesk::ButtonGizmo* mRetryButton;
    Tesk::ButtonGroup* mRestartGroup;
    CollectedGizmo* mCollectedGizmo;
    Tesk::ButtonGizmo* mMenuButton;
    bool mGoalReached;
    bool mLevelEnding;
    bool mStrandGeom;
    bool mButtonsEnabled;
    bool mVisualDebug;
    std::vector<std::string>* mTeardownLog;

    // --- state of the tick ---

    // --- state of the hand ---

    // --- state of collisions and death ---

    // --- state of undo ---
};
