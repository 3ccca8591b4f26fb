/*
 * Draws labels through a non-looping animation sampled at the time the step counter gives.
 * Starting fetches the animation and sets the counter to zero; each draw then scales by the
 * caller's factor, applies the animation's transforms and restores the graphics transform. Without
 * an animation the label is still drawn, scaled by the factor alone.
 */
#include "game/meta/PopInFade.h"

#include "engine/core/Graphics.h"
#include "engine/scene/LabelGizmo.h"
#include "game/core/GameServices.h"
#include "game/core/LevelServices.h"
#include "game/effects/AnimationFactory.h"
#include "game/effects/ImageAnimation.h"

PopInFade::PopInFade() = default;

PopInFade::~PopInFade() = default;

void PopInFade::start() {
    mAnimation.reset(AnimationFactory::exists()
                         ? AnimationFactory::instance()->getAnimation("level_name_popup")
                         : nullptr);
    if (mAnimation != nullptr) {
        mAnimation->setLoop(false);
    }
    mSteps = 0;
}

void PopInFade::stop() {
    // The step counter keeps its value here; start() is what sets it back to hidden.
    mAnimation.reset();
}

void PopInFade::drawLabel(Tesk::Graphics* graphics, Tesk::Camera* camera, Tesk::LabelGizmo* label,
                          Tesk::SceneObject* target, float factor) const {
    label->setParent(target, false);
    label->markDirty();
    label->setUseCamera(target->getUseCamera());
    graphics->pushTransform();
    graphics->preScale(factor, factor);
    if (mAnimation != nullptr) {
        mAnimation->applyTransforms(graphics, getTime(), 0.0f);
    }
    label->draw(graphics, camera);
    graphics->popTransform();
    label->setParent(nullptr, false);
}

void PopInFade::drawScreenLabel(Tesk::Graphics* graphics, Tesk::LabelGizmo* label,
                                float factor) const {
    label->setParent(nullptr, false);
    // drawLabel() may have left the label with a target's camera setting, so it is reset here
    // along with the parent.
    label->setUseCamera(0);
    graphics->pushTransform();
    graphics->preScale(factor, factor);
    if (mAnimation != nullptr) {
        mAnimation->applyTransforms(graphics, getTime(), 0.0f);
    }
    label->draw(graphics, nullptr);
    graphics->popTransform();
}

uint32_t PopInFade::textColor() {
    LevelServices* level =
        GameServices::exists() ? GameServices::instance()->getCurrentLevelModel() : nullptr;
    return level != nullptr ? level->getTextColor() : 0xFFFFFFFFu;
}
