#pragma once
// IslandController: the screen handler of the island map. It takes no input of its own (every
// event also goes to the controller's default hover and click handling) and turns the island
// screen's button messages into game-model scripts: "zoomout" back to the world map, "pl_<id>"
// play a level, "ss_<id>"/"hs_<id>" the level's information popup, "zavcorp_from_island" the
// tower level, "pm_<movie>" a cut-scene, "hidedeliverancepopup" closes that popup.
//
// Rules of use: owned by the game's controller, which forwards messages and events to it while
// the island map is shown; it keeps no state. Reaches the game through Zav::instance. Main
// thread only.
#include "game/core/ControllerBuddy.h"

class IslandController : public ControllerBuddy {
public:
    IslandController() = default;

    void messageReceived(const std::string& message, TeskLib::MessageSource* source,
                         void* data) override;
    void tick() override {}
    void reset() override {}
    bool onMouseMove(Tesk::Mouse*, TeskLib::Vector2&) override { return true; }
    bool onMouseDown(Tesk::Mouse*, TeskLib::Vector2&, int, int) override { return true; }
    bool onMouseUp(Tesk::Mouse*, TeskLib::Vector2&, int, int) override { return true; }
    bool onKeyDown(unsigned int, int) override { return true; }
    bool onKeyUp(unsigned int, int) override { return true; }

    // The tower level the corporation buttons lead to for the current profile and chapter.
    static const char* towerLevel();

private:
    static void playLevel(const std::string& levelId);
};
