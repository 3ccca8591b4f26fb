// The game screens' dialogs: the world map's profile selection (Players) and the name button that
// tells the current player on the world map.
#include "game/flow/GameScreenDialogs.h"

#include "engine/lib/Messenger.h"
#include "engine/scene/ButtonGizmo.h"
#include "engine/scene/LabelGizmo.h"
#include "engine/scene/Scene.h"
#include "game/flow/DialogParts.h"
#include "game/flow/Model.h"
#include "game/levels/LevelModel.h"
#include "game/meta/DialogArt.h"
#include "game/meta/PlayerProfile.h"
#include "game/meta/PlayerProfileFactory.h"
#include "game/meta/ProfileGizmo.h"

#include <string>

namespace {
constexpr int SLOTS = PlayerProfileFactory::SLOT_COUNT;
// The profile selection's big title stands this far (times the display scale) inside the
// screen's corner: an outlined face's rim reaches past the advance widths a label measures.
constexpr float TITLE_EDGE_MARGIN = 16.0f;
} // namespace

// --- profile selection ---

void GameScreenDialogs::buildProfileSelection() {
    // Runs once, from the first showProfileSelection. The parts are then reused, so whatever
    // depends on the profiles is left to updateProfileSlots, which runs on each show.
    mSelectionBg = DialogParts::makeBackdrop(10.0f, 200);
    DialogParts::lend(mSelectionBg.get(), false);
    mSelectionLabel = DialogParts::makeLabel("FONT_BIGWHITE_52", 10.0f);
    if (mSelectionLabel != nullptr) {
        mSelectionLabel->setText(DialogArt::text("PROFILE_SELECTION_LABEL"));
        // With alignment 2 the position is the text's far edge on both axes, so the title grows
        // inwards from the corner that placeProfileSelection gives it.
        mSelectionLabel->setAlignment(2, 2);
        DialogParts::lend(mSelectionLabel.get(), false);
    }
    for (int i = 0; i < SLOTS; ++i) {
        mSlots[i] = std::make_unique<ProfileGizmo>(i, "");
        mSlots[i]->setClickMessage("selectprofile");
        // The slot buttons all send the same message, and so do the delete buttons. The "id"
        // parameter is what tells the handler which slot was meant.
        Tesk::ButtonGizmo::Params params{{"id", std::to_string(i)}};
        mSlots[i]->setParams(&params);
        mSlots[i]->setUseCamera(0);
        DialogParts::lend(mSlots[i].get(), false);
        // The delete buttons need an id of their own, such as "profdel0", because findToolTip
        // gives no tooltip to a button whose id is empty.
        mDeleteButtons[i] = DialogParts::makeButton(
            "profdel" + std::to_string(i), "IMAGE_GLOBAL_PROFILE_DELETE_BUTTON_UP",
            "IMAGE_GLOBAL_PROFILE_DELETE_BUTTON_OVER", "", "", 10.0f);
        mDeleteButtons[i]->setClickMessage("deleteprofile");
        mDeleteButtons[i]->setEnterMessage("showtooltip");
        mDeleteButtons[i]->setLeaveMessage("hidetooltip");
        mDeleteButtons[i]->setTooltip(DialogArt::text("TOOLTIP_DELETE_PROFILE"));
        DialogParts::lend(mDeleteButtons[i].get(), false);
        mDeleteButtons[i]->setSecondTopLayer(true);
    }
    placeProfileSelection();
}

// Offsets grow with the display scale, while the centre comes from the screen size. At 1280 by 720
// and scale 1, the first slot stands at (810, 235) and its delete button at (980, 265). The next
// row is 128 lower, at 363 and 393. With no inset, the title's corner is at (1264, 704).
void GameScreenDialogs::placeProfileSelection() {
    const int w = DialogParts::screenWidth();
    const int h = DialogParts::screenHeight();
    const float s = mModel->getDisplayScale();
    const int inset = DialogArt::uiInset();
    DialogParts::fitBackdrop(mSelectionBg.get());
    if (mSelectionLabel != nullptr) {
        const float margin = TITLE_EDGE_MARGIN * s;
        mSelectionLabel->setPosition(static_cast<float>(w - inset) - margin,
                                     static_cast<float>(h - inset) - margin);
    }
    for (int i = 0; i < SLOTS; ++i) {
        mSlots[i]->setPosition(w / 2 + 170.0f * s, h / 2 - 125.0f * s + i * 128.0f * s);
        mDeleteButtons[i]->setPosition(w / 2 + 340.0f * s, h / 2 - 95.0f * s + i * 128.0f * s);
    }
}

// May be called again and again: the button is looked up by its id in the world scene and made
// only when it is not there yet.
void GameScreenDialogs::updateProfileGizmo() {
    Tesk::Scene* scene = DialogParts::sceneOf(mModel->getWorldLevel());
    if (scene == nullptr) {
        return;
    }
    ProfileGizmo* gizmo = scene->findAs<ProfileGizmo>("profilegizmo");
    if (gizmo == nullptr) {
        // The world scene owns it from here on.
        gizmo = new ProfileGizmo(-1, "profilegizmo");
        scene->addObject(gizmo);
    }
    PlayerProfileFactory* profiles =
        PlayerProfileFactory::exists() ? PlayerProfileFactory::instance() : nullptr;
    PlayerProfile* current = profiles != nullptr ? profiles->getCurrentProfile() : nullptr;
    // With one player there is nobody to tell apart: the button shows from the second on.
    if (current == nullptr || profiles->getProfileCount() < 2) {
        gizmo->setSlot(-1);
        return;
    }
    gizmo->setSlot(profiles->getSlot(current));
    gizmo->setUseCamera(0);
    gizmo->setTopLayer(true);
    // The button only tells the name, so it is disabled. On a screen 720 high it stands at (140,
    // 650).
    gizmo->setEnabled(false);
    gizmo->setPosition(140.0f, static_cast<float>(DialogParts::screenHeight() - 70));
}

void GameScreenDialogs::updateProfileSlots() {
    // buildProfileSelection fills the slots in one loop, so the first one tells whether they
    // exist. Before the first show there is nothing to refresh.
    if (mSlots[0] == nullptr) {
        return;
    }
    for (int i = 0; i < SLOTS; ++i) {
        mSlots[i]->refresh();
        // An empty slot has nothing to delete, so its delete button is hidden. Without a factory
        // every slot counts as empty.
        const bool filled = PlayerProfileFactory::exists() &&
                            PlayerProfileFactory::instance()->getProfile(i) != nullptr;
        mDeleteButtons[i]->setVisible(filled);
        Tesk::ButtonGizmo::Params params{{"id", std::to_string(i)}};
        mDeleteButtons[i]->setParams(&params);
    }
}

void GameScreenDialogs::showProfileSelection() {
    Tesk::Scene* scene = DialogParts::sceneOf(mModel->getWorldLevel());
    if (scene == nullptr) {
        return;
    }
    if (mSelectionBg == nullptr) {
        buildProfileSelection();
    }
    if (PlayerProfileFactory::exists()) {
        // The play time is brought up to date before updateProfileSlots refreshes the slots
        // further down.
        PlayerProfileFactory::instance()->updatePlayTime(false);
    }
    // The current player's name button is blanked while the selection is up. updateProfileGizmo
    // gives it a slot again.
    if (auto* gizmo = scene->findAs<ProfileGizmo>("profilegizmo")) {
        gizmo->setSlot(-1);
    }
    // The dialog can open while the pointer still rests on the "changename" button, which would
    // leave its tooltip standing. The message is sent with that button as its source, so the
    // handler knows whose tooltip to hide.
    if (auto* change = scene->findAs<Tesk::ButtonGizmo>("changename")) {
        if (TeskLib::Messenger::exists()) {
            TeskLib::Messenger::instance()->send("hidetooltip", change);
        }
    }
    // The slot buttons are reused, so a hover left over from the last time is ended before they
    // come back.
    for (int i = 0; i < SLOTS; ++i) {
        mSlots[i]->mouseLeave(nullptr);
    }
    show(selectionObjects(), scene);
    // Needed on each show, since profiles may have been made or deleted since the last one.
    updateProfileSlots();
    mModel->setMainButtonsEnabled(false);
}

// closeNewProfileDialog calls this without asking whether the selection is up. The early return
// keeps restoreWorld from running when it is not.
void GameScreenDialogs::closeProfileSelection() {
    if (!isProfileSelectionShown()) {
        return;
    }
    hide(selectionObjects());
    restoreWorld();
}

bool GameScreenDialogs::isProfileSelectionShown() const {
    return mSelectionBg != nullptr && mSelectionBg->getScene() != nullptr;
}

ProfileGizmo* GameScreenDialogs::getSlotButton(int slot) const {
    // Null for a slot out of range, such as -1 or SLOTS, and also for a valid slot before the
    // selection is first built.
    return slot >= 0 && slot < SLOTS ? mSlots[slot].get() : nullptr;
}

Tesk::ButtonGizmo* GameScreenDialogs::getDeleteButton(int slot) const {
    return slot >= 0 && slot < SLOTS ? mDeleteButtons[slot].get() : nullptr;
}
