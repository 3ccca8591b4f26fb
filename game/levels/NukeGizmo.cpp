/*
 * Animates a cover over a button with one progress value, 0 for shut and 1 for open, and carries
 * three child buttons in and out of the scene with it. Opening and closing only set a direction
 * and switch the buttons that must change at once; the tick moves the progress and shows the
 * button that belongs to the end position. Drawing paints the cover only while it moves. Whether a
 * button is in a scene decides who deletes it.
 */
#include "game/levels/NukeGizmo.h"

#include "engine/core/Environment.h"
#include "engine/core/Graphics.h"
#include "engine/core/Image.h"
#include "engine/scene/ButtonGizmo.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "game/levels/LevelSounds.h"

#include <cmath>

namespace {

Tesk::ButtonGizmo* makeButton(const char* up, const char* over, float depth, const char* message,
                              Tesk::SceneObject* parent, float x, bool visible) {
    auto* button =
        new Tesk::ButtonGizmo("", Tesk::Environment::getImage(up),
                              Tesk::Environment::getImage(over), nullptr, nullptr, depth);
    button->setClickMessage(message);
    button->setClickOnPress(true);
    button->setParent(parent, false);
    button->setPosition(x, 0.0f);
    button->setVisible(visible);
    return button;
}

} // namespace

// Only the open button starts visible, which matches a progress of 0, the shut cover.
NukeGizmo::NukeGizmo(const std::string& id) : Tesk::SceneObject(id, DEPTH) {
    mButtons[CLOSE] =
        makeButton("IMAGE_GLOBAL_NUKE_COVER_DOWN", "IMAGE_GLOBAL_NUKE_COVER_DOWN_OVER", 2.0f,
                   "close_nuke_cover", this, -60.0f, false);
    mButtons[OPEN] = makeButton("IMAGE_GLOBAL_NUKE_COVER_UP", "IMAGE_GLOBAL_NUKE_COVER_OVER", 2.0f,
                                "open_nuke_cover", this, 0.0f, true);
    mButtons[NUKE] = makeButton("IMAGE_GLOBAL_NUKE_UP", "IMAGE_GLOBAL_NUKE_OVER", 3.0f,
                                "nuke_tolv_tower", this, 0.0f, false);
    mBurst = Tesk::Environment::getImage("IMAGE_GLOBAL_BURSTFADED");
    mCoverDown = Tesk::Environment::getImage("IMAGE_GLOBAL_NUKE_COVER_DOWN");
    mCoverUp = Tesk::Environment::getImage("IMAGE_GLOBAL_NUKE_COVER_UP");
}

// The copy shares the source's button pointers until remap exchanges them, so nothing may be done
// to the buttons through it before then.
NukeGizmo::NukeGizmo(const NukeGizmo& other)
    : Tesk::SceneObject(other), mBurst(other.mBurst), mCoverDown(other.mCoverDown),
      mCoverUp(other.mCoverUp) {
    for (int i = 0; i < BUTTON_COUNT; ++i) {
        mButtons[i] = other.mButtons[i];
    }
}

NukeGizmo::~NukeGizmo() {
    // A button still in a scene belongs to that scene (a copy that was never remapped points
    // at the source's buttons, which are in the source's scene).
    for (Tesk::ButtonGizmo* button : mButtons) {
        if (button != nullptr && button->getScene() == nullptr) {
            delete button;
        }
    }
}

NukeGizmo* NukeGizmo::clone(TeskLib::CloneMap* map) {
    return recordCopy(map, new NukeGizmo(*this));
}

void NukeGizmo::remap(const TeskLib::CloneMap& map) {
    Tesk::SceneObject::remap(map);
    for (Tesk::ButtonGizmo*& button : mButtons) {
        // Takes a reference to the array slot, so the clone's button replaces the source's in
        // place.
        button = remapped(map, button);
    }
}

void NukeGizmo::handleAdd(Tesk::Scene* scene) {
    Tesk::SceneObject::handleAdd(scene);
    // A scene copy adds the copied buttons itself, while this copy still points at the
    // source's: only buttons in no scene are ours to add.
    for (Tesk::ButtonGizmo* button : mButtons) {
        if (button != nullptr && button->getScene() == nullptr) {
            scene->addObject(button);
        }
    }
}

void NukeGizmo::handleRemove(Tesk::Scene* scene) {
    Tesk::SceneObject::handleRemove(scene);
    for (Tesk::ButtonGizmo* button : mButtons) {
        // A button that is in another scene or was already taken out is left alone. Those removed
        // here end up in no scene, which makes them the gizmo's to delete.
        if (button != nullptr && button->getScene() == scene && scene->hasObject(button)) {
            scene->removeObject(button);
        }
    }
}

void NukeGizmo::openCover() {
    // The exact comparison works because tick clamps the progress to exactly 1.0f. A cover that is
    // still closing gets past it and turns back from where it is.
    if (mProgress == 1.0f) {
        return;
    }
    mOpening = true;
    mClosing = false;
    // The open button goes at once, while the close button waits until tick finds the cover fully
    // open, so neither shows during the flip.
    mButtons[OPEN]->setVisible(false);
    mButtons[NUKE]->setVisible(true);
    LevelSounds::play("SOUND_GLOBAL_NUKE_COVER_OPEN", false, 1.0f, "NukeGizmo::openCover");
    LevelSounds::play("SOUND_GLOBAL_NUKE_LOOP", true, 1.0f, "NukeGizmo::openCover");
}

void NukeGizmo::closeCover() {
    if (mProgress == 0.0f) {
        return;
    }
    mClosing = true;
    mOpening = false;
    // The nuke button stays visible here; tick hides it once the cover is shut, so the burst keeps
    // turning during the closing flip.
    mButtons[CLOSE]->setVisible(false);
    LevelSounds::play("SOUND_GLOBAL_NUKE_COVER_CLOSE", false, 1.0f, "NukeGizmo::closeCover");
    LevelSounds::stop("SOUND_GLOBAL_NUKE_LOOP");
}

bool NukeGizmo::tick() {
    if (mOpening) {
        // Six steps of 0.15 give about 0.9 and the seventh passes 1, hence the clamp.
        mProgress += OPEN_STEP;
        if (mProgress >= 1.0f) {
            mOpening = false;
            mProgress = 1.0f;
            mButtons[CLOSE]->setVisible(true);
        }
    }
    if (mClosing) {
        // Five steps of 0.2 down from 1 leave a remainder of about 0.00000003 in single precision,
        // so a full closing takes a sixth step. The clamp then restores the exact 0 that
        // closeCover compares with.
        mProgress -= CLOSE_STEP;
        if (mProgress <= 0.0f) {
            mClosing = false;
            mProgress = 0.0f;
            mButtons[OPEN]->setVisible(true);
            mButtons[NUKE]->setVisible(false);
        }
    }
    return false;
}

void NukeGizmo::draw(Tesk::Graphics* graphics, Tesk::Camera* camera) {
    TeskLib::Vector2 s;
    if (!getScreenPosition(camera, &s)) {
        return;
    }
    if ((mOpening || mClosing) && mCoverDown != nullptr && mCoverUp != nullptr) {
        const float p = mProgress;
        // The flip is a change of width: at 0.3 the raised cover is drawn at 0.4 of its width, at
        // 0.75 the lowered one at half. The images change over at 0.5, where the width is zero, so
        // the switch is not seen.
        Tesk::Image* image = p > 0.5f ? mCoverDown : mCoverUp;
        graphics->pushTransform();
        graphics->preScale(std::fabs(p - 0.5f) * 2.0f, 1.0f);
        // Shifts the cover left as it opens: a 100 pixel image at progress 0.3 moves 30 pixels, in
        // full pixels because the scaling comes first.
        graphics->preTranslate(-static_cast<float>(image->getWidth()) * p, 0.0f);
        graphics->preTranslate(s.x, s.y);
        graphics->drawImage(image);
        graphics->popTransform();
    }
    if (mButtons[NUKE]->isVisible() && mBurst != nullptr) {
        const float t = Tesk::Environment::instance()->getTime();
        graphics->setColorizationEnabled(true);
        graphics->setColor(0xFFFF0000u);
        graphics->setDrawMode(Tesk::Graphics::DRAW_MODE_ADDITIVE);
        graphics->pushTransform();
        // At 20 degrees a second one turn takes 18 seconds. Turning and scaling come before the
        // move to the gizmo's position, so the burst spins in place there and not around the
        // screen's origin.
        graphics->preRotateDegrees(-20.0f * t);
        graphics->preScale(4.0f, 4.0f);
        graphics->preTranslate(s.x, s.y);
        graphics->drawImage(mBurst);
        graphics->popTransform();
        graphics->setDrawMode(Tesk::Graphics::DRAW_MODE_NORMAL);
        graphics->setColorizationEnabled(false);
    }
}
