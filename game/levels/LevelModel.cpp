#include "game/levels/LevelModel.h"

#include "engine/lib/TeskAssert.h"
#include "engine/scene/ButtonGizmo.h"
#include "engine/scene/Scene.h"
#include "game/core/LevelExit.h"
#include "game/core/Pipe.h"
#include "game/effects/Fire.h"
#include "game/levels/LevelFactory.h"

namespace {
bool validCursor(int cursor) {
    TESK_ASSERT(cursor >= 0 && cursor < LevelServices::NUM_CURSORS);
    return cursor >= 0 && cursor < LevelServices::NUM_CURSORS;
}

// Takes a scene object out of its scene, when it is in one, and deletes it.
void removeAndDelete(Tesk::SceneObject* object) {
    if (object == nullptr) {
        return;
    }
    if (object->getScene() != nullptr) {
        object->getScene()->removeObject(object);
    }
    delete object;
}
} // namespace

LevelModel::LevelModel()
    : mScene(nullptr), mTankScene(nullptr), mExit(nullptr),
      mPipe(nullptr), mHeldBall{}, mHoveredBall{}, mStrandGeom(false), mBallSpeed(1.0f),
      mButtonsEnabled(true) {
}

LevelModel::~LevelModel() {
    delete mExit;
    removeAndDelete(mPipe);
    for (auto it = mFires.rbegin(); it != mFires.rend(); ++it) {
        removeAndDelete(*it);
    }
    delete mTankScene;
}

NolpBall* LevelModel::getHeldBall(int cursor) const {
    return validCursor(cursor) ? mHeldBall[cursor] : nullptr;
}

NolpBall* LevelModel::getHoveredBall(int cursor) const {
    return validCursor(cursor) ? mHoveredBall[cursor] : nullptr;
}

void LevelModel::setHeldBall(int cursor, NolpBall* ball) {
    if (validCursor(cursor)) {
        mHeldBall[cursor] = ball;
    }
}

void LevelModel::setHoveredBall(int cursor, NolpBall* ball) {
    if (validCursor(cursor)) {
        mHoveredBall[cursor] = ball;
    }
}

std::string LevelModel::getLevelName() const {
    return LevelFactory::instance()->getLevelName(this);
}

int LevelModel::findClosestBalls(const TeskLib::Vector2&, NolpBall** out, int count, bool, bool,
                                 float, const NolpBall*) {
    // The level holds no balls until the balls arrive; the out list is cleared as promised.
    for (int i = 0; i < count; ++i) {
        out[i] = nullptr;
    }
    return 0;
}

void LevelModel::addBall(NolpBall* ball) {
    // Only the list for now: adding the body to the scene's world, telling the ball and deleting
    // the balls with the level arrive with the balls.
    TESK_ASSERT(ball != nullptr);
    mBalls.push_back(ball);
}

void LevelModel::addTextEffect(const std::string&, const Tesk::UString&, const std::string&, float,
                               float, float, float) {
    // The text effect (a keyframe-animated label) arrives with the level's text effects.
}

void LevelModel::setButtonsEnabled(bool enabled) {
    mButtonsEnabled = enabled;
    if (mScene == nullptr) {
        return;
    }
    Tesk::ButtonGizmo* terminal = dynamic_cast<Tesk::ButtonGizmo*>(mScene->find("pterminalbutton"));
    if (terminal != nullptr) {
        terminal->setEnabled(enabled);
    }
}

void LevelModel::setTankScene(Tesk::Scene* scene) {
    if (scene != mTankScene) {
        delete mTankScene;
        mTankScene = scene;
    }
}

void LevelModel::setExit(LevelExit* exit) {
    if (exit != mExit) {
        delete mExit;
        mExit = exit;
    }
}

void LevelModel::setPipe(Pipe* pipe) {
    TESK_ASSERT(mScene != nullptr);
    if (pipe == mPipe) {
        return;
    }
    removeAndDelete(mPipe);
    mPipe = pipe;
    if (mPipe != nullptr && mScene != nullptr) {
        mScene->addObject(mPipe);
    }
}

void LevelModel::addFire(Fire* fire) {
    TESK_ASSERT(fire != nullptr && mScene != nullptr);
    if (fire == nullptr) {
        return;
    }
    mFires.push_back(fire);
    if (mScene != nullptr) {
        mScene->addObject(fire);
    }
}
