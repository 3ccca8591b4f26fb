/*
 * Runs a zoom curve beside the base mover on the same frame counter, so position and zoom arrive
 * together. The curve is built on the first tick, not in the constructor, so a step that waited
 * its turn starts from the zoom the camera has by then.
 */
#include "game/core/CameraMover.h"

#include "engine/lib/SmoothTransitionFunction.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "game/core/GameServices.h"
#include "game/core/GameState.h"

CameraMover::CameraMover(Tesk::Scene* scene, float x, float y, float seconds, float zoom)
    : Mover(scene != nullptr ? scene->getCamera() : nullptr, x, y, seconds), mScene(scene),
      mTargetZoom(zoom) {
}

CameraMover::~CameraMover() = default;

bool CameraMover::tick() {
    Tesk::Camera* camera = mScene != nullptr ? mScene->getCamera() : nullptr;
    // Without a camera the step reports itself finished at once instead of holding up its script.
    if (camera == nullptr) {
        return true;
    }
    if (!mZoom) {
        // A scale of 3 over a base zoom of 2 starts the curve at 1.5.
        const float current = camera->getScale() / camera->getBaseZoom();
        mZoom = std::make_unique<TeskLib::SmoothTransitionFunction>(
            0.0f, static_cast<float>(getFrameCount()), current, mTargetZoom);
    }
    const bool finished = Mover::tick();
    camera->setZoom(mZoom->evaluate(static_cast<float>(getFrameIndex())));
    const bool inLevel =
        GameServices::exists() && GameServices::instance()->getState() == GameState::LEVEL;
    if (!inLevel) {
        mScene->updateCamera(true);
    }
    return finished;
}
