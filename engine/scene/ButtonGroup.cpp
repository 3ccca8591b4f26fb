/*
 * Passes enabling, visibility, magnification and highlight on to buttons it points to but does not
 * own. Enabling and visibility reach the members at the moment of the call, so a button added
 * later keeps its own state until the next one. Once setOsxParams has set up the ease, tick turns
 * each member's distance to the nearest active mouse into a scale and a highlight. A copy starts
 * with the source's member pointers and needs remap before it refers to copied buttons.
 */
#include "engine/scene/ButtonGroup.h"

#include "engine/core/Environment.h"
#include "engine/core/Mouse.h"
#include "engine/lib/LogLine.h"
#include "engine/lib/SmoothTransitionFunction.h"
#include "engine/lib/TeskAssert.h"
#include "engine/scene/ButtonGizmo.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace Tesk {

ButtonGroup::ButtonGroup(const std::string& id)
    : SceneObject(id, 0.0f), mMaxScale(1.0f), mRange(0.0f), mEnabled(true) {
}

ButtonGroup::ButtonGroup(const ButtonGroup& other)
    : SceneObject(other), mMaxScale(other.mMaxScale), mRange(other.mRange),
      mButtons(other.mButtons), mEnabled(other.mEnabled) {
    // The ease is held by a unique_ptr, so the copy gets an instance of its own.
    if (other.mScaleFunc != nullptr) {
        mScaleFunc.reset(new TeskLib::SmoothTransitionFunction(*other.mScaleFunc));
    }
}

ButtonGroup::~ButtonGroup() = default;

ButtonGroup* ButtonGroup::clone(TeskLib::CloneMap* map) {
    return recordCopy(map, new ButtonGroup(*this));
}

void ButtonGroup::remap(const TeskLib::CloneMap& map) {
    SceneObject::remap(map);
    for (ButtonGizmo*& button : mButtons) {
        button = remapped(map, button);
    }
    // Where assertions are compiled out, a member without a copy is dropped rather than kept
    // as a pointer into the source scene.
    mButtons.erase(std::remove(mButtons.begin(), mButtons.end(), nullptr), mButtons.end());
}

void ButtonGroup::addButton(ButtonGizmo* button) {
    mButtons.push_back(button);
}

void ButtonGroup::removeButton(ButtonGizmo* button) {
    // addButton does not look for duplicates: a button added twice is still a member after one
    // call here.
    std::vector<ButtonGizmo*>::iterator it = std::find(mButtons.begin(), mButtons.end(), button);
    if (it != mButtons.end()) {
        mButtons.erase(it);
    }
}

void ButtonGroup::setEnabled(bool enabled) {
    mEnabled = enabled;
    for (ButtonGizmo* button : mButtons) {
        button->setEnabled(enabled);
    }
}

void ButtonGroup::setVisible(bool visible) {
    SceneObject::setVisible(visible);
    for (ButtonGizmo* button : mButtons) {
        button->setVisible(visible);
    }
}

void ButtonGroup::setOsxParams(float range, float maxScale) {
    TESK_ASSERT(mScaleFunc == nullptr);
    // A scale of 1 returns before anything is stored, so hasMagnification stays false and a later
    // call may still set the values.
    if (mScaleFunc != nullptr || maxScale == 1.0f) {
        return;
    }
    // Scene files carry these values: a negative or NaN range is refused here, not left to
    // the ease's own precondition.
    if (!(range >= 0.0f) || !std::isfinite(range) || !std::isfinite(maxScale)) {
        TeskLib::logLine(
            "WARNING: ButtonGroup::setOsxParams: group \"%s\" has an invalid magnification "
            "(range %g, scale %g); left without\n",
            mId.c_str(), range, maxScale);
        return;
    }
    mRange = range;
    mMaxScale = maxScale;
    mScaleFunc.reset(new TeskLib::SmoothTransitionFunction(0.0f, range, maxScale, 1.0f));
}

bool ButtonGroup::tick() {
    SceneObject::tick();
    // Written on each tick so that members magnified when the group was disabled fall back to
    // normal size.
    if (mScaleFunc == nullptr || !mEnabled) {
        for (ButtonGizmo* button : mButtons) {
            button->setGroupScale(1.0f, 1.0f);
            button->setHighlight(0.0f);
        }
        return false;
    }
    // The active mice, read once for all members.
    TeskLib::Vector2 mice[Environment::NUM_MICE];
    int activeMice = 0;
    Environment* environment = Environment::instance();
    for (int i = 0; i < Environment::NUM_MICE; ++i) {
        Mouse* mouse = environment->getMouse(i);
        if (mouse != nullptr && mouse->isActive()) {
            mice[activeMice++] = mouse->getPosition();
        }
    }
    for (ButtonGizmo* button : mButtons) {
        // Remains when no mouse is active. A distance outside the ease's domain leaves scale 1 and
        // highlight 0.
        float d = FLT_MAX;
        for (int i = 0; i < activeMice; ++i) {
            // Copied afresh for each member: buttons may lie at different depths, where the same
            // mouse maps to different world points.
            TeskLib::Vector2 m = mice[i];
            if (button->usesCamera() && mScene != nullptr) {
                m = mScene->getCamera()->screenToWorld(m, button->getDepth());
            }
            d = std::min(d, (button->getPosition() - m).length());
        }
        float s = 1.0f;
        float highlight = 0.0f;
        if (mScaleFunc->isDefined(d)) {
            s = mScaleFunc->evaluate(d);
            // Falls linearly with distance: range 100 and distance 25 give 0.75. setOsxParams
            // accepts a range of 0, which would divide by zero without the test.
            highlight = mRange > 0.0f ? 1.0f - d / mRange : 1.0f;
        }
        button->setGroupScale(s, s);
        button->setHighlight(highlight);
    }
    return false;
}

} // namespace Tesk
