#include "game/flow/ControllerHandlers.h"

#include "game/core/ControllerBuddy.h"

std::unique_ptr<ControllerBuddy> makeLevelHandler(Controller*) {
    return nullptr;
}

std::unique_ptr<ControllerBuddy> makeIslandHandler(Controller*) {
    return nullptr;
}

std::unique_ptr<ControllerBuddy> makeWorldHandler(Controller*) {
    return nullptr;
}
