// The game screens' dialogs: what every dialog shares (showing, hiding, the way out of the one
// on top, a new screen size). Each dialog's own part is in GameScreenDialogs<Dialog>.cpp.
#include "game/flow/GameScreenDialogs.h"

#include "engine/scene/ButtonGizmo.h"
#include "engine/scene/InputFieldGizmo.h"
#include "engine/scene/LabelGizmo.h"
#include "engine/scene/Scene.h"
#include "game/flow/DialogParts.h"
#include "game/flow/Model.h"
#include "game/levels/LevelModel.h"
#include "game/meta/PlayerProfileFactory.h"
#include "game/meta/PopupGizmo.h"
#include "game/meta/ProfileGizmo.h"

#include <initializer_list>

namespace {
constexpr int SLOTS = PlayerProfileFactory::SLOT_COUNT;
} // namespace

GameScreenDialogs::GameScreenDialogs(Model* model) : mModel(model) {
}

GameScreenDialogs::~GameScreenDialogs() {
    hide(selectionObjects());
    hide(newProfileObjects());
    hide(skipObjects());
    hide(undeleteObjects());
}

// --- helpers ---

void GameScreenDialogs::show(const std::vector<Tesk::SceneObject*>& objects, Tesk::Scene* scene) {
    for (Tesk::SceneObject* object : objects) {
        if (object->getScene() == nullptr) {
            scene->addObject(object);
        }
    }
}

void GameScreenDialogs::hide(const std::vector<Tesk::SceneObject*>& objects) {
    for (Tesk::SceneObject* object : objects) {
        if (Tesk::Scene* scene = object->getScene()) {
            // Removal also clears the hover and press a button held for the mice.
            scene->removeObject(object);
        }
    }
}

std::vector<Tesk::SceneObject*> GameScreenDialogs::selectionObjects() const {
    std::vector<Tesk::SceneObject*> objects;
    if (mSelectionBg != nullptr) {
        objects.push_back(mSelectionBg.get());
    }
    if (mSelectionLabel != nullptr) {
        objects.push_back(mSelectionLabel.get());
    }
    for (int i = 0; i < SLOTS; ++i) {
        if (mSlots[i] != nullptr) {
            objects.push_back(mSlots[i].get());
            objects.push_back(mDeleteButtons[i].get());
        }
    }
    return objects;
}

std::vector<Tesk::SceneObject*> GameScreenDialogs::newProfileObjects() const {
    std::vector<Tesk::SceneObject*> objects;
    for (Tesk::SceneObject* object : std::initializer_list<Tesk::SceneObject*>{
             mNameBg.get(), mNameLabel.get(), mNameField.get(), mNameProblem.get(), mNameOk.get(),
             mNameCancel.get()}) {
        if (object != nullptr) {
            objects.push_back(object);
        }
    }
    return objects;
}

std::vector<Tesk::SceneObject*> GameScreenDialogs::skipObjects() const {
    std::vector<Tesk::SceneObject*> objects;
    for (Tesk::SceneObject* object : std::initializer_list<Tesk::SceneObject*>{
             mSkipBg.get(), mSkipBody.get(), mSkipTitle.get(), mSkipOk.get(), mSkipCancel.get(),
             mSkipsLabel.get(), mNoSkipsLabel.get(), mSkipButton.get()}) {
        if (object != nullptr) {
            objects.push_back(object);
        }
    }
    return objects;
}

std::vector<Tesk::SceneObject*> GameScreenDialogs::undeleteObjects() const {
    std::vector<Tesk::SceneObject*> objects;
    for (Tesk::SceneObject* object : std::initializer_list<Tesk::SceneObject*>{
             mUndeleteBg.get(), mUndeleteText.get(), mUndeleteTitle.get(), mUndeleteOk.get(),
             mUndeleteNo.get()}) {
        if (object != nullptr) {
            objects.push_back(object);
        }
    }
    return objects;
}

void GameScreenDialogs::restoreWorld() {
    // The selection took the current player's name off the map (slot -1); closed with or without
    // a choice, the map shows it again.
    updateProfileGizmo();
    mModel->setMainButtonsEnabled(true);
    mModel->updateIslandUiBadges();
    mModel->updateWorldButtons(true);
    mModel->updateWorldBadges();
}

namespace {
// The popup drawn in front in the scene (the deepest; of equal depths the last added).
PopupGizmo* frontPopup(Tesk::Scene* scene) {
    PopupGizmo* front = nullptr;
    if (scene == nullptr) {
        return nullptr;
    }
    for (Tesk::SceneObject* object : scene->getObjects()) {
        auto* popup = dynamic_cast<PopupGizmo*>(object);
        if (popup != nullptr && popup->isVisible() &&
            (front == nullptr || popup->getDepth() >= front->getDepth())) {
            front = popup;
        }
    }
    return front;
}
} // namespace

void GameScreenDialogs::confirmNewProfileDialog() {
    if (isNewProfileDialogShown()) {
        DialogParts::clickButton(mNameOk.get());
    }
}

bool GameScreenDialogs::leaveTopDialog() {
    // Topmost first: the name entry is drawn over the profile selection it may come from.
    if (isNewProfileDialogShown()) {
        DialogParts::clickButton(mNameCancel.get());
        return true;
    }
    if (isSkipLevelDialogShown()) {
        // A dialog with no cancel (a level's goal) is only read: its OK leaves it.
        Tesk::ButtonGizmo* way = mSkipCancel->isVisible() ? mSkipCancel.get() : mSkipOk.get();
        if (way->isVisible()) {
            DialogParts::clickButton(way);
        }
        return true;
    }
    if (isProfileSelectionShown()) {
        closeProfileSelection();
        return true;
    }
    // A popup (the game's own, a level's or the island's) is left by its second button, the one
    // that puts its question off, or by its only one. Its click takes it away.
    if (PopupGizmo* popup = frontPopup(DialogParts::sceneOf(mModel->getCurrentLevelModel()))) {
        Tesk::ButtonGizmo* way = popup->getButton2() != nullptr && popup->getButton2()->isVisible()
                                     ? popup->getButton2()
                                     : popup->getButton1();
        if (way != nullptr) {
            DialogParts::clickButton(way);
        }
        return true;
    }
    return isUndeleteDialogShown();
}

// --- a new screen size ---

void GameScreenDialogs::layout() {
    if (mSelectionBg != nullptr) {
        placeProfileSelection();
    }
    if (mNameBg != nullptr) {
        placeNewProfileDialog();
    }
    if (mSkipBg != nullptr) {
        placeLevelDialog(mModel->getCurrentLevelModel());
    }
    if (mUndeleteBg != nullptr) {
        const TeskLib::Vector2 shift(
            static_cast<float>(DialogParts::screenWidth() / 2 - mUndeleteCentreX),
            static_cast<float>(DialogParts::screenHeight() / 2 - mUndeleteCentreY));
        for (Tesk::SceneObject* object : undeleteObjects()) {
            object->setPosition(object->getPosition() + shift);
        }
        mUndeleteCentreX = DialogParts::screenWidth() / 2;
        mUndeleteCentreY = DialogParts::screenHeight() / 2;
    }
    // The popups shown stand at the screen's centre, their parts with them (a part keeps its
    // place until marked: a child is not told when its parent moves).
    if (Tesk::Scene* scene = DialogParts::sceneOf(mModel->getCurrentLevelModel())) {
        for (Tesk::SceneObject* object : scene->getObjects()) {
            if (dynamic_cast<PopupGizmo*>(object) != nullptr) {
                object->setPosition(static_cast<float>(DialogParts::screenWidth() / 2),
                                    static_cast<float>(DialogParts::screenHeight() / 2));
            } else if (dynamic_cast<PopupGizmo*>(object->getParent()) != nullptr) {
                object->markDirty();
            }
        }
    }
}
