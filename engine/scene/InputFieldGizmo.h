#pragma once
// InputFieldGizmo: a one-line text entry. While it is in a scene it listens to keyboard 0 and
// edits its text: typed characters (inserted as their code point, whatever the C library's
// locale), backspace, delete, the left and right arrows and Shift+Insert (paste). It draws a
// background image stretched to its width, the text in one bitmap font and a blinking cursor.
//
// Rules of use:
// - The font must be loaded; the font and both images are not owned.
// - Every field in a scene receives every key: keep one field per scene.
// - Home, End, Return, Escape and the function keys are left to the screen's own key handling.
// - A typed character is inserted only when the font has a glyph for it, it is not one of the
//   invalid characters and the text is shorter than the maximum length (no limit unless set).
// - A copy keeps the text, cursor, colour, width, images, maximum length, invalid characters
//   and text indent.
#include "engine/core/KeyboardListener.h"
#include "engine/core/UString.h"
#include "engine/scene/SceneObject.h"

#include <cstdint>

namespace Tesk {

class Font;
class Image;

class InputFieldGizmo : public SceneObject, public KeyboardListener {
public:
    InputFieldGizmo(const std::string& id, Font* font, Image* backgroundImage, Image* cursorImage,
                    int width, float depth);
    ~InputFieldGizmo() override;

    InputFieldGizmo* clone(TeskLib::CloneMap* map) override;
    void draw(Graphics* graphics, Camera* camera) override;
    // Register with and unregister from keyboard 0, and nothing else.
    void handleAdd(Scene* scene) override;
    void handleRemove(Scene* scene) override;

    void keyUp(unsigned int character, int keyCode, int modifiers) override;
    void keyDown(unsigned int character, int keyCode, int modifiers) override;

    // Cut to the maximum length; the cursor goes to the end.
    void setText(const UString& text);
    const UString& getText() const { return mText; }
    // Cuts a longer text; the cursor is not moved (but never left beyond the text).
    void setMaxLength(int maxLength);
    int getMaxLength() const { return mMaxLength; }
    void setInvalidChars(const UString& chars) { mInvalidChars = chars; }
    const UString& getInvalidChars() const { return mInvalidChars; }
    void setTextIndent(int pixels) { mTextIndent = pixels; }
    int getTextIndent() const { return mTextIndent; }
    void setTextColor(uint32_t argb) { mTextColor = argb; }
    uint32_t getTextColor() const { return mTextColor; }
    void setWidth(int pixels) { mWidth = pixels; }
    int getWidth() const { return mWidth; }
    int getCursor() const { return mCursor; }

protected:
    InputFieldGizmo(const InputFieldGizmo& other);
    // Whether a typed code point is one the field takes (its font has it, it is not refused),
    // room aside.
    bool takesCharacter(unsigned int character) const;

private:
    void drawBackground(Graphics* graphics);

    UString mText;
    Font* mFont;
    uint32_t mTextColor;
    Image* mBackgroundImage;
    Image* mCursorImage;
    int mWidth;
    int mCursor;
    int mMaxLength;
    int mTextIndent;
    UString mInvalidChars;
};

} // namespace Tesk
