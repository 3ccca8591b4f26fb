/*
 * Shows a player's tower figures on a drifting cloud that can be hovered, dragged and let go. The
 * height text also sets the world height that tick steers toward, and handleAdd picks the starting
 * place once a camera is known. The mouse handlers record which cursor presses and whether the
 * cloud is hovered; tick turns that into velocity and a hover amount, and draw blends from a small
 * cloud to a large one by that amount. A let-go cloud is pushed away from the camera until tick
 * returns true. Being pressed and being let go exclude each other.
 */
#include "game/levels/CloudGizmo.h"

#include "engine/core/Environment.h"
#include "engine/core/Graphics.h"
#include "engine/core/Image.h"
#include "engine/core/Mouse.h"
#include "engine/core/ResourceManager.h"
#include "engine/lib/Rect.h"
#include "engine/scene/Camera.h"
#include "engine/scene/LabelGizmo.h"
#include "engine/scene/Scene.h"
#include "game/core/GameServices.h"
#include "game/core/LevelServices.h"
#include "game/effects/ParticleRandom.h"

#include <cmath>
#include <cstdlib>

namespace {

// The chapter whose towers float in the machine's own clouds.
constexpr int kIshChapter = 4;
// Tried in this order, and the first prefix whose flag image is already loaded wins.
constexpr const char* kFlagPrefixes[] = {"IMAGE_SCENE_TOLV_FLAG_", "IMAGE_SCENE_TOLVD_FLAG_",
                                         "IMAGE_SCENE_TOLV3D_FLAG_"};

Tesk::ResourceManager* resources() {
    return Tesk::Environment::instance()->getResourceManager();
}

// Applied to the name and the figure texts wherever they are stored, so no label text grows past
// the limit. A text of exactly MAX_TEXT_CHARS is kept whole.
Tesk::UString bounded(const Tesk::UString& text) {
    return text.length() > CloudGizmo::MAX_TEXT_CHARS ? text.substr(0, CloudGizmo::MAX_TEXT_CHARS)
                                                      : text;
}

float randomUnit() {
    return static_cast<float>(ParticleRandom::next()) / 2147483648.0f;
}

// The world height a cloud aims at for its height text: 0 for no usable height.
float targetHeightOf(const Tesk::UString& height) {
    // readHeight writes 0 when it refuses a text, so its result can be ignored here. A text of
    // "12.3" aims at 1230.
    float metres = 0.0f;
    CloudGizmo::readHeight(height, &metres);
    return metres * 100.0f;
}

LevelServices* currentLevel() {
    return GameServices::exists() ? GameServices::instance()->getCurrentLevelModel() : nullptr;
}

} // namespace

CloudGizmo::CloudGizmo(const std::string& id, const std::string& playerId,
                       const Tesk::UString& name, const Tesk::UString& height,
                       const Tesk::UString& bestHeight, const Tesk::UString& ballCount,
                       const Tesk::UString& ballsInTower, const Tesk::UString& time,
                       const std::string& countryCode)
    : Tesk::SceneObject(id, DEPTH), mPlayerId(playerId.substr(0, MAX_TEXT_CHARS)),
      mName(bounded(name)), mHeight(bounded(height)), mBestHeight(bounded(bestHeight)),
      mBallCount(bounded(ballCount)), mBallsInTower(bounded(ballsInTower)), mTime(bounded(time)) {
    Tesk::ResourceManager* res = resources();
    const bool ish =
        GameServices::exists() && GameServices::instance()->getChapter() == kIshChapter;
    mCloudImage = res->getImage(ish                                 ? "IMAGE_GLOBAL_CLOUD_ISH"
                                : (ParticleRandom::next() & 1) != 0 ? "IMAGE_GLOBAL_CLOUD2"
                                                                    : "IMAGE_GLOBAL_CLOUD1");
    for (const char* prefix : kFlagPrefixes) {
        const std::string flag = flagId(prefix, countryCode);
        if (!flag.empty() && (mFlagImage = res->findLoadedImage(flag)) != nullptr) {
            break;
        }
    }
    // Covers both a country code that makes no flag id and a flag that is not loaded.
    if (mFlagImage == nullptr) {
        mFlagImage = res->getImage("IMAGE_GLOBAL_FLAG_UNKNOWN");
    }
    Tesk::Font* font = res->getFont("FONT_SIGNPOST");
    for (int i = 0; i < LABEL_COUNT; ++i) {
        // The cloud owns its labels: they are drawn by draw and deleted by the destructor.
        mLabels[i] = new Tesk::LabelGizmo("", font, 0.0f);
        mLabels[i]->setAlignment(i == NAME ? Tesk::LabelGizmo::ALIGN_CENTER
                                           : Tesk::LabelGizmo::ALIGN_LEFT,
                                 Tesk::LabelGizmo::ALIGN_MIDDLE);
    }
    // Random values keep clouds from moving in step. A unit of 0 gives damping 0.005 and
    // acceleration 0.1; a unit of 1 gives 0.1 and 0.2.
    mDamping = randomUnit() * 0.095f + 0.005f;
    mAcceleration = randomUnit() * 0.1f + 0.1f;
    mTargetHeight = targetHeightOf(mHeight);
    setBoundary(new TeskLib::Rect(true, 0.0f, 0.0f, HIT_WIDTH, HIT_HEIGHT));
    refreshLabels();
}

// Position, velocity and the let-go state carry over, but a press does not. mPlaced is set so that
// handleAdd leaves the copy where it is.
CloudGizmo::CloudGizmo(const CloudGizmo& other)
    : Tesk::SceneObject(other), mPlayerId(other.mPlayerId), mName(other.mName),
      mHeight(other.mHeight), mBestHeight(other.mBestHeight), mBallCount(other.mBallCount),
      mBallsInTower(other.mBallsInTower), mTime(other.mTime), mCloudImage(other.mCloudImage),
      mFlagImage(other.mFlagImage), mPlaced(true), mLetGo(other.mLetGo), mDamping(other.mDamping),
      mAcceleration(other.mAcceleration), mTargetHeight(other.mTargetHeight),
      mVelocity(other.mVelocity) {
    for (int i = 0; i < LABEL_COUNT; ++i) {
        // Each copy needs labels of its own, since both destructors delete theirs. The images are
        // shared and are not deleted here.
        mLabels[i] = other.mLabels[i]->clone(nullptr);
    }
    // The copy's hover state starts afresh, so its depth is the resting one.
    mDepth = DEPTH;
    setPosition(const_cast<CloudGizmo&>(other).getPosition());
    refreshLabels();
}

CloudGizmo::~CloudGizmo() {
    for (Tesk::LabelGizmo* label : mLabels) {
        delete label;
    }
}

CloudGizmo* CloudGizmo::clone(TeskLib::CloneMap* map) {
    return recordCopy(map, new CloudGizmo(*this));
}

// Reads the leading number, so "12abc" gives 12 and a text without a number gives 0 and still
// succeeds. Negative, infinite, not-a-number and too large values fail with metres left at 0.
bool CloudGizmo::readHeight(const Tesk::UString& text, float* metres) {
    *metres = 0.0f;
    const double value = std::strtod(text.toUtf8(), nullptr);
    if (!std::isfinite(value) || value < 0.0 || value > MAX_HEIGHT_METRES) {
        return false;
    }
    *metres = static_cast<float>(value);
    return true;
}

// Accepts exactly two ASCII letters of either case: "fr" with the first prefix gives
// IMAGE_SCENE_TOLV_FLAG_FR. Anything else gives an empty id, which the constructor skips.
std::string CloudGizmo::flagId(const char* prefix, const std::string& countryCode) {
    if (countryCode.size() != 2) {
        return "";
    }
    std::string code;
    for (char c : countryCode) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
        if (c < 'A' || c > 'Z') {
            return "";
        }
        code += c;
    }
    return prefix + code;
}

void CloudGizmo::refreshLabels() {
    Tesk::ResourceManager* res = resources();
    mLabels[NAME]->setText(mName);
    mLabels[HEIGHT]->setText(res->getString("CLOUD_HEIGHT"));
    mLabels[HEIGHT]->setArgument(0, mHeight);
    mLabels[BALLS]->setText(res->getString("CLOUD_BALLS_USED"));
    mLabels[BALLS]->setArgument(0, mBallsInTower);
    mLabels[BALLS]->setArgument(1, mBallCount);
}

void CloudGizmo::setTexts(const Tesk::UString& height, const Tesk::UString& ballCount,
                          const Tesk::UString& ballsInTower, const Tesk::UString& time) {
    const Tesk::UString newHeight = bounded(height);
    // The target is recomputed only for a new height text. The cloud is not moved here; tick
    // carries it to the new height gradually.
    if (newHeight != mHeight) {
        mHeight = newHeight;
        mBestHeight = newHeight;
        mTargetHeight = targetHeightOf(mHeight);
    }
    mBallCount = bounded(ballCount);
    mBallsInTower = bounded(ballsInTower);
    mTime = bounded(time);
    refreshLabels();
}

// Also lets the cloud go when no cursor presses it, so calling this is not a mere query. While
// pressed it changes nothing and returns the cursor's index; otherwise it returns a negative
// value.
int CloudGizmo::getPressedCursor() {
    if (mPressingMouse < 0 && !mLetGo) {
        mLetGo = true;
    }
    return mPressingMouse;
}

Tesk::Camera* CloudGizmo::camera() const {
    return mScene != nullptr ? mScene->getCamera() : nullptr;
}

int CloudGizmo::cloudWidth() const {
    return mCloudImage != nullptr ? mCloudImage->getWidth() : static_cast<int>(HIT_WIDTH);
}

void CloudGizmo::handleAdd(Tesk::Scene* scene) {
    Tesk::SceneObject::handleAdd(scene);
    Tesk::Camera* cam = camera();
    // A copy added to the copied scene (an undo point) stays where its source was.
    if (cam == nullptr || mPlaced) {
        // Without a camera mPlaced stays false, so a later add can still place the cloud.
        return;
    }
    mPlaced = true;
    // Half the cloud plus half the screen, turned into world units: a 200 pixel cloud on an 800
    // pixel screen gives 500 at scale 1 and 250 at scale 2. The cloud thus starts to one side and
    // drifts in.
    const float offset =
        static_cast<float>(cloudWidth() / 2 + Tesk::Environment::getScreenWidth() / 2) /
        cam->getScale();
    // The constructor and setTexts keep mTargetHeight in step with the height text.
    if (mTargetHeight > 0.0f) {
        const float x = cam->getPosition().x;
        setPosition((ParticleRandom::next() & 1) != 0 ? x + offset : x - offset, mTargetHeight);
    }
}

bool CloudGizmo::holdsBall(int cursor) {
    LevelServices* level = currentLevel();
    return level != nullptr && level->getHeldBall(cursor) != nullptr;
}

bool CloudGizmo::hoversBall(int cursor) {
    LevelServices* level = currentLevel();
    return level != nullptr && level->getHoveredBall(cursor) != nullptr;
}

// Fails without a camera, a press or that mouse, and then leaves point unset, so callers must
// check the result before using it.
bool CloudGizmo::pressingPoint(TeskLib::Vector2* point) const {
    Tesk::Camera* cam = camera();
    Tesk::Mouse* mouse =
        mPressingMouse >= 0 ? Tesk::Environment::instance()->getMouse(mPressingMouse) : nullptr;
    if (cam == nullptr || mouse == nullptr) {
        return false;
    }
    *point = cam->screenToWorld(mouse->getPosition(), mDepth);
    return true;
}

bool CloudGizmo::tick() {
    Tesk::Camera* cam = camera();
    const TeskLib::Vector2 position = getPosition();
    const float cameraX = cam != nullptr ? cam->getPosition().x : position.x;
    if (mPressingMouse < 0) {
        // Damping bounds the speed: with damping 0.1 and a steady acceleration of 0.2, velocity
        // settles at 2 units a tick, where loss and gain are equal.
        mVelocity.x -= mDamping * mVelocity.x;
        mVelocity.y -= mDamping * mVelocity.y;
        // A let-go cloud is excluded, because this pull toward the camera would work against the
        // push away from it below.
        if (!mLetGo && cam != nullptr &&
            !cam->isOnScreen(position, mDepth, -0.3f * static_cast<float>(cloudWidth()),
                             100000.0f)) {
            mVelocity.x += cameraX <= position.x ? -mAcceleration : mAcceleration;
        }
        // Within 20 units of the target there is no vertical push, so the cloud coasts there
        // instead of being driven back and forth.
        if (std::fabs(mTargetHeight - position.y) > 20.0f) {
            mVelocity.y += mTargetHeight > position.y ? mAcceleration : -mAcceleration;
        }
        if (mLetGo) {
            mVelocity.x += cameraX <= position.x ? 0.2f : -0.2f;
        }
    } else if (holdsBall(mPressingMouse)) {
        // A ball held by the same cursor takes over, and the cloud drops its press so that the two
        // are not dragged together.
        mPressingMouse = -1;
    } else {
        TeskLib::Vector2 point;
        if (pressingPoint(&point)) {
            // A damped spring toward the cursor: from rest, with the cursor 100 units away, the
            // first step is (0 + 2) * 0.9 = 1.8. The cloud therefore trails the cursor.
            mVelocity.x = (mVelocity.x + (point.x - position.x) * 0.02f) * 0.9f;
            mVelocity.y = (mVelocity.y + (point.y - position.y) * 0.02f) * 0.9f;
        }
    }
    setPosition(position.x + mVelocity.x, position.y + mVelocity.y);
    // Growing takes 6 ticks from 0 to 1 and shrinking 17, and the clamp below holds the ends.
    mHoverAmount += mHovered ? 0.18f : -0.06f;
    mHoverAmount = mHoverAmount < 0.0f ? 0.0f : mHoverAmount > 1.0f ? 1.0f : mHoverAmount;
    if (!mLetGo) {
        return false;
    }
    // Tested at the position just set. Without a camera nobody can see the cloud leave, so it is
    // finished at once.
    return cam == nullptr ||
           !cam->isOnScreen(getPosition(), mDepth, static_cast<float>(cloudWidth() / 2));
}

void CloudGizmo::draw(Tesk::Graphics* graphics, Tesk::Camera* cam) {
    if (cam == nullptr) {
        return;
    }
    const float h = mHoverAmount;
    const TeskLib::Vector2 s = cam->worldToScreen(getPosition(), mDepth);
    // At rest the last two scales are 0, so only the name is drawn, at 0.35 of its size; the
    // figures grow in with the hover.
    const float scales[LABEL_COUNT] = {0.35f + 0.65f * h, 0.7f * h, 0.4f * h};
    for (int i = 0; i < LABEL_COUNT; ++i) {
        mLabels[i]->setScale(scales[i]);
    }
    // Without its picture the cloud is just its name and flag.
    if (mCloudImage != nullptr) {
        graphics->pushTransform();
        graphics->preScale(0.7f + 0.7f * h, 0.5f + 1.5f * h);
        graphics->preTranslate(s.x, s.y);
        graphics->drawImage(mCloudImage);
        graphics->popTransform();
    }
    if (mFlagImage != nullptr) {
        // The flag sits left of the name at rest and slides to a fixed 80 left of centre. For a
        // name 100 wide, a is -70, so the offset runs from -70 to -80 as h goes from 0 to 1.
        const float a = static_cast<float>(-(mLabels[NAME]->getWidth() / 2) - 20);
        const float flagScale = 0.358f + 0.642f * h;
        graphics->pushTransform();
        graphics->preScale(flagScale, flagScale);
        graphics->preTranslate(s.x + a + (-80.0f - a) * h, s.y + 2.0f + 18.0f * h);
        graphics->drawImage(mFlagImage);
        graphics->popTransform();
    }
    const float x[LABEL_COUNT] = {s.x + 5.0f * h - 5.0f, s.x - 40.0f * h, s.x - 40.0f * h};
    const float y[LABEL_COUNT] = {s.y - 30.0f * h, s.y + 15.0f * h, s.y + 40.0f * h};
    for (int i = 0; i < LABEL_COUNT; ++i) {
        if (scales[i] > 0.0f) {
            mLabels[i]->drawAt(graphics, x[i], y[i]);
        }
    }
}

// While pressed, the hit area is a circle of radius 10 around the cursor's world point and not the
// cloud's rectangle. The cloud trails the cursor, and its own rectangle could slip out from under
// it during a drag.
bool CloudGizmo::contains(const TeskLib::Vector2& point) {
    TeskLib::Vector2 pressed;
    if (mPressingMouse >= 0 && pressingPoint(&pressed)) {
        const float dx = point.x - pressed.x;
        const float dy = point.y - pressed.y;
        return dx * dx + dy * dy <= 100.0f;
    }
    return Tesk::SceneObject::contains(point);
}

void CloudGizmo::mouseEnter(Tesk::Mouse* mouse) {
    const int cursor = mouse->getIndex();
    // Balls take precedence: a cursor that holds or hovers one does not enlarge the cloud or bring
    // it to the hover depth.
    if (holdsBall(cursor) || hoversBall(cursor)) {
        return;
    }
    mHovered = true;
    setDepth(HOVER_DEPTH);
    refreshLabels();
}

void CloudGizmo::mouseLeave(Tesk::Mouse*) {
    // A pressed cloud keeps its enlarged look even if the cursor outruns it.
    if (mPressingMouse >= 0) {
        return;
    }
    mHovered = false;
    setDepth(DEPTH);
    refreshLabels();
}

void CloudGizmo::mouseDown(Tesk::Mouse* mouse, const TeskLib::Vector2&, int) {
    // A cloud on its way out cannot be caught again.
    if (!mLetGo) {
        mPressingMouse = mouse->getIndex();
    }
}

void CloudGizmo::mouseUp(Tesk::Mouse* mouse, const TeskLib::Vector2&, int) {
    // Only the cursor that holds the cloud can release it, so another mouse's button does not end
    // the drag.
    if (mouse->getIndex() == mPressingMouse) {
        mPressingMouse = -1;
    }
}
