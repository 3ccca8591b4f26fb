#include "game/flow/EolTankFiller.h"

#include "engine/core/Environment.h"
#include "engine/core/Graphics.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "game/balls/NolpBall.h"
#include "game/effects/ParticleRandom.h"
#include "game/effects/SimpleParticleEffect.h"
#include "game/flow/Model.h"
#include "game/flow/Zav.h"
#include "game/levels/LevelModel.h"
#include "game/levels/Water.h"

#include <algorithm>
#include <cstdlib>

namespace {

LevelModel* currentLevel() {
    return Zav::exists() ? Zav::instance()->getModel()->getCurrentLevelModel() : nullptr;
}

Tesk::Scene* tankScene() {
    LevelModel* level = currentLevel();
    return level != nullptr ? level->getTankScene() : nullptr;
}

// The tank's liquid with its splashes off: the balls fall in without spray.
Water* quietLiquid(Tesk::Scene* tank) {
    Water* liquid = tank->findAs<Water>("tankNolp");
    if (liquid != nullptr) {
        liquid->setSplashes(false);
    }
    return liquid;
}

} // namespace

EolTankFiller::EolTankFiller()
    : TeskLib::Tickable(true), mStartTime(-1.0f), mNextBall(0), mGushStarted(false),
      mLiquidLevel(0.0f), mFinished(false) {
    if (Tesk::Scene* tank = tankScene()) {
        quietLiquid(tank);
    }
}

bool EolTankFiller::tick() {
    if (mFinished) {
        return true;
    }
    LevelModel* level = currentLevel();
    Tesk::Scene* tank = level != nullptr ? level->getTankScene() : nullptr;
    if (tank == nullptr) {
        return true;
    }
    const float now = Zav::instance()->getGameTime();
    const int balls = level->getTankBallCount();
    if (mStartTime < 0.0f) {
        mStartTime = now;
        for (int i = 0; i < balls; ++i) {
            level->getTankBall(i)->setPosition(1000.0f, 0.0f);
        }
    }
    const float t = now - mStartTime;

    if (auto* gush = tank->findAs<SimpleParticleEffect>("nolpGush")) {
        if (!mGushStarted) {
            if (t >= 1.0f) {
                gush->setEnabled(true);
                mGushStarted = true;
            }
        } else if (gush->isEmitting() && t >= 4.0f) {
            gush->setEmitting(false);
        }
    }

    if (t >= 1.5f && t <= 4.2f) {
        if (Water* liquid = quietLiquid(tank)) {
            liquid->setEnabled(true);
            const float target = (t - 1.5f) / 2.7f * LIQUID_RISE;
            liquid->raiseSurface(target - mLiquidLevel);
            mLiquidLevel = target;
        }
    }

    if (t >= 1.9f && t <= 3.5f) {
        const int due = static_cast<int>(float(balls) * (t - 1.9f) / 1.6f);
        if (mNextBall < due && mNextBall < balls) {
            NolpBall* ball = level->getTankBall(mNextBall);
            ball->setScaleFactor(std::min(ball->getScaleFactor() * 2.0f, 1.0f));
            ball->updateGeometryScale();
            Tesk::Environment* env = Tesk::Environment::instance();
            const float displayScale = Zav::instance()->getModel()->getDisplayScale();
            ball->setPosition(tank->getCamera()->screenToWorld(
                TeskLib::Vector2(float(env->getGraphics()->getWidth() / 2), 110.0f * displayScale),
                0.0f));
            const float r = float(double(ParticleRandom::next()) / 2147483648.0);
            ball->setLinearVelocity(2.0f * r - 1.0f, -4.0f);
            ++mNextBall;
        }
    }
    return t >= 4.4f;
}
