/*
 * Overwrites the design-size defaults only when an environment with graphics exists; existence is
 * tested first, before the instance is used.
 */
#include "game/core/ScreenSize.h"

#include "engine/core/Environment.h"

ScreenSize ScreenSize::current() {
    ScreenSize size;
    if (Tesk::Environment::exists() && Tesk::Environment::instance()->getGraphics() != nullptr) {
        size.width = float(Tesk::Environment::getScreenWidth());
        size.height = float(Tesk::Environment::getScreenHeight());
        size.inset = float(Tesk::Environment::instance()->getUiInset());
    }
    return size;
}
