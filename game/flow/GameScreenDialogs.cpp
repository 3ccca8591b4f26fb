#include "game/flow/GameScreenDialogs.h"

#include "engine/core/Environment.h"
#include "engine/core/Image.h"
#include "engine/core/Mouse.h"
#include "engine/core/ResourceManager.h"
#include "engine/lib/Messenger.h"
#include "engine/lib/Rect.h"
#include "engine/scene/ButtonGizmo.h"
#include "engine/scene/InputFieldGizmo.h"
#include "engine/scene/LabelGizmo.h"
#include "engine/scene/Scene.h"
#include "game/effects/ImageDrawable.h"
#include "game/flow/Model.h"
#include "game/levels/LevelModel.h"
#include "game/meta/PlayerProfile.h"
#include "game/meta/PlayerProfileFactory.h"
#include "game/meta/ProfileGizmo.h"

#include <cstdio>

namespace {

constexpr int SLOTS = PlayerProfileFactory::SLOT_COUNT;
// Wide enough to catch every click on any screen: a dialog is modal.
constexpr float CATCH_ALL = 100000.0f;
constexpr int NAME_MAX_LENGTH = 16;

Tesk::ResourceManager* resources() {
    return Tesk::Environment::exists() ? Tesk::Environment::instance()->getResourceManager()
                                       : nullptr;
}

Tesk::Image* imageOf(const char* id) {
    Tesk::ResourceManager* manager = resources();
    return manager != nullptr ? manager->findLoadedImage(id) : nullptr;
}

Tesk::Font* fontOf(const char* id) {
    Tesk::ResourceManager* manager = resources();
    return manager != nullptr ? manager->findUsableFont(id) : nullptr;
}

Tesk::UString textOf(const std::string& id) {
    Tesk::ResourceManager* manager = resources();
    return manager != nullptr && manager->hasString(id) ? manager->getString(id)
                                                        : Tesk::UString(id.c_str());
}

int screenWidth() {
    return Tesk::Environment::exists() ? Tesk::Environment::getScreenWidth() : 800;
}

int screenHeight() {
    return Tesk::Environment::exists() ? Tesk::Environment::getScreenHeight() : 600;
}

int uiInset() {
    return Tesk::Environment::exists() ? Tesk::Environment::instance()->getUiInset() : 0;
}

// A dimmed full-screen backdrop that swallows every click under the dialog.
std::unique_ptr<Tesk::SceneObject> makeBackdrop(float depth, uint8_t alpha) {
    auto object = std::make_unique<Tesk::SceneObject>("", depth);
    const int w = screenWidth();
    const int h = screenHeight();
    if (Tesk::Image* image = imageOf("IMAGE_GLOBAL_BLACK_SQUARE_10")) {
        // Image sizes come from data files: a zero size gives scale 1, never a division by 0.
        const float sx = image->getWidth() > 0 ? 1.2f * w / image->getWidth() : 1.0f;
        const float sy = image->getHeight() > 0 ? 1.2f * h / image->getHeight() : 1.0f;
        object->setDrawable(new ImageDrawable(image, alpha, 0, 0.0f, sx, sy), true);
    }
    object->setUseCamera(0);
    object->setPosition(static_cast<float>(w / 2), static_cast<float>(h / 2));
    object->setBoundary(new TeskLib::Rect(true, 0.0f, 0.0f, CATCH_ALL, CATCH_ALL));
    return object;
}

std::unique_ptr<Tesk::LabelGizmo> makeLabel(const char* fontId, float depth) {
    Tesk::Font* font = fontOf(fontId);
    if (font == nullptr) {
        return nullptr;
    }
    auto label = std::make_unique<Tesk::LabelGizmo>("", font, depth);
    label->setUseCamera(0);
    return label;
}

std::unique_ptr<Tesk::ButtonGizmo> makeButton(const std::string& id, const char* up,
                                              const char* over, const std::string& textId,
                                              const char* fontId, float depth) {
    auto button = std::make_unique<Tesk::ButtonGizmo>(id, imageOf(up), imageOf(over), nullptr,
                                                      nullptr, depth);
    button->setUseCamera(0);
    if (Tesk::Font* font = fontOf(fontId)) {
        button->setFont(font);
        button->setText(textOf(textId));
    }
    if (imageOf(up) == nullptr) {
        // No art: still clickable where it would be.
        button->setBoundary(new TeskLib::Rect(true, 0.0f, 0.0f, 120.0f, 50.0f));
    }
    return button;
}

// Parts lent to a scene stay ours: the scene neither ticks them away nor deletes them.
void lend(Tesk::SceneObject* object, bool secondLayer) {
    object->setDeleteWhenFinished(false);
    if (secondLayer) {
        object->setSecondTopLayer(true);
    } else {
        object->setTopLayer(true);
    }
}

Tesk::Scene* sceneOf(LevelModel* level) {
    return level != nullptr ? level->getScene() : nullptr;
}

} // namespace

GameScreenDialogs::GameScreenDialogs(Model* model) : mModel(model) {
}

GameScreenDialogs::~GameScreenDialogs() {
    hide(selectionObjects());
    hide(newProfileObjects());
    hide(skipObjects());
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
             mSkipBg.get(), mSkipBody.get(), mSkipTitle.get(), mSkipOk.get(), mSkipCancel.get()}) {
        if (object != nullptr) {
            objects.push_back(object);
        }
    }
    return objects;
}

void GameScreenDialogs::restoreWorld() {
    mModel->setMainButtonsEnabled(true);
    mModel->updateIslandUiBadges();
    mModel->updateWorldButtons(true);
    mModel->updateWorldBadges();
}

// --- profile selection ---

void GameScreenDialogs::buildProfileSelection() {
    const int w = screenWidth();
    const int h = screenHeight();
    const float s = mModel->getDisplayScale();
    const int inset = uiInset();
    mSelectionBg = makeBackdrop(10.0f, 200);
    lend(mSelectionBg.get(), false);
    mSelectionLabel = makeLabel("FONT_BIGWHITE_52", 10.0f);
    if (mSelectionLabel != nullptr) {
        mSelectionLabel->setText(textOf("PROFILE_SELECTION_LABEL"));
        mSelectionLabel->setPosition(static_cast<float>(w - inset), static_cast<float>(h - inset));
        mSelectionLabel->setAlignment(2, 2);
        lend(mSelectionLabel.get(), false);
    }
    for (int i = 0; i < SLOTS; ++i) {
        mSlots[i] = std::make_unique<ProfileGizmo>(i, "");
        mSlots[i]->setClickMessage("selectprofile");
        Tesk::ButtonGizmo::Params params{{"id", std::to_string(i)}};
        mSlots[i]->setParams(&params);
        mSlots[i]->setUseCamera(0);
        mSlots[i]->setPosition(w / 2 + 170.0f * s, h / 2 - 125.0f * s + i * 128.0f * s);
        lend(mSlots[i].get(), false);
        mDeleteButtons[i] =
            makeButton("profdel" + std::to_string(i), "IMAGE_GLOBAL_PROFILE_DELETE_BUTTON_UP",
                       "IMAGE_GLOBAL_PROFILE_DELETE_BUTTON_OVER", "", "", 10.0f);
        mDeleteButtons[i]->setClickMessage("deleteprofile");
        mDeleteButtons[i]->setEnterMessage("showtooltip");
        mDeleteButtons[i]->setLeaveMessage("hidetooltip");
        mDeleteButtons[i]->setTooltip(textOf("TOOLTIP_DELETE_PROFILE"));
        mDeleteButtons[i]->setPosition(w / 2 + 340.0f * s, h / 2 - 95.0f * s + i * 128.0f * s);
        lend(mDeleteButtons[i].get(), false);
        mDeleteButtons[i]->setSecondTopLayer(true);
    }
}

void GameScreenDialogs::updateProfileGizmo() {
    Tesk::Scene* scene = sceneOf(mModel->getWorldLevel());
    ProfileGizmo* gizmo = scene != nullptr ? scene->findAs<ProfileGizmo>("profilegizmo") : nullptr;
    if (gizmo == nullptr) {
        return;
    }
    PlayerProfile* current = PlayerProfileFactory::exists()
                                 ? PlayerProfileFactory::instance()->getCurrentProfile()
                                 : nullptr;
    gizmo->setSlot(current != nullptr ? current->getSlot() : -1);
}

void GameScreenDialogs::updateProfileSlots() {
    if (mSlots[0] == nullptr) {
        return;
    }
    for (int i = 0; i < SLOTS; ++i) {
        mSlots[i]->refresh();
        const bool filled = PlayerProfileFactory::exists() &&
                            PlayerProfileFactory::instance()->getProfile(i) != nullptr;
        mDeleteButtons[i]->setVisible(filled);
        Tesk::ButtonGizmo::Params params{{"id", std::to_string(i)}};
        mDeleteButtons[i]->setParams(&params);
    }
}

void GameScreenDialogs::showProfileSelection() {
    Tesk::Scene* scene = sceneOf(mModel->getWorldLevel());
    if (scene == nullptr) {
        return;
    }
    if (mSelectionBg == nullptr) {
        buildProfileSelection();
    }
    if (PlayerProfileFactory::exists()) {
        PlayerProfileFactory::instance()->updatePlayTime(false);
    }
    if (auto* gizmo = scene->findAs<ProfileGizmo>("profilegizmo")) {
        gizmo->setSlot(-1);
    }
    if (auto* change = scene->findAs<Tesk::ButtonGizmo>("changename")) {
        if (TeskLib::Messenger::exists()) {
            TeskLib::Messenger::instance()->send("hidetooltip", change);
        }
    }
    for (int i = 0; i < SLOTS; ++i) {
        mSlots[i]->mouseLeave(nullptr);
    }
    show(selectionObjects(), scene);
    updateProfileSlots();
    mModel->setMainButtonsEnabled(false);
}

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
    return slot >= 0 && slot < SLOTS ? mSlots[slot].get() : nullptr;
}

Tesk::ButtonGizmo* GameScreenDialogs::getDeleteButton(int slot) const {
    return slot >= 0 && slot < SLOTS ? mDeleteButtons[slot].get() : nullptr;
}

// --- new profile ---

bool GameScreenDialogs::isAcceptableName(const std::string& utf8) {
    return PlayerProfile::isValidName(utf8);
}

void GameScreenDialogs::buildNewProfileDialog() {
    const float cx = screenWidth() / 2.0f;
    const float cy = screenHeight() / 2.0f;
    mNameBg = makeBackdrop(20.0f, 220);
    lend(mNameBg.get(), true);
    mNameLabel = makeLabel("FONT_BIGWHITE_52", 20.0f);
    if (mNameLabel != nullptr) {
        mNameLabel->setText(textOf("PLAYER_NAME_LABEL"));
        mNameLabel->setPosition(cx, cy - 100.0f);
        mNameLabel->setAlignment(1, 1);
        lend(mNameLabel.get(), true);
    }
    Tesk::Font* fieldFont = fontOf("FONT_SIGNPOST");
    if (fieldFont != nullptr) {
        mNameField = std::make_unique<Tesk::InputFieldGizmo>(
            "", fieldFont, imageOf("IMAGE_GLOBAL_TEXT_FIELD_BG1"), imageOf("IMAGE_GLOBAL_CURSOR1"),
            600, 20.0f);
        // The profile record splits its fields at commas.
        mNameField->setInvalidChars(Tesk::UString(","));
        mNameField->setTextIndent(30);
        mNameField->setMaxLength(NAME_MAX_LENGTH);
        mNameField->setUseCamera(0);
        mNameField->setPosition(cx - 300.0f, cy);
        lend(mNameField.get(), true);
    }
    mNameProblem = makeLabel("FONT_OUTLINE_18", 20.0f);
    if (mNameProblem != nullptr) {
        mNameProblem->setPosition(cx, cy + 45.0f);
        mNameProblem->setAlignment(1, 1);
        mNameProblem->setColor(0xFFFF9A7A);
        lend(mNameProblem.get(), true);
    }
    mNameOk = makeButton("", "IMAGE_GLOBAL_PLAYERNAMEOK_UP", "IMAGE_GLOBAL_PLAYERNAMEOK_OVER",
                         "OK_BUTTON_TEXT", "FONT_OUTLINE_18", 20.0f);
    mNameOk->setClickMessage("newplayerprofile");
    mNameOk->setPosition(cx + 200.0f, cy + 85.0f);
    lend(mNameOk.get(), true);
    mNameCancel = makeButton("", "IMAGE_GLOBAL_CANCEL_UP", "IMAGE_GLOBAL_CANCEL_OVER",
                             "CANCEL_BUTTON_TEXT", "FONT_OUTLINE_18", 20.0f);
    mNameCancel->setClickMessage("cancelplayerprofile");
    mNameCancel->setPosition(cx + 60.0f, cy + 85.0f);
    lend(mNameCancel.get(), true);
}

void GameScreenDialogs::showNewProfileDialog(int slot) {
    Tesk::Scene* scene = sceneOf(mModel->getWorldLevel());
    if (scene == nullptr) {
        return;
    }
    if (mNameBg == nullptr) {
        buildNewProfileDialog();
    }
    if (mNameField != nullptr) {
        mNameField->setText(Tesk::UString(""));
    }
    if (mNameProblem != nullptr) {
        mNameProblem->setText(Tesk::UString(""));
    }
    show(newProfileObjects(), scene);
    Tesk::ButtonGizmo::Params params{{"id", std::to_string(slot)}};
    mNameOk->setParams(&params);
    mModel->setMainButtonsEnabled(false);
}

void GameScreenDialogs::closeNewProfileDialog() {
    if (!isNewProfileDialogShown()) {
        return;
    }
    hide(newProfileObjects());
    mModel->setMainButtonsEnabled(true);
    mModel->updateIslandUiBadges();
    mModel->updateWorldButtons(true);
    closeProfileSelection();
}

bool GameScreenDialogs::isNewProfileDialogShown() const {
    return mNameBg != nullptr && mNameBg->getScene() != nullptr;
}

std::string GameScreenDialogs::getNewProfileName() const {
    if (mNameField == nullptr) {
        return std::string();
    }
    const std::string name = mNameField->getText().trim().toUtf8();
    const bool acceptable = isAcceptableName(name);
    if (mNameProblem != nullptr) {
        mNameProblem->setText(acceptable ? Tesk::UString("") : textOf("PROFILE_NAME_INVALID"));
    }
    return acceptable ? name : std::string();
}

std::string GameScreenDialogs::getNameProblem() const {
    return mNameProblem != nullptr ? std::string(mNameProblem->getSourceText().toUtf8())
                                   : std::string();
}

void GameScreenDialogs::confirmNewProfileDialog() {
    if (!isNewProfileDialogShown()) {
        return;
    }
    // The click may close the dialog; the button stays ours.
    mNameOk->mouseDown(nullptr, TeskLib::Vector2(0.0f, 0.0f), 0);
    mNameOk->mouseUp(nullptr, TeskLib::Vector2(0.0f, 0.0f), 0);
}

// --- confirmation ---

void GameScreenDialogs::buildSkipLevelDialog() {
    mSkipBg = makeBackdrop(10.0f, 200);
    lend(mSkipBg.get(), false);
    const float s = mModel->getDisplayScale();
    mSkipTitle = makeLabel("FONT_BIGWHITE_52", 11.0f);
    if (mSkipTitle != nullptr) {
        mSkipTitle->setScale(1.2f * s);
        mSkipTitle->setAlignment(1, 1);
        lend(mSkipTitle.get(), false);
    }
    mSkipBody = makeLabel("FONT_BIGWHITE_52", 11.0f);
    if (mSkipBody != nullptr) {
        mSkipBody->setWrapWidth(static_cast<int>(0.8f * screenWidth() / (0.8f * s)));
        mSkipBody->setScale(0.8f * s);
        mSkipBody->setAlignment(1, 1);
        lend(mSkipBody.get(), false);
    }
    mSkipOk = makeButton("", "IMAGE_GLOBAL_PLAYERNAMEOK_UP", "IMAGE_GLOBAL_PLAYERNAMEOK_OVER",
                         "OK_BUTTON_TEXT", "FONT_OUTLINE_18", 11.0f);
    lend(mSkipOk.get(), false);
    mSkipCancel = makeButton("", "IMAGE_GLOBAL_CANCEL_UP", "IMAGE_GLOBAL_CANCEL_OVER",
                             "CANCEL_BUTTON_TEXT", "FONT_OUTLINE_18", 11.0f);
    lend(mSkipCancel.get(), false);
}

void GameScreenDialogs::showSkipLevelDialog(const std::string& titleId, const std::string& bodyId,
                                            const std::string& okMessage,
                                            const std::string& cancelMessage, const std::string&,
                                            void* data) {
    Tesk::Scene* scene = sceneOf(mModel->getCurrentLevelModel());
    if (scene == nullptr) {
        return;
    }
    if (mSkipBg == nullptr) {
        buildSkipLevelDialog();
    }
    closeNewProfileDialog();
    closeSkipLevelDialog();
    const int w = screenWidth();
    const int h = screenHeight();
    int titleHeight = 0;
    int bodyHeight = 0;
    if (mSkipTitle != nullptr) {
        mSkipTitle->setText(titleId.empty() ? Tesk::UString("") : textOf(titleId));
        titleHeight = mSkipTitle->getHeight();
        mSkipTitle->setPosition(w / 2.0f, h / 2.0f - titleHeight / 2.0f);
    }
    if (mSkipBody != nullptr) {
        mSkipBody->setText(bodyId.empty() ? Tesk::UString("") : textOf(bodyId));
        bodyHeight = mSkipBody->getHeight();
        mSkipBody->setPosition(w / 2.0f, h / 2.0f + titleHeight / 2.0f);
    }
    const float buttonsY = static_cast<float>(h / 2 + titleHeight / 2 + bodyHeight / 2 + 50);
    mSkipCancel->setPosition(w / 2 + 80.0f, buttonsY);
    mSkipOk->setPosition(w / 2 - 80.0f, buttonsY);
    mSkipOk->setClickMessage(okMessage);
    mSkipCancel->setClickMessage(cancelMessage);
    // The data is the clicked button's own parameter map (Tesk::ButtonGizmo's click message).
    const auto* params = static_cast<const Tesk::ButtonGizmo::Params*>(data);
    mSkipOk->setParams(params);
    mSkipCancel->setParams(params);
    show(skipObjects(), scene);
    mSkipOk->setVisible(!okMessage.empty());
    mSkipCancel->setVisible(!cancelMessage.empty());
    mModel->setMainButtonsEnabled(false);
}

void GameScreenDialogs::closeSkipLevelDialog() {
    if (!isSkipLevelDialogShown()) {
        return;
    }
    hide(skipObjects());
    mModel->setMainButtonsEnabled(true);
}

bool GameScreenDialogs::isSkipLevelDialogShown() const {
    return mSkipBg != nullptr && mSkipBg->getScene() != nullptr;
}

// --- island map ---

void GameScreenDialogs::showLevelInfo(const std::string&) {
}

void GameScreenDialogs::hideLevelInfo(const std::string&) {
}

void GameScreenDialogs::hideAllLevelInfo() {
}

void GameScreenDialogs::showDeliverancePopup() {
}
