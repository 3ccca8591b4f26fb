#pragma once
// ButtonGroup: an invisible scene object that drives a set of buttons together. It enables,
// disables, shows and hides them as one and can magnify each member smoothly as the nearest
// active mouse comes close, lighting it with its over image at the same time (a dock-like
// magnification: maxScale at distance 0, easing to 1 at distance range).
//
// Rules of use:
// - The buttons belong to their scene, not to the group; remove a button from the group
//   before deleting it on its own.
// - Magnification (setOsxParams) is set at most once; a maximum scale of 1 means none.
// - The group must be in the same scene as its buttons: its tick reads that scene's camera.
// - A copy holds the copies of the members after remap, so a scene is copied with all the
//   buttons of its groups.
#include "engine/scene/SceneObject.h"

#include <memory>
#include <vector>

namespace TeskLib {
class SmoothTransitionFunction;
}

namespace Tesk {

class ButtonGizmo;

class ButtonGroup : public SceneObject {
public:
    explicit ButtonGroup(const std::string& id);
    ~ButtonGroup() override;

    ButtonGroup* clone(TeskLib::CloneMap* map) override;
    void remap(const TeskLib::CloneMap& map) override;
    // Magnifies and lights each member by its distance to the nearest active mouse; never
    // finishes.
    bool tick() override;
    void setVisible(bool visible) override;

    void addButton(ButtonGizmo* button);
    // Removes the first occurrence; absent buttons are ignored.
    void removeButton(ButtonGizmo* button);
    const std::vector<ButtonGizmo*>& getButtons() const { return mButtons; }
    void setEnabled(bool enabled);
    bool isEnabled() const { return mEnabled; }
    // range in pixels (world units for buttons that use the camera); must not be negative.
    void setOsxParams(float range, float maxScale);
    bool hasMagnification() const { return mScaleFunc != nullptr; }
    float getRange() const { return mRange; }
    float getMaxScale() const { return mMaxScale; }

protected:
    ButtonGroup(const ButtonGroup& other);

private:
    float mMaxScale;
    float mRange;
    std::unique_ptr<TeskLib::SmoothTransitionFunction> mScaleFunc;
    std::vector<ButtonGizmo*> mButtons;
    bool mEnabled;
};

} // namespace Tesk
