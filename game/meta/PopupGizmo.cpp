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

namespace {

constexpr float CATCH_ALL = 99999.0f;
constexpr float PART_DEPTH = 11.0f;
constexpr int WRAP_WIDTH = 400;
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
                                            float y, float scale) {
    Tesk::Font* font = DialogArt::font("FONT_CONSOLE");
    if (font == nullptr) {
        return nullptr;
    }
    auto label = std::make_unique<Tesk::LabelGizmo>("", font, PART_DEPTH);
    prepare(label.get(), popup, -200.0f, y);
    label->setScale(scale);
    // WRAP_WIDTH pixels on the screen: the label wraps before it scales.
    label->setWrapWidth(static_cast<int>(WRAP_WIDTH / scale));
    label->setText(text);
    label->setColor(INK);
    return label;
}

std::unique_ptr<Tesk::ButtonGizmo> makeButton(Tesk::SceneObject* popup, const char* id,
                                              Tesk::Image* up, Tesk::Image* over,
                                              const Tesk::UString& text, const std::string& message,
                                              float x) {
    auto button = std::make_unique<Tesk::ButtonGizmo>(id, up, over, nullptr, nullptr, PART_DEPTH);
    prepare(button.get(), popup, x - up->getWidth() / 2, 130.0f);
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
    mTitle = makeLabel(this, title, -130.0f, 1.5f);
    mBody = makeLabel(this, body, -70.0f, 1.275f);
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
