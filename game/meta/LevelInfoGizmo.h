#pragma once
// LevelInfoGizmo: the popup at a level button of the island screen that names the level and
// shows the player's best result in it; it grows in while shown and shrinks away when hidden
// (the first 0.2 s of "level_name_popup"). The game model makes one per level, id "lig_" + the
// level id, in the island scene, and then only shows and hides it.
//
// Rules of use:
// - The level's id and name are copied from its marker; the button ("lb_" + level id by
//   default) is looked up in the popup's scene whenever it is needed, and the labels are
//   attached to it only while they are drawn, so a button that goes first leaves nothing
//   pointing at it.
// - The labels and the animation exist while the popup is in a scene; they are drawn by the
//   popup, never added to the scene.
// - show() reads the current profile each time; without one only the title shows.
// - Main thread only.
#include "engine/core/UString.h"
#include "engine/scene/SceneObject.h"
#include "game/meta/PopInFade.h"

#include <memory>
#include <string>

namespace Tesk {
class ButtonGizmo;
class LabelGizmo;
} // namespace Tesk
class IslandLevelMarker;

class LevelInfoGizmo : public Tesk::SceneObject {
public:
    LevelInfoGizmo(const std::string& id, const IslandLevelMarker& marker,
                   const std::string& buttonId);
    ~LevelInfoGizmo() override;

    LevelInfoGizmo* clone(TeskLib::CloneMap* map) override;
    bool tick() override;
    void draw(Tesk::Graphics* graphics, Tesk::Camera* camera) override;
    void handleAdd(Tesk::Scene* scene) override;
    void handleRemove(Tesk::Scene* scene) override;

    void show();
    void hide() { mShown = false; }
    bool isShown() const { return mShown; }
    // Animation time, 0 to 0.2 s; 0 draws nothing.
    float getTime() const { return mFade.getTime(); }
    // Null while the popup is in no scene.
    Tesk::LabelGizmo* getTitle() const { return mTitle.get(); }
    Tesk::LabelGizmo* getValue() const { return mValue.get(); }
    Tesk::LabelGizmo* getCaption() const { return mCaption.get(); }

private:
    LevelInfoGizmo(const LevelInfoGizmo& other);
    Tesk::ButtonGizmo* findButton() const;

    std::string mLevelId;
    Tesk::UString mLevelName;
    std::string mButtonId;
    bool mShown = false;
    PopInFade mFade;
    std::unique_ptr<Tesk::LabelGizmo> mTitle;
    std::unique_ptr<Tesk::LabelGizmo> mValue;
    std::unique_ptr<Tesk::LabelGizmo> mCaption;
};
