#include "game/meta/ToolTip.h"

#include "engine/scene/ButtonGizmo.h"
#include "engine/scene/LabelGizmo.h"
#include "engine/scene/Scene.h"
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
    mFade.start();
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
        mLabel->setColor(PopInFade::textColor());
    }
}

void ToolTip::handleRemove(Tesk::Scene* scene) {
    Tesk::SceneObject::handleRemove(scene);
    mLabel.reset();
    mFade.stop();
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
    mFade.drawLabel(graphics, camera, mLabel.get(), target, 1.0f);
}
