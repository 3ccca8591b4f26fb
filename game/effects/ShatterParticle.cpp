/*
 * Draws a spinning fragment as a shaded polygon cut from one rectangle of an image. The
 * constructor only fills in the motion and look; cutShard must follow if the fragment is to have a
 * shard outline, and it also picks the angle at which the face is brightest. At draw time draw()
 * passes the source rectangle to the inherited drawRegion, and drawPicture then renders either the
 * polygon or, with fewer than three corners, the plain rectangle.
 */
#include "game/effects/ShatterParticle.h"

#include "engine/core/Graphics.h"
#include "game/core/GameServices.h"

#include <cmath>

namespace {

// A small integer hash: the shard shapes are fixed by the cell, not drawn from the particle
// random sequence (whose order the fragments' motion depends on).
uint32_t mix(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

// Advances the state, then keeps its top 24 bits. A float holds 24 bits exactly, so the largest
// result is 16777215/16777216 and rounding never yields 1.
float unitOf(uint32_t& state) {
    state = mix(state + 0x9e3779b9U);
    return static_cast<float>(state >> 8) * (1.0f / 16777216.0f);
}

} // namespace

ShatterParticle::ShatterParticle(Tesk::Image* image, const TeskLib::Rect& source,
                                 const TeskLib::Vector2& velocity,
                                 const TeskLib::Vector2& acceleration, bool fade, float dampening,
                                 float lifespan, float finalScale, float rotationSpeed,
                                 float rotation, float scale, float stretchX, float stretchY)
    : mSource(source) {
    mImage = image;
    mVelocity = velocity;
    mAcceleration = acceleration;
    mFade = fade;
    mDampening = dampening;
    mLifespan = lifespan;
    mDeathTime = GameServices::instance()->getGameTime() + lifespan;
    mFinalScale = finalScale;
    mRotationSpeed = rotationSpeed;
    mRotation = rotation;
    mScale = scale;
    mStretchX = stretchX;
    mStretchY = stretchY;
}

void ShatterParticle::cutShard(uint32_t shape) {
    uint32_t state = shape;
    const float left = mSource.left;
    const float top = mSource.top;
    const float w = mSource.right - mSource.left;
    const float h = mSource.bottom - mSource.top;
    // Written as negated comparisons so that a NaN size is refused along with zero and negative
    // ones. Zero corners sends drawPicture to the whole rectangle.
    if (!(w > 0.0f) || !(h > 0.0f)) {
        mCornerCount = 0;
        return;
    }
    const int count = 3 + static_cast<int>(unitOf(state) * 3.0f); // 3, 4 or 5
    const float perimeter = 2.0f * (w + h);
    const float start = unitOf(state) * perimeter;
    // One corner in each of `count` equal stretches of the rim, somewhere in its middle part:
    // the corners stay in order around the rectangle, so the shard is convex.
    for (int i = 0; i < count; ++i) {
        // For a 30 by 10 cell with 4 corners and start 10, the rim is 80 long and each stretch 20.
        // A draw of 0.5 puts corner 0 at 10 + 80 * 0.5 / 4 = 20, on the top edge; corner 3 lands
        // at 80, which wraps to 0, the top left.
        float along = start + perimeter * (static_cast<float>(i) + 0.15f + 0.7f * unitOf(state)) /
                                  static_cast<float>(count);
        along = std::fmod(along, perimeter);
        float x, y;
        if (along < w) {
            x = left + along;
            y = top;
        } else if (along < w + h) {
            x = left + w;
            y = top + (along - w);
        } else if (along < 2.0f * w + h) {
            x = left + w - (along - w - h);
            y = top + h;
        } else {
            x = left;
            y = top + h - (along - 2.0f * w - h);
        }
        // Rounding in the sums above could push a corner slightly past the rim, so it is held
        // inside the cell.
        mCorners[2 * i] = std::fmin(std::fmax(x, left), left + w);
        mCorners[2 * i + 1] = std::fmin(std::fmax(y, top), top + h);
    }
    mCornerCount = count;
    mFacet = 6.2831855f * unitOf(state);
}

float ShatterParticle::getShade() {
    return 0.8f + 0.2f * std::cos(getAngle() - mFacet);
}

void ShatterParticle::draw(Tesk::Graphics* graphics, Tesk::Camera* camera, float depth) {
    drawRegion(graphics, camera, &mSource, depth);
}

void ShatterParticle::drawPicture(Tesk::Graphics* graphics, const TeskLib::Rect* source) {
    if (mCornerCount < 3) {
        Particle::drawPicture(graphics, source);
        return;
    }
    // The face's shade as a grey tint, with the fade's alpha.
    const float alpha = std::fmin(std::fmax(getAlpha(), 0.0f), 1.0f);
    const uint32_t grey = static_cast<uint32_t>(getShade() * 255.0f + 0.5f);
    // The clamp on alpha matters here: a value above 1 would spill out of its 8 bits, and a
    // negative one cannot be converted to unsigned.
    const uint32_t a = static_cast<uint32_t>(alpha * 255.0f + 0.5f);
    graphics->setColorizationEnabled(true);
    graphics->setColor(a << 24 | grey << 16 | grey << 8 | grey);
    graphics->drawImagePolygon(mImage, mSource, mCorners, mCornerCount);
    graphics->setColor(0xFFFFFFFFu);
    graphics->setColorizationEnabled(alpha != 1.0f);
}
