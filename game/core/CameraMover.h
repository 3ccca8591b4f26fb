#pragma once
// CameraMover: a Mover of a scene's camera that also eases the camera's zoom, from the zoom it
// has on the step's first tick (scale over base zoom) to the target zoom, over the same frames.
// Each tick moves first, then sets the zoom for the frame index the move reached (so the zoom
// is on its target on the finishing tick), then, unless the game is in its LEVEL state (where
// the level keeps the camera in bounds), lets the scene fit the camera (updateCamera, ignoring
// the extents). Cancelling does nothing. Flagged delete-when-finished.
//
// Rules of use: the scene must have a camera and outlive the step or see its script cancelled
// first; the environment must have a renderer (the camera scale reads the screen size).
#include "game/core/Mover.h"

namespace Tesk {
class Scene;
}

class CameraMover : public Mover {
public:
    CameraMover(Tesk::Scene* scene, float x, float y, float seconds, float zoom);
    ~CameraMover() override;

    bool tick() override;

private:
    Tesk::Scene* mScene;
    float mTargetZoom;
    std::unique_ptr<TeskLib::Function> mZoom;
};
