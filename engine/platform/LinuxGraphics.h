#pragma once
// The OpenGL 1.x renderer over an SDL 1.2 video surface.
//
// The constructor opens the window (SDL's video part must be initialised) and fixes the
// virtual viewport: 600 high, the width following the window's aspect ratio between 800 and
// 1095; the window's spare width or height shows black bars. The environment frames every
// drawn frame with beginFrame/endFrame and owns the renderer. Main thread only: the GL context
// belongs to it. setWindowed toggles in place where SDL can and otherwise sets a new video mode;
// SDL 1.2's X11 driver keeps the GL context, and with it every texture, across video modes.
//
// The transform stack is kept here, not in OpenGL, so its depth is not limited by the GL
// matrix stack.
#include "engine/core/Graphics.h"
#include "engine/core/GraphicsTransform.h"

#include <cstdint>
#include <vector>

struct SDL_Surface;

namespace Tesk {

class LinuxImage;

class LinuxGraphics : public Graphics {
public:
    // The virtual viewport a window of that many real pixels shows (at most one extra above 0).
    struct Viewport {
        int width;
        int extraWidth;
        int extraHeight;
    };
    static Viewport virtualViewport(int surfaceWidth, int surfaceHeight);

    // Opens the window; when neither the size nor the desktop size works, logs and aborts.
    LinuxGraphics(int width, int height, bool windowed, int bitsPerPixel);
    ~LinuxGraphics() override;
    LinuxGraphics(const LinuxGraphics&) = delete;
    LinuxGraphics& operator=(const LinuxGraphics&) = delete;

    void beginFrame();
    void endFrame();

    bool isWindowed() const { return mWindowed; }
    void setWindowed(bool windowed);
    int getSurfaceWidth() const;
    int getSurfaceHeight() const;
    int getExtraWidth() const { return mExtraWidth; }
    int getExtraHeight() const { return mExtraHeight; }
    uint32_t getColor() const { return mColor; }

    using Graphics::drawImage;
    void drawImage(Image* image) override;
    void drawImage(Image* image, int x, int y, int w, int h) override;
    void drawImagePolygon(Image* image, const TeskLib::Rect& frame, const float* corners,
                          int count) override;
    void drawLine(int x0, int y0, int x1, int y1) override;
    void fillRect(int x, int y, int w, int h) override;
    void drawTriStrip(TriStrip* strip) override;

    void preScale(float sx, float sy) override;
    void preRotateDegrees(float degrees) override;
    void preRotate(float radians) override;
    void preTranslate(float x, float y) override;
    void scale(float sx, float sy) override;
    void rotateDegrees(float degrees) override;
    void rotate(float radians) override;
    void translate(float x, float y) override;
    void pushTransform() override;
    void popTransform() override;
    int getTransformDepth() override { return mTransformDepth; }

    void setColor(uint32_t argb) override;
    void setAlpha(float alpha) override;
    void setColorizationEnabled(bool enabled) override { mColorization = enabled; }

    void setZEnabled(bool enabled) override;
    bool isZEnabled() override { return mZEnabled; }
    void setZWriteEnabled(bool enabled) override;
    bool isZWriteEnabled() override;
    void setZFunction(CompareFunc func) override;
    void setZ(float z) override { mZ = z; }
    float getZ() override { return mZ; }
    void setClearZ(float z) override { mClearZ = z; }
    void setClearColor(uint32_t argb) override { mClearColor = argb; }

    void setAlphaTestEnabled(bool enabled) override;
    bool isAlphaTestEnabled() override;
    void setAlphaTestReference(int reference) override;
    void setAlphaFunction(CompareFunc func) override;
    void setDrawMode(DrawMode mode) override;

    void flush() override {}
    int getWidth() override { return mWidth; }
    int getHeight() override { return mHeight; }

private:
    void openWindow(int width, int height, int bitsPerPixel);
    void computeViewport();
    void initGlState();
    // The GL model-view matrix is loaded per draw, never kept in step with mTransform: images
    // load mTransform before their quad, lines, rectangles and strips load the identity.
    void loadTransform(const GraphicsTransform& transform);
    // The image as a LinuxImage with its texture bound; null (draw nothing) without a texture.
    LinuxImage* bindTexture(Image* image);
    void drawQuad(const LinuxImage& image, int x, int y, int w, int h);
    // Around lines, rectangles and strips: viewport coordinates, no texture.
    void beginViewportDrawing();
    void endViewportDrawing();
    void pre(const GraphicsTransform& op) { mTransform = op * mTransform; }
    void post(const GraphicsTransform& op) { mTransform = mTransform * op; }

    SDL_Surface* mSurface;
    bool mWindowed;
    int mBitsPerPixel;
    int mWidth;
    int mHeight;
    int mExtraWidth;
    int mExtraHeight;
    uint32_t mColor;
    bool mColorization;
    uint32_t mClearColor;
    float mClearZ;
    float mZ;
    CompareFunc mAlphaFunction;
    float mAlphaReference;
    CompareFunc mZFunction;
    bool mZEnabled;
    bool mZWriteEnabled;
    // Pushes minus pops: unlike the stack's size it goes below 0 on an unmatched pop, which the
    // environment's depth check then sees.
    int mTransformDepth;
    GraphicsTransform mTransform;
    std::vector<GraphicsTransform> mTransformStack;
};

} // namespace Tesk
