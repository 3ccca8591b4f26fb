#include "game/levels/EndCriteriaNoGeom.h"

#include "engine/scene/Scene.h"
#include "game/levels/LevelModel.h"
#include "physics/Body.h"
#include "physics/World.h"

bool EndCriteriaNoGeom::isMet() {
    LevelModel* level = currentLevel();
    PhysTesk::World* world =
        level != nullptr && level->getScene() != nullptr ? level->getScene()->getWorld() : nullptr;
    if (world == nullptr) {
        return true;
    }
    for (int i = 0; i < world->getBodyCount(); ++i) {
        PhysTesk::Body* body = world->getBody(i);
        // A body without a shape is no geometry: a strand's spring is a world body with every
        // category bit set, and would keep any level with a strand from ever ending.
        if (body != nullptr && !body->isStatic() && body->getGeomCount() > 0 &&
            (body->getCategoryBits() & DYNAMIC_GEOMETRY_CATEGORY) != 0) {
            return false;
        }
    }
    return true;
}
