#pragma once
// ToolTip: a button's tooltip text, popping in at the button while a cursor rests on it and
// shrinking away when the cursor leaves (the first 0.2 s of "level_name_popup", forward then
// backward). The game controller makes one per button, id "tooltip_" + the button's id, in the
// button's scene, and then only shows and hides it.
//
// Rules of use:
// - The target is looked up by id in the tooltip's scene whenever it is needed and only a
//   ButtonGizmo is taken; the label is attached to it only while it is drawn, so a target that
//   leaves or is deleted first leaves nothing pointing at it. A shown tip hides itself once its
//   target has left the scene or is hidden (neither sends the button's leave message).
// - The label and the animation exist while the tooltip is in a scene; every addition starts
//   hidden with a fresh label. The label is drawn by the tooltip, never added to the scene.
// - Main thread only.
#include "engine/scene/SceneObject.h"
#include "game/meta/PopInFade.h"

#include <memory>
#include <string>

namespace Tesk {
class ButtonGizmo;
class LabelGizmo;
} // namespace Tesk

class ToolTip : public Tesk::SceneObject {
public:
    ToolTip(const std::string& id, const std::string& targetId);
    ~ToolTip() override;

    ToolTip* clone(TeskLib::CloneMap* map) override;
    bool tick() override;
    void draw(Tesk::Graphics* graphics, Tesk::Camera* camera) override;
    void handleAdd(Tesk::Scene* scene) override;
    void handleRemove(Tesk::Scene* scene) override;

    void show() { mShown = true; }
    void hide() { mShown = false; }
    bool isShown() const { return mShown; }
    // Animation time, 0 to 0.2 s; 0 draws nothing.
    float getTime() const { return mFade.getTime(); }
    Tesk::LabelGizmo* getLabel() const { return mLabel.get(); }

private:
    // The target in this tooltip's scene, or null when it is gone or not a button.
    Tesk::ButtonGizmo* findTarget() const;

    std::string mTargetId;
    bool mShown = false;
    PopInFade mFade;
    std::unique_ptr<Tesk::LabelGizmo> mLabel;
};
