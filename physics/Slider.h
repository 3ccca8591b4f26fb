#pragma once
// Slider: translation along an in-plane axis (world coordinates when the slider enters a
// world), with optional position stops: any position or infinity, never NaN. An axis without
// direction is replaced by the x axis, with a log line. The stop settings and their rules are
// LimitedJoint's.
#include "physics/LimitedJoint.h"

namespace PhysTesk {

class Slider : public LimitedJoint {
public:
    Slider(const TeskLib::Vector2& axis, Body* body0, Body* body1);
    ~Slider() override = default;

    // The copy keeps the joint's current position, so its stops keep their meaning.
    Slider* clone(TeskLib::CloneMap* map) override;
    void addForce(float force);

    const TeskLib::Vector2& getAxis() const { return mAxis; }
    // The solver's position along the axis (0 where the slider entered its world); 0 outside a
    // world.
    float getPosition() const;

protected:
    Slider(const Slider& other);
    void createOdeJoint(World* world) override;
    void applyParam(int param, float value) override;
    bool acceptsStop(const char* setter, float position) const override;

private:
    TeskLib::Vector2 mAxis;
    // The position a copy starts at when it first enters a world (its source's), then 0.
    float mPositionOffset;
};

} // namespace PhysTesk
