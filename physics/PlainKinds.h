#pragma once
// Which bodies and fields the world's step may drive through their own classes' operations
// directly (non-virtual, inlined) instead of through virtual calls: objects of exactly the
// layer's own classes, which override none of the operations the step calls. Objects of any
// subclass (the game's balls and strands) take the general path, so their overrides always
// run. The answer never changes during an object's life, so callers may keep it.
#include "physics/LinearForceField.h"
#include "physics/RadialForceField.h"
#include "physics/Spring.h"

#include <typeinfo>

namespace PhysTesk {

inline bool isPlainBody(const Body& body) {
    const std::type_info& type = typeid(body);
    return type == typeid(Body) || type == typeid(Spring);
}

inline bool isPlainLinearField(const ForceField& field) {
    return typeid(field) == typeid(LinearForceField);
}

inline bool isPlainRadialField(const ForceField& field) {
    return typeid(field) == typeid(RadialForceField);
}

// How a force field reaches a body: through its virtual operations (any body) or through the
// body's own ones (plain bodies only). Each field's algorithm is written once, for both.
struct VirtualBodyAccess {
    static const TeskLib::Vector2& position(Body* body) { return body->getPosition(); }
    static float mass(Body* body) { return body->getMass(); }
    static bool isGeometry(Body* body) { return body->isGeometry(); }
    static bool ignoresRadialForceFields(Body* body) { return body->ignoresRadialForceFields(); }
    // Through Body's own where the body's class declares its addForce the same.
    static void addForce(Body* body, float fx, float fy) { body->push(fx, fy); }
    static void addForce(Body* body, const TeskLib::Vector2& force) {
        if (body->forcesAsBody()) {
            body->Body::addForce(force.x, force.y);
        } else {
            body->addForce(force);
        }
    }
};

struct PlainBodyAccess {
    static const TeskLib::Vector2& position(Body* body) {
        return body->getParent() == nullptr ? body->getLocalPosition()
                                            : body->TeskLib::Positionable::getPosition();
    }
    static float mass(Body* body) { return body->Body::getMass(); }
    static bool isGeometry(Body* body) { return body->Body::isGeometry(); }
    static bool ignoresRadialForceFields(Body* body) {
        return body->Body::ignoresRadialForceFields();
    }
    static void addForce(Body* body, float fx, float fy) { body->Body::addForce(fx, fy); }
    static void addForce(Body* body, const TeskLib::Vector2& force) {
        body->Body::addForce(force.x, force.y);
    }
};

} // namespace PhysTesk
