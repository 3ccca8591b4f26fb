#include "game/flow/EolTankFlusher.h"

#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "game/flow/EolTankFiller.h"
#include "game/flow/Model.h"
#include "game/flow/Zav.h"
#include "game/levels/LevelModel.h"
#include "game/levels/Water.h"
#include "physics/Body.h"
#include "physics/ForceField.h"
#include "physics/World.h"

namespace {

// The liquid sinks from full to empty over this many seconds.
constexpr float kDrainSeconds = 2.0f;

// Takes the body out of the world for good. Scene objects drawn on it (a geometry image) lose
// it as their parent first, so that none points at the deleted body.
void removeBody(Tesk::Scene* scene, PhysTesk::Body* body) {
    for (Tesk::SceneObject* object : scene->getObjects()) {
        if (object->getParent() == body) {
            object->setParent(nullptr, false);
        }
    }
    scene->getWorld()->remove(body);
    delete body;
}

} // namespace

EolTankFlusher::EolTankFlusher()
    : TeskLib::Tickable(true), mStartTime(-1.0f), mLiquidLevel(0.0f), mFinished(false) {
}

bool EolTankFlusher::tick() {
    if (mFinished) {
        return true;
    }
    LevelModel* level =
        Zav::exists() ? Zav::instance()->getModel()->getCurrentLevelModel() : nullptr;
    Tesk::Scene* tank = level != nullptr ? level->getTankScene() : nullptr;
    if (tank == nullptr || tank->getWorld() == nullptr) {
        return true;
    }
    const float now = Zav::instance()->getGameTime();
    const float full = EolTankFiller::LIQUID_RISE * Zav::instance()->getModel()->getDisplayScale();
    if (mStartTime < 0.0f) {
        mStartTime = now;
        mLiquidLevel = full;
        PhysTesk::World* world = tank->getWorld();
        if (PhysTesk::Body* bottom = world->getBodyById("bigTankBottom")) {
            removeBody(tank, bottom);
        }
        for (const char* id : {"bigTankBottom1", "bigTankBottom2"}) {
            if (PhysTesk::Body* plate = world->getBodyById(id)) {
                plate->setProperty("deadly", nullptr);
                plate->setContactsEnabled(true);
            }
        }
        if (PhysTesk::ForceField* suction = world->getForceFieldById("flushForce")) {
            suction->setEnabled(true);
        }
    }
    const float t = now - mStartTime;
    const float target = (1.0f - t / kDrainSeconds) * full;
    Water* liquid = tank->findAs<Water>("tankNolp");
    if (liquid != nullptr) {
        liquid->raiseSurface(target - mLiquidLevel);
    }
    mLiquidLevel = target;
    if (t > kDrainSeconds) {
        if (liquid != nullptr) {
            liquid->setVisible(false);
        }
        return true;
    }
    return false;
}
