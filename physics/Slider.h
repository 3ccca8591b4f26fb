#pragma once
// Slider: translation along an in-plane axis (world coordinates when the slider enters a
// world), with optional position stops. Bounce, stop ERP and stop CFM lie in [0, 1]; a setter
// refuses a value outside that range, or a stop that is not a number, with a log line; an axis
// without direction is replaced by the x axis, with a log line. Setters store the value and
// pass it to the solver at once while the slider is in a world; all stored values, stop ERP and
// stop CFM included, reach the solver when it is added.
#include "physics/Joint.h"

namespace PhysTesk {

class Slider : public Joint {
public:
    Slider(const TeskLib::Vector2& axis, Body* body0, Body* body1);
    ~Slider() override = default;

    // The copy keeps the joint's current position, so its stops keep their meaning.
    Slider* clone(TeskLib::CloneMap* map) override;
    void addedToWorld(World* world) override;

    void setLoStop(float position);
    void setHiStop(float position);
    void setBounce(float bounce);
    void setStopERP(float erp);
    void setStopCFM(float cfm);
    void addForce(float force);

    const TeskLib::Vector2& getAxis() const { return mAxis; }
    float getLoStop() const { return mLoStop; }
    float getHiStop() const { return mHiStop; }
    float getBounce() const { return mBounce; }
    float getStopERP() const { return mStopERP; }
    float getStopCFM() const { return mStopCFM; }
    // The solver's position along the axis (0 where the slider entered its world); 0 outside a
    // world.
    float getPosition() const;

protected:
    Slider(const Slider& other);
    void createOdeJoint(World* world) override;
    void applyParam(int param, float value) override;

private:
    TeskLib::Vector2 mAxis;
    float mLoStop;
    float mHiStop;
    float mBounce;
    float mStopERP;
    float mStopCFM;
    // The position a copy starts at when it first enters a world (its source's), then 0.
    float mPositionOffset;
};

} // namespace PhysTesk
