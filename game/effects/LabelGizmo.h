#pragma once
// LabelGizmo: the game's text label (not the engine's Tesk::LabelGizmo). A scene object that
// shows a multi-line text in one bitmap font: line breaks written as "|" (escaped "\|" is no
// break), word wrapping at a pixel width, per-line horizontal alignment (0 left, 1 centred,
// 2 right), vertical alignment of the block (0 top, 1 centred, 2 bottom), a colour, a rotation
// of each line, and an optional keyframe animation that tints, fades, scales and moves the
// text and fires sound cues. Cut-scene text actors, counters, the loading screen and text
// effects use it.
//
// Rules of use:
// - The font is not owned; without a font (or with one not loaded) nothing is measured or
//   drawn.
// - The wrap width takes effect at the next setText with a different text: set it first.
// - The animation runs on the environment's unpaused clock from the moment it is attached, so
//   it keeps playing while the game's time scale is 0. A second setAnimation replaces (and
//   deletes) the first.
// - `scale` is public (text effects set it) and applies only while an animation is attached.
#include "engine/core/UString.h"
#include "engine/scene/SceneObject.h"

#include <cstdint>
#include <list>
#include <string>

namespace Tesk {
class Font;
}
class ImageAnimation;

class LabelGizmo : public Tesk::SceneObject {
public:
    // rotation in degrees, applied to each line.
    LabelGizmo(const std::string& id, Tesk::Font* font, float depth, float rotation);
    ~LabelGizmo() override;
    LabelGizmo& operator=(const LabelGizmo&) = delete;

    // A new label with the scene-object part, font, colour, wrap width, alignments, animation
    // (a new player on the same record, same start) and text; scale 1 and rotation 0.
    LabelGizmo* clone(TeskLib::CloneMap* map) override;
    void remap(const TeskLib::CloneMap& map) override;
    void draw(Tesk::Graphics* graphics, Tesk::Camera* camera) override;
    // Draws with the first line's origin at a screen position.
    void drawAt(Tesk::Graphics* graphics, float x, float y);

    // Stores and wraps a text that differs from the current one; an equal text does nothing.
    void setText(const Tesk::UString& text);
    const Tesk::UString& getText() const { return mText; }
    Tesk::Font* getFont() const { return mFont; }
    void setWrapWidth(int pixels) { mWrapWidth = pixels; }
    int getWrapWidth() const { return mWrapWidth; }
    void setAlignment(int hAlign, int vAlign) {
        mHAlign = hAlign;
        mVAlign = vAlign;
    }
    void setColor(uint32_t argb) { mColor = argb; }
    uint32_t getColor() const { return mColor; }
    void setAnimation(ImageAnimation* animation);
    ImageAnimation* getAnimation() const { return mAnimation; }
    float getAnimationStart() const { return mAnimationStart; }
    const std::list<Tesk::UString>& getLines() const { return mLines; }

    // The widest line in font pixels; 0 without lines.
    int getWidth() const;
    // Font height + line spacing x (lines - 1).
    int getHeight() const;

    float scale = 1.0f;

private:
    LabelGizmo(const LabelGizmo& other);
    void wrap();
    int widthOf(const Tesk::UString& text) const;

    Tesk::UString mText;
    std::list<Tesk::UString> mLines;
    Tesk::Font* mFont;
    uint32_t mColor = 0xFFFFFFFFu;
    int mWrapWidth = -1;
    int mHAlign = 0;
    int mVAlign = 0;
    ImageAnimation* mAnimation = nullptr;
    float mAnimationStart = 0.0f;
    float mLastDrawTime = 0.0f;
    float mRotation;
};
