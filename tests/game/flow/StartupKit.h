#pragma once
// The factories the game's start-up makes (Zav::initSystems) for window tests that drive Zav
// with a real game folder, in the start-up's order. Rules of use: call after Zav::create and
// with the folder's resource groups loaded; the player profiles (made first by the start-up) and
// the islands are left to the test, which makes them where it needs them. Zav::destroy deletes
// every factory made here, so the test never destroys them itself.
#include "game/balls/BallFactory.h"
#include "game/balls/RendererFactory.h"
#include "game/core/MaterialFactory.h"
#include "game/effects/AnimationFactory.h"
#include "game/effects/EffectsFactory.h"
#include "game/effects/MovieFactory.h"
#include "game/levels/LevelFactory.h"
#include "game/levels/SceneFactory.h"

namespace gameflow {

inline void createStartupFactories() {
    LevelFactory::create();
    SceneFactory::init();
    AnimationFactory::init();
    BallFactory::init();
    RendererFactory::create();
    MovieFactory::init();
    MaterialFactory::init("properties/materials.xml");
    EffectsFactory::init("properties/fx.xml");
}

} // namespace gameflow
