#pragma once
// WorldController: the screen handler of the world map. It takes no input of its own (every
// event goes on to the controller's default hover and click handling, which clicks the map's
// buttons) and acts on the messages of the world map's buttons and of the profile dialogs:
// entering an island or the tower level, quitting, the credits, the island and corporation
// title displays, and choosing, creating and deleting profiles.
//
// Rules of use: owned by the game's controller, which forwards every messenger message to it
// while the world map is shown. It remembers one thing: an island clicked while no profile
// existed (entered once the new profile is made), kept across state changes until used or
// reset. Reaches the game through Zav::instance. Main thread only.
#include "game/core/ControllerBuddy.h"

class WorldController : public ControllerBuddy {
public:
    static constexpr int NO_ISLAND = -1;
    // The fade-out of the music before a screen change.
    static constexpr float MUSIC_FADE_SECONDS = 1.0f;

    WorldController() = default;

    void messageReceived(const std::string& message, TeskLib::MessageSource* source,
                         void* data) override;
    void tick() override {}
    void reset() override { mPendingIsland = NO_ISLAND; }
    bool onMouseMove(Tesk::Mouse*, TeskLib::Vector2&) override { return true; }
    bool onMouseDown(Tesk::Mouse*, TeskLib::Vector2&, int, int) override { return true; }
    bool onMouseUp(Tesk::Mouse*, TeskLib::Vector2&, int, int) override { return true; }
    bool onKeyDown(unsigned int, int) override { return true; }
    bool onKeyUp(unsigned int, int) override { return true; }

    // Islands are 0 to 4; any other index (the sixth island's button) is ignored. With a current
    // profile: the chapter change to the island. Without one: the island waits for the new
    // profile and the new-profile dialog opens.
    void goToIsland(int island, bool transitionIn, bool transitionOut);
    int getPendingIsland() const { return mPendingIsland; }

    // The slot number of a dialog button's "id" parameter; -1 when missing or not a slot.
    static int slotOf(const void* data);

private:
    void leaveWorld();
    void refreshWorld();

    int mPendingIsland = NO_ISLAND;
};
