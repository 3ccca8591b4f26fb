#pragma once
// DialogParts: how the game's hand-built dialogs make, fit and lend their parts: backdrops that
// swallow clicks, labels and buttons in the dialogs' fonts, and the texts with a number in them.
//
// Rules of use: missing art (an image, a font) leaves a part out or without its look, never
// asserts (see DialogArt). Parts are placed for the screen as it is now (ScreenSize); a caller
// places them again after a change of size. Main thread only.
#include "engine/core/UString.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Tesk {
class ButtonGizmo;
class LabelGizmo;
class Scene;
class SceneObject;
} // namespace Tesk
class LevelModel;

namespace DialogParts {

// The dialogs show their cancel button at this scale; its art is drawn that much larger, so that
// it matches the confirm button beside it.
constexpr float CANCEL_SCALE = 0.7f;

// Every dialog that asks shows its answers in one order: the one that goes back (Cancel, No, Not
// now) on the left, the one that goes on (OK, Yes, Accept) on the right, so that a player who has
// learnt one dialog finds the same button in the same place in the next. The level dialog's two
// stand this far either side of the screen's middle.
constexpr float ANSWER_SPREAD = 40.0f;

int screenWidth();
int screenHeight();
// Stretches the backdrop over the screen as it is now, round its centre.
void fitBackdrop(Tesk::SceneObject* object);
// A dimmed full-screen backdrop that swallows every click under the dialog.
std::unique_ptr<Tesk::SceneObject> makeBackdrop(float depth, uint8_t alpha);
// Null without the font.
std::unique_ptr<Tesk::LabelGizmo> makeLabel(const char* fontId, float depth);
std::unique_ptr<Tesk::ButtonGizmo> makeButton(const std::string& id, const char* up,
                                              const char* over, const std::string& textId,
                                              const char* fontId, float depth);
// Shows the button at `scale` with its text as large as at scale 1, shrunk only as far as the
// art needs: translated captions ("Abbrechen") are longer than the art was drawn for.
void fitButton(Tesk::ButtonGizmo* button, const char* fontId, float scale);
// Parts lent to a scene stay ours: the scene neither ticks them away nor deletes them.
void lend(Tesk::SceneObject* object, bool secondLayer);
Tesk::Scene* sceneOf(LevelModel* level);
// A text of the string tables with one number in it. The text comes from a data file: used as a
// format only when its one conversion is %d; otherwise the number alone, with a warning naming
// the operation.
Tesk::UString textWithNumber(const char* id, int number, const char* operation);
// A click without a mouse: the button sends its message with its parameters as for a player's.
// The click may close the dialog; the button stays its dialog's.
void clickButton(Tesk::ButtonGizmo* button);

} // namespace DialogParts
