#pragma once
// ScreenSize: the screen in virtual pixels and the interface inset, as the HUD, the dialogs, the
// time bugs, the tank and the mother lay themselves out. Without graphics (a tool, a headless
// test) it is the design screen: DESIGN_WIDTH by DESIGN_HEIGHT with no inset, so layout code
// never needs to ask whether a window exists.
#include "engine/core/Graphics.h"

struct ScreenSize {
    // The narrowest virtual viewport, the size the game's screens are drawn for.
    static constexpr float DESIGN_WIDTH = float(Tesk::Graphics::MIN_VIRTUAL_WIDTH);
    static constexpr float DESIGN_HEIGHT = float(Tesk::Graphics::VIRTUAL_HEIGHT);

    float width = DESIGN_WIDTH;
    float height = DESIGN_HEIGHT;
    float inset = 0.0f;

    // The current environment's screen and inset, or the design screen without graphics.
    static ScreenSize current();
};
