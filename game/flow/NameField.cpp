/*
 * Lets the base field handle the key first, then infers a refusal from a text length that did not
 * change.
 */
#include "game/flow/NameField.h"

NameField::NameField(const std::string& id, Tesk::Font* font, Tesk::Image* backgroundImage,
                     Tesk::Image* cursorImage, int width, float depth)
    : Tesk::InputFieldGizmo(id, font, backgroundImage, cursorImage, width, depth) {
}

void NameField::keyDown(unsigned int character, int keyCode, int modifiers) {
    const int before = getText().length();
    Tesk::InputFieldGizmo::keyDown(character, keyCode, modifiers);
    if (!mFullListener) {
        return;
    }
    // With 8 of 8 letters typed, a ninth leaves the length at 8 and reports true; any other key
    // code than KEY_OTHER reports false.
    const bool typable = keyCode == KEY_OTHER && takesCharacter(character);
    mFullListener(typable && getText().length() == before && before >= getMaxLength());
}
