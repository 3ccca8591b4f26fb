#pragma once
// The 2D renderer every draw call goes through.
//
// Coordinates are virtual viewport pixels: x to the right, y downwards, the viewport 600 high
// and 800 to 1095 wide (getWidth/getHeight). Images are drawn centred on the current origin
// under the current transform; lines, filled rectangles and triangle strips ignore the
// transform and use viewport coordinates directly.
//
// Transforms: translate/rotate/scale act in the current local frame (multiply on the right);
// the pre* forms act in the parent frame, after everything already on the stack (multiply on
// the left). Positive angles turn counter-clockwise on the screen. Every pushTransform must be
// matched by a popTransform within the same draw pass (the environment checks the depth).
//
// Colours are ARGB words (alpha in the top byte). Images are drawn in opaque white unless
// colorization is enabled, then tinted by the current colour. Every vertex is drawn at the draw
// depth (setZ); greater depths lie nearer and only depths in [-1, 1] are visible. The depth and
// alpha tests start with the ALWAYS function, so images at equal depth all show.
//
// A compare function or draw mode outside its enumeration is a programming error. Main thread
// only.
#include <cstdint>

namespace TeskLib {
class Rect;
}

namespace Tesk {

class Image;
class TriStrip;

class Graphics {
public:
    // The design size every screen is laid out for: the virtual viewport is always this high,
    // and between these widths wide, whatever the window's size.
    static const int VIRTUAL_HEIGHT = 600;
    static const int MIN_VIRTUAL_WIDTH = 800;
    static const int MAX_VIRTUAL_WIDTH = 1095;

    enum DrawMode {
        DRAW_MODE_NORMAL = 0,   // source alpha over the destination
        DRAW_MODE_ADDITIVE = 1, // source times its alpha added to the destination
    };

    enum CompareFunc {
        COMPARE_NEVER = 0,
        COMPARE_LESS = 1,
        COMPARE_EQUAL = 2,
        COMPARE_LESS_EQUAL = 3,
        COMPARE_GREATER = 4,
        COMPARE_NOT_EQUAL = 5,
        COMPARE_GREATER_EQUAL = 6,
        COMPARE_ALWAYS = 7,
    };

    virtual ~Graphics() = default;

    // The whole image: the source-rectangle form with (0, 0, width, height).
    virtual void drawImage(Image* image) = 0;
    // The rectangle's left, top, width and height, each truncated to an int.
    virtual void drawImage(Image* image, const TeskLib::Rect& source);
    // Source x, y, width, height in image pixels; the quad is w by h centred on the origin.
    virtual void drawImage(Image* image, int x, int y, int w, int h) = 0;
    // A convex polygon cut out of the image: `corners` holds `count` (x, y) pairs in image
    // pixels, in order around the polygon, and each is drawn where drawImage(image, x, y, w, h)
    // with the rectangle `frame` would draw that pixel (the frame's centre on the origin).
    // Fewer than 3 corners draw nothing. This default draws the whole frame; a renderer that
    // can fill textured polygons draws only the polygon.
    virtual void drawImagePolygon(Image* image, const TeskLib::Rect& frame, const float* corners,
                                  int count);
    virtual void drawLine(int x0, int y0, int x1, int y1) = 0;
    virtual void fillRect(int x, int y, int w, int h) = 0;
    virtual void drawTriStrip(TriStrip* strip) = 0;

    virtual void preScale(float sx, float sy) = 0;
    virtual void preRotateDegrees(float degrees) = 0;
    virtual void preRotate(float radians) = 0;
    virtual void preTranslate(float x, float y) = 0;
    virtual void scale(float sx, float sy) = 0;
    virtual void rotateDegrees(float degrees) = 0;
    virtual void rotate(float radians) = 0;
    virtual void translate(float x, float y) = 0;
    virtual void pushTransform() = 0;
    virtual void popTransform() = 0;
    // Pushes minus pops.
    virtual int getTransformDepth() = 0;

    virtual void setColor(uint32_t argb) = 0;
    // Replaces the colour's alpha byte by alpha * 255, truncated.
    virtual void setAlpha(float alpha) = 0;
    virtual void setColorizationEnabled(bool enabled) = 0;

    virtual void setZEnabled(bool enabled) = 0;
    virtual bool isZEnabled() = 0;
    virtual void setZWriteEnabled(bool enabled) = 0;
    virtual bool isZWriteEnabled() = 0;
    // Remembered; applied at once only while the depth test is on.
    virtual void setZFunction(CompareFunc func) = 0;
    virtual void setZ(float z) = 0;
    virtual float getZ() = 0;
    // Depth and colour written by the clear at the start of each frame.
    virtual void setClearZ(float z) = 0;
    virtual void setClearColor(uint32_t argb) = 0;

    virtual void setAlphaTestEnabled(bool enabled) = 0;
    virtual bool isAlphaTestEnabled() = 0;
    // 0 to 255; applied at once with the current alpha function.
    virtual void setAlphaTestReference(int reference) = 0;
    virtual void setAlphaFunction(CompareFunc func) = 0;
    virtual void setDrawMode(DrawMode mode) = 0;

    virtual void flush() = 0;
    // The virtual viewport: MIN_VIRTUAL_WIDTH to MAX_VIRTUAL_WIDTH wide, VIRTUAL_HEIGHT high.
    virtual int getWidth() = 0;
    virtual int getHeight() = 0;

protected:
    // setAlpha's arithmetic: alpha clamped to [0, 1] (a rounding step outside must not wrap the
    // byte), times 255, truncated.
    static uint32_t replaceAlpha(uint32_t argb, float alpha);
};

} // namespace Tesk
