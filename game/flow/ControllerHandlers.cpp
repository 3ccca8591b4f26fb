/*
 * Names the concrete handler classes in one place; callers of the three functions see only
 * ControllerBuddy.
 */
#include "game/flow/ControllerHandlers.h"

#include "game/core/ControllerBuddy.h"
#include "game/flow/IslandController.h"
#include "game/flow/LevelController.h"
#include "game/flow/WorldController.h"
#include "game/flow/ZavLevelFlow.h"

// The controller argument is unused here and in the two functions below, so the handlers get no
// pointer to their owner from them.
std::unique_ptr<ControllerBuddy> makeLevelHandler(Controller*) {
    return std::make_unique<LevelController>(std::make_unique<ZavLevelFlow>());
}

std::unique_ptr<ControllerBuddy> makeIslandHandler(Controller*) {
    return std::make_unique<IslandController>();
}

std::unique_ptr<ControllerBuddy> makeWorldHandler(Controller*) {
    return std::make_unique<WorldController>();
}
