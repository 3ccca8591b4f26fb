#pragma once
// UndoEffect: the undo overlay. Added to the game model's overlay scene; its first tick performs
// the undo of the clicked time bug (none: only the look, as when going online or choosing a
// profile), plays "SOUND_GLOBAL_UNDO" and drops the game's time scale to 0.016, from which each
// later tick raises it by 0.016 until it is exactly 1.0 (the 63rd tick); then the overlay ends.
// It draws a full-screen flash of "IMAGE_GLOBAL_UNDO_BG" that fades as time speeds up.
//
// Rules of use:
// - Made while the main game object exists; the overlay scene owns and deletes it.
// - It brackets itself with the game model's undo-effect counter from its first tick to its
//   last; cancelled or deleted before its last tick it ends the bracket itself, so the counter
//   never stays raised by an overlay that is gone. A cancel while the undo is still pending
//   performs it at once; the time scale is left as it is.
// - The time bug is not owned and is forgotten once the undo is performed (the undo deletes it).
// - Main thread only.
#include "engine/scene/SceneObject.h"

namespace Tesk {
class Image;
}
class Model;
class TimeBug;

class UndoEffect : public Tesk::SceneObject {
public:
    static constexpr float STEP = 0.016f;
    static constexpr const char* IMAGE_ID = "IMAGE_GLOBAL_UNDO_BG";
    static constexpr const char* SOUND_ID = "SOUND_GLOBAL_UNDO";

    explicit UndoEffect(TimeBug* bug);
    ~UndoEffect() override;

    bool tick() override;
    void draw(Tesk::Graphics* graphics, Tesk::Camera* camera) override;
    void cancel() override;

private:
    UndoEffect(const UndoEffect&) = delete;
    UndoEffect& operator=(const UndoEffect&) = delete;

    void performUndo();
    void endBracket();

    bool mPending;
    TimeBug* mBug;
    // Between the first tick and the end of the overlay (its share of the counter).
    bool mCounted;
    Model* mModel;
    Tesk::Image* mImage;
};
