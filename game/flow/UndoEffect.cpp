/*
 * Runs the overlay from two flags: one says the undo is still owed, the other that this overlay is
 * counted in the model. The first tick, a cancel and the destructor share two helpers that clear
 * their flag before calling the model, so neither the undo nor the end of the bracket happens
 * twice. Drawing only reads the game's time scale.
 */
#include "game/flow/UndoEffect.h"

#include "engine/core/Environment.h"
#include "engine/core/Graphics.h"
#include "engine/core/Image.h"
#include "engine/core/ResourceManager.h"
#include "engine/scene/Camera.h"
#include "game/flow/Model.h"
#include "game/flow/Zav.h"

#include <algorithm>

namespace {

bool hasResources() {
    return Tesk::Environment::exists() &&
           Tesk::Environment::instance()->getResourceManager() != nullptr;
}

} // namespace

UndoEffect::UndoEffect(TimeBug* bug)
    : Tesk::SceneObject("", 0.0f), mPending(true), mBug(bug), mCounted(false),
      mModel(Zav::instance()->getModel()), mImage(nullptr) {
    Tesk::Camera* camera = mModel->getCamera();
    setDepth((camera != nullptr ? camera->getDepth() : 0.0f) - 10.0f);
    setUseCamera(0);
    // Looked up per overlay rather than kept for the run: the resource manager owns the image.
    if (hasResources()) {
        mImage = Tesk::Environment::getImage(IMAGE_ID);
    }
}

UndoEffect::~UndoEffect() {
    endBracket();
}

void UndoEffect::performUndo() {
    mPending = false;
    if (mBug != nullptr) {
        // Cleared before the call, so nothing reached from the undo finds this overlay still
        // holding the bug.
        TimeBug* bug = mBug;
        mBug = nullptr;
        mModel->undo(bug);
    }
}

void UndoEffect::endBracket() {
    if (mCounted) {
        mCounted = false;
        mModel->endUndoEffect();
    }
}

bool UndoEffect::tick() {
    Zav* zav = Zav::instance();
    if (mPending) {
        mModel->beginUndoEffect();
        mCounted = true;
        zav->setTimeScale(STEP);
        performUndo();
        if (hasResources()) {
            Tesk::Environment::playSound(SOUND_ID, false, 1.0f);
        }
    } else {
        // The clamp makes the equality test below come true: 62 steps give 0.992, and the next
        // would give 1.008.
        zav->setTimeScale(std::min(zav->getTimeScale() + STEP, 1.0f));
    }
    if (zav->getTimeScale() == 1.0f) {
        endBracket();
        return true;
    }
    return false;
}

void UndoEffect::cancel() {
    if (mPending) {
        performUndo();
    }
    endBracket();
}

void UndoEffect::draw(Tesk::Graphics* graphics, Tesk::Camera*) {
    if (mImage == nullptr || graphics == nullptr) {
        return;
    }
    // Brightness falls as time recovers: a scale of 0.016 leaves 0.484 and a grey of 246; from 0.5
    // on the colour is black, which adds nothing in additive mode.
    const float x = 1.0f - Zav::instance()->getTimeScale() - 0.5f;
    uint32_t color = 0xFF000000u;
    if (x >= 0.0f) {
        const uint32_t v = uint32_t(x * 2.0f * 255.0f) & 0xFFu;
        color |= v << 16 | v << 8 | v;
    }
    const int w = Tesk::Environment::getScreenWidth();
    const int h = Tesk::Environment::getScreenHeight();
    const int iw = std::max(1, mImage->getWidth());
    const int ih = std::max(1, mImage->getHeight());
    graphics->setDrawMode(Tesk::Graphics::DRAW_MODE_ADDITIVE);
    graphics->setColorizationEnabled(true);
    graphics->setColor(color);
    graphics->pushTransform();
    graphics->preScale(float(w / iw) * 2.0f, float(h / ih) * 2.0f);
    graphics->preTranslate(float(w / 2), float(h / 2));
    graphics->drawImage(mImage);
    graphics->popTransform();
    graphics->setDrawMode(Tesk::Graphics::DRAW_MODE_NORMAL);
    graphics->setColorizationEnabled(false);
}
