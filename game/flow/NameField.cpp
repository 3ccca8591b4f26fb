#include "game/flow/NameField.h"

#include "engine/core/Font.h"

NameField::NameField(const std::string& id, Tesk::Font* font, Tesk::Image* backgroundImage,
                     Tesk::Image* cursorImage, int width, float depth)
    : Tesk::InputFieldGizmo(id, font, backgroundImage, cursorImage, width, depth), mNameFont(font) {
}

void NameField::keyDown(unsigned int character, int keyCode, int modifiers) {
    const int before = getText().length();
    Tesk::InputFieldGizmo::keyDown(character, keyCode, modifiers);
    if (!mFullListener) {
        return;
    }
    // The field's own test for a character it takes, less the room it checks last.
    const bool typable = keyCode == KEY_OTHER && character <= 0x10FFFFu &&
                         mNameFont->hasChar(static_cast<int32_t>(character)) &&
                         getInvalidChars().find(static_cast<int32_t>(character), 0, false) < 0;
    mFullListener(typable && getText().length() == before && before >= getMaxLength());
}
