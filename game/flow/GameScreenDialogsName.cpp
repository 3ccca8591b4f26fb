// The game screens' dialogs: the new player's name entry.
#include "game/flow/GameScreenDialogs.h"

#include "engine/scene/ButtonGizmo.h"
#include "engine/scene/InputFieldGizmo.h"
#include "engine/scene/LabelGizmo.h"
#include "engine/scene/Scene.h"
#include "game/flow/DialogParts.h"
#include "game/flow/Model.h"
#include "game/flow/NameField.h"
#include "game/levels/LevelModel.h"
#include "game/meta/DialogArt.h"
#include "game/meta/PlayerProfile.h"

#include <string>

// --- new profile ---

bool GameScreenDialogs::isAcceptableName(const std::string& utf8) {
    return PlayerProfile::isValidName(utf8);
}

// Runs once, from the first showNewProfileDialog. The parts stay in members afterwards, and later
// shows reuse them. The label, the field and the problem line may be missing when a font is, so
// code that touches them tests for null first.
void GameScreenDialogs::buildNewProfileDialog() {
    mNameBg = DialogParts::makeBackdrop(20.0f, 220);
    DialogParts::lend(mNameBg.get(), true);
    mNameLabel = DialogParts::makeLabel("FONT_BIGWHITE_52", 20.0f);
    if (mNameLabel != nullptr) {
        mNameLabel->setText(DialogArt::text("PLAYER_NAME_LABEL"));
        mNameLabel->setAlignment(1, 1);
        DialogParts::lend(mNameLabel.get(), true);
    }
    Tesk::Font* fieldFont = DialogArt::font("FONT_SIGNPOST");
    if (fieldFont != nullptr) {
        auto field = std::make_unique<NameField>(
            "", fieldFont, DialogArt::image("IMAGE_GLOBAL_TEXT_FIELD_BG1"),
            DialogArt::image("IMAGE_GLOBAL_CURSOR1"), 600, 20.0f);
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
        mNameField->setMaxLength(PlayerProfile::MAX_NAME_LENGTH);
        mNameField->setUseCamera(0);
        DialogParts::lend(mNameField.get(), true);
    }
    mNameProblem = DialogParts::makeLabel("FONT_OUTLINE_18", 20.0f);
    if (mNameProblem != nullptr) {
        mNameProblem->setAlignment(1, 1);
        mNameProblem->setColor(0xFFFF9A7A);
        DialogParts::lend(mNameProblem.get(), true);
    }
    mNameOk = DialogParts::makeButton("", "IMAGE_GLOBAL_PLAYERNAMEOK_UP",
                                      "IMAGE_GLOBAL_PLAYERNAMEOK_OVER", "OK_BUTTON_TEXT",
                                      "FONT_OUTLINE_18", 20.0f);
    mNameOk->setClickMessage("newplayerprofile");
    DialogParts::lend(mNameOk.get(), true);
    mNameCancel = DialogParts::makeButton("", "IMAGE_GLOBAL_CANCEL_UP", "IMAGE_GLOBAL_CANCEL_OVER",
                                          "CANCEL_BUTTON_TEXT", "FONT_OUTLINE_18", 20.0f);
    mNameCancel->setClickMessage("cancelplayerprofile");
    DialogParts::fitButton(mNameOk.get(), "FONT_OUTLINE_18", 1.0f);
    DialogParts::fitButton(mNameCancel.get(), "FONT_OUTLINE_18", DialogParts::CANCEL_SCALE);
    DialogParts::lend(mNameCancel.get(), true);
    // Placing comes last because it uses the backdrop and both buttons without a null test.
    placeNewProfileDialog();
}

// Everything is measured from the screen's centre, with y growing downwards. On a 1024 by 768
// screen the centre is (512, 384): the label stands at y 284, the field at 384 and the problem
// line at 429. OK goes to (712, 469) and Cancel to (612, 469), on its left.
void GameScreenDialogs::placeNewProfileDialog() {
    const float cx = DialogParts::screenWidth() / 2.0f;
    const float cy = DialogParts::screenHeight() / 2.0f;
    DialogParts::fitBackdrop(mNameBg.get());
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

// The slot is not kept in a member. It travels as the "id" parameter of the OK button, so whoever
// handles "newplayerprofile" reads from the button which slot to fill. Without a world scene
// nothing is built or changed.
void GameScreenDialogs::showNewProfileDialog(int slot) {
    Tesk::Scene* scene = DialogParts::sceneOf(mModel->getWorldLevel());
    if (scene == nullptr) {
        return;
    }
    if (mNameBg == nullptr) {
        buildNewProfileDialog();
    }
    // The field and the problem line are reused, so the last name typed and the last complaint
    // would still be there without this reset.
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

// Closes the profile selection as well, so both dialogs are gone afterwards. The early return
// matters: without it, a call while the dialog is down would switch the main buttons on and close
// a selection that is still in use.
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
    // The backdrop stands for the whole dialog. It still exists after a close, so being built is
    // not enough: it must also be in a scene.
    return mNameBg != nullptr && mNameBg->getScene() != nullptr;
}

// An empty result means that there is no field or that the name was refused. Although const, the
// method also updates the problem line: a refused name sets the complaint and an accepted one
// clears it.
std::string GameScreenDialogs::getNewProfileName() const {
    if (mNameField == nullptr) {
        return std::string();
    }
    // Trimming comes before the check, so " Ann " is judged and returned as "Ann", and a name of
    // spaces alone is judged as an empty one.
    const std::string name = mNameField->getText().trim().toUtf8();
    const bool acceptable = isAcceptableName(name);
    if (mNameProblem != nullptr) {
        mNameProblem->setText(acceptable ? Tesk::UString("")
                                         : DialogArt::text("PROFILE_NAME_INVALID"));
    }
    return acceptable ? name : std::string();
}

std::string GameScreenDialogs::getNameProblem() const {
    return mNameProblem != nullptr ? std::string(mNameProblem->getSourceText().toUtf8())
                                   : std::string();
}
