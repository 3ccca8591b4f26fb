#pragma once
// MomGizmo: the full-screen window in which MOM answers the player's questions inside a level.
// It opens with a splash (2.8 s), offers the questions its brain allows in a drop-down list,
// "thinks" for a moment after "askmom" (ask), then queues the answer page by page as cut-scenes
// on the game model's script and offers the next questions when "mom_next_question" comes back.
//
// Rules of use:
// - Made once by the game model's owner with the string tables loaded (the brain reads them in
//   the constructor), with an environment and a messenger; it registers with the messenger
//   while it lives. The model must outlive it.
// - Showing is adding it to the current level's scene; hiding is removing it. While it is in a
//   scene the game's input is off (through the input switch) and the level stands still; its
//   own timing runs on the environment's time.
// - It owns its widgets and the fade overlay for its whole life; they are in the scene only
//   while shown (the widgets only while asking). clone answers null: it never goes with a copy
//   of the level.
// - An answer that has no page still queues "mom_next_question", so the window never stays in
//   the answering state.
// - Its lens flares stand in the level's scene, which is not ticked while the window shows: the
//   window owns and ticks them, and takes them out when they finish or when it leaves.
#include "engine/lib/MessageListener.h"
#include "engine/scene/SceneObject.h"
#include "game/meta/MomBrain.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Tesk {
class ButtonGizmo;
class DroplistGizmo;
class Image;
class ResourceManager;
} // namespace Tesk

class LensFlare;
class Model;

class MomGizmo : public Tesk::SceneObject, public TeskLib::MessageListener {
public:
    enum State { SPLASH = 0, ASKING = 1, THINKING = 2, ANSWERING = 3 };
    // How long the splash shows, and how long the white flash after it fades.
    static constexpr float SPLASH_SECONDS = 2.8f;
    static constexpr float FLASH_FADE_SECONDS = 1.5f;

    // setInputEnabled turns the game's input on and off (may be empty).
    MomGizmo(const std::string& id, Model& model, std::function<void(bool)> setInputEnabled);
    ~MomGizmo() override;

    // MOM's window and splash (about 2.2 MB of pixels each) are first drawn when the player
    // asks MOM in her level, long after loading: they do not hold their decoded pixels until
    // then, and their first draw decodes them again (while the splash's white fade rises, the
    // window under the flash). Called once the loading step is complete.
    static void dropPicturesUntilShown(Tesk::ResourceManager& resources);

    Tesk::SceneObject* clone(TeskLib::CloneMap* map) override;
    void remap(const TeskLib::CloneMap& map) override;
    // The fade overlay and the flares; never finishes.
    bool tick() override;
    void draw(Tesk::Graphics* graphics, Tesk::Camera* camera) override;
    void handleAdd(Tesk::Scene* scene) override;
    void handleRemove(Tesk::Scene* scene) override;
    // Closes an open list.
    void mouseDown(Tesk::Mouse* mouse, const TeskLib::Vector2& point, int button) override;
    // "mom_next_question": back to asking.
    void handleMessage(const std::string& message, TeskLib::MessageSource* source,
                       void* data) override;

    // With a selected entry: starts thinking; without one nothing.
    void ask();
    // The brain forgets the conversations; refresh also replaces the widgets.
    void reset(bool refresh);
    void refillQuestions();
    void updateWidgets();
    // Queues the selected question's answer; nothing without a selected entry.
    void showAnswer();

    int getState() const { return mState; }
    float getStartTime() const { return mStartTime; }
    MomBrain& getBrain() { return mBrain; }
    Tesk::DroplistGizmo* getList() const { return mList.get(); }
    Tesk::ButtonGizmo* getCloseButton() const { return mCloseButton.get(); }
    Tesk::ButtonGizmo* getAskButton() const { return mAskButton.get(); }
    Tesk::SceneObject* getFadeOverlay() const { return mFade.get(); }
    // The flares shining now (in the window's scene).
    size_t getFlareCount() const { return mFlares.size(); }

private:
    void updateBlink(float now);
    void addFlare(float x, float y);
    void tickFlares();
    void removeFlares();
    // The zoom and viewport of the moment.
    float zoom() const;
    Tesk::Scene* levelScene() const;
    // Adds or removes an owned part; no-ops where it already is.
    void addPart(Tesk::SceneObject* part);
    void removePart(Tesk::SceneObject* part);

    Model& mModel;
    std::function<void(bool)> mSetInputEnabled;
    MomBrain mBrain;
    int mState;
    Tesk::Image* mWindowImage;
    Tesk::Image* mSplashImage;
    Tesk::Image* mEyelidImage;
    Tesk::Image* mBrandImage;
    Tesk::Image* mLoadingImage;
    Tesk::Image* mFlareImage;
    // Owned parts: each is lent to the scene (delete-when-finished off) while shown.
    std::unique_ptr<Tesk::ButtonGizmo> mCloseButton;
    std::unique_ptr<Tesk::ButtonGizmo> mAskButton;
    std::unique_ptr<Tesk::DroplistGizmo> mList;
    std::unique_ptr<Tesk::SceneObject> mFade;
    // Lent to the scene like the parts (delete-when-finished off); erased when finished.
    std::vector<std::unique_ptr<LensFlare>> mFlares;
    float mStartTime;
    float mAnswerTime;
    float mBlinkStart;
    float mBlinkEnd;
};
