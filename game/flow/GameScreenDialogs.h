#pragma once
// GameScreenDialogs: the world map's profile selection, the new-profile name entry and the
// confirmation dialog, built on first use from the resource manager's images, fonts and texts and
// kept for the rest of the run.
//
// Rules of use:
// - The dialogs own their objects; a shown dialog lends them to a scene (delete-when-finished
//   off), so the scene never deletes them. Shown means the dialog's background is in a scene.
// - Before the game model deletes a level whose scene shows a dialog, the dialog must be closed;
//   the destructor takes any object still in a scene out of it first.
// - The typed name is outside input: getNewProfileName answers only a name the profile record
//   can hold, and otherwise empty while the dialog shows why.
// - Missing art (images, fonts) leaves the parts that need it out; nothing is asserted.
// - Main thread only.
#include "game/flow/ScreenDialogs.h"

#include <memory>
#include <string>
#include <vector>

namespace Tesk {
class ButtonGizmo;
class InputFieldGizmo;
class LabelGizmo;
class Scene;
class SceneObject;
} // namespace Tesk
class Model;
class ProfileGizmo;

class GameScreenDialogs : public ScreenDialogs {
public:
    // The model is not owned and outlives the dialogs (it owns them).
    explicit GameScreenDialogs(Model* model);
    ~GameScreenDialogs() override;

    void updateProfileGizmo() override;
    void updateProfileSlots() override;
    void showProfileSelection() override;
    void closeProfileSelection() override;
    void showNewProfileDialog(int slot) override;
    void closeNewProfileDialog() override;
    std::string getNewProfileName() const override;
    void showSkipLevelDialog(const std::string& titleId, const std::string& bodyId,
                             const std::string& okMessage, const std::string& cancelMessage,
                             const std::string& skipMessage, void* data) override;
    void closeSkipLevelDialog() override;
    void showLevelInfo(const std::string& levelId) override;
    void hideLevelInfo(const std::string& levelId) override;
    void hideAllLevelInfo() override;
    void showDeliverancePopup() override;

    // Presses and releases the new-profile dialog's OK button as a click would (the Enter key).
    void confirmNewProfileDialog() override;
    bool isProfileSelectionShown() const;
    bool isNewProfileDialogShown() const;
    bool isSkipLevelDialogShown() const;

    // Parts for tests and the screens; null until built.
    ProfileGizmo* getSlotButton(int slot) const;
    Tesk::ButtonGizmo* getDeleteButton(int slot) const;
    Tesk::InputFieldGizmo* getNameField() const { return mNameField.get(); }
    Tesk::ButtonGizmo* getNewProfileOkButton() const { return mNameOk.get(); }
    // The reason shown under the name field, empty while the typed name is acceptable.
    std::string getNameProblem() const;

    // Outside input: the text typed (or pasted) may hold anything; see PlayerProfile::isValidName.
    static bool isAcceptableName(const std::string& utf8);

private:
    void buildProfileSelection();
    void buildNewProfileDialog();
    void buildSkipLevelDialog();
    void show(const std::vector<Tesk::SceneObject*>& objects, Tesk::Scene* scene);
    void hide(const std::vector<Tesk::SceneObject*>& objects);
    std::vector<Tesk::SceneObject*> selectionObjects() const;
    std::vector<Tesk::SceneObject*> newProfileObjects() const;
    std::vector<Tesk::SceneObject*> skipObjects() const;
    void restoreWorld();

    Model* mModel;
    // Profile selection.
    std::unique_ptr<Tesk::SceneObject> mSelectionBg;
    std::unique_ptr<Tesk::LabelGizmo> mSelectionLabel;
    std::unique_ptr<ProfileGizmo> mSlots[3];
    std::unique_ptr<Tesk::ButtonGizmo> mDeleteButtons[3];
    // New profile.
    std::unique_ptr<Tesk::SceneObject> mNameBg;
    std::unique_ptr<Tesk::LabelGizmo> mNameLabel;
    std::unique_ptr<Tesk::InputFieldGizmo> mNameField;
    std::unique_ptr<Tesk::LabelGizmo> mNameProblem;
    std::unique_ptr<Tesk::ButtonGizmo> mNameOk;
    std::unique_ptr<Tesk::ButtonGizmo> mNameCancel;
    // Confirmation.
    std::unique_ptr<Tesk::SceneObject> mSkipBg;
    std::unique_ptr<Tesk::LabelGizmo> mSkipTitle;
    std::unique_ptr<Tesk::LabelGizmo> mSkipBody;
    std::unique_ptr<Tesk::ButtonGizmo> mSkipOk;
    std::unique_ptr<Tesk::ButtonGizmo> mSkipCancel;
};
