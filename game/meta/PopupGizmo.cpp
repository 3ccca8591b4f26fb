#include "game/meta/PopupGizmo.h"

#include "engine/core/Graphics.h"
#include "engine/core/Image.h"
#include "engine/lib/Rect.h"
#include "engine/scene/ButtonGizmo.h"
#include "engine/scene/LabelGizmo.h"
#include "engine/scene/Scene.h"
#include "game/core/GameServices.h"
#include "game/core/ScreenSize.h"
#include "game/levels/LevelModel.h"
#include "game/meta/DialogArt.h"

#include <algorithm>
#include <functional>

namespace {

constexpr float CATCH_ALL = 99999.0f;
constexpr float PART_DEPTH = 11.0f;
// Texts start at LEFT and wrap at WRAP_WIDTH screen pixels (a label wraps its scaled words).
constexpr float LEFT = -200.0f;
constexpr int WRAP_WIDTH = 400;
constexpr float TITLE_SCALE = 1.5f;
constexpr float BODY_SCALE = 1.275f;
// Below these a text is too small to read at a glance; a title of our tables never needs it.
constexpr float TITLE_SMALLEST = 1.0f;
constexpr float BODY_SMALLEST = 0.85f;
constexpr float SCALE_STEP = 0.025f;
constexpr float BODY_TOP = -70.0f;
// Room kept between the body's last line and the buttons' tops.
constexpr float BODY_GAP = 8.0f;
constexpr float BUTTON_Y = 130.0f;
// Dark ink: the popup's panel is light paper, its buttons light pills.
constexpr uint32_t INK = 0xFF3A2C1E;
constexpr uint32_t INK_OVER = 0xFF7A4A16;

// Parts are the popup's: lent to its scene, drawn in screen space over everything.
void prepare(Tesk::SceneObject* part, Tesk::SceneObject* popup, float x, float y) {
    part->setDeleteWhenFinished(false);
    part->setSecondTopLayer(true);
    part->setUseCamera(0);
    part->setParent(popup, true);
    part->setPosition(x, y);
}

std::unique_ptr<Tesk::LabelGizmo> makeLabel(Tesk::SceneObject* popup, const Tesk::UString& text,
                                            float y) {
    Tesk::Font* font = DialogArt::font("FONT_CONSOLE");
    if (font == nullptr) {
        return nullptr;
    }
    auto label = std::make_unique<Tesk::LabelGizmo>("", font, PART_DEPTH);
    prepare(label.get(), popup, LEFT, y);
    label->setText(text);
    label->setColor(INK);
    return label;
}

// The largest scale from `largest` down to `smallest` at which the label, wrapped at
// WRAP_WIDTH, fits `fits`; `smallest` when none does. The wrapping follows the scale, so each
// step lays the label out again.
void fitScale(Tesk::LabelGizmo& label, float largest, float smallest,
              const std::function<bool(const Tesk::LabelGizmo&)>& fits) {
    for (float scale = largest;; scale -= SCALE_STEP) {
        const bool last = scale - SCALE_STEP < smallest;
        label.setScale(last ? smallest : scale);
        label.setWrapWidth(WRAP_WIDTH);
        if (last || fits(label)) {
            return;
        }
    }
}

std::unique_ptr<Tesk::ButtonGizmo> makeButton(Tesk::SceneObject* popup, const char* id,
                                              Tesk::Image* up, Tesk::Image* over,
                                              const Tesk::UString& text, const std::string& message,
                                              float x) {
    auto button = std::make_unique<Tesk::ButtonGizmo>(id, up, over, nullptr, nullptr, PART_DEPTH);
    prepare(button.get(), popup, x - up->getWidth() / 2, BUTTON_Y);
    if (Tesk::Font* font = DialogArt::font("FONT_CONSOLE")) {
        button->setFont(font);
        button->setText(text);
        button->setTextScale(1.5f);
        button->setTextColors(INK, INK_OVER, INK_OVER, INK, INK, INK_OVER, INK_OVER, INK);
    }
    button->setClickMessage(message);
    return button;
}

} // namespace

PopupGizmo::PopupGizmo(const std::string& id, const Tesk::UString& title, const Tesk::UString& body,
                       Tesk::Image* button1Up, Tesk::Image* button1Over,
                       const Tesk::UString& button1Text, const std::string& button1Message,
                       Tesk::Image* button2Up, Tesk::Image* button2Over,
                       const Tesk::UString& button2Text, const std::string& button2Message,
                       bool modal)
    : Tesk::SceneObject(id, 10.0f), mBackground(DialogArt::image("IMAGE_GLOBAL_POPUP_GIZMO")),
      mModal(modal) {
    setUseCamera(0);
    setSecondTopLayer(true);
    const ScreenSize screen = ScreenSize::current();
    setPosition(static_cast<float>(int(screen.width) / 2),
                static_cast<float>(int(screen.height) / 2));
    setBoundary(new TeskLib::Rect(true, 0.0f, 0.0f, CATCH_ALL, CATCH_ALL));
    mTitle = makeLabel(this, title, TITLE_BAND_MIDDLE);
    if (mTitle != nullptr) {
        // One line, in the picture's title band; a title too long for it at its full size
        // shrinks rather than hang out of the band onto the body.
        mTitle->setAlignment(Tesk::LabelGizmo::ALIGN_LEFT, Tesk::LabelGizmo::ALIGN_MIDDLE);
        fitScale(*mTitle, TITLE_SCALE, TITLE_SMALLEST, [](const Tesk::LabelGizmo& label) {
            return label.getLines().size() <= 1 && label.getHeight() <= TITLE_BAND_HEIGHT;
        });
    }
    mBody = makeLabel(this, body, BODY_TOP);
    if (button1Up != nullptr) {
        mButton1 = makeButton(this, "popupbutton1", button1Up, button1Over, button1Text,
                              button1Message, 205.0f);
    }
    if (button2Up != nullptr) {
        const float x =
            button1Up != nullptr ? 205.0f - static_cast<float>(button1Up->getWidth() + 20) : 205.0f;
        mButton2 = makeButton(this, "popupbutton2", button2Up, button2Over, button2Text,
                              button2Message, x);
    }
    if (mBody != nullptr) {
        // Down to the buttons' tops (or the panel's bottom rim without buttons): a long body
        // gets smaller until it ends there.
        int buttonHeight = 0;
        for (Tesk::Image* up : {button1Up, button2Up}) {
            buttonHeight = up != nullptr ? std::max(buttonHeight, up->getHeight()) : buttonHeight;
        }
        const float bottom = buttonHeight > 0 ? BUTTON_Y - float(buttonHeight) / 2.0f - BODY_GAP
                                              : PANEL_BOTTOM - BODY_GAP;
        fitScale(*mBody, BODY_SCALE, BODY_SMALLEST, [bottom](const Tesk::LabelGizmo& label) {
            return BODY_TOP + float(label.getHeight()) <= bottom;
        });
    }
}

PopupGizmo::~PopupGizmo() {
    // Deleted while shown (a screen torn down early): out of the scene first, which takes the
    // parts out, lifts the freeze and clears any input focus on them.
    if (getScene() != nullptr) {
        getScene()->removeObject(this);
    }
    setLevelFrozen(false);
}

void PopupGizmo::removeFrom(Tesk::Scene* scene, const std::string& id) {
    PopupGizmo* popup = scene != nullptr ? scene->findAs<PopupGizmo>(id) : nullptr;
    if (popup != nullptr) {
        scene->removeObject(popup);
        delete popup;
    }
}

Tesk::SceneObject* PopupGizmo::clone(TeskLib::CloneMap*) {
    return nullptr;
}

void PopupGizmo::remap(const TeskLib::CloneMap&) {
}

void PopupGizmo::setLevelFrozen(bool frozen) {
    if (frozen == mFrozen || !GameServices::exists()) {
        return;
    }
    mFrozen = frozen;
    GameServices* game = GameServices::instance();
    if (frozen) {
        game->disableInput();
    } else {
        game->enableInput();
    }
    // The current level is the game's own kind or nothing (a checked cast all the same).
    auto* level = dynamic_cast<LevelModel*>(game->getCurrentLevelModel());
    Tesk::ButtonGizmo* retry = level != nullptr ? level->getHud().getRetryButton() : nullptr;
    if (retry != nullptr) {
        retry->setEnabled(!frozen);
    }
}

void PopupGizmo::handleAdd(Tesk::Scene* scene) {
    Tesk::SceneObject::handleAdd(scene);
    if (mModal) {
        setLevelFrozen(true);
    }
    DialogArt::playDialogSound();
    for (Tesk::SceneObject* part : {static_cast<Tesk::SceneObject*>(mTitle.get()),
                                    static_cast<Tesk::SceneObject*>(mBody.get()),
                                    static_cast<Tesk::SceneObject*>(mButton1.get()),
                                    static_cast<Tesk::SceneObject*>(mButton2.get())}) {
        if (part != nullptr && part->getScene() == nullptr) {
            scene->addObject(part);
        }
    }
}

void PopupGizmo::handleRemove(Tesk::Scene* scene) {
    Tesk::SceneObject::handleRemove(scene);
    setLevelFrozen(false);
    for (Tesk::SceneObject* part : {static_cast<Tesk::SceneObject*>(mTitle.get()),
                                    static_cast<Tesk::SceneObject*>(mBody.get()),
                                    static_cast<Tesk::SceneObject*>(mButton1.get()),
                                    static_cast<Tesk::SceneObject*>(mButton2.get())}) {
        if (part != nullptr && part->getScene() == scene) {
            scene->removeObject(part);
        }
    }
}

void PopupGizmo::draw(Tesk::Graphics* graphics, Tesk::Camera*) {
    if (mBackground == nullptr || !isVisible()) {
        return;
    }
    graphics->pushTransform();
    graphics->preTranslate(static_cast<float>(graphics->getWidth() / 2),
                           static_cast<float>(graphics->getHeight() / 2));
    graphics->drawImage(mBackground);
    graphics->popTransform();
}
