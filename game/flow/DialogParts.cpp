/*
 * Builds dialog parts from art and fonts looked up by id, and sizes them for the current screen.
 * The make functions return parts owned by the caller; lend then marks a part so that a scene can
 * show it without taking over its lifetime. Backdrops, labels and buttons all switch the camera
 * off, so their positions are screen positions. The fit functions can be called again on a
 * finished part, as they set scale and position outright rather than adjusting the old values.
 */
#include "game/flow/DialogParts.h"

#include "engine/core/Environment.h"
#include "engine/core/Font.h"
#include "engine/core/Image.h"
#include "engine/lib/LogLine.h"
#include "engine/lib/Rect.h"
#include "engine/scene/ButtonGizmo.h"
#include "engine/scene/LabelGizmo.h"
#include "engine/scene/Scene.h"
#include "game/core/ScreenSize.h"
#include "game/effects/ImageDrawable.h"
#include "game/levels/LevelModel.h"
#include "game/meta/DialogArt.h"

namespace DialogParts {

namespace {
// Wide enough to catch every click on any screen: a dialog is modal.
constexpr float CATCH_ALL = 100000.0f;
// Room kept between a button's text and the rim of its art, per side.
constexpr float BUTTON_TEXT_PADDING = 8.0f;
} // namespace

int screenWidth() {
    return int(ScreenSize::current().width);
}

int screenHeight() {
    return int(ScreenSize::current().height);
}

// Safe to repeat after a change of screen size. An object whose drawable is not an ImageDrawable,
// or has no image, is only centred.
void fitBackdrop(Tesk::SceneObject* object) {
    const int w = screenWidth();
    const int h = screenHeight();
    auto* drawable = dynamic_cast<ImageDrawable*>(object->getDrawable());
    if (drawable != nullptr && drawable->getImage() != nullptr) {
        const Tesk::Image* image = drawable->getImage();
        // Image sizes come from data files: a zero size gives scale 1, never a division by 0.
        const float sx = image->getWidth() > 0 ? 1.2f * w / image->getWidth() : 1.0f;
        // Covers 1.2 times the screen, leaving a rim beyond each edge: an image 10 high on a
        // screen 600 high gets scale 72.
        const float sy = image->getHeight() > 0 ? 1.2f * h / image->getHeight() : 1.0f;
        drawable->setScale(sx, sy);
    }
    object->setPosition(static_cast<float>(w / 2), static_cast<float>(h / 2));
}

std::unique_ptr<Tesk::SceneObject> makeBackdrop(float depth, uint8_t alpha) {
    auto object = std::make_unique<Tesk::SceneObject>("", depth);
    if (Tesk::Image* image = DialogArt::image("IMAGE_GLOBAL_BLACK_SQUARE_10")) {
        object->setDrawable(new ImageDrawable(image, alpha, 0, 0.0f, 1.0f, 1.0f), true);
    }
    object->setUseCamera(0);
    // Set even when the image is missing, so the dialog stays modal without its dimming.
    object->setBoundary(new TeskLib::Rect(true, 0.0f, 0.0f, CATCH_ALL, CATCH_ALL));
    fitBackdrop(object.get());
    return object;
}

// Callers must check the result, as a missing font gives no label at all.
std::unique_ptr<Tesk::LabelGizmo> makeLabel(const char* fontId, float depth) {
    Tesk::Font* font = DialogArt::font(fontId);
    if (font == nullptr) {
        return nullptr;
    }
    auto label = std::make_unique<Tesk::LabelGizmo>("", font, depth);
    label->setUseCamera(0);
    return label;
}

// Never null, unlike makeLabel: without the font the button merely has no caption.
std::unique_ptr<Tesk::ButtonGizmo> makeButton(const std::string& id, const char* up,
                                              const char* over, const std::string& textId,
                                              const char* fontId, float depth) {
    auto button = std::make_unique<Tesk::ButtonGizmo>(
        id, DialogArt::image(up), DialogArt::image(over), nullptr, nullptr, depth);
    button->setUseCamera(0);
    if (Tesk::Font* font = DialogArt::font(fontId)) {
        button->setFont(font);
        button->setText(DialogArt::text(textId));
    }
    if (DialogArt::image(up) == nullptr) {
        // No art: still clickable where it would be.
        button->setBoundary(new TeskLib::Rect(true, 0.0f, 0.0f, 120.0f, 50.0f));
    }
    return button;
}

// Takes the font id again to measure the caption, so it should be the one the button was made
// with. The scale must not be zero, because the text scale is divided by it.
void fitButton(Tesk::ButtonGizmo* button, const char* fontId, float scale) {
    button->setScale(scale, scale);
    Tesk::Font* font = DialogArt::font(fontId);
    const float room = button->getWidth() - 2.0f * BUTTON_TEXT_PADDING;
    const int textWidth = font != nullptr ? font->getStringWidth(button->getText()) : 0;
    float textScale = 1.0f;
    // With a width of 120 the room is 104, so a text 130 wide gets 0.8; at button scale 0.7 the
    // call below sets about 1.14, which is drawn at 0.8 again. The test on room keeps a very
    // narrow button from getting a zero or negative text scale.
    if (textWidth > 0 && room > 0.0f && textWidth > room) {
        textScale = room / static_cast<float>(textWidth);
    }
    // The label is drawn at the button's scale times this.
    button->setTextScale(textScale / scale);
}

// Sets one layer flag and leaves the other as it was. The caller's owner remains responsible for
// deleting the part.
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

// Never passes the text to a formatting function: the number is spliced in by hand. Working on
// UTF-8 bytes is sound because '%' cannot occur inside a longer character.
Tesk::UString textWithNumber(const char* id, int number, const char* operation) {
    const std::string bytes = DialogArt::text(id).toUtf8();
    const size_t at = bytes.find('%');
    // Any second '%' is refused, even a doubled one. "100%" fails too, as its last character alone
    // is not "%d", and the number is returned by itself.
    const bool oneInteger = at != std::string::npos && bytes.compare(at, 2, "%d") == 0 &&
                            bytes.find('%', at + 2) == std::string::npos;
    if (!oneInteger) {
        if (Tesk::Environment::exists()) {
            TeskLib::logLine("WARNING: %s: \"%s\" is not a text with one %%d\n", operation, id);
        }
        return Tesk::UString(std::to_string(number).c_str());
    }
    // For "Level %d!" and 7, at is 6, so "Level ", "7" and "!" are joined. A text that ends in %d
    // adds an empty tail.
    const std::string text = bytes.substr(0, at) + std::to_string(number) + bytes.substr(at + 2);
    return Tesk::UString(text.c_str());
}

// Nothing here touches the button after the release, since the message it sends may already have
// closed the dialog.
void clickButton(Tesk::ButtonGizmo* button) {
    button->mouseDown(nullptr, TeskLib::Vector2(0.0f, 0.0f), 0);
    button->mouseUp(nullptr, TeskLib::Vector2(0.0f, 0.0f), 0);
}

} // namespace DialogParts
