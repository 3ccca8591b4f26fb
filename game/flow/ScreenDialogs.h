#pragma once
// ScreenDialogs: the dialogs and popups the world map and island map controllers open: the
// profile button, the profile selection, the new-profile dialog, the confirmation dialog, the
// level information popups ("lig_" + level id) and the popup that blocks the level
// "Deliverance" ("deliverancepopup", closed by the message "hidedeliverancepopup").
//
// Rules of use: the game model owns the installed implementation (Model::setDialogs); without
// one the screens open no dialog at all. Dialogs live in the scenes that show them and are taken
// out of those scenes before the scenes go. Main thread only.
#include "engine/core/UString.h"

#include <map>
#include <string>

namespace Tesk {
class ButtonGizmo;
}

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
    // The Escape key: the topmost dialog shown is left the way its buttons leave it: the
    // new-profile dialog's cancel button, or the level dialog's (its only button when it has no
    // cancel), is clicked; the profile selection, which has no button of its own to leave by,
    // closes; a popup in the current level's scene (the one in front) has its second button
    // clicked, or its only one. The undelete dialog has no way out but its two buttons. True
    // when a dialog took the key.
    virtual bool leaveTopDialog() { return false; }
    // Empty messages are buttons not shown; data becomes the parameters of its buttons.
    virtual void showSkipLevelDialog(const std::string& titleId, const std::string& bodyId,
                                     const std::string& okMessage, const std::string& cancelMessage,
                                     const std::string& skipMessage, void* data) = 0;
    virtual void closeSkipLevelDialog() = 0;
    virtual void showLevelInfo(const std::string& levelId) = 0;
    virtual void hideLevelInfo(const std::string& levelId) = 0;
    virtual void hideAllLevelInfo() = 0;
    virtual void showDeliverancePopup() = 0;

    // --- the level's dialogs, popups and tooltips (defaults: none opens) ---
    typedef std::map<std::string, std::string> Params;
    // The level dialog with texts as shown (an empty title shows none); empty messages are
    // buttons not shown; skip is offered only on a level that allows skipping; params (may be
    // null) become the parameters of all three buttons.
    virtual void showLevelDialog(const Tesk::UString& /*title*/, const Tesk::UString& /*body*/,
                                 const std::string& /*ok*/, const std::string& /*cancel*/,
                                 const std::string& /*skip*/, const Params* /*params*/) {}
    virtual bool isSkipLevelDialogShown() const { return false; }
    // Skips the current profile may still use; 0 without one.
    virtual int getSkipsRemaining() const { return 0; }
    virtual void showUndeleteDialog() {}
    virtual void closeUndeleteDialog() {}
    virtual bool isUndeleteDialogShown() const { return false; }
    // The level dialog or the undelete dialog is shown.
    bool isLevelDialogShown() const { return isSkipLevelDialogShown() || isUndeleteDialogShown(); }
    // A modal popup in the current level's scene; texts are string-table ids; a button whose
    // message is empty is not made. A popup of the same id already there is replaced.
    virtual void showPopup(const std::string& /*id*/, const std::string& /*title*/,
                           const std::string& /*body*/, const std::string& /*button1*/,
                           const std::string& /*message1*/, const std::string& /*button2*/,
                           const std::string& /*message2*/) {}
    // The same with texts made by the caller (a string-table text with a path added, say).
    virtual void showPopupTexts(const std::string& /*id*/, const Tesk::UString& /*title*/,
                                const Tesk::UString& /*body*/, const Tesk::UString& /*button1*/,
                                const std::string& /*message1*/, const Tesk::UString& /*button2*/,
                                const std::string& /*message2*/) {}
    // Takes the popup out of the current level's scene and deletes it; nothing when missing.
    virtual void removePopup(const std::string& /*id*/) {}
    // The button's tooltip ("tooltip_" + its id) in the button's scene, made on first use.
    virtual void showToolTip(Tesk::ButtonGizmo* /*button*/) {}
    virtual void hideToolTip(Tesk::ButtonGizmo* /*button*/) {}
    // After a screen size change: every dialog built so far, shown or not, is placed for the
    // new size, and the popups shown are centred on it.
    virtual void layout() {}
};
