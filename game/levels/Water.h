#pragma once
// Water: a body of water in a level, a rectangle whose top is a moving wave surface. It is a
// scene object and the listener of its own linear force field, whose region is a copy of the
// surface, so that the physics world pushes the bodies inside it (buoyancy and dampening come
// from the field's force and dampening). Bodies crossing the surface make it splash; the
// surface carries small waves from sample to sample; the water is drawn as one coloured
// triangle strip from the surface down to the bottom.
//
// Rules of use:
// - The surface has evenly spaced height samples (see surfaceFor for a scene file's water);
//   the two end samples never move.
// - The force field exists only while the water is in a scene that has a physics world: it is
//   made in handleAdd and removed and deleted in handleRemove. It is never copied with the
//   world (it is not cloneable and has no id); a copied water makes its own when it is added
//   to the copied scene.
// - A disabled water neither moves nor is drawn, and its field pushes nothing.
// - Splashes happen during the world's step (the field's listener calls): they only change the
//   water's own numbers and add a particle effect to the current level's scene (the water's
//   own scene when no level is current), never bodies or fields.
#include "engine/lib/HeightBoundary.h"
#include "engine/lib/Vector2.h"
#include "engine/scene/SceneObject.h"
#include "physics/ForceFieldListener.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace PhysTesk {
class Body;
class ForceField;
class LinearForceField;
} // namespace PhysTesk

namespace Tesk {
class TriStrip;
}

class Water : public Tesk::SceneObject, public PhysTesk::ForceFieldListener {
public:
    // Width of one surface interval of a scene file's water.
    static constexpr float SAMPLE_SPACING = 30.0f;
    // The most intervals a surface gets; wider water gets wider intervals.
    static const int MAX_INTERVALS = 4096;
    // Vertical speeds of a crossing body are clamped to this for the surface push; faster
    // crossings always splash.
    static constexpr float MAX_SPLASH_SPEED = 20.0f;
    // Crossings at this vertical speed or faster make splash particles.
    static constexpr float MIN_SPLASH_PARTICLE_SPEED = 5.0f;

    // Intervals of the surface of water `width` wide: one per SAMPLE_SPACING, at least one (so
    // water narrower than one interval still has a surface of two samples), at most
    // MAX_INTERVALS; a width that is not a number gets one.
    static int intervalsForWidth(float width);
    // The flat surface of a scene file's water centred at (cx, cy), `width` by `height`: its
    // top at cy + height / 2, its bottom at cy - height / 2, from cx - width / 2 to
    // cx + width / 2, intervalsForWidth(width) intervals.
    static TeskLib::HeightBoundary surfaceFor(float cx, float cy, float width, float height);

    // fieldType is PhysTesk::ForceField::GRAVITY or FORCE. The surface is copied. Every sample
    // starts with a random vertical speed in [-2, 2); the water is enabled and splashes.
    Water(const std::string& id, int fieldType, const TeskLib::Vector2& force,
          const TeskLib::HeightBoundary& surface, uint32_t color, float dampening,
          float rotationalDampening, float depth, bool antigrav);
    // A copy with the same values and sample speeds, no force field (made when the copy is
    // added to a scene) and a strip of its own.
    Water(const Water& other);
    // A copy whose surface is a copy of `surface`, with new random sample speeds.
    Water(const Water& other, const TeskLib::HeightBoundary& surface);
    Water& operator=(const Water&) = delete;
    ~Water() override;

    Water* clone(TeskLib::CloneMap* map) override;
    void remap(const TeskLib::CloneMap& map) override;
    // Moves the surface one step (only while enabled); never finishes.
    bool tick() override;
    void draw(Tesk::Graphics* graphics, Tesk::Camera* camera) override;
    void handleAdd(Tesk::Scene* scene) override;
    void handleRemove(Tesk::Scene* scene) override;
    void bodyEntered(PhysTesk::ForceField* field, PhysTesk::Body* body) override;
    void bodyLeft(PhysTesk::ForceField* field, PhysTesk::Body* body) override;

    // Also switches the force field, when there is one.
    void setEnabled(bool enabled);
    bool isEnabled() const { return mEnabled; }
    void setSplashes(bool splashes) { mSplashes = splashes; }
    bool getSplashes() const { return mSplashes; }
    // Adds the amount to every sample of the water's own surface; the field's region follows
    // for the inner samples at the next tick.
    void raiseSurface(float amount);
    // The reaction to a body crossing the surface: splash particles for a fast crossing (when
    // splashes are on) and a push of the surface at the body's x.
    void splash(PhysTesk::Body* body);
    // Adds `amount` to the speed of the sample at x and takes half of it from the samples two
    // to each side (the direct neighbours are left alone).
    void pushSurface(float x, float amount);

    const TeskLib::HeightBoundary& getSurface() const { return mSurface; }
    int getSampleCount() const { return mSurface.getNumHeights(); }
    // Vertical speed of sample i, in world units per tick; i must be a sample index.
    float getVelocity(int i) const;
    void setVelocity(int i, float velocity);
    // The force field while the water is in a scene with a physics world, else null.
    PhysTesk::LinearForceField* getForceField() const { return mField; }
    uint32_t getColor() const { return mColor; }
    int getFieldType() const { return mFieldType; }
    const TeskLib::Vector2& getForce() const { return mForce; }
    float getDampening() const { return mDampening; }
    float getRotationalDampening() const { return mRotationalDampening; }
    bool getAntigrav() const { return mAntigrav; }

private:
    // The field's own copy of the surface, which the tick rewrites; null without a field.
    TeskLib::HeightBoundary* fieldRegion() const;
    void makeStrip();
    void randomizeVelocities();

    int mFieldType;
    TeskLib::Vector2 mForce;
    float mDampening;
    float mRotationalDampening;
    TeskLib::HeightBoundary mSurface;
    bool mAntigrav;
    // Made in handleAdd and held by the scene's world, which deletes the fields it still holds
    // when destroyed; the water takes it out and deletes it in handleRemove, which the scene
    // runs before it deletes its objects and then its world.
    PhysTesk::LinearForceField* mField;
    std::vector<float> mVelocities;
    std::unique_ptr<Tesk::TriStrip> mStrip;
    uint32_t mColor;
    bool mEnabled;
    bool mSplashes;
};
