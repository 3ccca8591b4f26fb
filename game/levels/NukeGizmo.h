#pragma once
// NukeGizmo: the tower screen's nuke, a button under a hinged cover. Clicking the closed cover
// flips it open (an alarm starts looping) and shows the nuke button under a turning red burst;
// clicking the open cover, or using the nuke, flips it shut. The three buttons send
// "open_nuke_cover", "close_nuke_cover" and "nuke_tolv_tower" when pressed; the level controller
// answers with openCover, closeCover and the blast (NukeEffect).
//
// Rules of use:
// - Made with new and added to the tower level's scene ("nukegizmo"). While the gizmo is in a
//   scene its buttons are objects of that scene, which owns them then; handleRemove takes them
//   back out, and the gizmo deletes only the buttons that are in no scene when it goes. A scene
//   copy clones the buttons with the other objects; remap points the copy at them.
// - The cover opens in OPEN_TICKS ticks and closes in CLOSE_TICKS (float steps, so the count is
//   that of the float sums). Main thread only.
#include "engine/scene/SceneObject.h"

namespace Tesk {
class ButtonGizmo;
class Image;
} // namespace Tesk

class NukeGizmo : public Tesk::SceneObject {
public:
    static constexpr float DEPTH = 5.0f;
    static constexpr float OPEN_STEP = 0.15f;
    static constexpr float CLOSE_STEP = 0.2f;

    explicit NukeGizmo(const std::string& id);
    ~NukeGizmo() override;
    NukeGizmo& operator=(const NukeGizmo&) = delete;

    NukeGizmo* clone(TeskLib::CloneMap* map) override;
    void remap(const TeskLib::CloneMap& map) override;
    // Advances the flip; never finishes.
    bool tick() override;
    void draw(Tesk::Graphics* graphics, Tesk::Camera* camera) override;
    void handleAdd(Tesk::Scene* scene) override;
    void handleRemove(Tesk::Scene* scene) override;

    // Nothing when fully open; else flips open from where the cover is, with the sounds.
    void openCover();
    // Nothing when fully closed; else flips shut from where the cover is.
    void closeCover();

    bool isOpening() const { return mOpening; }
    bool isClosing() const { return mClosing; }
    float getProgress() const { return mProgress; }
    Tesk::ButtonGizmo* getCloseButton() const { return mButtons[CLOSE]; }
    Tesk::ButtonGizmo* getOpenButton() const { return mButtons[OPEN]; }
    Tesk::ButtonGizmo* getNukeButton() const { return mButtons[NUKE]; }

private:
    NukeGizmo(const NukeGizmo& other);

    enum { CLOSE, OPEN, NUKE, BUTTON_COUNT };
    Tesk::ButtonGizmo* mButtons[BUTTON_COUNT] = {};
    Tesk::Image* mBurst = nullptr;
    Tesk::Image* mCoverDown = nullptr;
    Tesk::Image* mCoverUp = nullptr;
    bool mOpening = false;
    bool mClosing = false;
    float mProgress = 0.0f;
};
