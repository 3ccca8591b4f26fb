#pragma once
// NukeEffect: the tower's blast, a full-screen flash that fades out over DURATION seconds of
// environment time, with the blast sound and an earthquake of the current level at its first
// tick. It counts as a running undo effect (GameServices::beginUndoEffect) from its first tick
// until it finishes, and when it goes before that (the level left mid-blast) its destructor
// ends the count, so the counter always returns to where it was.
//
// Rules of use: made with new and added to the tower level's scene, which deletes it when it
// finishes. Transient: a copy of the scene leaves it out (a copy would count a second effect).
// The flash is the image "IMAGE_GLOBAL_UNDO_BG".
// Main thread only.
#include "engine/scene/SceneObject.h"

namespace Tesk {
class Image;
}

class NukeEffect : public Tesk::SceneObject {
public:
    static constexpr float DURATION = 1.5f;
    static constexpr float QUAKE_STRENGTH = 30.0f;

    NukeEffect();
    ~NukeEffect() override;
    NukeEffect& operator=(const NukeEffect&) = delete;

    bool tick() override;
    void draw(Tesk::Graphics* graphics, Tesk::Camera* camera) override;
    void cancel() override {}

    float getStartTime() const { return mStartTime; }
    // The grey level of the flash at `now` (0 to 127).
    int flashGrey(float now) const;

private:
    NukeEffect(const NukeEffect&) = delete;

    Tesk::Image* mFlashImage = nullptr;
    float mStartTime = -1.0f;
    bool mCounting = false;
};
