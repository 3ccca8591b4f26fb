#include "game/meta/ToolTip.h"

#include "engine/core/Graphics.h"
#include "engine/scene/ButtonGizmo.h"
#include "engine/scene/LabelGizmo.h"
#include "engine/scene/Scene.h"
#include "game/core/GameServices.h"
#include "game/core/LevelServices.h"
#include "game/effects/AnimationFactory.h"
#include "game/effects/ImageAnimation.h"
#include "game/meta/DialogArt.h"

ToolTip::ToolTip(const std::string& id, const std::string& targetId)
    : Tesk::SceneObject(id, 0.0f), mTargetId(targetId) {
}

ToolTip::~ToolTip() = default;

ToolTip* ToolTip::clone(TeskLib::CloneMap* map) {
    ToolTip* copy = new ToolTip(getId(), mTargetId);
    recordCopy(map, copy);
    return copy;
}

Tesk::ButtonGizmo* ToolTip::findTarget() const {
    return getScene() != nullptr ? getScene()->findAs<Tesk::ButtonGizmo>(mTargetId) : nullptr;
}

void ToolTip::handleAdd(Tesk::Scene* scene) {
    Tesk::SceneObject::handleAdd(scene);
    mAnimation.reset(AnimationFactory::exists()
                         ? AnimationFactory::instance()->getAnimation("level_name_popup")
                         : nullptr);
    if (mAnimation != nullptr) {
        mAnimation->setLoop(false);
    }
    mFade.reset();
    mShown = false;
    Tesk::ButtonGizmo* target = findTarget();
    if (target != nullptr) {
        setTopLayer(target->isTopLayer());
        setSecondTopLayer(target->isSecondTopLayer());
    }
    mLabel.reset();
    if (Tesk::Font* font = DialogArt::font("FONT_OUTLINE_18")) {
        mLabel = std::make_unique<Tesk::LabelGizmo>("", font, 0.0f);
        mLabel->setAlignment(1, 2);
        mLabel->setSecondTopLayer(true);
        mLabel->setPosition(0.0f, 5.0f);
        mLabel->setTransient(true);
        if (target != nullptr) {
            mLabel->setText(target->getTooltip());
        }
        LevelServices* level =
            GameServices::exists() ? GameServices::instance()->getCurrentLevelModel() : nullptr;
        mLabel->setColor(level != nullptr ? level->getTextColor() : 0xFFFFFFFFu);
    }
}

void ToolTip::handleRemove(Tesk::Scene* scene) {
    Tesk::SceneObject::handleRemove(scene);
    mLabel.reset();
    mAnimation.reset();
}

bool ToolTip::tick() {
    Tesk::SceneObject::tick();
    mFade.step(mShown);
    return false;
}

void ToolTip::draw(Tesk::Graphics* graphics, Tesk::Camera* camera) {
    if (mFade.isHidden() || mLabel == nullptr) {
        return;
    }
    Tesk::ButtonGizmo* target = findTarget();
    if (target == nullptr) {
        // The button went first: nothing to point at.
        return;
    }
    // Attached only for this drawing, so the label never outlives its parent's address.
    mLabel->setParent(target, false);
    mLabel->setPosition(0.0f, 5.0f);
    // The label is where the button is: in its space, whatever the tooltip's own setting.
    mLabel->setUseCamera(target->getUseCamera());
    graphics->pushTransform();
    graphics->preScale(1.0f, 1.0f);
    if (mAnimation != nullptr) {
        mAnimation->applyTransforms(graphics, mFade.getTime(), 0.0f);
    }
    mLabel->draw(graphics, camera);
    graphics->popTransform();
    mLabel->setParent(nullptr, false);
}
