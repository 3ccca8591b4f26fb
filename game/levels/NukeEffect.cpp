/*
 * Runs one blast on the environment's clock. The first tick stamps the start time and fires the
 * one-off effects; later ticks compare the clock with that stamp, and draw works out the
 * brightness from it, so the length does not depend on the tick rate. A flag remembers that a
 * begun undo effect still has to be ended, which either the last tick or the destructor does.
 */
#include "game/levels/NukeEffect.h"

#include "engine/core/Environment.h"
#include "engine/core/Graphics.h"
#include "engine/scene/Camera.h"
#include "game/core/GameServices.h"
#include "game/levels/LevelModel.h"
#include "game/levels/LevelSounds.h"

#include <algorithm>

namespace {

float cameraDepth() {
    Tesk::Camera* camera =
        GameServices::exists() ? GameServices::instance()->getGameCamera() : nullptr;
    return camera != nullptr ? camera->getDepth() : 0.0f;
}

} // namespace

// The depth is worked out once, at construction: 10 below the game camera's, or -10 when there is
// no camera.
NukeEffect::NukeEffect() : Tesk::SceneObject("", cameraDepth() - 10.0f) {
    setTransient(true);
    // Looked up per blast rather than kept in a static: the resource manager owns the image
    // and may be replaced (every blast still draws the same image).
    mFlashImage = Tesk::Environment::getImage("IMAGE_GLOBAL_UNDO_BG");
}

NukeEffect::~NukeEffect() {
    if (mCounting && GameServices::exists()) {
        GameServices::instance()->endUndoEffect();
    }
}

bool NukeEffect::tick() {
    const float now = Tesk::Environment::instance()->getTime();
    // A negative start time means that the blast has not begun; draw shows nothing in that state.
    if (mStartTime < 0.0f) {
        mStartTime = now;
        LevelServices* services =
            GameServices::exists() ? GameServices::instance()->getCurrentLevelModel() : nullptr;
        // The cast gives null both for no current level and for a level of another kind, so either
        // case only goes without the earthquake.
        if (auto* level = dynamic_cast<LevelModel*>(services)) {
            level->startEarthquake(QUAKE_STRENGTH, DURATION);
        }
        LevelSounds::play("SOUND_GLOBAL_NUKE", false, 1.0f, "NukeEffect::tick");
        if (GameServices::exists()) {
            GameServices::instance()->beginUndoEffect();
            mCounting = true;
        }
    }
    if (now > mStartTime + DURATION) {
        if (mCounting) {
            // Cleared so that the destructor does not end the same effect a second time.
            mCounting = false;
            GameServices::instance()->endUndoEffect();
        }
        return true;
    }
    return false;
}

int NukeEffect::flashGrey(float now) const {
    // Falls in a straight line from 0.5 to 0: grey 127 at the start, 63 after 0.75 s, 0 at 1.5 s.
    // The max holds it at 0 when the clock is already past the end, where the formula turns
    // negative.
    const float c = std::max(0.0f, ((now - mStartTime) / -DURATION + 1.0f) * 0.5f);
    return static_cast<int>(c * 255.0f);
}

void NukeEffect::draw(Tesk::Graphics* graphics, Tesk::Camera*) {
    if (mFlashImage == nullptr || mStartTime < 0.0f) {
        return;
    }
    const uint32_t grey =
        static_cast<uint32_t>(flashGrey(Tesk::Environment::instance()->getTime()));
    // In additive mode a darker grey adds less light, so the flash fades out without touching its
    // alpha.
    graphics->setDrawMode(Tesk::Graphics::DRAW_MODE_ADDITIVE);
    graphics->setColorizationEnabled(true);
    graphics->setColor(0xFF000000u | (grey << 16) | (grey << 8) | grey);
    graphics->pushTransform();
    graphics->preScale(100.0f, 80.0f);
    graphics->preTranslate(static_cast<float>(Tesk::Environment::getScreenWidth() / 2),
                           static_cast<float>(Tesk::Environment::getScreenHeight() / 2));
    graphics->drawImage(mFlashImage);
    graphics->popTransform();
    graphics->setDrawMode(Tesk::Graphics::DRAW_MODE_NORMAL);
    graphics->setColorizationEnabled(false);
}
