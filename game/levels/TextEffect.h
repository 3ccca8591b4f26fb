#pragma once
// TextEffect: an animated text label that lives as long as its keyframe animation (the "!" over
// a ball that wakes, counters over the exit). The level keeps its running text effects in a
// list, ticks them and deletes the finished ones.
//
// Rules of use:
// - The scene is not owned and must outlive the effect or see it cancelled first; the label is
//   added to the scene on the first tick and taken out again by cancel or the destructor.
// - The animation is owned (handed to the label on the first tick); a null animation makes an
//   effect that finishes at its first tick without showing anything. The font may be null
//   (nothing is drawn).
// - Times are the environment's unpaused clock: a text effect plays on while the game's time
//   scale is 0.
#include "engine/core/UString.h"
#include "engine/lib/Tickable.h"

#include <cstdint>

namespace Tesk {
class Font;
class Scene;
} // namespace Tesk
class ImageAnimation;
class LabelGizmo;

class TextEffect : public TeskLib::Tickable {
public:
    // rotation in degrees; maxWidth <= 0 is no limit.
    TextEffect(Tesk::Scene* scene, Tesk::Font* font, const Tesk::UString& text,
               ImageAnimation* animation, bool loop, float x, float y, float scale, float maxWidth,
               float rotation);
    ~TextEffect() override;
    TextEffect(const TextEffect&) = delete;
    TextEffect& operator=(const TextEffect&) = delete;

    bool tick() override;
    // Takes the label out of the scene and deletes it; the effect is done. Once only.
    void cancel() override;

    // Breaks the text into lines at most `width` screen pixels wide at the effect's scale, where
    // the constructor shrank it to fit: only a single word wider than that still shrinks it.
    void wrapAt(float width);
    // The text's height on the screen in pixels at the effect's scale (its animation aside).
    float getScreenHeight() const;

    void setColor(uint32_t argb);
    LabelGizmo* getLabel() const { return mLabel; }
    bool isDone() const { return mDone; }

private:
    Tesk::Scene* mScene;
    LabelGizmo* mLabel;
    ImageAnimation* mAnimation; // owned until handed to the label
    float mScale;               // as asked for, before any shrinking to fit
    float mStartTime;
    bool mDone;
};
