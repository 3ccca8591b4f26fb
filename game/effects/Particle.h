#pragma once
// Particle: one small image that an effect moves, turns, scales and fades, tick by tick, in
// world coordinates, until it dies. Its starting values are drawn from a ParticleTemplate
// (ParticleRandom, in a fixed order); once emitted it no longer follows its effect.
//
// Time is the game clock (GameServices), read afresh at each use: fade, final scale, rotation
// and wobble follow game time and stop with it; the motion is scaled by the time scale.
//
// The Positionable position is where the particle is; getPosition answers the drawn position,
// which adds the wobble of its offset functions. The particle has no parent.
//
// Rules of use: made, ticked, drawn and deleted by its effect. tick() true means dead: the
// caller deletes it.
#include "engine/lib/Positionable.h"
#include "engine/lib/Vector2.h"

#include <vector>

namespace Tesk {
class Camera;
class Graphics;
class Image;
} // namespace Tesk
namespace TeskLib {
class Function2D;
class Rect;
} // namespace TeskLib

class ParticleTemplate;

class Particle : public TeskLib::Positionable {
public:
    // No image, all values zero, flags false, scale 1.
    Particle();
    // A particle at (0, 0) with values drawn from the template. A non-zero emitter angle
    // (radians) turns the velocity and the acceleration.
    Particle(const ParticleTemplate& source, float emitterAngle);
    // Every field; the offset functions cloned, the image shared, the same death time.
    Particle(const Particle& other);
    ~Particle() override;

    const TeskLib::Vector2& getPosition() override { return mDrawnPosition; }

    virtual bool tick();
    virtual void draw(Tesk::Graphics* graphics, Tesk::Camera* camera, float depth);
    virtual void moveTo(const TeskLib::Vector2& point);
    virtual void moveTo(float x, float y);
    // A heap copy (Particle(const Particle&)); kinds that cannot be copied give null.
    virtual Particle* clone();
    Particle* clone(TeskLib::CloneMap* map) override;
    // Draws the image, or the source rectangle of it when one is given, centred on the drawn
    // position's screen point.
    virtual void drawRegion(Tesk::Graphics* graphics, Tesk::Camera* camera,
                            const TeskLib::Rect* source, float depth);
    virtual float getScale();
    virtual float getAlpha();
    // Radians.
    virtual float getAngle();

    Tesk::Image* getImage() const { return mImage; }
    const TeskLib::Vector2& getVelocity() const { return mVelocity; }
    const TeskLib::Vector2& getAcceleration() const { return mAcceleration; }
    float getDampening() const { return mDampening; }
    float getLifespan() const { return mLifespan; }
    float getDeathTime() const { return mDeathTime; }
    bool isAdditive() const { return mAdditive; }
    bool isDirected() const { return mDirected; }
    bool isFade() const { return mFade; }
    float getFinalScale() const { return mFinalScale; }
    float getRotationSpeed() const { return mRotationSpeed; }
    float getInitialRotation() const { return mRotation; }
    float getInitialScale() const { return mScale; }
    int getOffsetCount() const { return static_cast<int>(mOffsets.size()); }

protected:
    // Draws the picture itself under the transform and tint drawRegion has set up: the image,
    // or the source rectangle of it.
    virtual void drawPicture(Tesk::Graphics* graphics, const TeskLib::Rect* source);
    Tesk::Image* mImage;
    TeskLib::Vector2 mVelocity;
    TeskLib::Vector2 mAcceleration;
    float mDampening;
    float mLifespan;
    float mDeathTime;
    bool mAdditive;
    bool mDirected;
    float mFinalScale;
    bool mFade;
    float mRotationSpeed;
    float mRotation;
    float mScale;
    std::vector<TeskLib::Function2D*> mOffsets;
    TeskLib::Vector2 mDrawnPosition;
    // Extra scale along the image's own axes (1, 1 unless a kind stretches its image).
    float mStretchX;
    float mStretchY;
};
