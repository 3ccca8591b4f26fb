#pragma once
// PopupGizmo: the game's message box: a framed panel in the middle of the screen with a title, a
// body text and up to two buttons ("popupbutton1", "popupbutton2"), each sending the message
// its creator chose. A modal popup freezes the level underneath (the game's input is disabled
// and the level's retry button with it) from being added to a scene until it is removed.
//
// Rules of use:
// - Created with new by a screen and added to that screen's scene, which owns it from then on;
//   the creator removes it (and deletes it) when it gets the message it cares about. A popup
//   never removed keeps the game's input disabled.
// - The popup owns its labels and buttons and lends them to its scene while it is there
//   (delete-when-finished off); taking the popup out takes them out too, and deleting a popup
//   still in a scene takes it out first, so neither the scene nor the input focus keeps a
//   pointer to any of them.
// - Its hit rectangle, 99999 x 99999 around the centre, catches every click not on a button.
// - Not cloned with its scene. Main thread only.
#include "engine/core/UString.h"
#include "engine/scene/SceneObject.h"

#include <memory>
#include <string>

namespace Tesk {
class ButtonGizmo;
class Image;
class LabelGizmo;
class Scene;
} // namespace Tesk

class PopupGizmo : public Tesk::SceneObject {
public:
    // A button is made only when its up image is given.
    PopupGizmo(const std::string& id, const Tesk::UString& title, const Tesk::UString& body,
               Tesk::Image* button1Up, Tesk::Image* button1Over, const Tesk::UString& button1Text,
               const std::string& button1Message, Tesk::Image* button2Up, Tesk::Image* button2Over,
               const Tesk::UString& button2Text, const std::string& button2Message, bool modal);
    ~PopupGizmo() override;

    // Null: a popup is not part of a scene's copy.
    Tesk::SceneObject* clone(TeskLib::CloneMap* map) override;
    void remap(const TeskLib::CloneMap& map) override;
    void draw(Tesk::Graphics* graphics, Tesk::Camera* camera) override;
    void handleAdd(Tesk::Scene* scene) override;
    void handleRemove(Tesk::Scene* scene) override;

    // Takes the popup of this id out of the scene (may be null) and deletes it. Ids come from
    // messages and scene files: any other object of that id is left alone.
    static void removeFrom(Tesk::Scene* scene, const std::string& id);

    // The picture's title band (IMAGE_GLOBAL_POPUP_GIZMO, drawn centred on the popup), in
    // pixels from the popup's centre: the title stands on one line inside it. And the bottom of
    // the panel's paper, which a body without buttons ends above.
    static constexpr float TITLE_BAND_TOP = -146.0f;
    static constexpr float TITLE_BAND_HEIGHT = 44.0f;
    static constexpr float TITLE_BAND_MIDDLE = TITLE_BAND_TOP + TITLE_BAND_HEIGHT / 2.0f;
    static constexpr float PANEL_BOTTOM = 149.0f;

    // Null for a part not made (no font, no up image).
    Tesk::LabelGizmo* getTitle() const { return mTitle.get(); }
    Tesk::LabelGizmo* getBody() const { return mBody.get(); }
    Tesk::ButtonGizmo* getButton1() const { return mButton1.get(); }
    Tesk::ButtonGizmo* getButton2() const { return mButton2.get(); }

private:
    void setLevelFrozen(bool frozen);

    Tesk::Image* mBackground;
    std::unique_ptr<Tesk::LabelGizmo> mTitle;
    std::unique_ptr<Tesk::LabelGizmo> mBody;
    std::unique_ptr<Tesk::ButtonGizmo> mButton1;
    std::unique_ptr<Tesk::ButtonGizmo> mButton2;
    bool mModal;
    // Whether this popup's freeze is in force: every freeze is lifted exactly once.
    bool mFrozen = false;
};
