#include "game/levels/LevelModel.h"

#include "engine/core/Environment.h"
#include "engine/core/ResourceManager.h"
#include "engine/lib/TeskAssert.h"
#include "engine/scene/ButtonGizmo.h"
#include "engine/scene/Scene.h"
#include "game/balls/BallTemplate.h"
#include "game/balls/NolpBall.h"
#include "game/core/LevelExit.h"
#include "game/core/Pipe.h"
#include "game/effects/AnimationFactory.h"
#include "game/effects/Fire.h"
#include "game/levels/LevelFactory.h"
#include "game/levels/TextEffect.h"
#include "physics/World.h"

#include <algorithm>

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
    : mScene(nullptr), mTankScene(nullptr), mExit(nullptr), mPipe(nullptr),
      mTextColor(0xFFFFFFFFu), mHeldBall{}, mHoveredBall{}, mStrandGeom(false), mBallSpeed(1.0f),
      mButtonsEnabled(true) {
}

LevelModel::~LevelModel() {
    for (auto it = mTextEffects.rbegin(); it != mTextEffects.rend(); ++it) {
        (*it)->cancel();
        delete *it;
    }
    mTextEffects.clear();
    delete mExit;
    removeAndDelete(mPipe);
    // Balls last to first: out of the world, told, deleted (their strands went before them).
    for (auto it = mBalls.rbegin(); it != mBalls.rend(); ++it) {
        NolpBall* ball = *it;
        if (ball->isInWorld()) {
            ball->getWorld()->remove(ball);
        }
        ball->removedFromLevel();
        delete ball;
    }
    mBalls.clear();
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

int LevelModel::findClosestBalls(const TeskLib::Vector2& point, NolpBall** out, int count,
                                 bool includeGrumpy, bool assumeAttached, float maxDistance,
                                 const NolpBall* excluded) {
    if (out == nullptr || count <= 0) {
        return 0;
    }
    std::vector<float> distances(static_cast<size_t>(count), 0.0f);
    int found = 0;
    for (int i = 0; i < count; ++i) {
        out[i] = nullptr;
    }
    for (NolpBall* ball : mBalls) {
        if (ball == excluded || (ball->getType()->grumpy && !includeGrumpy)) {
            continue;
        }
        if (!ball->canBeAttachedTo(assumeAttached) &&
            !(ball->getState() == NolpBall::FALLING && ball->getType()->fallingattachment)) {
            continue;
        }
        const float d = (ball->getPosition() - point).length();
        if (maxDistance != -1.0f && !(d <= maxDistance)) {
            continue;
        }
        if (found == count && !(d < distances[count - 1])) {
            continue;
        }
        // Into the last slot, then forward past every farther entry; equal distances keep the
        // earlier ball first.
        int slot = found < count ? found++ : count - 1;
        while (slot > 0 && distances[slot - 1] > d) {
            out[slot] = out[slot - 1];
            distances[slot] = distances[slot - 1];
            --slot;
        }
        out[slot] = ball;
        distances[slot] = d;
    }
    return found;
}

void LevelModel::addBall(NolpBall* ball) {
    TESK_ASSERT(ball != nullptr);
    if (ball == nullptr) {
        return;
    }
    mBalls.push_back(ball);
    PhysTesk::World* world = mScene != nullptr ? mScene->getWorld() : nullptr;
    if (world != nullptr && !ball->isInWorld()) {
        world->add(ball);
    }
    ball->addedToLevel(this);
}

void LevelModel::removeBall(NolpBall* ball) {
    auto it = std::find(mBalls.begin(), mBalls.end(), ball);
    if (it == mBalls.end()) {
        return;
    }
    mBalls.erase(it);
    if (ball->isInWorld()) {
        ball->getWorld()->remove(ball);
    }
    ball->removedFromLevel();
}

TextEffect* LevelModel::createTextEffect(const std::string& fontId, const Tesk::UString& text,
                                         const std::string& animation, bool loop, uint32_t color,
                                         float x, float y, float scale, float maxWidth,
                                         float rotation) {
    Tesk::ResourceManager* resources = Tesk::Environment::hasInstance()
                                           ? Tesk::Environment::instance()->getResourceManager()
                                           : nullptr;
    Tesk::Font* font = resources != nullptr ? resources->getFont(fontId) : nullptr;
    ImageAnimation* player = AnimationFactory::exists()
                                 ? AnimationFactory::instance()->getAnimation(animation)
                                 : nullptr;
    TextEffect* effect =
        new TextEffect(mScene, font, text, player, loop, x, y, scale, maxWidth, rotation);
    effect->setColor(color);
    return effect;
}

void LevelModel::addTextEffect(const std::string& fontId, const Tesk::UString& text,
                               const std::string& animation, float x, float y, float maxWidth,
                               float rotation) {
    mTextEffects.push_back(createTextEffect(fontId, text, animation, false, mTextColor, x, y, 1.0f,
                                            maxWidth, rotation));
}

void LevelModel::tickTextEffects() {
    for (int i = static_cast<int>(mTextEffects.size()) - 1; i >= 0; --i) {
        TextEffect* effect = mTextEffects[i];
        if (effect->tick()) {
            mTextEffects.erase(mTextEffects.begin() + i);
            if (effect->getDeleteWhenFinished()) {
                delete effect;
            }
        }
    }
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
