/*
 * Shows a spinning, fading flare for a limited time. tick() fixes the start on its first call and
 * reports the end, while draw() derives size, angle and alpha from the time since that start, so
 * skipped frames do not change the course.
 */
#include "game/effects/LensFlare.h"

#include "engine/core/Environment.h"
#include "engine/core/Graphics.h"
#include "engine/core/Image.h"
#include "game/core/GameServices.h"

#include <cmath>
#include <cstdint>

LensFlare::LensFlare(const std::string& id, float duration, float spin, float size, float depth,
                     float delay)
    : Tesk::SceneObject(id, depth), mImage(Tesk::Environment::getImage("IMAGE_GLOBAL_FLARE")),
      mStart(-1.0f), mDuration(duration), mSpin(spin), mSize(size), mDelay(delay) {
    setTransient(true);
}

bool LensFlare::tick() {
    Tesk::SceneObject::tick();
    const float now = GameServices::instance()->getRealTime();
    if (mStart < 0.0f) {
        mStart = now + mDelay;
    }
    // With delay 0.5 and duration 2, a first tick at 10 gives start 10.5 and true from 12.5 on.
    return now - mStart >= mDuration;
}

void LensFlare::draw(Tesk::Graphics* graphics, Tesk::Camera* camera) {
    if (mImage == nullptr || mImage->getWidth() <= 0 || mStart < 0.0f || !isVisible() ||
        mDuration <= 0.0f) {
        return;
    }
    const float e = GameServices::instance()->getRealTime() - mStart;
    if (e < 0.0f || e > mDuration) {
        return;
    }
    const float r = e / mDuration;
    // Falls from 0.5 to 0, slowly at first: at three quarters of the time it is still 0.25. The
    // range check above keeps the root's argument from going negative.
    const float alpha = 0.5f * std::sqrt(1.0f - r);
    const uint32_t color = static_cast<uint32_t>(alpha * 255.0f) << 24 | 0xFFFFFF;
    TeskLib::Vector2 p;
    if (!getScreenPosition(camera, &p)) {
        return;
    }
    graphics->setColorizationEnabled(true);
    graphics->setColor(color);
    graphics->setDrawMode(Tesk::Graphics::DRAW_MODE_ADDITIVE);
    graphics->pushTransform();
    // The sine runs to 135 degrees, so it peaks at 1 and ends near 0.71. Size 200 with an image
    // 100 wide gives a scale of 2, then about 1.41.
    const float k =
        mSize * std::sin(r * 3.1415927f * 3.0f * 0.25f) / static_cast<float>(mImage->getWidth());
    graphics->preScale(k, k);
    graphics->preRotateDegrees(-e * mSpin * 360.0f);
    graphics->preTranslate(p.x, p.y);
    graphics->drawImage(mImage);
    graphics->popTransform();
    graphics->setColorizationEnabled(false);
    graphics->setDrawMode(Tesk::Graphics::DRAW_MODE_NORMAL);
}
