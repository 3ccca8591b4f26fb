#pragma once
// ScreenDialogs: the dialogs and popups the world map and island map controllers open: the
// profile button, the profile selection, the new-profile dialog, the confirmation dialog, the
// level information popups ("lig_" + level id) and the popup that blocks the level
// "Deliverance" ("deliverancepopup", closed by the message "hidedeliverancepopup").
//
// Rules of use: the game model owns the installed implementation (Model::setDialogs); without
// one the screens open no dialog at all. Dialogs live in the scenes that show them and are taken
// out of those scenes before the scenes go. Main thread only.
#include <string>

class ScreenDialogs {
public:
    virtual ~ScreenDialogs() = default;

    virtual void updateProfileGizmo() = 0;
    virtual void updateProfileSlots() = 0;
    virtual void showProfileSelection() = 0;
    virtual void closeProfileSelection() = 0;
    virtual void showNewProfileDialog(int slot) = 0;
    virtual void closeNewProfileDialog() = 0;
    // The name typed into the new-profile dialog, UTF-8, as typed.
    virtual std::string getNewProfileName() const = 0;
    // The Enter key: the new-profile dialog's OK button is clicked when the dialog is shown.
    virtual void confirmNewProfileDialog() {}
    // Empty messages are buttons not shown; data becomes the parameters of its buttons.
    virtual void showSkipLevelDialog(const std::string& titleId, const std::string& bodyId,
                                     const std::string& okMessage, const std::string& cancelMessage,
                                     const std::string& skipMessage, void* data) = 0;
    virtual void closeSkipLevelDialog() = 0;
    virtual void showLevelInfo(const std::string& levelId) = 0;
    virtual void hideLevelInfo(const std::string& levelId) = 0;
    virtual void hideAllLevelInfo() = 0;
    virtual void showDeliverancePopup() = 0;
};
