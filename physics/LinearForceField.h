#pragma once
// LinearForceField: one force everywhere, or inside a region (edges included), with optional
// linear dampening (a force against the velocity) and rotational dampening (the spin shrinks by
// that fraction each step). A GRAVITY field is the game's gravity: its force is scaled by the
// body's mass / 40. Bodies whose antigravity is active get the force reversed and scaled by
// their factor, unless the field ignores antigravity.
#include "physics/Body.h"
#include "physics/ForceField.h"

#include <memory>

namespace PhysTesk {

class LinearForceField : public ForceField {
public:
    // The region, when given, is copied; the field owns its copy.
    LinearForceField(int type, const TeskLib::Vector2& force, const TeskLib::Boundary* region,
                     float dampening, float rotationalDampening);
    ~LinearForceField() override;

    LinearForceField* clone(TeskLib::CloneMap* map) override;
    const TeskLib::Boundary* getBoundary() override { return mRegion.get(); }
    bool contains(const TeskLib::Vector2& point) override;
    void apply(Body* body) override;

    void setForce(const TeskLib::Vector2& force) { mForce = force; }
    const TeskLib::Vector2& getForce() const { return mForce; }
    float getRotationalDampening() const { return mRotationalDampening; }

protected:
    LinearForceField(const LinearForceField& other);

private:
    friend class World;
    // apply() for a body of the plain classes (see PlainKinds.h) by a field of exactly this
    // class: the same forces without virtual calls.
    void applyToPlainBody(Body* body);
    // apply() for a body known to lie inside the field.
    void applyInside(Body* body);
    // applyInside for a body whose addForce is, as things stand, Body's own (forcesAsBody). The
    // common case, an undamped field pushing a body without active antigravity, is inline: every
    // ball of a level takes it every step. The same sums as push, bit for bit.
    void applyInsideAsBody(Body* body) {
        if (mUndampedPush && !body->isAntigravActive()) {
            const float scale = mType == GRAVITY ? gravityScale(body->getMass()) : 1.0f;
            // A massless body (a spring) under gravity gets nothing: spare it the call.
            if (scale != 0.0f) {
                body->Body::addForce(mForce.x * scale, mForce.y * scale);
            }
            return;
        }
        applyInside(body);
    }
    // A GRAVITY field's force on a body of that mass is the field's force times this.
    static float gravityScale(float mass) { return mass / 40.0f; }
    // Whether the field pushes that plain body.
    bool reachesPlainBody(Body* body);
    template <class Access> void push(Body* body, const Access& access);

    std::unique_ptr<TeskLib::Boundary> mRegion;
    TeskLib::Vector2 mForce;
    float mRotationalDampening;
};

} // namespace PhysTesk
