// The game screens' dialogs: the undelete dialog, which asks before the corporation ends.
#include "game/flow/GameScreenDialogs.h"

#include "engine/lib/Rect.h"
#include "engine/scene/ButtonGizmo.h"
#include "engine/scene/LabelGizmo.h"
#include "engine/scene/Scene.h"
#include "game/effects/ImageDrawable.h"
#include "game/flow/DialogParts.h"
#include "game/flow/Model.h"
#include "game/levels/LevelModel.h"
#include "game/meta/DialogArt.h"

#include <algorithm>

// --- undelete ---

void GameScreenDialogs::buildUndeleteDialog() {
    const int w = DialogParts::screenWidth();
    const int h = DialogParts::screenHeight();
    mUndeleteCentreX = w / 2;
    mUndeleteCentreY = h / 2;
    mUndeleteBg = std::make_unique<Tesk::SceneObject>("", 10.0f);
    if (Tesk::Image* image = DialogArt::image("IMAGE_GLOBAL_UNDELETE_DIALOG")) {
        mUndeleteBg->setDrawable(new ImageDrawable(image, 255, 0xFFFFFF, 0.0f, 1.0f, 1.0f), true);
    }
    mUndeleteBg->setUseCamera(0);
    mUndeleteBg->setPosition(static_cast<float>(w / 2), static_cast<float>(h / 2));
    mUndeleteBg->setBoundary(new TeskLib::Rect(true, 0.0f, 0.0f, 10000.0f, 10000.0f));
    DialogParts::lend(mUndeleteBg.get(), false);
    struct LabelSpec {
        std::unique_ptr<Tesk::LabelGizmo>* label;
        const char* textId;
        float y;
        float scale;
    };
    const LabelSpec labels[] = {{&mUndeleteText, "UNDELETE_CONFIRM", 0.0f, 1.5f},
                                {&mUndeleteTitle, "UNDELETE_CONFIRM_TITLE", -120.0f, 2.0f}};
    for (const LabelSpec& spec : labels) {
        *spec.label = DialogParts::makeLabel("FONT_CONSOLE", 11.0f);
        if (*spec.label == nullptr) {
            continue;
        }
        Tesk::LabelGizmo* label = spec.label->get();
        label->setText(DialogArt::text(spec.textId));
        label->setPosition(w / 2 - 220.0f, h / 2 + spec.y);
        // 400 pixels on the screen: the label wraps before it scales.
        label->setWrapWidth(static_cast<int>(400.0f / spec.scale));
        label->setScale(spec.scale);
        label->setAlignment(0, 1);
        DialogParts::lend(label, false);
    }
    // Yes, and a way to say no beside it: undeleting ends the corporation, and a player who came
    // this far by chance may keep it. No on the left, Yes on the right, as in every dialog
    // (DialogParts).
    mUndeleteNo =
        DialogParts::makeButton("", "IMAGE_GLOBAL_WIDEBUTTON_UP", "IMAGE_GLOBAL_WIDEBUTTON_OVER",
                                "NO_BUTTON_TEXT", "FONT_CONSOLE", 11.0f);
    mUndeleteNo->setPosition(w / 2 - 40.0f, h / 2 + 130.0f);
    mUndeleteNo->setClickMessage("undeletecancel");
    mUndeleteOk =
        DialogParts::makeButton("", "IMAGE_GLOBAL_WIDEBUTTON_UP", "IMAGE_GLOBAL_WIDEBUTTON_OVER",
                                "YES_BUTTON_TEXT", "FONT_CONSOLE", 11.0f);
    mUndeleteOk->setClickMessage("undeletenow");
    // Side by side at least: art wider than the layout was made for would overlap them.
    const float yesX = std::max(w / 2 + 140.0f, w / 2 - 40.0f + mUndeleteNo->getWidth() / 2.0f +
                                                    12.0f + mUndeleteOk->getWidth() / 2.0f);
    mUndeleteOk->setPosition(yesX, h / 2 + 130.0f);
    for (Tesk::ButtonGizmo* button : {mUndeleteOk.get(), mUndeleteNo.get()}) {
        // Dark ink on the light pills.
        button->setTextColors(0xFF3A2C1E, 0xFF7A4A16, 0xFF7A4A16, 0xFF3A2C1E, 0xFF3A2C1E,
                              0xFF7A4A16, 0xFF7A4A16, 0xFF3A2C1E);
        DialogParts::lend(button, false);
    }
}

void GameScreenDialogs::showUndeleteDialog() {
    Tesk::Scene* scene = DialogParts::sceneOf(mModel->getCurrentLevelModel());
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
