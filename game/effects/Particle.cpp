/*
 * Moves and draws one particle of an effect. The template constructor settles the random choices
 * once; after that each tick() updates velocity and position and stores the wobbled point in
 * mDrawnPosition, which is where drawing puts the picture. Scale, alpha and angle are not kept per
 * frame but worked out at draw time from the game clock and the velocity. GameServices must exist
 * before a particle is built from a template or ticked.
 */
#include "game/effects/Particle.h"

#include "engine/core/Environment.h"
#include "engine/core/Graphics.h"
#include "engine/core/Image.h"
#include "engine/lib/Function2D.h"
#include "engine/lib/Rect.h"
#include "engine/scene/Camera.h"
#include "game/core/GameServices.h"
#include "game/effects/OffsetFunctionTemplate.h"
#include "game/effects/ParticleRandom.h"
#include "game/effects/ParticleTemplate.h"

#include <cmath>

namespace {
const float PI = 3.1415927f;
const float HALF_PI = 1.5707964f;

float now() {
    return GameServices::instance()->getGameTime();
}
} // namespace

// Without a template the particle has no image and a lifespan of 0, which means no time limit: it
// draws nothing and tick() does not end it.
Particle::Particle()
    : mImage(nullptr), mDampening(0.0f), mLifespan(0.0f), mDeathTime(0.0f), mAdditive(false),
      mDirected(false), mFinalScale(0.0f), mFade(false), mRotationSpeed(0.0f), mRotation(0.0f),
      mScale(1.0f), mStretchX(1.0f), mStretchY(1.0f) {
    setPosition(0.0f, 0.0f);
}

Particle::Particle(const ParticleTemplate& source, float emitterAngle) : Particle() {
    const std::vector<std::string>& images = source.getImages();
    if (!images.empty()) {
        const int index = ParticleRandom::next() % static_cast<int>(images.size());
        mImage = source.findImage(images[static_cast<size_t>(index)]);
    }
    mLifespan = ParticleRandom::range(source.getLifespanMin(), source.getLifespanMax());
    mDeathTime = now() + mLifespan;
    mAdditive = source.isAdditive();
    mDirected = source.isDirected();
    mFinalScale = source.getFinalScale();
    mFade = source.isFade();
    mRotation = ParticleRandom::range(source.getRotationMin(), source.getRotationMax());
    mRotationSpeed = ParticleRandom::range(source.getRotSpeedMin(), source.getRotSpeedMax());
    mScale = ParticleRandom::range(source.getScaleMin(), source.getScaleMax());
    const float speed = ParticleRandom::range(source.getSpeedMin(), source.getSpeedMax());
    const float variation = source.getMoveDirVar();
    // The template's degrees become radians here: a direction of 90 with a variation of 15 draws
    // from 75 to 105, and at exactly 90 a speed of 2 gives a velocity of about (0, 2).
    const float direction =
        (source.getMoveDir() + ParticleRandom::range(-variation, variation)) * PI / 180.0f;
    mVelocity = TeskLib::Vector2(speed * std::cos(direction), speed * std::sin(direction));
    mAcceleration = source.getAcceleration();
    mDampening = source.getDampening();
    for (const OffsetFunctionTemplate* offset : source.getOffsetTemplates()) {
        mOffsets.push_back(offset->createFunction());
    }
    // emitterAngle is in radians, unlike the template's direction. Velocity and acceleration are
    // both turned, so the path keeps its shape: (1, 0) turned by HALF_PI becomes about (0, 1).
    if (emitterAngle != 0.0f) {
        const float c = std::cos(emitterAngle);
        const float s = std::sin(emitterAngle);
        mVelocity =
            TeskLib::Vector2(mVelocity.x * c - mVelocity.y * s, mVelocity.x * s + mVelocity.y * c);
        mAcceleration = TeskLib::Vector2(mAcceleration.x * c - mAcceleration.y * s,
                                         mAcceleration.x * s + mAcceleration.y * c);
    }
}

Particle::Particle(const Particle& other)
    : TeskLib::Positionable(other), mImage(other.mImage), mVelocity(other.mVelocity),
      mAcceleration(other.mAcceleration), mDampening(other.mDampening), mLifespan(other.mLifespan),
      mDeathTime(other.mDeathTime), mAdditive(other.mAdditive), mDirected(other.mDirected),
      mFinalScale(other.mFinalScale), mFade(other.mFade), mRotationSpeed(other.mRotationSpeed),
      mRotation(other.mRotation), mScale(other.mScale), mDrawnPosition(other.mDrawnPosition),
      mStretchX(other.mStretchX), mStretchY(other.mStretchY) {
    // The destructor deletes these functions, so sharing the pointers would free them twice. The
    // death time is copied unchanged, so a copy expires together with its source.
    for (const TeskLib::Function2D* offset : other.mOffsets) {
        mOffsets.push_back(offset->clone());
    }
}

Particle::~Particle() {
    for (TeskLib::Function2D* offset : mOffsets) {
        delete offset;
    }
}

bool Particle::tick() {
    const float t = now();
    if (mLifespan > 0.0f && t >= mDeathTime) {
        return true;
    }
    const float timeScale = GameServices::instance()->getTimeScale();
    mVelocity.x = (mVelocity.x + timeScale * mAcceleration.x) * mDampening;
    mVelocity.y = (mVelocity.y + timeScale * mAcceleration.y) * mDampening;
    const float ups = static_cast<float>(Tesk::Environment::instance()->getUpdatesPerSecond());
    // Velocity is a distance per tick at 50 updates per second: at 100 updates and a time scale of
    // 1, a velocity of 2 moves the particle by 2 * 50 / 100 = 1.
    translate(mVelocity * (timeScale * 50.0f / ups));
    // The wobble goes into a copy of the position, so it does not pile up from tick to tick.
    TeskLib::Vector2 drawn = getLocalPosition();
    for (const TeskLib::Function2D* offset : mOffsets) {
        drawn.x += offset->getX(t);
        drawn.y += offset->getY(t);
    }
    mDrawnPosition = drawn;
    return false;
}

void Particle::draw(Tesk::Graphics* graphics, Tesk::Camera* camera, float depth) {
    drawRegion(graphics, camera, nullptr, depth);
}

void Particle::moveTo(const TeskLib::Vector2& point) {
    setPosition(point);
    // The drawn point is set too, otherwise a draw before the next tick() would still use the old
    // place.
    mDrawnPosition = point;
}

void Particle::moveTo(float x, float y) {
    moveTo(TeskLib::Vector2(x, y));
}

Particle* Particle::clone() {
    return new Particle(*this);
}

Particle* Particle::clone(TeskLib::CloneMap* map) {
    Particle* copy = clone();
    if (map != nullptr && copy != nullptr) {
        (*map)[this] = copy;
    }
    return copy;
}

void Particle::drawRegion(Tesk::Graphics* graphics, Tesk::Camera* camera,
                          const TeskLib::Rect* source, float depth) {
    if (mImage == nullptr) {
        return; // the id named no loaded image; the look-up has logged it
    }
    graphics->pushTransform();
    // Without a camera (an effect drawn in screen space) the position is the screen point.
    const TeskLib::Vector2 screen =
        camera != nullptr ? camera->worldToScreen(mDrawnPosition, depth) : mDrawnPosition;
    const float degrees = getAngle() * 180.0f / PI;
    if (degrees != 0.0f) {
        graphics->preRotateDegrees(degrees);
    }
    const float s = getScale() * (camera != nullptr ? camera->getScale() : 1.0f);
    if (s != 1.0f || mStretchX != 1.0f || mStretchY != 1.0f) {
        graphics->preScale(s * mStretchX, s * mStretchY);
    }
    // Held in a local so that switching colorization on and off tests the same value.
    const float alpha = getAlpha();
    if (alpha != 1.0f) {
        graphics->setColorizationEnabled(true);
        graphics->setAlpha(alpha);
    }
    if (mAdditive) {
        graphics->setDrawMode(Tesk::Graphics::DRAW_MODE_ADDITIVE);
    }
    graphics->preTranslate(screen.x, screen.y);
    drawPicture(graphics, source);
    if (alpha != 1.0f) {
        graphics->setColorizationEnabled(false);
    }
    if (mAdditive) {
        graphics->setDrawMode(Tesk::Graphics::DRAW_MODE_NORMAL);
    }
    graphics->popTransform();
}

void Particle::drawPicture(Tesk::Graphics* graphics, const TeskLib::Rect* source) {
    if (source != nullptr) {
        // The casts cut toward zero, and the width is cut after the subtraction: left 1.5 and
        // right 4.2 give a start of 1 and a width of 2.
        graphics->drawImage(mImage, static_cast<int>(source->left), static_cast<int>(source->top),
                            static_cast<int>(source->right - source->left),
                            static_cast<int>(source->bottom - source->top));
    } else {
        graphics->drawImage(mImage);
    }
}

float Particle::getScale() {
    const float remaining = mDeathTime - now();
    // Without a time limit (or with the clock taken back before the birth by an undo) the
    // particle keeps its scale and alpha.
    if (mLifespan > 0.0f && remaining > 0.0f && mFinalScale != 1.0f) {
        return mScale + (1.0f - remaining / mLifespan) * (mFinalScale - mScale);
    }
    return mScale;
}

float Particle::getAlpha() {
    const float remaining = mDeathTime - now();
    if (mFade && mLifespan > 0.0f && remaining > 0.0f) {
        return remaining / mLifespan;
    }
    return 1.0f;
}

float Particle::getAngle() {
    if (mDirected) {
        if (mVelocity.x == 0.0f && mVelocity.y == 0.0f) {
            return 0.0f; // at rest there is no direction to follow
        }
        // atan() covers only half a turn, so the sign of the horizontal part picks the half: (1,
        // 0) gives -HALF_PI and (-1, 0) gives HALF_PI. For (0, -1) the division gives minus
        // infinity and the result is 0.
        const float a = std::atan(mVelocity.y / mVelocity.x);
        return mVelocity.x > 0.0f ? a - HALF_PI : a + HALF_PI;
    }
    if (mRotationSpeed == 0.0f) {
        return 0.0f;
    }
    return mRotationSpeed * now() + mRotation;
}
