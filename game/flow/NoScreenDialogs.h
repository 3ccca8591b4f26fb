#pragma once
// NoScreenDialogs: the screens' dialogs when the game has none installed: nothing opens, and the
// new-profile dialog's typed name is always empty (so no profile is ever created through it).
#include "game/flow/ScreenDialogs.h"

class NoScreenDialogs : public ScreenDialogs {
public:
    void updateProfileGizmo() override {}
    void updateProfileSlots() override {}
    void showProfileSelection() override {}
    void closeProfileSelection() override {}
    void showNewProfileDialog(int) override {}
    void closeNewProfileDialog() override {}
    std::string getNewProfileName() const override { return std::string(); }
    void showSkipLevelDialog(const std::string&, const std::string&, const std::string&,
                             const std::string&, const std::string&, void*) override {}
    void closeSkipLevelDialog() override {}
    void showLevelInfo(const std::string&) override {}
    void hideLevelInfo(const std::string&) override {}
    void hideAllLevelInfo() override {}
    void showDeliverancePopup() override {}
};
