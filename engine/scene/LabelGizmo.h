#pragma once
// LabelGizmo: the engine's text label. Shows a text in one bitmap font with numbered arguments
// substituted for the placeholders "{0}" to "{9}", word wrapping at a pixel width, explicit line
// breaks ("|", escaped as "\|"), per-line horizontal alignment (0 left, 1 centred, 2 right),
// vertical alignment of the block (0 top, 1 centred, 2 bottom), a colour, a scale and the scene
// object's rotation.
//
// Rules of use:
// - The font must be loaded when the label is made; the label does not own it.
// - The label lays itself out again when its source text, an argument or its wrap width changes
//   and when its text is read; alignment, colour and scale take effect at the next draw (a new
//   scale changes the wrapping only at the next layout).
// - Drawing a label that uses the camera needs the camera.
// - A copy keeps the source text and the arguments (copies of a level scene for undo show the
//   same texts).
#include "engine/core/UString.h"
#include "engine/scene/SceneObject.h"

#include <cstdint>
#include <list>
#include <map>

namespace Tesk {

class Font;

class LabelGizmo : public SceneObject {
public:
    enum HAlign { ALIGN_LEFT = 0, ALIGN_CENTER = 1, ALIGN_RIGHT = 2 };
    enum VAlign { ALIGN_TOP = 0, ALIGN_MIDDLE = 1, ALIGN_BOTTOM = 2 };

    LabelGizmo(const std::string& id, Font* font, float depth);
    ~LabelGizmo() override = default;

    LabelGizmo* clone(TeskLib::CloneMap* map) override;
    void draw(Graphics* graphics, Camera* camera) override;
    // Draws at a screen position (the label's own position and camera are not consulted).
    void drawAt(Graphics* graphics, float x, float y);

    void setText(const UString& text);
    // The text as shown, arguments substituted.
    const UString& getText();
    const UString& getSourceText() const { return mSourceText; }
    void setArgument(int n, const UString& value);
    UString getArgument(int n) const;
    void setWrapWidth(int pixels);
    int getWrapWidth() const { return mWrapWidth; }
    void setAlignment(int hAlign, int vAlign) {
        mHAlign = hAlign;
        mVAlign = vAlign;
    }
    int getHAlign() const { return mHAlign; }
    int getVAlign() const { return mVAlign; }
    void setColor(uint32_t argb) { mColor = argb; }
    uint32_t getColor() const { return mColor; }
    void setScale(float scale) { mScale = scale; }
    float getScale() const { return mScale; }
    Font* getFont() const { return mFont; }

    const std::list<UString>& getLines() const { return mLines; }
    // The widest line times the scale, truncated; 0 without lines.
    int getWidth() const;
    int getHeight() const;

protected:
    LabelGizmo(const LabelGizmo& other);

private:
    void layout();
    void substitute();
    void breakLines();

    UString mText;
    UString mSourceText;
    std::map<int, UString> mArguments;
    std::list<UString> mLines;
    Font* mFont;
    uint32_t mColor;
    int mWrapWidth;
    int mHAlign;
    int mVAlign;
    float mScale;
};

} // namespace Tesk
