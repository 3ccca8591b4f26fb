#include "game/levels/TankGizmo.h"

#include "engine/core/Environment.h"
#include "engine/core/Graphics.h"
#include "engine/core/Image.h"
#include "engine/lib/Rect.h"
#include "engine/lib/SmoothTransitionFunction.h"
#include "engine/scene/Scene.h"
#include "game/balls/BodyRenderer.h"
#include "game/balls/NolpBall.h"
#include "game/core/GameServices.h"
#include "game/levels/LevelModel.h"
#include "physics/Body.h"
#include "physics/LinearForceField.h"
#include "physics/World.h"

namespace {

LevelModel* currentLevel() {
    if (!GameServices::exists()) {
        return nullptr;
    }
    return dynamic_cast<LevelModel*>(GameServices::instance()->getCurrentLevelModel());
}

float realTime() {
    return GameServices::exists() ? GameServices::instance()->getRealTime() : 0.0f;
}

float screenWidth() {
    return float(Tesk::Environment::getScreenWidth());
}

float screenHalfHeight() {
    return float(Tesk::Environment::getScreenHeight() / 2);
}

TeskLib::Rect liftRegion(float fill) {
    return TeskLib::Rect(false, -100.0f, -71.0f, 200.0f, fill);
}

struct Wall {
    float width, height, x, y;
};

// The inner space is x -31 to 27, y -71 to 71.
const Wall kWalls[] = {
    {20.0f, 200.0f, -41.0f, 0.0f},   // left
    {20.0f, 200.0f, 37.0f, 0.0f},    // right
    {100.0f, 20.0f, 0.0f, 81.0f},    // top
    {100.0f, 100.0f, 0.0f, -121.0f}, // bottom
};

void drawCentred(Tesk::Graphics* graphics, Tesk::Image* image, float x, float y) {
    if (image == nullptr) {
        return;
    }
    graphics->pushTransform();
    graphics->preTranslate(x, y);
    graphics->drawImage(image);
    graphics->popTransform();
}

} // namespace

TankGizmo::TankGizmo()
    : Tesk::SceneObject("", 0.0f), mShown(false),
      mBackground(Tesk::Environment::getImage("IMAGE_GLOBAL_PROGRESS_WIDGET_BACKGROUND")),
      mForeground(Tesk::Environment::getImage("IMAGE_GLOBAL_PROGRESS_WIDGET_FOREGROUND")),
      mLiquid(Tesk::Environment::getImage("IMAGE_GLOBAL_PROGRESS_WIDGET_NOLP")),
      mLiquidTop(Tesk::Environment::getImage("IMAGE_GLOBAL_PROGRESS_WIDGET_NOLP_TOP")),
      mBody(nullptr), mPullField(nullptr), mLiftField(nullptr), mCapacity(0.0f) {
    setUseCamera(0);
}

TankGizmo::TankGizmo(const TankGizmo& other)
    : Tesk::SceneObject(other), mShown(other.mShown), mBackground(other.mBackground),
      mForeground(other.mForeground), mLiquid(other.mLiquid), mLiquidTop(other.mLiquidTop),
      mBody(other.mBody), mPullField(other.mPullField), mLiftField(other.mLiftField),
      mCapacity(other.mCapacity) {
}

TankGizmo::~TankGizmo() {
    delete mLiftField;
    delete mPullField;
    delete mBody;
}

TankGizmo* TankGizmo::clone(TeskLib::CloneMap* map) {
    return recordCopy(map, new TankGizmo(*this));
}

void TankGizmo::remap(const TeskLib::CloneMap& map) {
    Tesk::SceneObject::remap(map);
    // Until here the copy names the source's physics objects: it must never delete those.
    mBody = TeskLib::Cloneable::remapped(map, mBody);
    mPullField = TeskLib::Cloneable::remapped(map, mPullField);
    mLiftField = TeskLib::Cloneable::remapped(map, mLiftField);
}

bool TankGizmo::tick() {
    return false;
}

float TankGizmo::getFillHeight() {
    LevelModel* level = currentLevel();
    if (level == nullptr || level->getBallsRequired() <= 0) {
        return MAX_FILL;
    }
    const float fill =
        MAX_FILL * float(level->getTankBallCount()) / float(level->getBallsRequired());
    return fill < MAX_FILL ? fill : MAX_FILL;
}

void TankGizmo::updatePosition() {
    const float w = screenWidth();
    setPosition(mShown ? w - SHOWN_INSET : w + HIDDEN_OUTSET, screenHalfHeight());
}

void TankGizmo::startSlide(float fromX, float toX) {
    const float now = realTime();
    mSlide.reset(new TeskLib::SmoothTransitionFunction(now, now + 1.0f, fromX, toX));
}

void TankGizmo::show() {
    if (mShown) {
        return;
    }
    mShown = true;
    if (mLiftField != nullptr) {
        mLiftField->setEnabled(true);
    }
    const float w = screenWidth();
    startSlide(w + HIDDEN_OUTSET, w - SHOWN_INSET);
}

void TankGizmo::hide() {
    // Hidden at the level's end, the tank has handed its balls to the end-of-level tank. Its lift
    // stays where the tank's body is, by the right edge, under the chain of that tank's continue
    // button: on a narrow screen the clicked button, let go, fell into the lift and floated there
    // in view for half a minute. Switched off before the shown test: a level skipped, or ended
    // by its criteria, before any ball came down the pipe hides a tank never shown.
    if (mLiftField != nullptr) {
        mLiftField->setEnabled(false);
    }
    if (!mShown) {
        return;
    }
    mShown = false;
    const float w = screenWidth();
    startSlide(w - SHOWN_INSET, w + HIDDEN_OUTSET);
}

void TankGizmo::setLiftRegion() {
    if (mLiftField == nullptr) {
        return;
    }
    // The field keeps its own copy of the rectangle made in handleAdd and only reads it; the
    // tank is its one writer.
    auto* region =
        const_cast<TeskLib::Rect*>(dynamic_cast<const TeskLib::Rect*>(mLiftField->getBoundary()));
    if (region != nullptr) {
        *region = liftRegion(getFillHeight());
    }
}

void TankGizmo::updateSlide() {
    setLiftRegion();
    if (mSlide == nullptr) {
        return;
    }
    const float now = realTime();
    if (mSlide->isDefined(now)) {
        setPosition(mSlide->evaluate(now), screenHalfHeight());
    } else {
        mSlide.reset();
    }
}

void TankGizmo::handleAdd(Tesk::Scene* scene) {
    Tesk::SceneObject::handleAdd(scene);
    updatePosition();
    PhysTesk::World* world = scene != nullptr ? scene->getWorld() : nullptr;
    if (mBody != nullptr || world == nullptr) {
        return;
    }
    mCapacity = CAPACITY;
    auto* body = new PhysTesk::Body("", 4);
    body->setIsStatic(true);
    for (const Wall& wall : kWalls) {
        body->addRectangleGeom(wall.width, wall.height, 20.0f, 1.0f, wall.x, wall.y, 0.0f);
    }
    body->setCategoryBits(32);
    body->setCollideBits(1);
    body->setProperty("unwalkable", nullptr);
    if (!world->add(body)) {
        delete body;
        return;
    }
    mBody = body;
    auto* pull =
        new PhysTesk::LinearForceField(0, TeskLib::Vector2(0.0f, -7.0f), nullptr, 0.0f, 0.0f);
    if (world->addForceField(pull, nullptr)) {
        mPullField = pull;
    } else {
        delete pull;
    }
    const TeskLib::Rect region = liftRegion(getFillHeight());
    auto* lift =
        new PhysTesk::LinearForceField(0, TeskLib::Vector2(0.0f, 7.1f), &region, 1.0f, 0.01f);
    // A hidden tank lifts nothing: the lift goes on with show.
    lift->setEnabled(mShown);
    if (world->addForceField(lift, nullptr)) {
        mLiftField = lift;
    } else {
        delete lift;
    }
}

void TankGizmo::handleRemove(Tesk::Scene* scene) {
    Tesk::SceneObject::handleRemove(scene);
    PhysTesk::World* world = scene != nullptr ? scene->getWorld() : nullptr;
    if (world != nullptr) {
        if (mLiftField != nullptr) {
            world->removeForceField(mLiftField);
        }
        if (mPullField != nullptr) {
            world->removeForceField(mPullField);
        }
        if (mBody != nullptr && mBody->isInWorld()) {
            world->remove(mBody);
        }
    }
    delete mLiftField;
    delete mPullField;
    delete mBody;
    mLiftField = nullptr;
    mPullField = nullptr;
    mBody = nullptr;
}

void TankGizmo::draw(Tesk::Graphics* graphics, Tesk::Camera* camera) {
    const float px = getPosition().x;
    const float py = getPosition().y;
    drawCentred(graphics, mBackground, px, py);

    const float fill = getFillHeight();
    const float base =
        py + (mForeground != nullptr ? float(mForeground->getHeight()) : 0.0f) * 0.5f - 39.0f;
    if (mLiquid != nullptr && mLiquid->getWidth() > 0 && mLiquid->getHeight() > 0) {
        const float lw = float(mLiquid->getWidth());
        const float lh = float(mLiquid->getHeight());
        const float bw = mBackground != nullptr ? float(mBackground->getWidth()) : lw;
        graphics->pushTransform();
        graphics->preTranslate(0.0f, -lh * 0.5f);
        graphics->preScale(bw / lw, fill / lh);
        graphics->preTranslate(px, base);
        graphics->drawImage(mLiquid);
        graphics->popTransform();
    }
    if (mLiquidTop != nullptr) {
        graphics->pushTransform();
        graphics->preTranslate(0.0f, -fill);
        graphics->preTranslate(px, base);
        graphics->drawImage(mLiquidTop);
        graphics->popTransform();
    }

    LevelModel* level = currentLevel();
    if (level != nullptr) {
        const bool onScreen = mShown || mSlide != nullptr;
        graphics->pushTransform();
        for (int i = 0; i < level->getTankBallCount(); ++i) {
            NolpBall* ball = level->getTankBall(i);
            // A ball far left of this tank is in the end-of-level tank, which stands in the tank
            // scene's world: it is drawn through the camera whatever this tank is doing. (Drawn
            // without the camera while this tank slid out, the collected balls filled a tank
            // nobody could see.)
            if (ball->getPosition().x < -200.0f) {
                ball->draw(graphics, camera, 0.0f, 0.0f);
            } else {
                ball->draw(graphics, onScreen ? nullptr : camera, px, py);
            }
        }
        graphics->popTransform();
    }

    drawCentred(graphics, mForeground, px, py);

    Tesk::Scene* scene = getScene();
    if (level != nullptr && level->getVisualDebug() && scene != nullptr &&
        scene->getWorld() != nullptr && camera != nullptr) {
        PhysTesk::World* world = scene->getWorld();
        for (int i = 0; i < world->getBodyCount(); ++i) {
            PhysTesk::Body* body = world->getBody(i);
            if (body != nullptr && body->getRenderer() != nullptr) {
                body->getRenderer()->draw(graphics, camera, body);
            }
        }
    }
}
