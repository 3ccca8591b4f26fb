#pragma once
// RadialForceField: pushes along the line from a centre, inside a circle (its edge included).
// The magnitude runs from the force at the edge to the force at the centre, weighted by the
// body's mass / 40, and the force is scaled by mass / 40 once more; positive pushes outwards,
// negative pulls in. A body exactly at the centre has no direction and gets no radial force,
// only the dampening. Fields that do not affect antigravity skip bodies whose antigravity is
// active. Without its radius limit (on by default) the field acts at any distance, its strength
// carrying on along the same line beyond the edge; contains() still answers the circle, so
// entering and leaving keep meaning the circle.
#include "physics/ForceField.h"

#include <cmath>

namespace PhysTesk {

class RadialForceField : public ForceField {
public:
    RadialForceField(int type, const TeskLib::Vector2& centre, float radius, float forceAtCentre,
                     float forceAtEdge, float dampening, float rotationalDampening);
    ~RadialForceField() override = default;

    RadialForceField* clone(TeskLib::CloneMap* map) override;
    const TeskLib::Boundary* getBoundary() override { return nullptr; }
    // The sum is Vector2::length()'s, so the answer is the same as comparing that length.
    bool contains(const TeskLib::Vector2& point) override {
        const TeskLib::Vector2 d = point - mCentre;
        return std::sqrt(d.lengthSquared()) <= mRadius;
    }
    void apply(Body* body) override;

    // Off: the field acts at any distance (the exit's suction).
    void setRadiusLimit(bool limit) { mRadiusLimit = limit; }
    bool hasRadiusLimit() const { return mRadiusLimit; }
    float getRotationalDampening() const { return mRotationalDampening; }
    const TeskLib::Vector2& getCentre() const { return mCentre; }
    void setCentre(const TeskLib::Vector2& centre) { mCentre = centre; }
    float getRadius() const { return mRadius; }

protected:
    RadialForceField(const RadialForceField& other) = default;

private:
    friend class World;
    // apply() for a body of the plain classes (see PlainKinds.h) by a field of exactly this
    // class: the same forces without virtual calls.
    void applyToPlainBody(Body* body);
    // apply() without the virtual call, for any body.
    void applyAsBody(Body* body);
    template <class Access> void applyWith(Body* body);

    TeskLib::Vector2 mCentre;
    float mForceAtCentre;
    float mForceAtEdge;
    float mRadius;
    float mRotationalDampening;
    bool mAffectsAntigrav;
    bool mRadiusLimit;
};

} // namespace PhysTesk
