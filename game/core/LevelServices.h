#pragma once
// LevelServices: what a level being played offers the balls, the effects and the level objects
// below the level layer. The level model (LevelModel, in game/levels) implements it; the game
// flow hands out the current one (GameServices::getCurrentLevelModel). Main thread only.
//
// Rules of use:
// - Cursor indexes run from 0 to NUM_CURSORS - 1; an index outside that is a programming error.
// - A ball handed to addBall belongs to the level from then on.
// - The plain reads have no side effects.
#include "engine/core/UString.h"
#include "engine/lib/Vector2.h"

#include <cstdint>
#include <string>

namespace TeskLib {
class Tickable;
}
namespace Tesk {
class Scene;
class Sound;
} // namespace Tesk

class LevelExit;
class NolpBall;
class Pipe;

class LevelServices {
public:
    static const int NUM_CURSORS = 4;

    virtual ~LevelServices() = default;

    // The level's scene, whose physics world holds its balls, strands and explosions.
    virtual Tesk::Scene* getScene() const = 0;
    // The scene of the level's ball tank, or null.
    virtual Tesk::Scene* getTankScene() const = 0;
    // The exit, or null for a level without one.
    virtual LevelExit* getExit() const = 0;
    // The exit pipe, or null.
    virtual Pipe* getPipe() const = 0;
    // The ball held by a cursor, and the ball it hovers; null when the slot is empty.
    virtual NolpBall* getHeldBall(int cursor) const = 0;
    virtual NolpBall* getHoveredBall(int cursor) const = 0;
    // The level's strand-geometry setting, copied into the solid flag of each new strand.
    virtual bool getStrandGeometry() const = 0;
    // 1 in normal play, eased towards 3 while a cursor whistles.
    virtual float getBallSpeedFactor() const = 0;
    // The name under which the level registry loaded this level.
    virtual std::string getLevelName() const = 0;
    // The id of the level's music, and its loop sound; a level without them (the default)
    // answers an empty id and null.
    virtual std::string getMusicId() const { return std::string(); }
    virtual Tesk::Sound* getLoopSound() const { return nullptr; }
    // Balls taken into the exit so far, and the number the level needs (the default answers 0
    // for both: a level without an exit).
    virtual int getBallsCollected() const { return 0; }
    virtual int getBallsRequired() const { return 0; }
    // The colour of the level's texts and hints (ARGB); opaque white by default.
    virtual uint32_t getTextColor() const { return 0xFFFFFFFFu; }
    // The level's end has begun (its goal or an end criterion was reached); never by default.
    virtual bool isLevelEnding() const { return false; }

    // Clears out[0..count-1], then fills it with the balls nearest to the point, nearest first,
    // leaving out `excluded`, balls of grumpy types unless includeGrumpy, and balls that cannot
    // be attached to (see NolpBall::canBeAttachedTo), within maxDistance unless it is -1.
    // Returns how many it found (at most count).
    virtual int findClosestBalls(const TeskLib::Vector2& point, NolpBall** out, int count,
                                 bool includeGrumpy, bool assumeAttached, float maxDistance,
                                 const NolpBall* excluded) = 0;
    // Appends the ball to the level, adds its body to the scene's world and tells the ball.
    virtual void addBall(NolpBall* ball) = 0;
    // Shows a text with a keyframe animation in the level's scene, in the level's text colour;
    // maxWidth <= 0 is no width limit, rotation in degrees.
    virtual void addTextEffect(const std::string& fontId, const Tesk::UString& text,
                               const std::string& animation, float x, float y, float maxWidth,
                               float rotation) = 0;
    // Enables or disables the level's in-level buttons.
    virtual void setButtonsEnabled(bool enabled) = 0;

    // What the script steps and the game model switch on the level. The defaults do nothing, for
    // levels that have no such feature (the test levels of the layers below).
    // Letterbox bars wanted or not; immediately skips the slide.
    virtual void setLetterboxed(bool /*shown*/, bool /*immediately*/) {}
    // Advances the bars' slide by one update; force recomputes their rectangle regardless.
    virtual void updateLetterbox(bool /*force*/) {}
    virtual void setPanningEnabled(bool /*on*/) {}
    // Switching picking sets the flag and forgets the hovered balls.
    virtual void setPickingEnabled(bool /*on*/) {}
    // While on, the level's tick eases the camera zoom towards its view zoom.
    virtual void setZoomControl(bool /*on*/) {}
    // Where the camera starts when the level is shown.
    virtual TeskLib::Vector2 getCameraStart() const { return TeskLib::Vector2(); }
    // Hands the level's camera intro script over to the caller (who then owns it) and forgets
    // it; null when the level has none or it was taken already.
    virtual TeskLib::Tickable* takeIntroCamera() { return nullptr; }
    // Makes the retry button of a level being played.
    virtual void createRetryButton() {}
    // The level's per-tick rules, once per fixed update while input is enabled.
    virtual void tick() {}

    // What the game's input controller asks of the level. The defaults do nothing (a level
    // without buttons, balls to hold or a camera to pan).
    // Input disabled (menu, dialog): the game's time stands still, the continue button is
    // disabled, held balls are dropped and whistles stop. Enabled again: the reverse.
    virtual void disableContinueButton() {}
    virtual void enableContinueButton() {}
    // The cursor lets go of its ball at the world point; attach false drops it plainly.
    virtual void releaseBall(int /*cursor*/, const TeskLib::Vector2& /*point*/, bool /*attach*/) {}
    // Once per drawn frame with the frame's time step: panning at the screen edges.
    virtual void updateEdgePanning(float /*frameTime*/) {}
};
