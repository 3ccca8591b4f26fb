#pragma once
// LevelInfoGizmo: the popup at a level button of the island screen that names the level and
// shows the player's best result in it; it grows in while shown and shrinks away when hidden
// (the first 0.2 s of "level_name_popup"). The game model makes one per level, id "lig_" + the
// level id, in the island scene, and then only shows and hides it.
//
// Where it stands: a block of two lines (the name, then the result) near the stone, in screen
// space, whole inside the window, placed afresh at every drawing: the nearest free place of
// those under and over the stone (slid sideways) and beside it (slid up and down). Free means
// clear of the stone with its pipe and flag, of every other button, pipe and flag the island
// map shows and of the interface drawn over the map (the covers the game hands in); where no
// place is free, the one that covers least of them.
//
// Rules of use:
// - The level's id and name are copied from its marker; the button ("lb_" + level id by
//   default) and the map's other objects are looked up in the popup's scene whenever they are
//   needed, so a button that goes first leaves nothing pointing at it.
// - The labels and the animation exist while the popup is in a scene; they are drawn by the
//   popup, never added to the scene.
// - show() reads the current profile each time; without one only the title shows.
// - Main thread only.
#include "engine/core/UString.h"
#include "engine/scene/SceneObject.h"
#include "game/meta/PopInFade.h"

#include <memory>
#include <string>
#include <vector>

namespace Tesk {
class ButtonGizmo;
class LabelGizmo;
} // namespace Tesk
class IslandLevelMarker;

class LevelInfoGizmo : public Tesk::SceneObject {
public:
    // A rectangle of the screen in pixels, y down.
    struct Box {
        float l, t, r, b;
        bool meets(const Box& o) const { return l < o.r && o.l < r && t < o.b && o.t < b; }
        // The area the two share; 0 when they do not meet.
        float overlap(const Box& o) const;
    };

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
    // What the island's interface draws over the map, in screen pixels: the popup keeps off it.
    void setCovers(std::vector<Box> covers) { mCovers = std::move(covers); }

private:
    LevelInfoGizmo(const LevelInfoGizmo& other);
    Tesk::ButtonGizmo* findButton() const;
    // Sets the labels' screen positions for the button's place on the screen now.
    void placeLabels(Tesk::ButtonGizmo* button, Tesk::Camera* camera, float width, float height);

    std::string mLevelId;
    Tesk::UString mLevelName;
    std::string mButtonId;
    bool mShown = false;
    PopInFade mFade;
    std::unique_ptr<Tesk::LabelGizmo> mTitle;
    std::unique_ptr<Tesk::LabelGizmo> mValue;
    std::unique_ptr<Tesk::LabelGizmo> mCaption;
    std::vector<Box> mCovers;
};
