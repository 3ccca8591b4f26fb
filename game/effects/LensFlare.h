#pragma once
// LensFlare: a short flash of the shared flare image "IMAGE_GLOBAL_FLARE" at the object's
// position, drawn additively. It waits `delay` seconds after its first tick, then for `duration`
// seconds grows to `size` pixels wide (at two thirds of the time) and shrinks a little while
// spinning `spin` turns per second and fading; then it finishes and its scene deletes it. It
// follows the real clock, so it runs on while the game's time is scaled or stopped.
// Transient: never copied with its scene.
#include "engine/scene/SceneObject.h"

namespace Tesk {
class Image;
}

class LensFlare : public Tesk::SceneObject {
public:
    LensFlare(const std::string& id, float duration, float spin, float size, float depth,
              float delay);

    bool tick() override;
    void draw(Tesk::Graphics* graphics, Tesk::Camera* camera) override;

    // Real-clock seconds at which it starts shining; -1 until the first tick.
    float getStart() const { return mStart; }

private:
    Tesk::Image* mImage;
    float mStart;
    float mDuration;
    float mSpin;
    float mSize;
    float mDelay;
};
