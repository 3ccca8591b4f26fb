/*
 * Hands the held effect to the current level's scene when the step applies.
 */
#include "game/effects/EffectLauncher.h"

#include "engine/scene/Scene.h"
#include "game/core/CurrentLevel.h"
#include "game/core/LevelServices.h"
#include "game/effects/Effect.h"

EffectLauncher::~EffectLauncher() {
    delete mEffect;
}

void EffectLauncher::apply() {
    LevelServices* level = currentLevel();
    Tesk::Scene* scene = level != nullptr ? level->getScene() : nullptr;
    if (scene != nullptr && mEffect != nullptr) {
        scene->addObject(mEffect);
        // Nulled so the destructor cannot delete what the scene now owns.
        mEffect = nullptr;
    }
}
