#pragma once
// VisibilitySetter: a one-shot script step that shows or hides the object with an id in a scene;
// an id the scene lacks does nothing. The scene must outlive the script or see it cancelled
// first.
#include "game/core/OneShotStep.h"

#include <string>

namespace Tesk {
class Scene;
}

class VisibilitySetter : public OneShotStep {
public:
    VisibilitySetter(Tesk::Scene* scene, const std::string& id, bool visible)
        : mScene(scene), mId(id), mVisible(visible) {}

protected:
    void apply() override;

private:
    Tesk::Scene* mScene;
    std::string mId;
    bool mVisible;
};
