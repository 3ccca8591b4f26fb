#pragma once
// DialogArt: what the hand-built dialogs, popups and tooltips take from the environment: images,
// fonts, texts, the interface inset and the dialog sound.
//
// Rules of use: everything answers something usable without an environment or a resource
// manager (tests without a window): null art, the id itself as its text (the screen size is
// ScreenSize's). Art is looked up among loaded resources only, so a missing image or font never
// asserts; the callers leave out the parts that need it. Main thread only.
#include "engine/core/UString.h"

#include <string>

namespace Tesk {
class Font;
class Image;
} // namespace Tesk

namespace DialogArt {

Tesk::Image* image(const std::string& id);
Tesk::Font* font(const std::string& id);
// The string table's text, or the id itself when the table lacks it.
Tesk::UString text(const std::string& id);
int uiInset();
bool isFreeCameraMode();
// "SOUND_GLOBAL_DIALOG", once, at volume 1; nothing without an environment.
void playDialogSound();

} // namespace DialogArt
