/*
 * Draws one image for a scene object, once or as a grid of tiles, with an optional animation on
 * top. draw() settles what holds for the whole frame (clock, tint, blend mode, tile layout) and
 * calls drawOne(), which builds the transform of a single copy. Two stored times link the frames:
 * the animation's start and the previous draw, from which sound cues are sought.
 */
#include "game/effects/ImageDrawable.h"

#include "engine/core/Environment.h"
#include "engine/core/Graphics.h"
#include "engine/core/Image.h"
#include "engine/lib/LogLine.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneObject.h"
#include "game/core/GameServices.h"
#include "game/effects/ImageAnimation.h"

#include <cmath>

namespace {

// A float tile count toward zero, saturated inside int range (the draw caps it further).
int32_t countOf(float count) {
    // Converting NaN or an out-of-range float to an integer is undefined in C++, so NaN becomes 0
    // and the rest is clamped first; 2.7 gives 2.
    if (std::isnan(count)) {
        return 0;
    }
    const float limit = 1e6f;
    return static_cast<int32_t>(count > limit ? limit : (count < -limit ? -limit : count));
}

// How many tiles of size `size` an axis needs and where the first starts: a given count from
// the position, or (count 0 or less) enough to cover the screen with a spare tile each side.
int tileAxis(bool tiled, int32_t count, float size, float screen, float* origin) {
    if (!tiled) {
        return 1;
    }
    // Negated so that a NaN size is refused too. A result of 0 makes draw() skip the whole grid,
    // not just this axis.
    if (!(size > 0.0f) || !std::isfinite(*origin)) {
        return 0;
    }
    int tiles = count;
    // The origin is folded to within half a tile of the screen's edge: with size 100, screen 800
    // and origin 270 it becomes 70, then -30, and 800 / 100 + 2 = 10 tiles have origins from -30
    // to 870.
    if (count <= 0) {
        *origin = *origin - std::floor(*origin / size) * size;
        if (*origin > size / 2.0f) {
            *origin -= size;
        }
        const float needed = screen / size + 2.0f;
        tiles = needed < float(ImageDrawable::MAX_TILES_PER_AXIS)
                    ? int(needed)
                    : ImageDrawable::MAX_TILES_PER_AXIS;
    }
    return tiles < ImageDrawable::MAX_TILES_PER_AXIS ? tiles : ImageDrawable::MAX_TILES_PER_AXIS;
}

} // namespace

ImageDrawable::ImageDrawable(Tesk::Image* image, uint8_t alpha, int32_t color, float rotation,
                             float scaleX, float scaleY)
    : mImage(image), mScaleX(scaleX), mScaleY(scaleY), mRotation(rotation),
      mColor(uint32_t(color) & 0xFFFFFFu), mAlpha(alpha) {
    setDeleteWhenFinished(true);
}

// The clone needs a player of its own because each drawable deletes the one it holds. With both
// times copied, its first draw looks for sound cues since the original's last draw.
ImageDrawable::ImageDrawable(const ImageDrawable& other)
    : Tesk::Drawable(other), drawMode(other.drawMode), mImage(other.mImage), mScaleX(other.mScaleX),
      mScaleY(other.mScaleY), mRotation(other.mRotation), mColor(other.mColor),
      mAlpha(other.mAlpha),
      mAnimation(other.mAnimation != nullptr ? new ImageAnimation(*other.mAnimation) : nullptr),
      mTileX(other.mTileX), mTileY(other.mTileY), mTileCountX(other.mTileCountX),
      mTileCountY(other.mTileCountY), mAnimationStart(other.mAnimationStart),
      mLastDrawTime(other.mLastDrawTime), mWarnedNoImage(other.mWarnedNoImage) {
}

ImageDrawable::~ImageDrawable() {
    delete mAnimation;
}

ImageDrawable* ImageDrawable::clone() {
    return new ImageDrawable(*this);
}

// 0x80FF0000 sets red and alpha 128; 0x00FF0000 sets red and keeps the old alpha, so alpha 0
// cannot be set here.
void ImageDrawable::setColor(uint32_t argb) {
    if ((argb >> 24) != 0) {
        mAlpha = uint8_t(argb >> 24);
    }
    mColor = argb & 0xFFFFFFu;
}

// Overwrites the flag set by setTiling. To cover the screen, call setTiling afterwards: a count of
// 0 switches the axis off here but is stored, and then means as many tiles as needed.
void ImageDrawable::setTileCountX(float count) {
    mTileX = count > 1.0f;
    mTileCountX = countOf(count);
}

void ImageDrawable::setTileCountY(float count) {
    mTileY = count > 1.0f;
    mTileCountY = countOf(count);
}

void ImageDrawable::setAnimation(ImageAnimation* animation) {
    if (animation != mAnimation) {
        delete mAnimation;
        mAnimation = animation;
    }
}

void ImageDrawable::draw(Tesk::Graphics* graphics, Tesk::Camera* camera, Tesk::SceneObject* object,
                         bool screenSpace) {
    if (mImage == nullptr) {
        if (!mWarnedNoImage) {
            mWarnedNoImage = true;
            TeskLib::logLine(
                "WARNING: ImageDrawable: no image for scene object \"%s\"; not drawn\n",
                object->getId().c_str());
        }
        return;
    }
    // Without a camera there is no world space to project from.
    screenSpace = screenSpace || camera == nullptr;
    const float W = float(Tesk::Environment::getScreenWidth());
    const float H = float(Tesk::Environment::getScreenHeight());
    const float now = GameServices::instance()->getGameTime();
    if (mAnimation != nullptr && mAnimationStart < 0.0f) {
        mAnimationStart = now;
    }
    const TeskLib::Vector2 p = object->getPosition();
    const float r = object->getRotation() + mRotation;
    const float d = object->getDepth();
    const float cs = camera != nullptr ? camera->getScale() : 1.0f;
    // The first draw has an empty sound range; a cue at the very start is found by the second
    // draw, whose range begins here.
    if (mLastDrawTime < 0.0f) {
        mLastDrawTime = now;
    }

    const uint32_t tint = getColor();
    if (tint != 0xFFFFFFFFu) {
        graphics->setColorizationEnabled(true);
        graphics->setColor(tint);
    }
    if (mAnimation != nullptr) {
        const AnimationRecord* record = mAnimation->getRecord();
        // Either kind of key replaces the drawable's own tint altogether, and the part without
        // keys becomes opaque or white: alpha 128 without colour keys gives 0x80FFFFFF.
        if (record->hasAlphaKeys() || record->hasColorKeys()) {
            const uint32_t a = record->hasAlphaKeys()
                                   ? uint32_t(mAnimation->getAlpha(now, mAnimationStart))
                                   : 255u;
            const uint32_t rgb = record->hasColorKeys()
                                     ? mAnimation->getColor(now, mAnimationStart) & 0xFFFFFFu
                                     : 0xFFFFFFu;
            graphics->setColorizationEnabled(true);
            graphics->setColor(a << 24 | rgb);
        }
    }

    const float w = cs * float(mImage->getWidth()) * mScaleX;
    const float h = cs * float(mImage->getHeight()) * mScaleY;
    if (drawMode == Tesk::Graphics::DRAW_MODE_ADDITIVE) {
        graphics->setDrawMode(Tesk::Graphics::DRAW_MODE_ADDITIVE);
    }
    if (!mTileX && !mTileY) {
        // An animation may move the image anywhere, so only a still image is tested against the
        // screen. Half the diagonal covers every rotation: 60 x 80 pixels gives 50.
        if (mAnimation != nullptr) {
            drawOne(graphics, camera, p.x, p.y, screenSpace, d, r, cs, now);
        } else {
            const TeskLib::Vector2 q = screenSpace ? p : camera->worldToScreen(p, d);
            const float half = 0.5f * std::sqrt(w * w + h * h);
            if (q.x + half >= 0.0f && q.x - half <= W && q.y + half >= 0.0f && q.y - half <= H) {
                drawOne(graphics, camera, p.x, p.y, screenSpace, d, r, cs, now);
            }
        }
    } else {
        TeskLib::Vector2 o = screenSpace ? p : camera->worldToScreen(p, d);
        const int countX = tileAxis(mTileX, mTileCountX, w, W, &o.x);
        const int countY = tileAxis(mTileY, mTileCountY, h, H, &o.y);
        if (countX > 0 && countY > 0) {
            // Tile positions are already screen pixels, so drawOne() is told screenSpace and does
            // not project them again. Its screen branch leaves out the camera scale, which is
            // therefore applied around the loops.
            graphics->pushTransform();
            graphics->preScale(cs, cs);
            for (int i = 0; i < countX; ++i) {
                for (int j = 0; j < countY; ++j) {
                    drawOne(graphics, camera, o.x + float(i) * w, o.y + float(j) * h, true, d, r,
                            cs, now);
                }
            }
            graphics->popTransform();
        }
    }
    if (drawMode == Tesk::Graphics::DRAW_MODE_ADDITIVE) {
        graphics->setDrawMode(Tesk::Graphics::DRAW_MODE_NORMAL);
    }
    // Outside the tile loops, so that a cue sounds once per draw, and before mLastDrawTime moves
    // on.
    if (mAnimation != nullptr) {
        if (const char* sound = mAnimation->getSoundBetween(mLastDrawTime, now, mAnimationStart)) {
            ImageAnimation::playSoundCue(sound, "ImageDrawable");
        }
    }
    graphics->setColorizationEnabled(false);
    mLastDrawTime = now;
}

void ImageDrawable::drawOne(Tesk::Graphics* graphics, Tesk::Camera* camera, float x, float y,
                            bool screenSpace, float depth, float rotation, float cameraScale,
                            float now) {
    graphics->pushTransform();
    if (mAnimation != nullptr) {
        mAnimation->applyTransforms(graphics, now, mAnimationStart);
        if (mScaleX != mScaleY) {
            TeskLib::logLine("WARNING: non-uniform scaling for animated scene layer (x=%f y=%f)\n",
                             mScaleX, mScaleY);
            // The average is stored: 1.0 and 2.0 become 1.5 for good, and the warning returns only
            // after setScale brings unequal values again.
            mScaleX = mScaleY = (mScaleX + mScaleY) / 2.0f;
        }
    }
    if (screenSpace) {
        graphics->preScale(mScaleX, mScaleY);
        graphics->preRotate(rotation);
        graphics->preTranslate(x, y);
    } else {
        // The camera is not null here, since draw() forces screenSpace without one.
        const TeskLib::Vector2 q = camera->worldToScreen(TeskLib::Vector2(x, y), depth);
        graphics->preScale(cameraScale, cameraScale);
        graphics->preScale(mScaleX, mScaleY);
        graphics->preRotate(rotation);
        graphics->preTranslate(q.x, q.y);
    }
    graphics->drawImage(mImage);
    graphics->popTransform();
}
