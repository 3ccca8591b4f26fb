#include "game/meta/LevelInfoGizmo.h"

#include "engine/scene/ButtonGizmo.h"
#include "engine/scene/LabelGizmo.h"
#include "engine/scene/Scene.h"
#include "game/core/Story.h"
#include "game/meta/DialogArt.h"
#include "game/meta/IslandLevelMarker.h"
#include "game/meta/PlayerProfile.h"
#include "game/meta/PlayerProfileFactory.h"

namespace {

std::unique_ptr<Tesk::LabelGizmo> makeLabel(Tesk::Font* font, int hAlign, int vAlign, float x,
                                            float y, uint32_t color) {
    auto label = std::make_unique<Tesk::LabelGizmo>("", font, 0.0f);
    label->setTransient(true);
    label->setTopLayer(true);
    label->setAlignment(hAlign, vAlign);
    label->setPosition(x, y);
    label->setColor(color);
    return label;
}

} // namespace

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
    mTitle = makeLabel(font, 1, 2, 0.0f, 5.0f, color);
    mTitle->setText(mLevelName);
    mValue = makeLabel(font, 2, 1, -20.0f, -20.0f, color);
    mValue->setText(Tesk::UString("0"));
    mValue->setVisible(false);
    mCaption = makeLabel(font, 0, 1, -10.0f, -15.0f, color);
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
    struct Part {
        Tesk::LabelGizmo* label;
        float factor;
    };
    const Part parts[] = {{mTitle.get(), 1.0f}, {mValue.get(), 1.25f}, {mCaption.get(), 0.7f}};
    for (const Part& part : parts) {
        mFade.drawLabel(graphics, camera, part.label, button, part.factor);
    }
}
