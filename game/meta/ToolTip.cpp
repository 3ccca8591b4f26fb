#include "game/meta/ToolTip.h"

#include "engine/core/Graphics.h"
#include "engine/scene/ButtonGizmo.h"
#include "engine/scene/LabelGizmo.h"
#include "engine/scene/Scene.h"
#include "game/meta/DialogArt.h"

namespace {
// Room kept between a tip and the screen's side, in screen units.
constexpr float EDGE_MARGIN = 6.0f;
} // namespace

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
    // A button taken out of the scene (its dialog closed or covered by another) or hidden never
    // sends its leave message: the tip goes with it, and does not come back with the button.
    const Tesk::ButtonGizmo* target = findTarget();
    if (target == nullptr || !target->isVisible()) {
        mShown = false;
    }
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
    // A tip of a button near the screen's side (the profile selection's delete buttons) is
    // moved inward until it fits; it is centred over its button otherwise.
    float shift = 0.0f;
    if (!target->usesCamera()) {
        const float half = static_cast<float>(mLabel->getWidth()) / 2.0f;
        const float x = target->getPosition().x;
        const float right = static_cast<float>(graphics->getWidth()) - EDGE_MARGIN;
        if (x + half > right) {
            shift = right - (x + half);
        } else if (x - half < EDGE_MARGIN) {
            shift = EDGE_MARGIN - (x - half);
        }
    }
    mLabel->setPosition(shift, 5.0f);
    mFade.drawLabel(graphics, camera, mLabel.get(), target, 1.0f);
}
