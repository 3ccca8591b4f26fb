/*
 * Records the game time of the first matching contact and reports the end once the delay has
 * passed since then. init registers the object with the physics world, collision then sets the
 * time, and isMet only compares it with the clock.
 */
#include "game/levels/EndCriteriaCollision.h"

#include "engine/scene/Scene.h"
#include "game/core/GameServices.h"
#include "game/levels/LevelModel.h"
#include "physics/Body.h"
#include "physics/World.h"

namespace {

float gameTime() {
    return GameServices::exists() ? GameServices::instance()->getGameTime() : 0.0f;
}

} // namespace

EndCriteriaCollision::EndCriteriaCollision(const std::string& id1, const std::string& id2,
                                           float delay)
    : mId1(id1), mId2(id2), mDelay(delay), mMetTime(-1.0f), mWorld(nullptr) {
}

EndCriteriaCollision::~EndCriteriaCollision() {
    if (mWorld != nullptr) {
        mWorld->removeCollisionListener(this);
    }
}

void EndCriteriaCollision::init() {
    LevelModel* level = currentLevel();
    PhysTesk::World* world =
        level != nullptr && level->getScene() != nullptr ? level->getScene()->getWorld() : nullptr;
    // mWorld is set only when the world accepts the listener, so the destructor undoes just a
    // registration that was made, and a second init does not register again.
    if (world != nullptr && mWorld == nullptr && world->addCollisionListener(this)) {
        mWorld = world;
    }
}

bool EndCriteriaCollision::isMet() {
    // A negative time means no contact yet. A contact at 12 with a delay of 3 is met from 15 on.
    return mMetTime >= 0.0f && gameTime() >= mMetTime + mDelay;
}

EndCriteria* EndCriteriaCollision::clone() const {
    auto* copy = new EndCriteriaCollision(mId1, mId2, mDelay);
    copy->mMetTime = mMetTime;
    return copy;
}

bool EndCriteriaCollision::collision(PhysTesk::World*, PhysTesk::Body* body1, PhysTesk::Body* body2,
                                     const TeskLib::Vector2&, const TeskLib::Vector2&, float) {
    // Later contacts are ignored, so bodies that keep touching do not postpone the end.
    if (mMetTime < 0.0f && body1 != nullptr && body2 != nullptr) {
        const std::string& a = body1->getName();
        const std::string& b = body2->getName();
        if ((a == mId1 && b == mId2) || (a == mId2 && b == mId1)) {
            mMetTime = gameTime();
        }
    }
    return true;
}
