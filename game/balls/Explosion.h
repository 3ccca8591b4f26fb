#pragma once
// Explosion: the short-lived static circle a detonating ball leaves behind. For two world ticks
// it overlaps level geometry (it collides with geometry only), so that contacts push dynamic
// geometry out of it; the level reads its radius and mass as the blast's reach and strength.
// Then it asks the world to remove and delete it.
//
// Rules of use: made by the level and handed to the world, which owns it from then on. Nothing
// may stick to it.
#include "engine/lib/Vector2.h"
#include "physics/Body.h"

class Explosion : public PhysTesk::Body {
public:
    // World ticks an explosion lives.
    static constexpr int LIFE_TICKS = 2;
    // The explosion's own category; it collides with the level geometry categories.
    static constexpr unsigned long CATEGORY = 4096;
    static constexpr unsigned long COLLIDE = 224;

    // A radius that is not positive or a mass that is negative (or either not a number) leaves
    // the explosion without its circle, with the physics layer's ERROR line.
    Explosion(const TeskLib::Vector2& position, float radius, float mass);
    Explosion& operator=(const Explosion&) = delete;
    ~Explosion() override = default;

    // Counts down; the second tick marks the explosion for removal.
    bool tick() override;
    Explosion* clone(TeskLib::CloneMap* map) override;
    int getTicksLeft() const { return mTicksLeft; }

protected:
    Explosion(const Explosion& other) = default;

private:
    int mTicksLeft;
};
