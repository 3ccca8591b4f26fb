#pragma once
// ImageDrawable: the drawable that shows one image for a scene object (scene layers, level
// decorations, overlays). It scales, turns and tints the image, can repeat it as tiles across
// the screen, and can carry a keyframe animation that moves, tints and fades it and fires its
// sound cues.
//
// Rules of use:
// - The drawable does not own its image; a null image draws nothing (one WARNING line).
// - The animation, when set, is owned; it starts at the first draw (game clock, through
//   GameServices), not when it is set, and its sounds are those passed between two draws.
// - Tile counts of 0 or less cover the screen with one spare tile on each side; a count of 1
//   or less given to setTileCountX/Y switches tiling off on that axis. Counts are capped.
// - Every transform is a pre-transform: the image is transformed by the animation first, then
//   by the camera scale (world space), its own scale, rotation and position.
#include "engine/scene/Drawable.h"

#include <cstdint>

namespace Tesk {
class Image;
}
class ImageAnimation;

class ImageDrawable : public Tesk::Drawable {
public:
    // Far more than any screen needs; keeps a tiny or absurd tile size from flooding the frame.
    static constexpr int MAX_TILES_PER_AXIS = 256;

    // color is 0xRRGGBB (a top byte is ignored); rotation in radians.
    ImageDrawable(Tesk::Image* image, uint8_t alpha, int32_t color, float rotation, float scaleX,
                  float scaleY);
    ~ImageDrawable() override;
    ImageDrawable& operator=(const ImageDrawable&) = delete;

    void draw(Tesk::Graphics* graphics, Tesk::Camera* camera, Tesk::SceneObject* object,
              bool screenSpace) override;
    bool isImageDrawable() const override { return true; }
    // Every field copied; the animation as a new player on the same record, continuing where
    // this one stands.
    ImageDrawable* clone() override;

    // A non-zero top byte becomes the alpha; the low three bytes the colour.
    void setColor(uint32_t argb);
    uint32_t getColor() const { return uint32_t(mAlpha) << 24 | mColor; }
    void setScale(float x, float y) {
        mScaleX = x;
        mScaleY = y;
    }
    float getScaleX() const { return mScaleX; }
    float getScaleY() const { return mScaleY; }
    void setTiling(bool tileX, bool tileY) {
        mTileX = tileX;
        mTileY = tileY;
    }
    void setTileCountX(float count);
    void setTileCountY(float count);
    bool isTiledX() const { return mTileX; }
    bool isTiledY() const { return mTileY; }
    // Deletes the animation held before; does not restart the clock.
    void setAnimation(ImageAnimation* animation);
    ImageAnimation* getAnimation() const { return mAnimation; }
    Tesk::Image* getImage() const { return mImage; }
    float getAnimationStart() const { return mAnimationStart; }

    // 0 normal blending, 1 additive (Tesk::Graphics::DrawMode), applied while drawing.
    int32_t drawMode = 0;

private:
    ImageDrawable(const ImageDrawable& other);
    void drawOne(Tesk::Graphics* graphics, Tesk::Camera* camera, float x, float y, bool screenSpace,
                 float depth, float rotation, float cameraScale, float now);

    Tesk::Image* mImage;
    float mScaleX;
    float mScaleY;
    float mRotation;
    uint32_t mColor;
    uint8_t mAlpha;
    ImageAnimation* mAnimation = nullptr;
    bool mTileX = false;
    bool mTileY = false;
    int32_t mTileCountX = -1;
    int32_t mTileCountY = -1;
    float mAnimationStart = -1.0f;
    float mLastDrawTime = -1.0f;
    bool mWarnedNoImage = false;
};
