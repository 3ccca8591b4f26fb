#include "game/balls/Explosion.h"

#include "game/balls/RendererFactory.h"

Explosion::Explosion(const TeskLib::Vector2& position, float radius, float mass)
    : Body("", 1), mTicksLeft(LIFE_TICKS) {
    setPosition(position);
    // Static first: a static body may take a circle of any mass, kept as the blast's strength.
    setIsStatic(true);
    addCircleGeom(radius, mass, 0.0f, 0.0f, 0.0f);
    setCategoryBits(CATEGORY);
    setCollideBits(COLLIDE);
    setCanStick(false);
    setRenderer(RendererFactory::instance()->getGeometryRenderer());
}

bool Explosion::tick() {
    const int before = mTicksLeft--;
    if (before <= 1) {
        markForRemoval();
    }
    return Body::tick();
}

Explosion* Explosion::clone(TeskLib::CloneMap* map) {
    return recordCopy(map, new Explosion(*this));
}
