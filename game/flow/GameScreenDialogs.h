#pragma once
// GameScreenDialogs: the world map's profile selection, the new-profile name entry, the level
// dialog (confirmations, skipping) and the undelete dialog, built on first use from the resource
// manager's images, fonts and texts and kept for the rest of the run; and the popups, tooltips
// and level information popups it makes in the screens' scenes, which own them.
//
// Rules of use:
// - The dialogs own their objects; a shown dialog lends them to a scene (delete-when-finished
//   off), so the scene never deletes them. Shown means the dialog's background is in a scene.
// - Before the game model deletes a level whose scene shows a dialog, the dialog must be closed;
//   the destructor takes any object still in a scene out of it first.
// - The typed name is outside input: getNewProfileName answers only a name the profile record
//   can hold, and otherwise empty while the dialog shows why.
// - Missing art (images, fonts) leaves the parts that need it out; nothing is asserted.
// - A dialog is placed for the screen when it is built; after a change of the screen's size
//   the game model calls layout, which places every dialog built so far again.
// - Main thread only.
#include "game/flow/ScreenDialogs.h"
#include "game/meta/LevelInfoGizmo.h"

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
class LevelModel;
class Model;
class ProfileGizmo;
class ToolTip;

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
    void showLevelDialog(const Tesk::UString& title, const Tesk::UString& body,
                         const std::string& ok, const std::string& cancel, const std::string& skip,
                         const Params* params) override;
    int getSkipsRemaining() const override;
    void showUndeleteDialog() override;
    void closeUndeleteDialog() override;
    bool isUndeleteDialogShown() const override;
    void showPopup(const std::string& id, const std::string& title, const std::string& body,
                   const std::string& button1, const std::string& message1,
                   const std::string& button2, const std::string& message2) override;
    void showPopupTexts(const std::string& id, const Tesk::UString& title,
                        const Tesk::UString& body, const Tesk::UString& button1,
                        const std::string& message1, const Tesk::UString& button2,
                        const std::string& message2) override;
    void removePopup(const std::string& id) override;
    void showToolTip(Tesk::ButtonGizmo* button) override;
    void hideToolTip(Tesk::ButtonGizmo* button) override;
    void layout() override;

    // Presses and releases the new-profile dialog's OK button as a click would (the Enter key).
    void confirmNewProfileDialog() override;
    bool leaveTopDialog() override;
    bool isProfileSelectionShown() const;
    bool isNewProfileDialogShown() const;
    bool isSkipLevelDialogShown() const override;

    // Parts for tests and the screens; null until built.
    ProfileGizmo* getSlotButton(int slot) const;
    Tesk::LabelGizmo* getSelectionLabel() const { return mSelectionLabel.get(); }
    Tesk::ButtonGizmo* getDeleteButton(int slot) const;
    Tesk::InputFieldGizmo* getNameField() const { return mNameField.get(); }
    // The reason shown under the name field, empty while the typed name is acceptable.
    std::string getNameProblem() const;
    // The level dialog's OK and skip buttons and its two labels; null until built (labels: or no
    // font).
    Tesk::ButtonGizmo* getSkipButton() const { return mSkipButton.get(); }
    Tesk::ButtonGizmo* getSkipOkButton() const { return mSkipOk.get(); }
    Tesk::LabelGizmo* getSkipsLabel() const { return mSkipsLabel.get(); }
    Tesk::LabelGizmo* getNoSkipsLabel() const { return mNoSkipsLabel.get(); }
    Tesk::ButtonGizmo* getUndeleteButton(int i) const {
        return i == 0 ? mUndeleteOk.get() : mUndeleteNo.get();
    }

    // Skips allowed by the last island whose first level is unlocked (0 to 4) less those used.
    static int skipsRemaining(int lastIsland, int skipped);
    // "SKIPS_REMAINING" with its one %d replaced; just the number when the text has another form.
    static Tesk::UString skipsText(int remaining);
    // What the new-profile dialog says when the name field refuses a letter at its limit.
    static Tesk::UString nameTooLongText();

    // Outside input: the text typed (or pasted) may hold anything; see PlayerProfile::isValidName.
    static bool isAcceptableName(const std::string& utf8);

private:
    void buildProfileSelection();
    void buildNewProfileDialog();
    void buildSkipLevelDialog();
    // Where each dialog's parts stand on the screen as it is now: called when it is built (the
    // level dialog: each time it shows its texts) and after every change of the screen's size.
    void placeProfileSelection();
    void placeNewProfileDialog();
    void placeLevelDialog(const LevelModel* level);
    // The skip button and its labels in the bottom right corner, clear of the level's menu
    // button.
    void placeSkipPart(const LevelModel* level);
    void show(const std::vector<Tesk::SceneObject*>& objects, Tesk::Scene* scene);
    void hide(const std::vector<Tesk::SceneObject*>& objects);
    std::vector<Tesk::SceneObject*> selectionObjects() const;
    std::vector<Tesk::SceneObject*> newProfileObjects() const;
    std::vector<Tesk::SceneObject*> skipObjects() const;
    std::vector<Tesk::SceneObject*> undeleteObjects() const;
    void buildUndeleteDialog();
    void addPopup(Tesk::Scene* scene, const std::string& id, const std::string& title,
                  const std::string& body, const std::string& button1, const std::string& message1,
                  const std::string& button2, const std::string& message2);
    void addPopupTexts(Tesk::Scene* scene, const std::string& id, const Tesk::UString& title,
                       const Tesk::UString& body, const Tesk::UString& button1,
                       const std::string& message1, const Tesk::UString& button2,
                       const std::string& message2);
    static ToolTip* findToolTip(Tesk::ButtonGizmo* button, bool make);
    LevelInfoGizmo* findLevelInfo(const std::string& levelId, bool make);
    // Where the island's interface stands over the map, while it is shown.
    std::vector<LevelInfoGizmo::Box> islandUiCovers() const;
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
    std::unique_ptr<Tesk::ButtonGizmo> mSkipButton;
    std::unique_ptr<Tesk::LabelGizmo> mSkipsLabel;
    std::unique_ptr<Tesk::LabelGizmo> mNoSkipsLabel;
    // Undelete.
    std::unique_ptr<Tesk::SceneObject> mUndeleteBg;
    std::unique_ptr<Tesk::LabelGizmo> mUndeleteText;
    std::unique_ptr<Tesk::LabelGizmo> mUndeleteTitle;
    std::unique_ptr<Tesk::ButtonGizmo> mUndeleteOk;
    std::unique_ptr<Tesk::ButtonGizmo> mUndeleteNo;
    // The screen centre the undelete dialog was placed round: all its parts stand relative to
    // it, so a new size moves them by the centre's change.
    int mUndeleteCentreX = 0;
    int mUndeleteCentreY = 0;
};
