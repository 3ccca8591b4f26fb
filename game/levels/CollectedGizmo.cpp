/*
 * Builds four labels whenever the counter joins a scene and deletes them when it leaves, so a null
 * first label tells updateCount, layout and draw that there is nothing to work on. The count and
 * the colour come from the current level, while the required number on show is fixed at
 * construction. ballCollected starts the swell, tick shrinks it and draw applies it to the
 * collected number alone.
 */
#include "game/levels/CollectedGizmo.h"

#include "engine/core/Environment.h"
#include "engine/core/Graphics.h"
#include "engine/core/ResourceManager.h"
#include "game/core/GameServices.h"
#include "game/core/LevelServices.h"
#include "game/effects/LabelGizmo.h"

namespace {

LevelServices* currentLevel() {
    return GameServices::exists() ? GameServices::instance()->getCurrentLevelModel() : nullptr;
}

Tesk::UString number(int n) {
    return Tesk::UString::format("%d", n);
}

} // namespace

CollectedGizmo::CollectedGizmo(int required)
    : Tesk::SceneObject("", 0.0f), mRequired(required), mSwell(1.0f), mLabels() {
    setTransient(true);
    setUseCamera(0);
    setTopLayer(true);
}

// The labels are not taken over, since each counter deletes its own; the copy gets a set when it
// is added to a scene.
CollectedGizmo::CollectedGizmo(const CollectedGizmo& other)
    : Tesk::SceneObject(other), mRequired(other.mRequired), mSwell(1.0f), mLabels() {
}

CollectedGizmo::~CollectedGizmo() {
    deleteLabels();
}

CollectedGizmo* CollectedGizmo::clone(TeskLib::CloneMap* map) {
    // Transient, so the scene object's recordCopy (which refuses transient objects) is not used:
    // only the level copy clones the counter, on purpose.
    CollectedGizmo* copy = new CollectedGizmo(*this);
    if (map != nullptr) {
        (*map)[this] = copy;
    }
    return copy;
}

void CollectedGizmo::deleteLabels() {
    // The loop takes references so that the array entries themselves become null. The destructor
    // can then run after handleRemove without deleting a label twice.
    for (LabelGizmo*& label : mLabels) {
        delete label;
        label = nullptr;
    }
}

void CollectedGizmo::handleAdd(Tesk::Scene* scene) {
    Tesk::SceneObject::handleAdd(scene);
    // Clears labels left from an earlier add, which the loop below would otherwise overwrite and
    // leak.
    deleteLabels();
    Tesk::ResourceManager* resources = Tesk::Environment::instance()->getResourceManager();
    Tesk::Font* big = resources->getFont("FONT_OUTLINE_26");
    Tesk::Font* small = resources->getFont("FONT_OUTLINE_18");
    LevelServices* level = currentLevel();
    // The requirement may already be met or passed when the counter is added, hence >= here, where
    // ballCollected tests for equality.
    uint32_t color = level != nullptr && level->getBallsCollected() >= level->getBallsRequired()
                         ? MET_COLOR
                         : DIM_COLOR;
    // The first text stays empty because updateCount fills it in once the label exists.
    const Tesk::UString texts[LABEL_COUNT] = {Tesk::UString(), resources->getString("LABEL_OF"),
                                              number(mRequired),
                                              resources->getString("LABEL_COLLECTED")};
    for (int i = 0; i < LABEL_COUNT; ++i) {
        // Indices 0 and 2 are the numbers and take the larger font; 1 and 3 are the words.
        LabelGizmo* label = new LabelGizmo("", i % 2 == 0 ? big : small, 0.0f, 0.0f);
        label->setTransient(true);
        label->setUseCamera(0);
        label->setParent(this, false);
        label->setTopLayer(true);
        label->setAlignment(2, 2);
        label->setColor(color);
        label->setText(texts[i]);
        mLabels[i] = label;
    }
    updateCount();
    layout();
}

void CollectedGizmo::handleRemove(Tesk::Scene* scene) {
    deleteLabels();
    Tesk::SceneObject::handleRemove(scene);
}

void CollectedGizmo::updateCount() {
    if (mLabels[COLLECTED] == nullptr) {
        return;
    }
    LevelServices* level = currentLevel();
    mLabels[COLLECTED]->setText(number(level != nullptr ? level->getBallsCollected() : 0));
}

void CollectedGizmo::ballCollected() {
    updateCount();
    LevelServices* level = currentLevel();
    if (level == nullptr) {
        return;
    }
    int required = level->getBallsRequired();
    int collected = level->getBallsCollected();
    // With 10 required, the tenth ball whitens the labels and the eleventh starts the swell.
    if (collected == required) {
        for (LabelGizmo* label : mLabels) {
            if (label != nullptr) {
                label->setColor(MET_COLOR);
            }
        }
    } else if (collected > required) {
        mSwell = OVERFLOW_SWELL;
    }
}

void CollectedGizmo::layout() {
    if (mLabels[COLLECTED] == nullptr) {
        return;
    }
    const int inset = Tesk::Environment::instance()->getUiInset();
    float x = float(Tesk::Environment::getScreenWidth() - 100 - inset);
    const float y = float(Tesk::Environment::getScreenHeight() - inset);
    mLabels[WORD]->setPosition(x, y);
    // Labels are right-aligned, so each width plus the gap gives the next right edge: on an 800
    // pixel wide screen without inset, a 90 pixel word ends at 700 and the required number at 604.
    // The collected number is placed last, so it can gain digits leftwards without a new layout.
    x -= float(mLabels[WORD]->getWidth() + 6);
    mLabels[REQUIRED]->setPosition(x, y + 4);
    x -= float(mLabels[REQUIRED]->getWidth() + 6);
    mLabels[OF]->setPosition(x, y);
    x -= float(mLabels[OF]->getWidth() + 6);
    mLabels[COLLECTED]->setPosition(x, y + 4);
}

bool CollectedGizmo::tick() {
    if (mSwell > 1.0f) {
        // Removes 5% of the excess over 1 per tick: 1.5 becomes 1.475, then about 1.451.
        mSwell = (mSwell - 1.0f) * 0.95f + 1.0f;
    }
    return false;
}

void CollectedGizmo::draw(Tesk::Graphics* graphics, Tesk::Camera* camera) {
    if (!isVisible() || mLabels[COLLECTED] == nullptr) {
        return;
    }
    for (int i = 0; i < LABEL_COUNT; ++i) {
        graphics->pushTransform();
        if (i == COLLECTED) {
            graphics->preScale(mSwell, mSwell);
        }
        mLabels[i]->draw(graphics, camera);
        graphics->popTransform();
    }
}
