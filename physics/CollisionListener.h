#pragma once
// CollisionListener: asked about every contact of a collision pass (World::tick and
// World::detectCollisions); answering false vetoes that one contact (no contact joint, no
// collided hooks), and every listener is asked even after one has said false. postCollision
// follows each pass. collision() runs inside ODE's space traversal: it must not add or remove
// bodies, joints or fields, nor change the space, which includes moving or turning a body and
// changing its category or collide bits; record what it needs and act in postCollision or after
// the step. Listeners are not owned and must unregister before their world is destroyed.
#include "engine/lib/Vector2.h"

namespace PhysTesk {

class Body;
class World;

class CollisionListener {
public:
    virtual ~CollisionListener() = default;
    virtual bool collision(World* world, Body* body1, Body* body2, const TeskLib::Vector2& position,
                           const TeskLib::Vector2& normal, float depth) = 0;
    virtual void postCollision(World* world) = 0;
};

} // namespace PhysTesk
