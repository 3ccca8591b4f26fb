#pragma once
// LevelModel: one level being played. It owns the level's balls, strands, fires, exit and suction
// field (ExitSuction), end criteria, text effects, heads-up display (LevelHud) and the hands of
// up to four players (LevelHand), borrows its scene from the scene cache (the physics world of
// that scene holds the bodies) and keeps the order of the tick. The level loader (LevelFactory)
// makes and fills one; undo points are copies.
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
#include "game/levels/ExitSuction.h"
#include "game/levels/HandLevel.h"
#include "game/levels/LevelHand.h"
#include "game/levels/LevelHud.h"
#include "physics/CollisionListener.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace TeskLib {
class Function;
class Tickable;
} // namespace TeskLib
namespace Tesk {
class ButtonGroup;
class SceneObject;
} // namespace Tesk
namespace PhysTesk {
class World;
} // namespace PhysTesk

class BallTemplate;
class DetachmentStrand;
class EndCriteria;
class ExitPointer;
class Fire;
class NolpStrand;
class TankGizmo;
class TextEffect;
class TimeBug;

class LevelModel : public PhysTesk::CollisionListener,
                   public Tesk::SceneListener,
                   public TeskLib::Cloneable,
                   public LevelServices,
                   public HandLevel {
public:
    static const int MAX_PREVIEW_STRANDS = LevelHand::MAX_PREVIEW_STRANDS;
    static const int MAX_TIME_BUGS = 5;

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
    // An object left the level's scene or its tank scene (also each object those scenes delete
    // as the level goes): no mouse of the game keeps it as its hover object, and a time bug
    // leaves the list (the scene deletes finished ones on its own).
    void objectRemoved(Tesk::SceneObject* object) override;
    // A level is copied only through LevelFactory::cloneLevel: null.
    TeskLib::Cloneable* clone(TeskLib::CloneMap* map) override;
    void remap(const TeskLib::CloneMap& map) override;

    // --- LevelServices ---
    Tesk::Scene* getScene() const override { return mScene; }
    Tesk::Scene* getTankScene() const override { return mTankScene; }
    LevelExit* getExit() const override { return mExitSuction->getExit(); }
    Pipe* getPipe() const override { return mPipe; }
    NolpBall* getHeldBall(int cursor) const override { return mHand->getHeldBall(cursor); }
    NolpBall* getHoveredBall(int cursor) const override { return mHand->getHoveredBall(cursor); }
    bool getStrandGeometry() const override { return mStrandGeom; }
    float getBallSpeedFactor() const override { return mBallSpeed; }
    std::string getLevelName() const override;
    std::string getMusicId() const override { return mMusicId; }
    Tesk::Sound* getLoopSound() const override { return mLoopSound; }
    int findClosestBalls(const TeskLib::Vector2& point, NolpBall** out, int count,
                         bool includeGrumpy, bool assumeAttached, float maxDistance,
                         const NolpBall* excluded) override;
    // The level takes the ball. One its full world refuses is kept out of play among the dead
    // balls (callers holding it see it in no world) rather than half in the level.
    void addBall(NolpBall* ball) override;
    void addTextEffect(const std::string& fontId, const Tesk::UString& text,
                       const std::string& animation, float x, float y, float maxWidth,
                       float rotation) override;
    void setButtonsEnabled(bool enabled) override;

    // --- scene binding ---
    // Stores the scene, listens to its world's contacts and to its objects, and adds the exit
    // pointer; withMenuButton makes the menu button.
    void setScene(Tesk::Scene* scene, bool withMenuButton = false);
    // The scene is given back to the scene cache by the destructor (set by the level loader for a
    // scene it borrowed from the cache; a scene set without it belongs to the caller).
    void setSceneFromCache(bool fromCache) { mSceneFromCache = fromCache; }
    // Whether an object leaving the level's scenes may be a mouse's hover object, so that the
    // input forgets it (objectRemoved). Off only while the level loader reads the level's file
    // and drops a level whose file failed: such a level was never handed to the game, so no
    // mouse ever reached its objects, and the loader may run on the loader thread, where input
    // state must not be touched.
    void setReachesInput(bool reaches) { mReachesInput = reaches; }
    // Takes ownership of the tank scene.
    void setTankScene(Tesk::Scene* scene);

    // --- balls and strands ---
    int getBallCount() const override { return static_cast<int>(mBalls.size()); }
    NolpBall* getBall(int index) const override { return mBalls[index]; }
    int getStrandCount() const override { return static_cast<int>(mStrands.size()); }
    NolpStrand* getStrand(int index) const { return mStrands[index]; }
    // Erases the ball's first occurrence, takes it out of its world, tells it and clears every
    // cursor slot that names it; the ball is not deleted. Nothing for a ball not in the level.
    void removeBall(NolpBall* ball);
    // Appends the strand and adds it to the scene's world. False when the world is full: the
    // strand is then taken off its balls and deleted (one WARNING per level).
    bool addStrand(NolpStrand* strand) override;
    // Takes the strand out of the level and deletes it: a carried ball rejoins the level at the
    // middle of the strand; with releaseHolders the first cursor holding one of its balls lets
    // go; with fromPreviews the first cursor previewing it drops it from its previews. Every
    // other cursor reference to the strand is cleared as well.
    void removeStrand(NolpStrand* strand, bool fromPreviews = true,
                      bool releaseHolders = false) override;
    // A dead ball leaves the level's lists and is kept (not deleted) until the level goes.
    void addDeadBall(NolpBall* ball);
    int getDeadBallCount() const { return static_cast<int>(mDeadBalls.size()); }
    int getTankBallCount() const { return static_cast<int>(mTankBalls.size()); }
    // Ticks every tank ball, last to first.
    void tickTankBalls();

    // --- per cursor ---
    // The players' hands (never null); the operations the game calls on the level follow.
    LevelHand& getHand() { return *mHand; }
    const LevelHand& getHand() const { return *mHand; }
    void releaseBall(int cursor, const TeskLib::Vector2& point, bool attach) override {
        mHand->releaseBall(cursor, point, attach);
    }
    void updateEdgePanning(float dt) override { mHand->updateEdgePanning(dt); }
    void setCursorColor(int cursor, uint32_t argb);
    // White for cursor 0 while the game says the first cursor is shared (the first island with
    // more than one mouse connected, asked at every call since mice come and go during a
    // level); otherwise the cursor's colour.
    uint32_t getCursorColor(int cursor) const;
    bool isWhistling(int cursor) const;
    bool isAnyCursorWhistling() const;

    // --- exit, pipe, fires, criteria ---
    // Keeps the exit (a previous one is deleted), makes its suck effect, once the disabled
    // suction field at the exit, and the collected counter for the balls required now.
    void setExit(LevelExit* exit, bool suckActive = false);
    // The exit's state, its suck effect, suction field and pipe hits (never null). Read-only:
    // opening and closing go through the level (setExitOpen, updateExit), which also plays the
    // sounds and turns the balls.
    const ExitSuction& getExitSuction() const { return *mExitSuction; }
    // Keeps the pipe and adds it to the scene (a previous one is removed and deleted).
    void setPipe(Pipe* pipe);
    // Keeps the fire and adds it to the scene.
    void addFire(Fire* fire);
    const std::vector<Fire*>& getFires() const { return mFires; }
    void addEndCriteria(EndCriteria* criteria);
    int getEndCriteriaCount() const { return static_cast<int>(mEndCriteria.size()); }
    EndCriteria* getEndCriteria(int index) const { return mEndCriteria[index]; }
    // --- time bugs ---
    bool canAddTimeBug() const { return mTimeBugs.size() < size_t(MAX_TIME_BUGS); }
    int getTimeBugCount() const { return static_cast<int>(mTimeBugs.size()); }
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
    bool getTextEffectsEnabled() const override { return mTextEffectsEnabled; }
    void setAllowSkip(bool on) { mAllowSkip = on; }
    bool getAllowSkip() const { return mAllowSkip; }
    void setBallsRequired(int count) { mBallsRequired = count; }
    int getBallsRequired() const override { return mBallsRequired; }
    int getBallsCollected() const override { return mBallsCollected; }
    void setSnap(float snap) { mSnap = snap; }
    float getSnap() const override { return mSnap; }
    void setPickingEnabled(bool on) override;
    void setPanningEnabled(bool on) override { mPanningEnabled = on; }
    void setZoomControl(bool on) override { mZoomControl = on; }
    // Read by the per-cursor hand, which pans the camera only while panning is on.
    bool isPanningEnabled() const override { return mPanningEnabled; }
    void setStopped(bool stopped) { mStopped = stopped; }
    bool isStopped() const { return mStopped; }
    float getExitSearchDistance() const override { return mExitSuction->getSearchDistance(); }
    // The level file's visualdebug: the game's debug drawing follows it when the level loads.
    void setVisualDebug(bool on) { mVisualDebug = on; }
    bool getVisualDebug() const { return mVisualDebug; }

    // --- heads-up display ---
    // The letterbox, the buttons and the collected counter (never null); the operations the
    // game calls on the level follow.
    LevelHud& getHud() { return *mHud; }
    const LevelHud& getHud() const { return *mHud; }

    // --- letterbox ---
    // Stores the lock and shows the bars at once, whatever the value.
    void setLetterboxLocked(bool locked);
    // Nothing when unchanged or when hiding a locked letterbox; at once jumps the factor.
    void setLetterboxed(bool shown, bool immediately) override;
    // One update of the bars' slide (0.04 a step); force recomputes the rectangle regardless.
    void updateLetterbox(bool force) override;
    bool isLetterboxShown() const override { return mHud->isLetterboxShown(); }
    // The visible area between the bars. On the world map and the island maps it is the whole
    // viewport: their level files show the bars at load like every level, and only a level's
    // camera introduction takes them off again, which the map screens never run.
    TeskLib::Rect getLetterboxRect() const { return mHud->getLetterboxRect(); }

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
    void setStrandsHighlighted(NolpBall* ball, bool on) override;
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
    // Nothing at all once stopped.
    void tick() override;
    // First-tick work, done while the level has no tank scene (not keyed on the start time, so
    // a restarted level or one whose start time was set early still gets its tank): starts the
    // retry timer, makes the tank scene "_tankScene" with its TankGizmo, listens to the tank
    // world and initialises the end criteria in list order.
    void ensureTankScene();
    // Every strand whose break flag is set, last to first: splat, break sound, removed with the
    // cursors holding its balls letting go.
    void breakStrands();
    TankGizmo* getTankGizmo() const;
    // Opens or closes the exit (suck effect, suction field, pipe); once opened with latch it
    // never closes again. Closing always stops a playing suction loop.
    void setExitOpen(bool open, bool latch);
    // Once per tick: the exit is open while an unheld suckable ball with strands is in range
    // (closed while the level is ending); climbing balls in range that the exit takes are let
    // fall towards it.
    void updateExit();
    // Takes the ball into the pipe when the open exit can suck it; true when it did.
    bool suckBall(NolpBall* ball);
    // The ball leaves the level for the tank scene's world, dropped in at the top.
    void moveBallToTank(NolpBall* ball);
    // Every ball still in the pipe goes into the tank, then the tank is fitted regardless.
    void moveAllPipeBallsToTank();
    // Scales the tank balls so that together they fill at most 70 % of the tank. Nothing while
    // the level is ending unless forced.
    void fitTankBalls(bool force);
    // The goal (enough balls collected: the game builds its end-of-level tank) and then every
    // end criterion; nothing outside the LEVEL state or once the goal was reached.
    void checkGoal();
    bool isGoalReached() const { return mGoalReached; }
    float getTopBallY() const override { return mTopBallY; }
    // Whether the open exit keeps two balls of this world from touching: only in the level's
    // own world (tank balls stand in tank coordinates, which the exit's range does not describe).
    bool exitVetoesBallContact(PhysTesk::World* world, NolpBall* a, NolpBall* b);
    // One tick's easing of the balls' speed factor (up by 2 % of the gap, down by 16 %, snapping
    // within 0.1) and of the camera zoom (10 % of the gap, snapping within 0.0001).
    static float easeBallSpeed(float speed, float target);
    static float easeZoom(float current, float target);
    // Extents margins around the counted balls.
    static constexpr float EXTENTS_MARGIN_X = 750.0f;
    static constexpr float EXTENTS_MARGIN_Y = 550.0f;
    // How far from the origin a ball may be before the tick takes it as lost to a physics
    // blow-up (a ball forced deep into moving geometry can leave it at thousands of units per
    // tick) and kills it: far beyond any level, and far below the coordinates at which the
    // collision space's integer grid overflows and the physics library aborts.
    static constexpr float BALL_REACH = 100000.0f;
    // The names of the tick's steps are appended here as they run, when set (tests).
    void setTickLog(std::vector<std::string>* log) { mTickLog = log; }

    // --- the end of the level, bodies made during play ---
    // Records the flag; every cursor with a mouse lets go, the pipe closes and the zoom
    // control ends.
    void setLevelEnding(bool on);
    // Removes every strand of the ball; with releaseOthers the cursors holding a neighbour that
    // would lose its last enabled strand let go of it first.
    void detachFromStructure(NolpBall* ball, bool releaseOthers) override;
    // Adds a body made during play to the world; a full world refuses it, which the first time
    // in a level is logged as a WARNING naming the operation. False when refused.
    bool admitToWorld(PhysTesk::World* world, PhysTesk::Body* body, const char* operation) override;

    // --- strand building ---
    // A falling ball that is ready to attach builds its strands (no move, no undo point).
    void autoAttachBall(NolpBall* ball);
    void wakeBall(NolpBall* ball);
    void seekStrand(NolpBall* ball, bool eager, float reach, float range, float strength);
    void updateExitDistances() override;
    // Fills out[0..3] with the balls the ball would connect to now; answers how many.
    int findStrandCandidates(NolpBall* ball, NolpBall** out) override;
    int choosePair(NolpBall* ball, NolpBall** list, int count);
    bool canJoinPair(NolpBall* ball, NolpBall* first, NolpBall* other);
    // Keeps the candidates whose trial strand crosses no level geometry; answers the count.
    int testStrandsAgainstGeometry(int count, NolpBall* ball, NolpBall** list);
    NolpStrand* findWalkableStrandAt(const TeskLib::Vector2& point) override;
    void placeOnStrand(NolpBall* ball, NolpStrand* strand) override;
    void passMomentumToStrand(NolpBall* ball, NolpStrand* strand);
    NolpBall* findGoalBall();
    bool hasDiscoveredStructure() override;
    // A ball turns into the strand between two others: out of the level, carried by it.
    void turnIntoStrand(NolpBall* ball, NolpStrand* strand) override;
    // Whether the level is one of the tower levels (by its registered name).
    bool isTowerLevel() const override;

    // --- level buttons and retry hint ---
    void updateRetryHint();
    void highlightRetryButton() { mHud->highlightRetryButton(); }
    void createMenuButton() { mHud->createMenuButton(mScene); }
    void createRetryButton() override;
    // Made on first use and added to the scene.
    Tesk::ButtonGroup* getRestartGroup() { return mHud->getRestartGroup(mScene); }
    // After the screen size changed: the counter, the buttons, the tank, the camera's base zoom
    // and the visible area between the letterbox bars; nothing moves on in time.
    void layoutHud();
    void enableContinueButton() override;
    void disableContinueButton() override;
    // The retry hint's rule on its counts: A balls with an enabled strand, S sleeping suckable
    // ones, D attached detachable ones, F free ones, T time bugs, needed balls.
    static bool retryHintWanted(int attached, int sleeping, int detachable, int free, int timeBugs,
                                int needed);

    // --- whistle, earthquake, sweep geometry ---
    void startWhistle(int cursor);
    void stopWhistle(int cursor);
    void stopAllWhistles();
    void detectEarthquake();
    void updateEarthquake();
    void setSweepGeometry(bool on);
    // The whistle sound of a cursor: on picks a free id of the four (the empty id when all are
    // taken) and keeps it for the cursor; off releases the cursor's id and returns it.
    std::string pickWhistleSound(int cursor, bool on);
    // A running quake is replaced only by a stronger one; magnitude capped at 10.
    void startEarthquake(float magnitude, float duration);
    float getBallSpeedTarget() const { return mBallSpeedTarget; }
    float getQuakeStart() const { return mQuakeStart; }
    const TeskLib::Function* getQuakeCurve() const { return mQuakeCurve.get(); }

    // --- collisions, death and explosions ---
    void killBall(NolpBall* ball);
    void splatAt(const std::string& ballType, const TeskLib::Vector2& position,
                 const TeskLib::Vector2& velocity, int count) override;
    void splat(NolpBall* ball, int count);
    // One contact recorded during a collision pass and handled after it (postCollision).
    struct CollisionEvent {
        enum Kind { BALLS = 0, BALL_GEOM = 1, GEOM_GEOM = 2, GEOM_STRAND = 3, SWEEP_GEOM = 4 };
        int kind;
        PhysTesk::World* world;
        PhysTesk::Body* a;
        PhysTesk::Body* b;
        TeskLib::Vector2 normal;
        TeskLib::Vector2 position;
        float depth;
    };
    const std::vector<CollisionEvent>& getCollisionEvents() const { return mCollisionEvents; }
    void setTrialPass(bool on) { mTrialPass = on; }
    void strandTouchedGeometry(const CollisionEvent& event);
    void ballTouchedGeometry(NolpBall* ball, PhysTesk::Body* geometry);
    void checkGeomKiller(const CollisionEvent& event);
    void ballsTouched(const CollisionEvent& event);
    void explosionContact(PhysTesk::World* world, PhysTesk::Body* body1, PhysTesk::Body* body2,
                          const TeskLib::Vector2& normal, float depth);
    // Turns the body's images into fragments, deletes its scene children and marks the body for
    // removal (the world takes it out after the step).
    void shatter(PhysTesk::Body* body);
    bool isDragShove(NolpBall* a, NolpBall* b) const;

    // --- undo and time bugs ---
    // Tells every time bug whose target lies within distance of the point to flee.
    void fleeTimeBugsNear(const TeskLib::Vector2& point, float distance);
    // A new time bug (depth 1) in the scene and the list, moved to the point. Null when
    // MAX_TIME_BUGS exist, there is no scene, or the "TimeBug" ball type is missing (WARNING).
    TimeBug* addTimeBug(const TeskLib::Vector2& point);
    TimeBug* getTimeBug(int index) const;
    // Called on the level that has just replaced `previous` by an undo: takes over the places of
    // previous's time bugs except the clicked one, drops its own extra bugs, ends a suction sound
    // the restore cut short, sets the camera's base zoom (the game model's) and stops whistles.
    void notifyUndo(LevelModel* previous, TimeBug* clickedBug, float baseZoom);
    void setGoalReached(bool reached) { mGoalReached = reached; }

    // --- sign posts ---
    // The level's end has begun (its goal or an end criterion was reached).
    bool isLevelEnding() const override { return mLevelEnding; }

    // --- tower text ---
    // The tower as text (the profile keeps it): one "b:type:x:y:vx:vy" record per ball, then one
    // ":s:type:i1:i2:k:length:carried" record per enabled strand, the indices counting the
    // written balls. Speeds are clamped to TowerTextLimits::MAX_SPEED; a ball beyond
    // MAX_COORDINATE, a strand length the reader refuses and a record over its 128-byte buffer
    // are left out (WARNING), and so is every strand whose ball was not written: all that is
    // written is read back. k and length keep 4 and 2 decimals, positions and speeds 2.
    std::string toString() const;
    // Replaces every ball and strand by those of the text, which comes from the saved data and
    // is checked as outside input: unknown or unsafe type names, numbers that are not finite
    // or out of range (TowerTextLimits), strand indices that name no two balls read before,
    // and records cut short are skipped (WARNING); a non-empty typeOverride replaces every type
    // name. Reading stops (WARNING) where writing back what was taken could pass
    // TowerTextLimits::MAX_BYTES. More than two balls and no strand asks the game to seed the
    // tower's base (GameServices::seedTowerBase).
    void fromString(const std::string& text, const std::string& typeOverride);
    // With more than two balls: every strand goes, balls 0 to 2 are replaced by balls of
    // `type` at (-55, 100), (55, 100) and (0, 200), at rest, joined in a triangle and ATTACHED.
    // False (nothing changed) with two balls or fewer, or when the type makes no ball.
    bool seedTowerBase(const std::string& type);
    // Tank ball i (0 <= i < getTankBallCount()), for the end-of-level tank's steps.
    NolpBall* getTankBall(int index) const { return mTankBalls[static_cast<size_t>(index)]; }
    // Appends a ball that is in no level list to the tank balls (the level owns it from then
    // on) and puts it into the tank scene's world when there is one and it is in no world (a
    // ball the full world refuses is parked with the dead balls instead).
    void addTankBall(NolpBall* ball);

    // The ordered names of the destructor's steps are written here when set (tests).
    void setTeardownLog(std::vector<std::string>* log) { mTeardownLog = log; }

private:
    bool validCursor(int cursor) const { return LevelHand::validCursor(cursor); }
    // Puts a ball the level takes into the scene's world (when the scene has one and the ball is
    // in none); a ball the full world refuses is parked with the dead balls: false.
    bool placeBall(Tesk::Scene* scene, NolpBall* ball, const char* operation);
    bool mWorldFullWarned = false;
    void step(const char* name);

    std::vector<NolpBall*> mBalls;
    std::vector<NolpBall*> mDeadBalls;
    std::vector<NolpBall*> mTankBalls;
    std::vector<NolpStrand*> mStrands;
    std::vector<Fire*> mFires;
    std::vector<TextEffect*> mTextEffects;
    bool mTextEffectsEnabled;
    // The exit, its suck effect and suction field, open or not (never null).
    std::unique_ptr<ExitSuction> mExitSuction;
    // The letterbox, the buttons and the collected counter (never null).
    std::unique_ptr<LevelHud> mHud;
    Pipe* mPipe;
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
    bool mReachesInput = true;
    // An undo copy of a level whose scene the caller keeps owns its cloned scene.
    bool mOwnsScene;
    std::string mMusicId;
    Tesk::Sound* mLoopSound;
    // Held, hovered, previews, detachment strands, grab markers (never null).
    std::unique_ptr<LevelHand> mHand;
    bool mPickingEnabled;
    bool mPanningEnabled;
    bool mWhistling[NUM_CURSORS];
    uint64_t mCursorColor[NUM_CURSORS];
    TeskLib::Tickable* mIntroCamera;
    std::unique_ptr<TeskLib::Vector2> mCameraEnd;
    TeskLib::Vector2 mCameraStart;
    float mViewZoom;
    float mCameraEndZoom;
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
    bool mGoalReached;
    bool mLevelEnding;
    bool mStrandGeom;
    bool mVisualDebug;
    std::vector<std::string>* mTeardownLog;

    // --- state of the tick ---
    void tickStep(const char* name);
    void tickBalls(std::vector<NolpBall*>* loose, float box[4]);
    void seekLooseBalls(const std::vector<NolpBall*>& loose, bool ballsLeft);
    void playGlobalSound(const char* id);
    std::vector<std::string>* mTickLog = nullptr;
    // A ball left mBalls during this tick's ball loop.
    bool mBallsLeftThisTick = false;
    // Capacity only: the tick's list of loose balls between ticks.
    std::vector<NolpBall*> mLooseBallBuffer;

    // --- state of collisions and death ---
    std::vector<CollisionEvent> mCollisionEvents;
    // Capacity only: postCollision's other buffer between passes.
    std::vector<CollisionEvent> mSpareCollisionEvents;

    // --- state of undo ---
};
