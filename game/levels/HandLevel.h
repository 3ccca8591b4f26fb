#pragma once
// HandLevel: what the players' hands (LevelHand) ask of the level they work on, and nothing
// more: its scene and exit, its balls and strands, the strand rules a held ball follows (the
// candidates, the walkable strand under it, becoming a strand), admission to the physics world,
// and the few switches that change how a hand behaves (tower level, panning, letterbox, ending).
// LevelModel is the game's implementation; a test hands a LevelHand a small fake.
//
// Balls and strands named here belong to the level: the hand borrows them, and the level tells
// the hand (LevelHand::forgetBall, forgetStrand) before one goes.
#include <string>

namespace TeskLib {
class Vector2;
} // namespace TeskLib
namespace Tesk {
class Scene;
class UString;
} // namespace Tesk
namespace PhysTesk {
class Body;
class World;
} // namespace PhysTesk

class LevelExit;
class NolpBall;
class NolpStrand;

class HandLevel {
public:
    virtual ~HandLevel() = default;

    // --- what the level is ---
    virtual Tesk::Scene* getScene() const = 0;
    virtual LevelExit* getExit() const = 0;
    // One of the tower levels proper (Story::isTower), by the level's registered name: the
    // middle of the moon is loaded like them but plays as an ordinary level.
    virtual bool isTowerLevel() const = 0;
    virtual bool isLevelEnding() const = 0;
    virtual bool isPanningEnabled() const = 0;
    virtual bool isLetterboxShown() const = 0;
    virtual bool getTextEffectsEnabled() const = 0;
    // Whether new strands collide with the level's geometry.
    virtual bool getStrandGeometry() const = 0;
    // The distance at which a ball over a walkable strand is shown on it (0: never).
    virtual float getSnap() const = 0;
    virtual float getTopBallY() const = 0;
    // How near the nearest ball has come to the exit.
    virtual float getExitSearchDistance() const = 0;

    // --- balls and strands ---
    virtual int getBallCount() const = 0;
    virtual NolpBall* getBall(int index) const = 0;
    virtual int getStrandCount() const = 0;
    virtual void addBall(NolpBall* ball) = 0;
    // The level takes the strand; false (strand deleted) when its world refuses it.
    virtual bool addStrand(NolpStrand* strand) = 0;
    virtual void removeStrand(NolpStrand* strand, bool fromPreviews, bool releaseHolders) = 0;
    // Adds the body to the world; false with a WARNING naming the operation when it is full.
    virtual bool admitToWorld(PhysTesk::World* world, PhysTesk::Body* body,
                              const char* operation) = 0;

    // --- strand rules ---
    // Fills out[0..3] with the balls the ball would connect to now; answers how many.
    virtual int findStrandCandidates(NolpBall* ball, NolpBall** out) = 0;
    virtual NolpStrand* findWalkableStrandAt(const TeskLib::Vector2& point) = 0;
    virtual void placeOnStrand(NolpBall* ball, NolpStrand* strand) = 0;
    // The ball leaves the level, carried by the strand.
    virtual void turnIntoStrand(NolpBall* ball, NolpStrand* strand) = 0;
    virtual void detachFromStructure(NolpBall* ball, bool releaseOthers) = 0;
    virtual bool hasDiscoveredStructure() = 0;
    virtual void updateExitDistances() = 0;
    virtual void setStrandsHighlighted(NolpBall* ball, bool on) = 0;

    // --- effects ---
    virtual void splatAt(const std::string& ballType, const TeskLib::Vector2& position,
                         const TeskLib::Vector2& velocity, int count) = 0;
    virtual void addTextEffect(const std::string& fontId, const Tesk::UString& text,
                               const std::string& animation, float x, float y, float maxWidth,
                               float rotation) = 0;
};
