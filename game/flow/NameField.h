#pragma once
// NameField: the new-profile dialog's name entry. An input field that also tells its owner, key
// by key, whether a typed character was refused because the name is already as long as it may
// be, so that the dialog can say why the field stopped taking letters.
//
// Rules of use:
// - The listener, when set, is called after every key the field hears, with true exactly when
//   that key was a character the field would have taken had there been room.
// - Whoever sets the listener outlives the field or clears it first.
#include "engine/scene/InputFieldGizmo.h"

#include <functional>
#include <string>

class NameField : public Tesk::InputFieldGizmo {
public:
    using FullListener = std::function<void(bool refusedForLength)>;

    NameField(const std::string& id, Tesk::Font* font, Tesk::Image* backgroundImage,
              Tesk::Image* cursorImage, int width, float depth);

    void keyDown(unsigned int character, int keyCode, int modifiers) override;
    void setFullListener(FullListener listener) { mFullListener = std::move(listener); }

private:
    FullListener mFullListener;
};
