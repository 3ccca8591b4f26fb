// The game screens' dialogs: the level dialog (a confirmation, a level's goal) with its skip
// button, and the texts with a number in them.
#include "game/flow/GameScreenDialogs.h"

#include "engine/scene/ButtonGizmo.h"
#include "engine/scene/LabelGizmo.h"
#include "engine/scene/Scene.h"
#include "game/flow/DialogParts.h"
#include "game/flow/Model.h"
#include "game/levels/LevelModel.h"
#include "game/meta/DialogArt.h"
#include "game/meta/PlayerProfile.h"
#include "game/meta/PlayerProfileFactory.h"

#include <algorithm>

namespace {
// Text aligned to the screen's right edge stands this far (times the display scale) inside it:
// an outlined face's rim and overhanging glyphs (a "?") reach past the advance widths a label
// measures, so text aligned to the very edge loses its last pixels.
constexpr float TEXT_EDGE_MARGIN = 6.0f;
} // namespace

// --- confirmation ---

void GameScreenDialogs::buildSkipLevelDialog() {
    mSkipBg = DialogParts::makeBackdrop(10.0f, 200);
    DialogParts::lend(mSkipBg.get(), false);
    mSkipTitle = DialogParts::makeLabel("FONT_BIGWHITE_52", 11.0f);
    if (mSkipTitle != nullptr) {
        mSkipTitle->setAlignment(1, 1);
        DialogParts::lend(mSkipTitle.get(), false);
    }
    mSkipBody = DialogParts::makeLabel("FONT_BIGWHITE_52", 11.0f);
    if (mSkipBody != nullptr) {
        mSkipBody->setAlignment(1, 1);
        DialogParts::lend(mSkipBody.get(), false);
    }
    mSkipOk = DialogParts::makeButton("", "IMAGE_GLOBAL_PLAYERNAMEOK_UP",
                                      "IMAGE_GLOBAL_PLAYERNAMEOK_OVER", "OK_BUTTON_TEXT",
                                      "FONT_OUTLINE_18", 11.0f);
    DialogParts::lend(mSkipOk.get(), false);
    mSkipCancel = DialogParts::makeButton("", "IMAGE_GLOBAL_CANCEL_UP", "IMAGE_GLOBAL_CANCEL_OVER",
                                          "CANCEL_BUTTON_TEXT", "FONT_OUTLINE_18", 11.0f);
    DialogParts::fitButton(mSkipOk.get(), "FONT_OUTLINE_18", 1.0f);
    DialogParts::fitButton(mSkipCancel.get(), "FONT_OUTLINE_18", DialogParts::CANCEL_SCALE);
    DialogParts::lend(mSkipCancel.get(), false);
    mSkipButton = DialogParts::makeButton("", "IMAGE_GLOBAL_SKIP_UP", "IMAGE_GLOBAL_SKIP_OVER",
                                          "SKIP_LEVEL_BUTTON_TEXT", "FONT_OUTLINE_18", 11.0f);
    DialogParts::fitButton(mSkipButton.get(), "FONT_OUTLINE_18", 0.7f);
    DialogParts::lend(mSkipButton.get(), false);
    mSkipsLabel = DialogParts::makeLabel("FONT_OUTLINE_18", 11.0f);
    if (mSkipsLabel != nullptr) {
        mSkipsLabel->setColor(0xFF7F7F7F);
        mSkipsLabel->setAlignment(2, 2);
        mSkipsLabel->setScale(0.7f);
        DialogParts::lend(mSkipsLabel.get(), false);
    }
    mNoSkipsLabel = DialogParts::makeLabel("FONT_OUTLINE_18", 11.0f);
    if (mNoSkipsLabel != nullptr) {
        mNoSkipsLabel->setText(DialogArt::text("NO_MORE_SKIPS"));
        mNoSkipsLabel->setWrapWidth(600);
        mNoSkipsLabel->setScale(0.7f);
        mNoSkipsLabel->setAlignment(2, 2);
        DialogParts::lend(mNoSkipsLabel.get(), false);
    }
}

void GameScreenDialogs::placeLevelDialog(const LevelModel* level) {
    const int w = DialogParts::screenWidth();
    const int h = DialogParts::screenHeight();
    const float s = mModel->getDisplayScale();
    DialogParts::fitBackdrop(mSkipBg.get());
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
    // Cancel on the left, OK on the right, as in every dialog of the game (DialogParts).
    mSkipCancel->setPosition(w / 2 - DialogParts::ANSWER_SPREAD, buttonsY);
    // Alone (the OCD goal's dialog), OK stands in the middle under the texts.
    const bool alone = mSkipCancel->getClickMessage().empty();
    mSkipOk->setPosition(alone ? float(w / 2) : w / 2 + DialogParts::ANSWER_SPREAD, buttonsY);
    if (mSkipsLabel != nullptr) {
        mSkipsLabel->setWrapWidth(static_cast<int>(0.8f * w));
    }
    placeSkipPart(level);
}

void GameScreenDialogs::placeSkipPart(const LevelModel* level) {
    const int h = DialogParts::screenHeight();
    const int inset = DialogArt::uiInset();
    const float right = static_cast<float>(DialogParts::screenWidth() - inset) -
                        TEXT_EDGE_MARGIN * mModel->getDisplayScale();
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
    showLevelDialog(titleId.empty() ? Tesk::UString("") : DialogArt::text(titleId),
                    bodyId.empty() ? Tesk::UString("") : DialogArt::text(bodyId), okMessage,
                    cancelMessage, skipMessage, static_cast<const Params*>(data));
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
    Tesk::Scene* scene = DialogParts::sceneOf(level);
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

Tesk::UString GameScreenDialogs::skipsText(int remaining) {
    return DialogParts::textWithNumber("SKIPS_REMAINING", remaining, "skip dialog");
}

Tesk::UString GameScreenDialogs::nameTooLongText() {
    return DialogParts::textWithNumber("PROFILE_NAME_TOO_LONG", PlayerProfile::MAX_NAME_LENGTH,
                                       "new-profile dialog");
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
