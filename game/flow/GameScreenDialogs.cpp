#include "game/flow/GameScreenDialogs.h"

#include "engine/core/Environment.h"
#include "engine/core/Font.h"
#include "engine/core/Image.h"
#include "engine/core/Mouse.h"
#include "engine/core/ResourceManager.h"
#include "engine/lib/LogLine.h"
#include "engine/lib/Messenger.h"
#include "engine/lib/Rect.h"
#include "engine/scene/ButtonGizmo.h"
#include "engine/scene/InputFieldGizmo.h"
#include "engine/scene/LabelGizmo.h"
#include "engine/scene/Scene.h"
#include "game/core/ScreenSize.h"
#include "game/effects/ImageDrawable.h"
#include "game/flow/Model.h"
#include "game/flow/NameField.h"
#include "game/levels/LevelModel.h"
#include "game/meta/DialogArt.h"
#include "game/meta/IslandLevelMarker.h"
#include "game/meta/IslandModel.h"
#include "game/meta/LevelInfoGizmo.h"
#include "game/meta/PlayerProfile.h"
#include "game/meta/PlayerProfileFactory.h"
#include "game/meta/PopupGizmo.h"
#include "game/meta/ProfileGizmo.h"
#include "game/meta/ToolTip.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr int SLOTS = PlayerProfileFactory::SLOT_COUNT;
// Wide enough to catch every click on any screen: a dialog is modal.
constexpr float CATCH_ALL = 100000.0f;
constexpr int NAME_MAX_LENGTH = 16;
// Text aligned to the screen's right edge stands this far (times the display scale) inside it:
// an outlined face's rim and overhanging glyphs (a "?") reach past the advance widths a label
// measures, so text aligned to the very edge loses its last pixels. The profile selection's
// big title stands further off the screen's corner.
constexpr float TEXT_EDGE_MARGIN = 6.0f;
constexpr float TITLE_EDGE_MARGIN = 16.0f;

Tesk::Image* imageOf(const char* id) {
    return DialogArt::image(id);
}

Tesk::Font* fontOf(const char* id) {
    return DialogArt::font(id);
}

Tesk::UString textOf(const std::string& id) {
    return DialogArt::text(id);
}

int screenWidth() {
    return int(ScreenSize::current().width);
}

int screenHeight() {
    return int(ScreenSize::current().height);
}

int uiInset() {
    return DialogArt::uiInset();
}

// Stretches the backdrop over the screen as it is now, round its centre.
void fitBackdrop(Tesk::SceneObject* object) {
    const int w = screenWidth();
    const int h = screenHeight();
    auto* drawable = dynamic_cast<ImageDrawable*>(object->getDrawable());
    if (drawable != nullptr && drawable->getImage() != nullptr) {
        const Tesk::Image* image = drawable->getImage();
        // Image sizes come from data files: a zero size gives scale 1, never a division by 0.
        const float sx = image->getWidth() > 0 ? 1.2f * w / image->getWidth() : 1.0f;
        const float sy = image->getHeight() > 0 ? 1.2f * h / image->getHeight() : 1.0f;
        drawable->setScale(sx, sy);
    }
    object->setPosition(static_cast<float>(w / 2), static_cast<float>(h / 2));
}

// A dimmed full-screen backdrop that swallows every click under the dialog.
std::unique_ptr<Tesk::SceneObject> makeBackdrop(float depth, uint8_t alpha) {
    auto object = std::make_unique<Tesk::SceneObject>("", depth);
    if (Tesk::Image* image = imageOf("IMAGE_GLOBAL_BLACK_SQUARE_10")) {
        object->setDrawable(new ImageDrawable(image, alpha, 0, 0.0f, 1.0f, 1.0f), true);
    }
    object->setUseCamera(0);
    object->setBoundary(new TeskLib::Rect(true, 0.0f, 0.0f, CATCH_ALL, CATCH_ALL));
    fitBackdrop(object.get());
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

// The dialogs show their cancel button at this scale; its art is drawn that much larger, so that
// it matches the confirm button beside it.
constexpr float CANCEL_SCALE = 0.7f;
// Room kept between a button's text and the rim of its art, per side.
constexpr float BUTTON_TEXT_PADDING = 8.0f;

// Shows the button at `scale` with its text as large as at scale 1, shrunk only as far as the
// art needs: translated captions ("Abbrechen") are longer than the art was drawn for.
void fitButton(Tesk::ButtonGizmo* button, const char* fontId, float scale) {
    button->setScale(scale, scale);
    Tesk::Font* font = fontOf(fontId);
    const float room = button->getWidth() - 2.0f * BUTTON_TEXT_PADDING;
    const int textWidth = font != nullptr ? font->getStringWidth(button->getText()) : 0;
    float textScale = 1.0f;
    if (textWidth > 0 && room > 0.0f && textWidth > room) {
        textScale = room / static_cast<float>(textWidth);
    }
    // The label is drawn at the button's scale times this.
    button->setTextScale(textScale / scale);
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
    mModel->setMainButtonsEnabled(true);
    mModel->updateIslandUiBadges();
    mModel->updateWorldButtons(true);
    mModel->updateWorldBadges();
}

// --- profile selection ---

void GameScreenDialogs::buildProfileSelection() {
    mSelectionBg = makeBackdrop(10.0f, 200);
    lend(mSelectionBg.get(), false);
    mSelectionLabel = makeLabel("FONT_BIGWHITE_52", 10.0f);
    if (mSelectionLabel != nullptr) {
        mSelectionLabel->setText(textOf("PROFILE_SELECTION_LABEL"));
        mSelectionLabel->setAlignment(2, 2);
        lend(mSelectionLabel.get(), false);
    }
    for (int i = 0; i < SLOTS; ++i) {
        mSlots[i] = std::make_unique<ProfileGizmo>(i, "");
        mSlots[i]->setClickMessage("selectprofile");
        Tesk::ButtonGizmo::Params params{{"id", std::to_string(i)}};
        mSlots[i]->setParams(&params);
        mSlots[i]->setUseCamera(0);
        lend(mSlots[i].get(), false);
        mDeleteButtons[i] =
            makeButton("profdel" + std::to_string(i), "IMAGE_GLOBAL_PROFILE_DELETE_BUTTON_UP",
                       "IMAGE_GLOBAL_PROFILE_DELETE_BUTTON_OVER", "", "", 10.0f);
        mDeleteButtons[i]->setClickMessage("deleteprofile");
        mDeleteButtons[i]->setEnterMessage("showtooltip");
        mDeleteButtons[i]->setLeaveMessage("hidetooltip");
        mDeleteButtons[i]->setTooltip(textOf("TOOLTIP_DELETE_PROFILE"));
        lend(mDeleteButtons[i].get(), false);
        mDeleteButtons[i]->setSecondTopLayer(true);
    }
    placeProfileSelection();
}

void GameScreenDialogs::placeProfileSelection() {
    const int w = screenWidth();
    const int h = screenHeight();
    const float s = mModel->getDisplayScale();
    const int inset = uiInset();
    fitBackdrop(mSelectionBg.get());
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

void GameScreenDialogs::updateProfileGizmo() {
    Tesk::Scene* scene = sceneOf(mModel->getWorldLevel());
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
    gizmo->setEnabled(false);
    gizmo->setPosition(140.0f, static_cast<float>(screenHeight() - 70));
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
    mNameBg = makeBackdrop(20.0f, 220);
    lend(mNameBg.get(), true);
    mNameLabel = makeLabel("FONT_BIGWHITE_52", 20.0f);
    if (mNameLabel != nullptr) {
        mNameLabel->setText(textOf("PLAYER_NAME_LABEL"));
        mNameLabel->setAlignment(1, 1);
        lend(mNameLabel.get(), true);
    }
    Tesk::Font* fieldFont = fontOf("FONT_SIGNPOST");
    if (fieldFont != nullptr) {
        auto field =
            std::make_unique<NameField>("", fieldFont, imageOf("IMAGE_GLOBAL_TEXT_FIELD_BG1"),
                                        imageOf("IMAGE_GLOBAL_CURSOR1"), 600, 20.0f);
        // A letter refused at the limit says why under the field, until the name changes.
        field->setFullListener([this](bool refusedForLength) {
            if (mNameProblem == nullptr) {
                return;
            }
            const Tesk::UString tooLong = nameTooLongText();
            if (refusedForLength) {
                mNameProblem->setText(tooLong);
            } else if (mNameProblem->getSourceText() == tooLong) {
                mNameProblem->setText(Tesk::UString(""));
            }
        });
        mNameField = std::move(field);
        // The profile record splits its fields at commas.
        mNameField->setInvalidChars(Tesk::UString(","));
        mNameField->setTextIndent(30);
        mNameField->setMaxLength(NAME_MAX_LENGTH);
        mNameField->setUseCamera(0);
        lend(mNameField.get(), true);
    }
    mNameProblem = makeLabel("FONT_OUTLINE_18", 20.0f);
    if (mNameProblem != nullptr) {
        mNameProblem->setAlignment(1, 1);
        mNameProblem->setColor(0xFFFF9A7A);
        lend(mNameProblem.get(), true);
    }
    mNameOk = makeButton("", "IMAGE_GLOBAL_PLAYERNAMEOK_UP", "IMAGE_GLOBAL_PLAYERNAMEOK_OVER",
                         "OK_BUTTON_TEXT", "FONT_OUTLINE_18", 20.0f);
    mNameOk->setClickMessage("newplayerprofile");
    lend(mNameOk.get(), true);
    mNameCancel = makeButton("", "IMAGE_GLOBAL_CANCEL_UP", "IMAGE_GLOBAL_CANCEL_OVER",
                             "CANCEL_BUTTON_TEXT", "FONT_OUTLINE_18", 20.0f);
    mNameCancel->setClickMessage("cancelplayerprofile");
    fitButton(mNameOk.get(), "FONT_OUTLINE_18", 1.0f);
    fitButton(mNameCancel.get(), "FONT_OUTLINE_18", CANCEL_SCALE);
    lend(mNameCancel.get(), true);
    placeNewProfileDialog();
}

void GameScreenDialogs::placeNewProfileDialog() {
    const float cx = screenWidth() / 2.0f;
    const float cy = screenHeight() / 2.0f;
    fitBackdrop(mNameBg.get());
    if (mNameLabel != nullptr) {
        mNameLabel->setPosition(cx, cy - 100.0f);
    }
    if (mNameField != nullptr) {
        mNameField->setPosition(cx, cy); // the field draws round its centre
    }
    if (mNameProblem != nullptr) {
        mNameProblem->setPosition(cx, cy + 45.0f);
    }
    mNameOk->setPosition(cx + 200.0f, cy + 85.0f);
    mNameCancel->setPosition(cx + 100.0f, cy + 85.0f);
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

namespace {
// A click without a mouse: the button sends its message with its parameters as for a player's.
// The click may close the dialog; the button stays its dialog's.
void clickButton(Tesk::ButtonGizmo* button) {
    button->mouseDown(nullptr, TeskLib::Vector2(0.0f, 0.0f), 0);
    button->mouseUp(nullptr, TeskLib::Vector2(0.0f, 0.0f), 0);
}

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
        clickButton(mNameOk.get());
    }
}

bool GameScreenDialogs::leaveTopDialog() {
    // Topmost first: the name entry is drawn over the profile selection it may come from.
    if (isNewProfileDialogShown()) {
        clickButton(mNameCancel.get());
        return true;
    }
    if (isSkipLevelDialogShown()) {
        // A dialog with no cancel (a level's goal) is only read: its OK leaves it.
        Tesk::ButtonGizmo* way = mSkipCancel->isVisible() ? mSkipCancel.get() : mSkipOk.get();
        if (way->isVisible()) {
            clickButton(way);
        }
        return true;
    }
    if (isProfileSelectionShown()) {
        closeProfileSelection();
        return true;
    }
    // A popup (the game's own, a level's or the island's) is left by its second button, the one
    // that puts its question off, or by its only one. Its click takes it away.
    if (PopupGizmo* popup = frontPopup(sceneOf(mModel->getCurrentLevelModel()))) {
        Tesk::ButtonGizmo* way = popup->getButton2() != nullptr && popup->getButton2()->isVisible()
                                     ? popup->getButton2()
                                     : popup->getButton1();
        if (way != nullptr) {
            clickButton(way);
        }
        return true;
    }
    return isUndeleteDialogShown();
}

// --- confirmation ---

void GameScreenDialogs::buildSkipLevelDialog() {
    mSkipBg = makeBackdrop(10.0f, 200);
    lend(mSkipBg.get(), false);
    mSkipTitle = makeLabel("FONT_BIGWHITE_52", 11.0f);
    if (mSkipTitle != nullptr) {
        mSkipTitle->setAlignment(1, 1);
        lend(mSkipTitle.get(), false);
    }
    mSkipBody = makeLabel("FONT_BIGWHITE_52", 11.0f);
    if (mSkipBody != nullptr) {
        mSkipBody->setAlignment(1, 1);
        lend(mSkipBody.get(), false);
    }
    mSkipOk = makeButton("", "IMAGE_GLOBAL_PLAYERNAMEOK_UP", "IMAGE_GLOBAL_PLAYERNAMEOK_OVER",
                         "OK_BUTTON_TEXT", "FONT_OUTLINE_18", 11.0f);
    lend(mSkipOk.get(), false);
    mSkipCancel = makeButton("", "IMAGE_GLOBAL_CANCEL_UP", "IMAGE_GLOBAL_CANCEL_OVER",
                             "CANCEL_BUTTON_TEXT", "FONT_OUTLINE_18", 11.0f);
    fitButton(mSkipOk.get(), "FONT_OUTLINE_18", 1.0f);
    fitButton(mSkipCancel.get(), "FONT_OUTLINE_18", CANCEL_SCALE);
    lend(mSkipCancel.get(), false);
    mSkipButton = makeButton("", "IMAGE_GLOBAL_SKIP_UP", "IMAGE_GLOBAL_SKIP_OVER",
                             "SKIP_LEVEL_BUTTON_TEXT", "FONT_OUTLINE_18", 11.0f);
    fitButton(mSkipButton.get(), "FONT_OUTLINE_18", 0.7f);
    lend(mSkipButton.get(), false);
    mSkipsLabel = makeLabel("FONT_OUTLINE_18", 11.0f);
    if (mSkipsLabel != nullptr) {
        mSkipsLabel->setColor(0xFF7F7F7F);
        mSkipsLabel->setAlignment(2, 2);
        mSkipsLabel->setScale(0.7f);
        lend(mSkipsLabel.get(), false);
    }
    mNoSkipsLabel = makeLabel("FONT_OUTLINE_18", 11.0f);
    if (mNoSkipsLabel != nullptr) {
        mNoSkipsLabel->setText(textOf("NO_MORE_SKIPS"));
        mNoSkipsLabel->setWrapWidth(600);
        mNoSkipsLabel->setScale(0.7f);
        mNoSkipsLabel->setAlignment(2, 2);
        lend(mNoSkipsLabel.get(), false);
    }
}

void GameScreenDialogs::placeLevelDialog(const LevelModel* level) {
    const int w = screenWidth();
    const int h = screenHeight();
    const float s = mModel->getDisplayScale();
    fitBackdrop(mSkipBg.get());
    int titleHeight = 0;
    int bodyHeight = 0;
    if (mSkipTitle != nullptr) {
        mSkipTitle->setScale(1.2f * s);
        titleHeight = mSkipTitle->getHeight();
        mSkipTitle->setPosition(w / 2.0f, h / 2.0f - titleHeight / 2.0f);
    }
    if (mSkipBody != nullptr) {
        mSkipBody->setWrapWidth(static_cast<int>(0.8f * w / (0.8f * s)));
        mSkipBody->setScale(0.8f * s);
        bodyHeight = mSkipBody->getHeight();
        mSkipBody->setPosition(w / 2.0f, h / 2.0f + titleHeight / 2.0f);
    }
    const float buttonsY = static_cast<float>(h / 2 + titleHeight / 2 + bodyHeight / 2 + 50);
    mSkipCancel->setPosition(w / 2 + 40.0f, buttonsY);
    // Alone (the OCD goal's dialog), OK stands in the middle under the texts.
    const bool alone = mSkipCancel->getClickMessage().empty();
    mSkipOk->setPosition(alone ? float(w / 2) : w / 2 - 40.0f, buttonsY);
    if (mSkipsLabel != nullptr) {
        mSkipsLabel->setWrapWidth(static_cast<int>(0.8f * w));
    }
    placeSkipPart(level);
}

void GameScreenDialogs::placeSkipPart(const LevelModel* level) {
    const int h = screenHeight();
    const int inset = uiInset();
    const float right =
        static_cast<float>(screenWidth() - inset) - TEXT_EDGE_MARGIN * mModel->getDisplayScale();
    // The skip part stands in the bottom right corner over the level's menu button, which stays
    // drawn (dimmed) under the dialog: set on the corner itself, "Skips left" lay on it.
    // The tower and the moon have no menu button: their way back ("zoomout") holds the corner.
    int bottom = h - inset;
    Tesk::ButtonGizmo* menu = level != nullptr ? level->getHud().getMenuButton() : nullptr;
    Tesk::ButtonGizmo* wayBack = level != nullptr && level->getScene() != nullptr
                                     ? level->getScene()->findAs<Tesk::ButtonGizmo>("zoomout")
                                     : nullptr;
    for (Tesk::ButtonGizmo* corner : {menu, wayBack}) {
        if (corner != nullptr && corner->isVisible() && (corner == menu || !corner->usesCamera())) {
            bottom = std::min(bottom, static_cast<int>(corner->getPosition().y) -
                                          corner->getHeight() / 2 - 4);
        }
    }
    // Over the skips label: a taller font than the layout was made for would put the two on top
    // of each other.
    int buttonY = bottom - 35;
    if (mSkipsLabel != nullptr) {
        mSkipsLabel->setPosition(right, static_cast<float>(bottom));
        buttonY =
            std::min(buttonY, bottom - mSkipsLabel->getHeight() - mSkipButton->getHeight() / 2 - 4);
    }
    mSkipButton->setPosition(right - static_cast<float>(mSkipButton->getWidth() / 2),
                             static_cast<float>(buttonY));
    if (mNoSkipsLabel != nullptr) {
        mNoSkipsLabel->setPosition(right, static_cast<float>(bottom - 30));
    }
}

void GameScreenDialogs::showSkipLevelDialog(const std::string& titleId, const std::string& bodyId,
                                            const std::string& okMessage,
                                            const std::string& cancelMessage,
                                            const std::string& skipMessage, void* data) {
    // The data is the clicked button's own parameter map (Tesk::ButtonGizmo's click message).
    showLevelDialog(titleId.empty() ? Tesk::UString("") : textOf(titleId),
                    bodyId.empty() ? Tesk::UString("") : textOf(bodyId), okMessage, cancelMessage,
                    skipMessage, static_cast<const Params*>(data));
}

int GameScreenDialogs::getSkipsRemaining() const {
    const PlayerProfile* profile = PlayerProfileFactory::exists()
                                       ? PlayerProfileFactory::instance()->getCurrentProfile()
                                       : nullptr;
    if (profile == nullptr) {
        return 0;
    }
    return skipsRemaining(mModel->updateWorldButtons(false), profile->getSkippedLevelCount());
}

int GameScreenDialogs::skipsRemaining(int lastIsland, int skipped) {
    static const int ALLOWED[] = {3, 6, 9, 12, 12};
    const int last = static_cast<int>(sizeof(ALLOWED) / sizeof(ALLOWED[0])) - 1;
    const int island = lastIsland < 0 ? 0 : (lastIsland > last ? last : lastIsland);
    const int remaining = ALLOWED[island] - skipped;
    return remaining > 0 ? remaining : 0;
}

void GameScreenDialogs::showLevelDialog(const Tesk::UString& title, const Tesk::UString& body,
                                        const std::string& okMessage,
                                        const std::string& cancelMessage,
                                        const std::string& skipMessage, const Params* params) {
    LevelModel* level = mModel->getCurrentLevelModel();
    Tesk::Scene* scene = sceneOf(level);
    if (scene == nullptr) {
        return;
    }
    if (mSkipBg == nullptr) {
        buildSkipLevelDialog();
    }
    closeNewProfileDialog();
    closeSkipLevelDialog();
    if (mSkipTitle != nullptr) {
        mSkipTitle->setText(title);
    }
    if (mSkipBody != nullptr) {
        mSkipBody->setText(body);
    }
    const int remaining = getSkipsRemaining();
    if (mSkipsLabel != nullptr) {
        mSkipsLabel->setText(skipsText(remaining));
    }
    mSkipOk->setClickMessage(okMessage);
    mSkipCancel->setClickMessage(cancelMessage);
    mSkipButton->setClickMessage(skipMessage);
    mSkipOk->setParams(params);
    mSkipCancel->setParams(params);
    mSkipButton->setParams(params);
    placeLevelDialog(level);
    show(skipObjects(), scene);
    mSkipOk->setVisible(!okMessage.empty());
    mSkipCancel->setVisible(!cancelMessage.empty());
    const bool skipActive = !skipMessage.empty() && level->getAllowSkip();
    mSkipButton->setVisible(skipActive && (remaining > 0 || DialogArt::isFreeCameraMode()));
    if (mSkipsLabel != nullptr) {
        mSkipsLabel->setVisible(skipActive);
    }
    if (mNoSkipsLabel != nullptr) {
        mNoSkipsLabel->setVisible(skipActive && remaining == 0);
    }
    mModel->setMainButtonsEnabled(false);
}

namespace {
// A text of the string tables with one number in it. The text comes from a data file: used as a
// format only when its one conversion is %d; otherwise the number alone, with a warning.
Tesk::UString textWithNumber(const char* id, int number, const char* operation) {
    const std::string bytes = textOf(id).toUtf8();
    const size_t at = bytes.find('%');
    const bool oneInteger = at != std::string::npos && bytes.compare(at, 2, "%d") == 0 &&
                            bytes.find('%', at + 2) == std::string::npos;
    if (!oneInteger) {
        if (Tesk::Environment::exists()) {
            TeskLib::logLine("WARNING: %s: \"%s\" is not a text with one %%d\n", operation, id);
        }
        return Tesk::UString(std::to_string(number).c_str());
    }
    const std::string text = bytes.substr(0, at) + std::to_string(number) + bytes.substr(at + 2);
    return Tesk::UString(text.c_str());
}
} // namespace

Tesk::UString GameScreenDialogs::skipsText(int remaining) {
    return textWithNumber("SKIPS_REMAINING", remaining, "skip dialog");
}

Tesk::UString GameScreenDialogs::nameTooLongText() {
    return textWithNumber("PROFILE_NAME_TOO_LONG", NAME_MAX_LENGTH, "new-profile dialog");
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

// --- undelete ---

void GameScreenDialogs::buildUndeleteDialog() {
    const int w = screenWidth();
    const int h = screenHeight();
    mUndeleteCentreX = w / 2;
    mUndeleteCentreY = h / 2;
    mUndeleteBg = std::make_unique<Tesk::SceneObject>("", 10.0f);
    if (Tesk::Image* image = imageOf("IMAGE_GLOBAL_UNDELETE_DIALOG")) {
        mUndeleteBg->setDrawable(new ImageDrawable(image, 255, 0xFFFFFF, 0.0f, 1.0f, 1.0f), true);
    }
    mUndeleteBg->setUseCamera(0);
    mUndeleteBg->setPosition(static_cast<float>(w / 2), static_cast<float>(h / 2));
    mUndeleteBg->setBoundary(new TeskLib::Rect(true, 0.0f, 0.0f, 10000.0f, 10000.0f));
    lend(mUndeleteBg.get(), false);
    struct LabelSpec {
        std::unique_ptr<Tesk::LabelGizmo>* label;
        const char* textId;
        float y;
        float scale;
    };
    const LabelSpec labels[] = {{&mUndeleteText, "UNDELETE_CONFIRM", 0.0f, 1.5f},
                                {&mUndeleteTitle, "UNDELETE_CONFIRM_TITLE", -120.0f, 2.0f}};
    for (const LabelSpec& spec : labels) {
        *spec.label = makeLabel("FONT_CONSOLE", 11.0f);
        if (*spec.label == nullptr) {
            continue;
        }
        Tesk::LabelGizmo* label = spec.label->get();
        label->setText(textOf(spec.textId));
        label->setPosition(w / 2 - 220.0f, h / 2 + spec.y);
        // 400 pixels on the screen: the label wraps before it scales.
        label->setWrapWidth(static_cast<int>(400.0f / spec.scale));
        label->setScale(spec.scale);
        label->setAlignment(0, 1);
        lend(label, false);
    }
    // Yes where the confirming button stands, and a way to say no beside it: undeleting ends
    // the corporation, and a player who came this far by chance may keep it.
    mUndeleteOk = makeButton("", "IMAGE_GLOBAL_WIDEBUTTON_UP", "IMAGE_GLOBAL_WIDEBUTTON_OVER",
                             "YES_BUTTON_TEXT", "FONT_CONSOLE", 11.0f);
    mUndeleteOk->setPosition(w / 2 - 40.0f, h / 2 + 130.0f);
    mUndeleteOk->setClickMessage("undeletenow");
    mUndeleteNo = makeButton("", "IMAGE_GLOBAL_WIDEBUTTON_UP", "IMAGE_GLOBAL_WIDEBUTTON_OVER",
                             "NO_BUTTON_TEXT", "FONT_CONSOLE", 11.0f);
    mUndeleteNo->setClickMessage("undeletecancel");
    // Side by side at least: art wider than the layout was made for would overlap them.
    const float noX = std::max(w / 2 + 140.0f, w / 2 - 40.0f + mUndeleteOk->getWidth() / 2.0f +
                                                   12.0f + mUndeleteNo->getWidth() / 2.0f);
    mUndeleteNo->setPosition(noX, h / 2 + 130.0f);
    for (Tesk::ButtonGizmo* button : {mUndeleteOk.get(), mUndeleteNo.get()}) {
        // Dark ink on the light pills.
        button->setTextColors(0xFF3A2C1E, 0xFF7A4A16, 0xFF7A4A16, 0xFF3A2C1E, 0xFF3A2C1E,
                              0xFF7A4A16, 0xFF7A4A16, 0xFF3A2C1E);
        lend(button, false);
    }
}

void GameScreenDialogs::showUndeleteDialog() {
    Tesk::Scene* scene = sceneOf(mModel->getCurrentLevelModel());
    if (scene == nullptr || isUndeleteDialogShown()) {
        return;
    }
    if (mUndeleteBg == nullptr) {
        buildUndeleteDialog();
    }
    show(undeleteObjects(), scene);
    DialogArt::playDialogSound();
    mModel->setMainButtonsEnabled(false);
}

void GameScreenDialogs::closeUndeleteDialog() {
    if (!isUndeleteDialogShown()) {
        return;
    }
    hide(undeleteObjects());
    mModel->setMainButtonsEnabled(true);
}

bool GameScreenDialogs::isUndeleteDialogShown() const {
    return mUndeleteBg != nullptr && mUndeleteBg->getScene() != nullptr;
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
        const TeskLib::Vector2 shift(static_cast<float>(screenWidth() / 2 - mUndeleteCentreX),
                                     static_cast<float>(screenHeight() / 2 - mUndeleteCentreY));
        for (Tesk::SceneObject* object : undeleteObjects()) {
            object->setPosition(object->getPosition() + shift);
        }
        mUndeleteCentreX = screenWidth() / 2;
        mUndeleteCentreY = screenHeight() / 2;
    }
    // The popups shown stand at the screen's centre, their parts with them (a part keeps its
    // place until marked: a child is not told when its parent moves).
    if (Tesk::Scene* scene = sceneOf(mModel->getCurrentLevelModel())) {
        for (Tesk::SceneObject* object : scene->getObjects()) {
            if (dynamic_cast<PopupGizmo*>(object) != nullptr) {
                object->setPosition(static_cast<float>(screenWidth() / 2),
                                    static_cast<float>(screenHeight() / 2));
            } else if (dynamic_cast<PopupGizmo*>(object->getParent()) != nullptr) {
                object->markDirty();
            }
        }
    }
}

// --- popups ---

void GameScreenDialogs::showPopup(const std::string& id, const std::string& title,
                                  const std::string& body, const std::string& button1,
                                  const std::string& message1, const std::string& button2,
                                  const std::string& message2) {
    addPopup(sceneOf(mModel->getCurrentLevelModel()), id, title, body, button1, message1, button2,
             message2);
}

void GameScreenDialogs::showPopupTexts(const std::string& id, const Tesk::UString& title,
                                       const Tesk::UString& body, const Tesk::UString& button1,
                                       const std::string& message1, const Tesk::UString& button2,
                                       const std::string& message2) {
    addPopupTexts(sceneOf(mModel->getCurrentLevelModel()), id, title, body, button1, message1,
                  button2, message2);
}

void GameScreenDialogs::addPopup(Tesk::Scene* scene, const std::string& id,
                                 const std::string& title, const std::string& body,
                                 const std::string& button1, const std::string& message1,
                                 const std::string& button2, const std::string& message2) {
    addPopupTexts(scene, id, textOf(title), textOf(body), textOf(button1), message1,
                  message2.empty() ? Tesk::UString("") : textOf(button2), message2);
}

void GameScreenDialogs::addPopupTexts(Tesk::Scene* scene, const std::string& id,
                                      const Tesk::UString& title, const Tesk::UString& body,
                                      const Tesk::UString& button1, const std::string& message1,
                                      const Tesk::UString& button2, const std::string& message2) {
    if (scene == nullptr) {
        return;
    }
    PopupGizmo::removeFrom(scene, id);
    Tesk::Image* up = imageOf("IMAGE_GLOBAL_WIDEBUTTON_UP");
    Tesk::Image* over = imageOf("IMAGE_GLOBAL_WIDEBUTTON_OVER");
    const bool second = !message2.empty();
    scene->addObject(new PopupGizmo(id, title, body, up, over, button1, message1,
                                    second ? up : nullptr, second ? over : nullptr,
                                    second ? button2 : Tesk::UString(""), message2, true));
}

void GameScreenDialogs::removePopup(const std::string& id) {
    PopupGizmo::removeFrom(sceneOf(mModel->getCurrentLevelModel()), id);
}

// --- tooltips ---

ToolTip* GameScreenDialogs::findToolTip(Tesk::ButtonGizmo* button, bool make) {
    Tesk::Scene* scene = button != nullptr ? button->getScene() : nullptr;
    if (scene == nullptr || button->getId().empty()) {
        return nullptr;
    }
    const std::string id = "tooltip_" + button->getId();
    ToolTip* tip = scene->findAs<ToolTip>(id);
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
    if (ToolTip* tip = findToolTip(button, false)) {
        tip->hide();
    }
}

// --- island map ---

LevelInfoGizmo* GameScreenDialogs::findLevelInfo(const std::string& levelId, bool make) {
    Tesk::Scene* scene = sceneOf(mModel->getIslandLevel());
    if (scene == nullptr) {
        return nullptr;
    }
    const std::string id = "lig_" + levelId;
    LevelInfoGizmo* info = scene->findAs<LevelInfoGizmo>(id);
    if (info != nullptr || !make || scene->find(id) != nullptr) {
        return info;
    }
    const IslandModel* island = mModel->getIslandModel();
    const IslandLevelMarker* marker = island != nullptr ? island->getLevel(levelId) : nullptr;
    if (marker == nullptr) {
        return nullptr;
    }
    info = new LevelInfoGizmo(id, *marker, "lb_" + levelId);
    scene->addObject(info);
    return info;
}

void GameScreenDialogs::showLevelInfo(const std::string& levelId) {
    if (LevelInfoGizmo* info = findLevelInfo(levelId, true)) {
        info->show();
    }
}

void GameScreenDialogs::hideLevelInfo(const std::string& levelId) {
    if (LevelInfoGizmo* info = findLevelInfo(levelId, false)) {
        info->hide();
    }
}

void GameScreenDialogs::hideAllLevelInfo() {
    Tesk::Scene* scene = sceneOf(mModel->getIslandLevel());
    if (scene == nullptr) {
        return;
    }
    for (Tesk::SceneObject* object : scene->getObjects()) {
        if (auto* info = dynamic_cast<LevelInfoGizmo*>(object)) {
            info->hide();
        }
    }
}

void GameScreenDialogs::showDeliverancePopup() {
    addPopup(sceneOf(mModel->getCurrentLevelModel()), "deliverancepopup",
             "DELIVERANCE_BLOCKED_TITLE", "DELIVERANCE_BLOCKED_BODY",
             "DELIVERANCE_BLOCKED_BUTTON_TEXT", "hidedeliverancepopup", "", "");
}
