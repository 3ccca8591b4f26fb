#pragma once
// MomTicker: a step of the game model's parallel set that ticks MOM's window every fixed update
// while the window is in a scene. The level stands still then (its scene is not ticked), so the
// window's own timing needs this. It finishes as soon as the window leaves its scene.
//
// Rules of use: the window must outlive the step (the main game object keeps it for the game
// and takes it out of its scene before the model goes).
#include "engine/lib/Tickable.h"

class MomGizmo;

class MomTicker : public TeskLib::Tickable {
public:
    explicit MomTicker(MomGizmo* mom);
    bool tick() override;

private:
    MomGizmo* mMom;
};
