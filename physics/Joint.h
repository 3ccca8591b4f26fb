#pragma once
// Joint: ties two bodies together, or one body to the static environment (a null or static
// body on either side). Made outside any world, a joint only stores its settings; World::addJoint
// makes its ODE joint (both bodies must be in that world) and World::removeJoint destroys it.
// A joint is deleted only outside a world (asserted). Removing a dynamic body from its world
// removes and deletes every joint still attached to it, so a joint that must outlive its body
// leaves the world first.
//
// Feedback, when enabled, records the forces and torques the solver applied through the joint.
#include "engine/lib/Cloneable.h"
#include "engine/lib/Vector2.h"

#include <memory>
#include <ode/ode.h>

namespace PhysTesk {

class Body;
class World;

class Joint : public TeskLib::Cloneable {
public:
    Joint(Body* body0, Body* body1);
    Joint& operator=(const Joint&) = delete;
    ~Joint() override;

    // A copy outside any world, without feedback, on the same bodies until remapped.
    Joint* clone(TeskLib::CloneMap* map) override = 0;
    // Each non-null body becomes its copy, which must be in the map.
    void remap(const TeskLib::CloneMap& map) override;
    virtual void addedToWorld(World* world);
    virtual void removedFromWorld();

    void setFeedbackEnabled(bool enabled);
    const TeskLib::Vector2& getBody1Force();
    const TeskLib::Vector2& getBody2Force();
    const TeskLib::Vector2& getBody1Torque();
    const TeskLib::Vector2& getBody2Torque();

    dJointID getOdeId() const { return mId; }
    Body* getBody0() const { return mBody0; }
    Body* getBody1() const { return mBody1; }

protected:
    // Copies the bodies only: no ODE joint, no feedback.
    Joint(const Joint& other);
    // Makes mId in the world's ODE world and attaches it to the bodies.
    virtual void createOdeJoint(World* world) = 0;
    void attachBodies();
    // Stores the value in field and, while the joint is in a world, hands it to the solver as
    // param (an ODE dParam value) through applyParam.
    void setParam(float& field, int param, float value);
    virtual void applyParam(int param, float value) = 0;

    dJointID mId;
    Body* mBody0;
    Body* mBody1;
    std::unique_ptr<dJointFeedback> mFeedback;

private:
    // The x and y of one vector of the feedback record, kept in cache.
    const TeskLib::Vector2& readFeedback(dReal (dJointFeedback::*vector)[4],
                                         TeskLib::Vector2& cache);

    TeskLib::Vector2 mBody1Force;
    TeskLib::Vector2 mBody2Force;
    TeskLib::Vector2 mBody1Torque;
    TeskLib::Vector2 mBody2Torque;
    // Whether attachBodies tied two ODE bodies together (and counted it on both bodies).
    bool mLinksBodies = false;
};

} // namespace PhysTesk
