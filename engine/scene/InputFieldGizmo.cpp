/*
 * Edits one line of text from key events and draws it around the object's screen position. The
 * text, the cursor and the maximum length are shared state: the setters and keyDown keep the
 * cursor between 0 and the text length, and the text no longer than the maximum. The key handling
 * relies on that and does not check it again. Keys arrive only between handleAdd and handleRemove,
 * while drawing reads the same state and changes none of it.
 */
#include "engine/scene/InputFieldGizmo.h"

#include "engine/core/Clipboard.h"
#include "engine/core/Environment.h"
#include "engine/core/Font.h"
#include "engine/core/Graphics.h"
#include "engine/core/Image.h"
#include "engine/core/Keyboard.h"
#include "engine/lib/TeskAssert.h"

#include <climits>
#include <cmath>

namespace Tesk {

InputFieldGizmo::InputFieldGizmo(const std::string& id, Font* font, Image* backgroundImage,
                                 Image* cursorImage, int width, float depth)
    : SceneObject(id, depth), mFont(font), mTextColor(0xFFFFFFFFu),
      mBackgroundImage(backgroundImage), mCursorImage(cursorImage), mWidth(width), mCursor(0),
      mMaxLength(INT_MAX), mTextIndent(0) {
    TESK_ASSERT(font->isLoaded());
}

// The listener base starts afresh, so a copy hears no keys until handleAdd registers it with the
// keyboard.
InputFieldGizmo::InputFieldGizmo(const InputFieldGizmo& other)
    : SceneObject(other), KeyboardListener(), mFont(other.mFont), mTextColor(other.mTextColor),
      mBackgroundImage(other.mBackgroundImage), mCursorImage(other.mCursorImage),
      mWidth(other.mWidth), mCursor(0), mMaxLength(other.mMaxLength),
      mTextIndent(other.mTextIndent), mInvalidChars(other.mInvalidChars) {
    // mMaxLength is already set here, which setText needs for its cut. It also puts the cursor at
    // the end, so the source's cursor can only be restored afterwards, and only when it lies
    // further left.
    setText(other.mText);
    if (other.mCursor < mCursor) {
        mCursor = other.mCursor;
    }
}

InputFieldGizmo::~InputFieldGizmo() = default;

InputFieldGizmo* InputFieldGizmo::clone(TeskLib::CloneMap* map) {
    // Scene::clone asserts that the map leads from this object to the returned copy, so the new
    // object goes through recordCopy instead of being returned directly.
    return recordCopy(map, new InputFieldGizmo(*this));
}

void InputFieldGizmo::handleAdd(Scene* scene) {
    SceneObject::handleAdd(scene);
    Keyboard* keyboard = Environment::instance()->getKeyboard(0);
    if (keyboard != nullptr) {
        keyboard->addListener(this);
    }
}

void InputFieldGizmo::handleRemove(Scene* scene) {
    SceneObject::handleRemove(scene);
    Keyboard* keyboard = Environment::instance()->getKeyboard(0);
    if (keyboard != nullptr) {
        keyboard->removeListener(this);
    }
}

void InputFieldGizmo::setText(const UString& text) {
    mText = text.length() > mMaxLength ? text.substr(0, mMaxLength) : text;
    mCursor = mText.length();
}

void InputFieldGizmo::setMaxLength(int maxLength) {
    // A negative limit counts as 0, which empties the text and refuses all further input.
    mMaxLength = maxLength < 0 ? 0 : maxLength;
    if (mText.length() > mMaxLength) {
        mText = mText.substr(0, mMaxLength);
    }
    // Left past the end, the cursor would make the next edit work outside the text.
    if (mCursor > mText.length()) {
        mCursor = mText.length();
    }
}

void InputFieldGizmo::keyUp(unsigned int, int, int) {
}

void InputFieldGizmo::keyDown(unsigned int character, int keyCode, int modifiers) {
    // Taken before any edit; the cases below compare against the length the text had when the key
    // arrived.
    const int length = mText.length();
    switch (keyCode) {
    case KEY_BACKSPACE:
        if (mCursor > 0) {
            // Removes the character left of the cursor, so the cursor steps back with it.
            // KEY_DELETE removes the one to the right and leaves the cursor where it is.
            mText.erase(mCursor - 1, 1);
            --mCursor;
        }
        break;
    case KEY_DELETE:
        if (mCursor < length) {
            mText.erase(mCursor, 1);
        }
        break;
    case KEY_LEFT:
        if (mCursor > 0) {
            --mCursor;
        }
        break;
    case KEY_RIGHT:
        if (mCursor < length) {
            ++mCursor;
        }
        break;
    case KEY_INSERT:
        // Shift must be the only modifier: any other combination with Insert does nothing.
        if (modifiers == MOD_SHIFT) {
            UString paste = getClipboardText();
            // Never negative, because the text is kept within the maximum. With a maximum of 10
            // and 7 characters present, room is 3, so a paste of 5 is cut to its first 3 and the
            // cursor moves on by 3.
            int room = mMaxLength - length;
            if (paste.length() > room) {
                paste = paste.substr(0, room);
            }
            mText.insert(mCursor, paste);
            mCursor += paste.length();
        }
        break;
    case KEY_OTHER: {
        // The code point goes in as it is: formatting it through the C library would depend
        // on the process's locale and drop every non-ASCII character in the "C" locale.
        if (takesCharacter(character) && length < mMaxLength) {
            mText.insert(mCursor, static_cast<int32_t>(character));
            ++mCursor;
        }
        break;
    }
    default:
        break;
    }
}

bool InputFieldGizmo::takesCharacter(unsigned int character) const {
    // Refusing values above the last Unicode code point first also keeps the cast below from
    // turning a large value negative.
    if (character > 0x10FFFFu) {
        return false;
    }
    const int32_t ch = static_cast<int32_t>(character);
    return mFont->hasChar(ch) && mInvalidChars.find(ch, 0, false) < 0;
}

void InputFieldGizmo::draw(Graphics* graphics, Camera* camera) {
    if (!isVisible()) {
        return;
    }
    TeskLib::Vector2 p;
    if (!getScreenPosition(camera, &p)) {
        return;
    }
    graphics->setColorizationEnabled(true);
    graphics->pushTransform();
    graphics->preRotate(getRotation());
    graphics->preTranslate(p.x, p.y);

    drawBackground(graphics);

    // Left edge of the text relative to the field's centre: a width of 200 and an indent of 5 give
    // -95. The cursor starts from the same value, so both shift together.
    const float left = static_cast<float>(-(mWidth / 2) + mTextIndent);
    graphics->pushTransform();
    graphics->setColor(mTextColor);
    graphics->translate(left, 0.0f);
    mFont->drawString(graphics, mText, 1.0f);
    graphics->popTransform();

    float t = Environment::instance()->getTime();
    // Folds the time into half units, the cursor showing in the first half of each: at 3.6 the
    // fraction 0.6 becomes 0.1 and it is drawn, at 3.3 it is hidden.
    float f = t - std::floor(t);
    if (f > 0.5f) {
        f -= 0.5f;
    }
    if (f < 0.25f && mCursorImage != nullptr) {
        graphics->pushTransform();
        graphics->translate(
            left + static_cast<float>(mFont->getStringWidth(mText.substr(0, mCursor))), 0.0f);
        graphics->drawImage(mCursorImage);
        graphics->popTransform();
    }

    graphics->popTransform();
    graphics->setColorizationEnabled(false);
}

void InputFieldGizmo::drawBackground(Graphics* graphics) {
    if (mBackgroundImage == nullptr) {
        return;
    }
    const int iw = mBackgroundImage->getWidth();
    const int ih = mBackgroundImage->getHeight();
    if (iw < 3 || ih <= 0) {
        return; // no thirds to cut
    }
    const float c = static_cast<float>(iw) / 3.0f;
    // Distance from the field's centre to the centre of each end piece. An image 90 wide on a
    // field of 300 gives c = 30 and o = 135, so the ends cover -150 to -120 and 120 to 150.
    const float o = (static_cast<float>(mWidth) - c) / 2.0f;
    const int third = static_cast<int>(c);

    graphics->pushTransform();
    graphics->translate(-o, 0.0f);
    graphics->drawImage(mBackgroundImage, 0, 0, third, ih);
    graphics->popTransform();

    graphics->pushTransform();
    graphics->translate(o, 0.0f);
    graphics->drawImage(mBackgroundImage, static_cast<int>(2.0f * c), 0, third, ih);
    graphics->popTransform();

    // The middle third stretched over the rest, 10 percent wider so the seams do not show.
    graphics->pushTransform();
    // With the same numbers the gap is 240, so the scale is 240 / 30 * 1.1 = 8.8 and the middle
    // piece becomes 264 wide, reaching 12 over each end.
    graphics->scale((static_cast<float>(mWidth) - 2.0f * c) / c * 1.1f, 1.0f);
    graphics->drawImage(mBackgroundImage, third, 0, third, ih);
    graphics->popTransform();
}

} // namespace Tesk
