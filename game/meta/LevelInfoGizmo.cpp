#include "game/meta/LevelInfoGizmo.h"

#include "engine/core/Graphics.h"
#include "engine/core/Image.h"
#include "engine/scene/ButtonGizmo.h"
#include "engine/scene/Camera.h"
#include "engine/scene/LabelGizmo.h"
#include "engine/scene/Scene.h"
#include "game/core/Story.h"
#include "game/effects/ImageDrawable.h"
#include "game/meta/DialogArt.h"
#include "game/meta/IslandLevelMarker.h"
#include "game/meta/PlayerProfile.h"
#include "game/meta/PlayerProfileFactory.h"

#include <algorithm>
#include <cmath>

namespace {

// How much larger than its font each label is drawn. The result's number stands out; its word
// stays as tall as the name, since smaller it was too small to read.
constexpr float TITLE_FACTOR = 1.0f;
constexpr float VALUE_FACTOR = 1.25f;
constexpr float CAPTION_FACTOR = 1.0f;
// Pixels between the popup and the stone's art, between the number and its word, and between
// the two lines.
constexpr float STONE_GAP = 4.0f;
constexpr float WORD_GAP = 6.0f;
constexpr float LINE_GAP = 2.0f;
// The popup's block reaches this far past the labels' measured widths and heights: an outlined
// face's rim and overhanging glyphs paint past them.
constexpr float INK_ROOM = 4.0f;
// Pixels kept between the popup and the window's edges.
constexpr float EDGE_ROOM = 4.0f;
// How many slides each way the placing tries beside the first places (see placeLabels).
constexpr int SLIDES = 8;

std::unique_ptr<Tesk::LabelGizmo> makeLabel(Tesk::Font* font, int hAlign, int vAlign,
                                            uint32_t color) {
    auto label = std::make_unique<Tesk::LabelGizmo>("", font, 0.0f);
    label->setTransient(true);
    label->setTopLayer(true);
    label->setAlignment(hAlign, vAlign);
    label->setColor(color);
    return label;
}

using Box = LevelInfoGizmo::Box;

// Where an object of the island map is drawn on the screen: a button by its size, a picture by
// its image; false for anything else or what is hidden.
bool screenBoxOf(Tesk::SceneObject* object, Tesk::Camera* camera, Box* box) {
    if (!object->isVisible()) {
        return false;
    }
    float w = 0.0f;
    float h = 0.0f;
    if (auto* button = dynamic_cast<Tesk::ButtonGizmo*>(object)) {
        w = 0.5f * float(button->getWidth());
        h = 0.5f * float(button->getHeight());
    } else if (auto* picture = dynamic_cast<ImageDrawable*>(object->getDrawable())) {
        if (picture->getImage() == nullptr) {
            return false;
        }
        w = 0.5f * float(picture->getImage()->getWidth()) * std::fabs(picture->getScaleX());
        h = 0.5f * float(picture->getImage()->getHeight()) * std::fabs(picture->getScaleY());
    } else {
        return false;
    }
    const TeskLib::Vector2 at = object->getPosition();
    if (!object->usesCamera() || camera == nullptr) {
        *box = {at.x - w, at.y - h, at.x + w, at.y + h};
        return true;
    }
    const float depth = object->getDepth();
    const TeskLib::Vector2 a = camera->worldToScreen(TeskLib::Vector2(at.x - w, at.y + h), depth);
    const TeskLib::Vector2 b = camera->worldToScreen(TeskLib::Vector2(at.x + w, at.y - h), depth);
    *box = {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    return true;
}

bool startsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

} // namespace

float LevelInfoGizmo::Box::overlap(const Box& o) const {
    const float w = std::min(r, o.r) - std::max(l, o.l);
    const float h = std::min(b, o.b) - std::max(t, o.t);
    return w > 0.0f && h > 0.0f ? w * h : 0.0f;
}

LevelInfoGizmo::LevelInfoGizmo(const std::string& id, const IslandLevelMarker& marker,
                               const std::string& buttonId)
    : Tesk::SceneObject(id, 0.0f), mLevelId(marker.id), mLevelName(marker.name),
      mButtonId(buttonId) {
    setSecondTopLayer(true);
}

LevelInfoGizmo::LevelInfoGizmo(const LevelInfoGizmo& other)
    : Tesk::SceneObject(other.getId(), 0.0f), mLevelId(other.mLevelId),
      mLevelName(other.mLevelName), mButtonId(other.mButtonId) {
    setSecondTopLayer(true);
}

LevelInfoGizmo::~LevelInfoGizmo() = default;

LevelInfoGizmo* LevelInfoGizmo::clone(TeskLib::CloneMap* map) {
    return recordCopy(map, new LevelInfoGizmo(*this));
}

Tesk::ButtonGizmo* LevelInfoGizmo::findButton() const {
    return getScene() != nullptr ? getScene()->findAs<Tesk::ButtonGizmo>(mButtonId) : nullptr;
}

void LevelInfoGizmo::handleAdd(Tesk::Scene* scene) {
    Tesk::SceneObject::handleAdd(scene);
    mFade.start();
    mShown = false;
    Tesk::Font* font = DialogArt::font("FONT_OUTLINE_18");
    if (font == nullptr) {
        return;
    }
    const uint32_t color = PopInFade::textColor();
    mTitle = makeLabel(font, 1, 0, color);
    mTitle->setText(mLevelName);
    mValue = makeLabel(font, 0, 1, color);
    mValue->setText(Tesk::UString("0"));
    mValue->setVisible(false);
    mCaption = makeLabel(font, 0, 1, color);
    mCaption->setText(DialogArt::text("LEVEL_DISPLAY_COLLECTED"));
    mCaption->setVisible(false);
}

void LevelInfoGizmo::handleRemove(Tesk::Scene* scene) {
    Tesk::SceneObject::handleRemove(scene);
    mTitle.reset();
    mValue.reset();
    mCaption.reset();
    mFade.stop();
}

void LevelInfoGizmo::show() {
    mShown = true;
    if (mTitle == nullptr) {
        return;
    }
    mValue->setVisible(false);
    mCaption->setVisible(false);
    const PlayerProfile* profile = PlayerProfileFactory::exists()
                                       ? PlayerProfileFactory::instance()->getCurrentProfile()
                                       : nullptr;
    if (profile == nullptr) {
        return;
    }
    if (Story::playedForm(mLevelId, profile) == Story::MOON_DESTROYED) {
        mTitle->setText(DialogArt::text("CENTER_OF_MOON_D_NAME"));
    }
    if (Story::isFinale(mLevelId)) {
        return;
    }
    if (profile->isLevelCompleted(mLevelId)) {
        const int balls = profile->getLevelBalls(mLevelId);
        const int moves = profile->getLevelMoves(mLevelId);
        if (balls > 0) {
            mValue->setText(Tesk::UString::format("%d", balls));
            mCaption->setText(DialogArt::text("LEVEL_DISPLAY_COLLECTED"));
        } else if (moves > 0) {
            mValue->setText(Tesk::UString::format("%d", moves));
            mCaption->setText(DialogArt::text("LEVEL_DISPLAY_MOVES"));
        } else {
            return;
        }
        mValue->setVisible(true);
        mCaption->setVisible(true);
    } else if (profile->isLevelSkipped(mLevelId)) {
        mCaption->setText(DialogArt::text("LEVEL_DISPLAY_SKIPPED"));
        mCaption->setVisible(true);
    }
}

bool LevelInfoGizmo::tick() {
    Tesk::SceneObject::tick();
    mFade.step(mShown);
    return false;
}

void LevelInfoGizmo::draw(Tesk::Graphics* graphics, Tesk::Camera* camera) {
    if (mFade.isHidden() || mTitle == nullptr) {
        return;
    }
    Tesk::ButtonGizmo* button = findButton();
    if (button == nullptr) {
        return;
    }
    placeLabels(button, camera, float(graphics->getWidth()), float(graphics->getHeight()));
    struct Part {
        Tesk::LabelGizmo* label;
        float factor;
    };
    const Part parts[] = {{mTitle.get(), TITLE_FACTOR},
                          {mValue.get(), VALUE_FACTOR},
                          {mCaption.get(), CAPTION_FACTOR}};
    for (const Part& part : parts) {
        mFade.drawScreenLabel(graphics, part.label, part.factor);
    }
}

void LevelInfoGizmo::placeLabels(Tesk::ButtonGizmo* button, Tesk::Camera* camera, float width,
                                 float height) {
    // The stone with its pipe and flag, and everything else the popup keeps off.
    Box stone{};
    if (!screenBoxOf(button, camera, &stone)) {
        stone = {0.0f, 0.0f, 0.0f, 0.0f};
    }
    // Under or over the stone the block is centred on the stone itself, its pipe and flag aside.
    const float cx = 0.5f * (stone.l + stone.r);
    std::vector<Box> keepOff = mCovers;
    for (Tesk::SceneObject* object : getScene()->getObjects()) {
        const std::string& id = object->getId();
        const bool isButton = dynamic_cast<Tesk::ButtonGizmo*>(object) != nullptr;
        if (!isButton && !startsWith(id, "levelpipe_") && !startsWith(id, "ocd_")) {
            continue;
        }
        Box box{};
        if (!screenBoxOf(object, camera, &box)) {
            continue;
        }
        keepOff.push_back(box);
        if (id == "levelpipe_" + mLevelId || id == "ocd_" + mLevelId) {
            stone = {std::min(stone.l, box.l), std::min(stone.t, box.t), std::max(stone.r, box.r),
                     std::max(stone.b, box.b)};
        }
    }

    // The block: the name over the result, the number before its word.
    const float titleW = float(mTitle->getWidth()) * TITLE_FACTOR;
    const float titleH = float(mTitle->getHeight()) * TITLE_FACTOR;
    const bool value = mValue->isVisible();
    const bool caption = mCaption->isVisible();
    const float valueW = value ? float(mValue->getWidth()) * VALUE_FACTOR : 0.0f;
    const float captionW = caption ? float(mCaption->getWidth()) * CAPTION_FACTOR : 0.0f;
    const float resultW = valueW + captionW + (value && caption ? WORD_GAP : 0.0f);
    float resultH = 0.0f;
    if (value) {
        resultH = float(mValue->getHeight()) * VALUE_FACTOR;
    }
    if (caption) {
        resultH = std::max(resultH, float(mCaption->getHeight()) * CAPTION_FACTOR);
    }
    const float blockW = std::max(titleW, resultW) + 2.0f * INK_ROOM;
    const float blockH = titleH + (resultH > 0.0f ? LINE_GAP + resultH : 0.0f) + 2.0f * INK_ROOM;

    // The places tried: under and over the stone, centred on it and slid sideways by quarters of
    // the block, and right and left of it, level with it and slid up and down by half lines; each
    // moved inside the window. The one that covers least wins, and of those the nearest.
    const float cy = 0.5f * (stone.t + stone.b);
    std::vector<Box> places;
    auto tryAt = [&](float l, float t) {
        l = std::clamp(l, EDGE_ROOM, std::max(EDGE_ROOM, width - EDGE_ROOM - blockW));
        t = std::clamp(t, EDGE_ROOM, std::max(EDGE_ROOM, height - EDGE_ROOM - blockH));
        places.push_back({l, t, l + blockW, t + blockH});
    };
    for (int k = 0; k <= 2 * SLIDES; ++k) {
        const float slide = float((k + 1) / 2 * (k % 2 == 0 ? -1 : 1)) * 0.25f * blockW;
        tryAt(cx - 0.5f * blockW + slide, stone.b + STONE_GAP);
        tryAt(cx - 0.5f * blockW + slide, stone.t - STONE_GAP - blockH);
    }
    for (int k = 0; k <= SLIDES; ++k) {
        const float slide = float((k + 1) / 2 * (k % 2 == 0 ? -1 : 1)) * 0.5f * titleH;
        tryAt(stone.r + STONE_GAP, cy - 0.5f * blockH + slide);
        tryAt(stone.l - STONE_GAP - blockW, cy - 0.5f * blockH + slide);
    }
    Box best{};
    float bestCovered = -1.0f;
    float bestDistance = 0.0f;
    for (const Box& block : places) {
        float covered = block.overlap(stone);
        for (const Box& other : keepOff) {
            covered += block.overlap(other);
        }
        const float dx = 0.5f * (block.l + block.r) - cx;
        const float dy = 0.5f * (block.t + block.b) - cy;
        const float distance = dx * dx + dy * dy;
        if (bestCovered < 0.0f || covered < bestCovered ||
            (covered == bestCovered && distance < bestDistance)) {
            best = block;
            bestCovered = covered;
            bestDistance = distance;
        }
    }

    const float middle = 0.5f * (best.l + best.r);
    mTitle->setPosition(middle, best.t + INK_ROOM);
    const float resultY = best.t + INK_ROOM + titleH + LINE_GAP + 0.5f * resultH;
    const float resultL = middle - 0.5f * resultW;
    mValue->setPosition(resultL, resultY);
    mCaption->setPosition(resultL + valueW + (value ? WORD_GAP : 0.0f), resultY);
}
