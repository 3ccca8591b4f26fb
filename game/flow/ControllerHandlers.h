#pragma once
// The game controller's three screen handlers (level, island map, world map), made in one
// place so that the controller does not depend on their classes. Each may return null: the
// controller then gives that screen's events its default handling and skips the handler's
// messages, ticks and resets.
#include <memory>

class Controller;
class ControllerBuddy;

// The controller passed in owns the handler made and outlives it.
std::unique_ptr<ControllerBuddy> makeLevelHandler(Controller* controller);
std::unique_ptr<ControllerBuddy> makeIslandHandler(Controller* controller);
std::unique_ptr<ControllerBuddy> makeWorldHandler(Controller* controller);
