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
        if (body != nullptr && !body->isStatic() &&
            (body->getCategoryBits() & DYNAMIC_GEOMETRY_CATEGORY) != 0) {
            return false;
        }
    }
    return true;
}

