// The game screens' dialogs: the popups, the buttons' tooltips and the island map's level
// information, all made in the scenes that own them.
#include "game/flow/GameScreenDialogs.h"

#include "engine/scene/ButtonGizmo.h"
#include "engine/scene/LabelGizmo.h"
#include "engine/scene/Scene.h"
#include "game/flow/DialogParts.h"
#include "game/flow/Model.h"
#include "game/levels/LevelModel.h"
#include "game/meta/DialogArt.h"
#include "game/meta/IslandLevelMarker.h"
#include "game/meta/IslandModel.h"
#include "game/meta/LevelInfoGizmo.h"
#include "game/meta/PopupGizmo.h"
#include "game/meta/ToolTip.h"

// --- popups ---

void GameScreenDialogs::showPopup(const std::string& id, const std::string& title,
                                  const std::string& body, const std::string& button1,
                                  const std::string& message1, const std::string& button2,
                                  const std::string& message2) {
    // Takes text ids, which addPopup looks up. showPopupTexts is the way in for texts that are
    // already made up.
    addPopup(DialogParts::sceneOf(mModel->getCurrentLevelModel()), id, title, body, button1,
             message1, button2, message2);
}

void GameScreenDialogs::showPopupTexts(const std::string& id, const Tesk::UString& title,
                                       const Tesk::UString& body, const Tesk::UString& button1,
                                       const std::string& message1, const Tesk::UString& button2,
                                       const std::string& message2) {
    addPopupTexts(DialogParts::sceneOf(mModel->getCurrentLevelModel()), id, title, body, button1,
                  message1, button2, message2);
}

void GameScreenDialogs::addPopup(Tesk::Scene* scene, const std::string& id,
                                 const std::string& title, const std::string& body,
                                 const std::string& button1, const std::string& message1,
                                 const std::string& button2, const std::string& message2) {
    // The second button's text id is looked up only when there is a message for that button, so
    // callers with one button can pass empty strings for both.
    addPopupTexts(scene, id, DialogArt::text(title), DialogArt::text(body),
                  DialogArt::text(button1), message1,
                  message2.empty() ? Tesk::UString("") : DialogArt::text(button2), message2);
}

void GameScreenDialogs::addPopupTexts(Tesk::Scene* scene, const std::string& id,
                                      const Tesk::UString& title, const Tesk::UString& body,
                                      const Tesk::UString& button1, const std::string& message1,
                                      const Tesk::UString& button2, const std::string& message2) {
    if (scene == nullptr) {
        return;
    }
    // A scene holds one popup per id. Showing the same id again replaces the old popup, so new
    // texts take effect and two do not pile up.
    PopupGizmo::removeFrom(scene, id);
    Tesk::Image* up = DialogArt::image("IMAGE_GLOBAL_WIDEBUTTON_UP");
    Tesk::Image* over = DialogArt::image("IMAGE_GLOBAL_WIDEBUTTON_OVER");
    // The message, not the text, decides whether there is a second button. showDeliverancePopup
    // passes an empty message2, so the gizmo gets null images and an empty text for it.
    const bool second = !message2.empty();
    scene->addObject(new PopupGizmo(id, title, body, up, over, button1, message1,
                                    second ? up : nullptr, second ? over : nullptr,
                                    second ? button2 : Tesk::UString(""), message2, true));
}

void GameScreenDialogs::removePopup(const std::string& id) {
    // Looks only in the current level's scene. A popup put into another scene through addPopup is
    // not found from here.
    PopupGizmo::removeFrom(DialogParts::sceneOf(mModel->getCurrentLevelModel()), id);
}

// --- tooltips ---

ToolTip* GameScreenDialogs::findToolTip(Tesk::ButtonGizmo* button, bool make) {
    // A null button gives a null scene, so the id test below is reached only with a real button. A
    // button that stands in no scene has no tooltip either.
    Tesk::Scene* scene = button != nullptr ? button->getScene() : nullptr;
    if (scene == nullptr || button->getId().empty()) {
        return nullptr;
    }
    // The tooltip's id is derived from the button's: "profdel1" gets "tooltip_profdel1". That is
    // how a later hide finds the same tooltip without a pointer being kept.
    const std::string id = "tooltip_" + button->getId();
    ToolTip* tip = scene->findAs<ToolTip>(id);
    // findAs also gives null when the id belongs to an object of another type. The plain find
    // keeps a second object with the same id from being added.
    if (tip == nullptr && make && scene->find(id) == nullptr) {
        tip = new ToolTip(id, button->getId());
        scene->addObject(tip);
    }
    return tip;
}

void GameScreenDialogs::showToolTip(Tesk::ButtonGizmo* button) {
    if (ToolTip* tip = findToolTip(button, true)) {
        tip->show();
    }
}

void GameScreenDialogs::hideToolTip(Tesk::ButtonGizmo* button) {
    // Hiding never makes a tooltip: if none was shown yet, there is nothing to do.
    if (ToolTip* tip = findToolTip(button, false)) {
        tip->hide();
    }
}

// --- island map ---

LevelInfoGizmo* GameScreenDialogs::findLevelInfo(const std::string& levelId, bool make) {
    Tesk::Scene* scene = DialogParts::sceneOf(mModel->getIslandLevel());
    if (scene == nullptr) {
        return nullptr;
    }
    const std::string id = "lig_" + levelId;
    LevelInfoGizmo* info = scene->findAs<LevelInfoGizmo>(id);
    // Returns what was found, or null when the caller does not want one made or when the id is
    // taken by an object of another type.
    if (info != nullptr || !make || scene->find(id) != nullptr) {
        return info;
    }
    const IslandModel* island = mModel->getIslandModel();
    const IslandLevelMarker* marker = island != nullptr ? island->getLevel(levelId) : nullptr;
    // A level without a marker on the island has nothing to tell, so it gets no information gizmo.
    if (marker == nullptr) {
        return nullptr;
    }
    info = new LevelInfoGizmo(id, *marker, "lb_" + levelId);
    scene->addObject(info);
    return info;
}

void GameScreenDialogs::showLevelInfo(const std::string& levelId) {
    if (LevelInfoGizmo* info = findLevelInfo(levelId, true)) {
        // The covers are worked out anew on each show, because the interface may have been shown,
        // hidden or changed since the last one.
        info->setCovers(islandUiCovers());
        info->show();
    }
}

// Gives the screen boxes that the island's interface takes up, as left, top, right and bottom. The
// list is empty while the interface is not shown.
std::vector<LevelInfoGizmo::Box> GameScreenDialogs::islandUiCovers() const {
    std::vector<LevelInfoGizmo::Box> covers;
    Tesk::Scene* ui = mModel->getIslandUiScene();
    if (ui == nullptr || !mModel->isIslandUiShown()) {
        return covers;
    }
    // The interface stands in screen space; a label by its text's extent, a button by its size.
    for (Tesk::SceneObject* object : ui->getObjects()) {
        // Hidden objects cover nothing, and an object that follows the camera has no screen
        // position to compare with.
        if (!object->isVisible() || object->usesCamera()) {
            continue;
        }
        const TeskLib::Vector2 at = object->getPosition();
        if (auto* button = dynamic_cast<Tesk::ButtonGizmo*>(object)) {
            // A button's position is its centre. One of 100 by 40 at (200, 300) covers 150 to 250
            // across and 280 to 320 down.
            const float w = 0.5f * float(button->getWidth());
            const float h = 0.5f * float(button->getHeight());
            covers.push_back({at.x - w, at.y - h, at.x + w, at.y + h});
        } else if (auto* label = dynamic_cast<Tesk::LabelGizmo*>(object)) {
            const float w = float(label->getWidth());
            const float h = float(label->getHeight());
            // Alignment 0, 1 or 2 moves the box back by none, half or all of its size. A label 120
            // wide at x 200 covers 200 to 320, 140 to 260 or 80 to 200.
            const float l = at.x - 0.5f * float(label->getHAlign()) * w;
            const float t = at.y - 0.5f * float(label->getVAlign()) * h;
            covers.push_back({l, t, l + w, t + h});
        }
    }
    return covers;
}

void GameScreenDialogs::hideLevelInfo(const std::string& levelId) {
    if (LevelInfoGizmo* info = findLevelInfo(levelId, false)) {
        info->hide();
    }
}

void GameScreenDialogs::hideAllLevelInfo() {
    Tesk::Scene* scene = DialogParts::sceneOf(mModel->getIslandLevel());
    if (scene == nullptr) {
        return;
    }
    // Goes by type instead of id, so the caller needs no list of levels.
    // IslandController::playLevel uses it when a level starts.
    for (Tesk::SceneObject* object : scene->getObjects()) {
        if (auto* info = dynamic_cast<LevelInfoGizmo*>(object)) {
            info->hide();
        }
    }
}

void GameScreenDialogs::showDeliverancePopup() {
    // IslandController answers "hidedeliverancepopup" by removing the popup under this same id, so
    // the two strings must stay equal in both places.
    addPopup(DialogParts::sceneOf(mModel->getCurrentLevelModel()), "deliverancepopup",
             "DELIVERANCE_BLOCKED_TITLE", "DELIVERANCE_BLOCKED_BODY",
             "DELIVERANCE_BLOCKED_BUTTON_TEXT", "hidedeliverancepopup", "", "");
}
