/*
 * Draws images, shapes and triangle strips with fixed-function OpenGL into a window that SDL
 * opens. Opening the window comes first, because the virtual viewport is derived from the surface
 * SDL returns and the GL calls need the context created with it. During a frame the transform
 * methods change only mTransform on the CPU; each draw then loads that matrix or the identity
 * before it emits vertices. Colour, draw depth and colorization wait in members until a draw reads
 * them, while blend mode and alpha test live in GL alone. The black bars are drawn last, inside
 * the frame's own projection.
 */
#include "engine/platform/LinuxGraphics.h"

#include "engine/core/OSXTriStrip.h"
#include "engine/lib/AddressSanitizer.h"
#include "engine/lib/LogLine.h"
#include "engine/lib/Rect.h"
#include "engine/lib/TeskAssert.h"
#include "engine/platform/LinuxImage.h"
#include "engine/platform/LinuxTriStrip.h"

#include <GL/gl.h>
#include <SDL/SDL.h>
#include <cstdlib>
#include <dlfcn.h>
#include <link.h>

namespace Tesk {

namespace {

bool isCompareFunc(Graphics::CompareFunc func) {
    // Relies on NEVER being the first and ALWAYS the last enumerator. The setters check this
    // before toGl, whose addition would turn a value outside the range into an unrelated GL
    // constant.
    return func >= Graphics::COMPARE_NEVER && func <= Graphics::COMPARE_ALWAYS;
}

// The enumeration follows OpenGL's order: GL_NEVER, GL_LESS, ... GL_ALWAYS.
GLenum toGl(Graphics::CompareFunc func) {
    return GL_NEVER + static_cast<GLenum>(func);
}

void glColorArgb(uint32_t argb) {
    // The casts keep the low eight bits of each shift: 0x80FF4000 gives red 0xFF, green 0x40, blue
    // 0x00 and alpha 0x80.
    glColor4ub(static_cast<GLubyte>(argb >> 16), static_cast<GLubyte>(argb >> 8),
               static_cast<GLubyte>(argb), static_cast<GLubyte>(argb >> 24));
}

// Under AddressSanitizer only. Mesa loads its driver when the first context is made and unloads
// it when the display closes, before the leak check at exit: a leak inside the driver then has
// frames of no known module, and the suppressions of the graphics stack (tests/lsan.supp, by
// module name) cannot match it. Keeping every library loaded so far resident for the rest of the
// process lets the report name them. The handles are never closed on purpose.
int keepResident(dl_phdr_info* info, size_t, void*) {
    if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0') {
        // RTLD_NOLOAD loads nothing new and only finds a library already present; RTLD_NODELETE
        // then marks it to stay mapped.
        dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
    // Zero lets dl_iterate_phdr go on to the next library; another value would end the walk.
    return 0;
}

} // namespace

LinuxGraphics::LinuxGraphics(int width, int height, bool windowed, int bitsPerPixel)
    : mSurface(nullptr), mWindowed(windowed), mBitsPerPixel(bitsPerPixel), mWidth(0),
      mHeight(VIRTUAL_HEIGHT), mExtraWidth(0), mExtraHeight(0), mColor(0xFFFFFFFF),
      mColorization(false), mClearColor(0xFF000000), mClearZ(1.0f), mZ(0.0f),
      mAlphaFunction(COMPARE_ALWAYS), mAlphaReference(0.0f), mZFunction(COMPARE_ALWAYS),
      mZEnabled(true), mZWriteEnabled(false), mTransformDepth(0) {
    // openWindow reads mWindowed and may change it, and the two calls after it need the surface it
    // leaves in mSurface.
    openWindow(width, height, bitsPerPixel);
    computeViewport();
    initGlState();
}

LinuxGraphics::~LinuxGraphics() {
    // The video surface belongs to SDL: SDL_FreeSurface ignores it while the video is up and
    // would free it a second time after SDL_Quit, so it is only let go of here.
    mSurface = nullptr;
}

void LinuxGraphics::openWindow(int width, int height, int bitsPerPixel) {
    // GL attributes apply to the context that SDL_SetVideoMode creates, so they have to be set
    // before it.
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    const SDL_VideoInfo* videoInfo = SDL_GetVideoInfo();
    TESK_ASSERT(videoInfo != nullptr);
    // Before the first mode is set SDL reports the desktop's size here.
    const int desktopWidth = videoInfo ? videoInfo->current_w : width;
    const int desktopHeight = videoInfo ? videoInfo->current_h : height;

    Uint32 flags = SDL_OPENGL | SDL_HWPALETTE;
    if (videoInfo && videoInfo->hw_available) {
        flags |= SDL_HWSURFACE;
    }
    if (!mWindowed) {
        flags |= SDL_FULLSCREEN;
    }
    mSurface = SDL_SetVideoMode(width, height, bitsPerPixel, flags);
    if (!mSurface) {
        TeskLib::logLine("SDL_SetVideoMode(%d, %d, %d, %u) failed: %s\n", width, height,
                         bitsPerPixel, static_cast<unsigned>(flags), SDL_GetError());
        // The second attempt gives up the requested size and takes the desktop's size in full
        // screen, whatever mWindowed asked for.
        flags |= SDL_FULLSCREEN;
        mSurface = SDL_SetVideoMode(desktopWidth, desktopHeight, bitsPerPixel, flags);
        if (!mSurface) {
            TeskLib::logLine("SDL_SetVideoMode(%d, %d, %d, %u) failed: %s\n", desktopWidth,
                             desktopHeight, bitsPerPixel, static_cast<unsigned>(flags),
                             SDL_GetError());
            // There is no renderer without a surface: the code after this point dereferences
            // mSurface unchecked.
            std::abort();
        }
        // The fallback is full screen even when a window was requested, so the member is corrected
        // for isWindowed and for the comparison in setWindowed.
        mWindowed = false;
    }
    TeskLib::logLine("Created %dx%d (%d bpp) graphics surface.\n", mSurface->w, mSurface->h,
                     mSurface->format ? mSurface->format->BitsPerPixel : 0);
    // Runs after the mode is set, when the context exists and its driver is among the loaded
    // libraries.
    if (ZV_ADDRESS_SANITIZER) {
        dl_iterate_phdr(keepResident, nullptr);
    }
}

// Scales the surface to the fixed virtual height and clamps the width. 1920x1080 gives 1920 * 600
// / 1080 = 1066 with no extra. 2560x1080 gives 1422, which becomes 1095 with 327 extra width.
// 1280x1024 gives 750, which becomes 800 with 1024 * 800 / 1280 - 600 = 40 extra height.
LinuxGraphics::Viewport LinuxGraphics::virtualViewport(int surfaceWidth, int surfaceHeight) {
    // Sizes of zero or less count as 1, since both values are used as divisors below.
    const int width = surfaceWidth > 0 ? surfaceWidth : 1;
    const int height = surfaceHeight > 0 ? surfaceHeight : 1;
    Viewport viewport{width * VIRTUAL_HEIGHT / height, 0, 0};
    if (viewport.width > MAX_VIRTUAL_WIDTH) {
        // The excess has to be taken before the next line clamps the width.
        viewport.extraWidth = viewport.width - MAX_VIRTUAL_WIDTH;
        viewport.width = MAX_VIRTUAL_WIDTH;
    } else if (viewport.width < MIN_VIRTUAL_WIDTH) {
        viewport.width = MIN_VIRTUAL_WIDTH;
        viewport.extraHeight = height * MIN_VIRTUAL_WIDTH / width - VIRTUAL_HEIGHT;
    }
    return viewport;
}

void LinuxGraphics::computeViewport() {
    // Uses the size of the surface actually obtained, which after openWindow's fallback is not the
    // requested one.
    const Viewport viewport = virtualViewport(mSurface->w, mSurface->h);
    mWidth = viewport.width;
    mHeight = VIRTUAL_HEIGHT;
    mExtraWidth = viewport.extraWidth;
    mExtraHeight = viewport.extraHeight;
    TeskLib::logLine("Created virtual viewport of size %d(+%d)x%d(+%d)\n", mWidth, mExtraWidth,
                     mHeight, mExtraHeight);
}

// Runs after each openWindow. The depth function, alpha function and depth mask come from the
// members, so a reopened window takes over the values set last.
void LinuxGraphics::initGlState() {
    glDisable(GL_LIGHTING);
    // Modulating multiplies each texel by the current colour, which is why the image draws use
    // opaque white when colorization is off.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_ALPHA_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // OpenGL starts with GL_LESS for depth; the renderer's model starts at ALWAYS, so two
    // images at the same depth both show. Set both functions explicitly.
    glDepthFunc(toGl(mZFunction));
    glAlphaFunc(toGl(mAlphaFunction), mAlphaReference);
    glDepthMask(mZWriteEnabled ? GL_TRUE : GL_FALSE);
    // Texture parameters belong to the texture bound at the moment. Image textures get the same
    // settings in LinuxImage::getTexture.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Clears and swaps once so that the window is black until the first frame is drawn.
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapBuffers();
}

int LinuxGraphics::getSurfaceWidth() const {
    return mSurface ? mSurface->w : 0;
}

int LinuxGraphics::getSurfaceHeight() const {
    return mSurface ? mSurface->h : 0;
}

void LinuxGraphics::setWindowed(bool windowed) {
    // The SDL call below flips the current state instead of taking a target, so a request for the
    // present state must stop here.
    if (windowed == mWindowed) {
        return;
    }
    // Toggling in place keeps the GL context and with it every texture; only where SDL cannot
    // do that is the window reopened (and the context with it).
    if (SDL_WM_ToggleFullScreen(mSurface)) {
        mWindowed = windowed;
        return;
    }
    // The size is copied first because setting a new video mode replaces the surface mSurface
    // points to.
    const int width = mSurface->w;
    const int height = mSurface->h;
    // Must precede openWindow, which chooses the full-screen flag from it.
    mWindowed = windowed;
    openWindow(width, height, mBitsPerPixel);
    computeViewport();
    initGlState();
}

void LinuxGraphics::beginFrame() {
    // glClear obeys the depth mask: with writing off, the depth buffer would keep the last frame's
    // values.
    setZWriteEnabled(true);
    glClearColor(((mClearColor >> 16) & 0xFF) / 255.0f, ((mClearColor >> 8) & 0xFF) / 255.0f,
                 (mClearColor & 0xFF) / 255.0f, ((mClearColor >> 24) & 0xFF) / 255.0f);
    glClearDepth(mClearZ);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    glViewport(0, 0, mSurface->w, mSurface->h);
    glMatrixMode(GL_PROJECTION);
    // Saved here and restored by endFrame, so the two calls must pair up or the projection stack
    // drifts.
    glPushMatrix();
    glLoadIdentity();
    // Virtual y runs downwards; near -1 and far 1 make the device depth the negated draw
    // depth, so greater draw depths lie nearer.
    const double halfExtraWidth = mExtraWidth / 2.0;
    const double halfExtraHeight = mExtraHeight / 2.0;
    // The extra is split evenly around the virtual area: 40 extra height gives a visible range of
    // -20 to 620. With the default depth range, draw depth 0 lands at 0.5 in the depth buffer and
    // 1 at 0, the nearest value; depths outside -1 to 1 are clipped.
    glOrtho(-halfExtraWidth, mWidth + halfExtraWidth, mHeight + halfExtraHeight, -halfExtraHeight,
            -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    // Each frame starts from the identity, whatever transform the last one ended with.
    mTransform = GraphicsTransform();
}

void LinuxGraphics::endFrame() {
    // The bars cover whatever was drawn outside the virtual area, so they come after the frame's
    // content and before the projection is popped.
    if (mExtraWidth > 0 || mExtraHeight > 0) {
        const bool zWasEnabled = mZEnabled;
        // Without the depth test the bars cover content at any depth.
        setZEnabled(false);
        const uint32_t color = mColor;
        setColor(0xFF000000);
        // Whatever blend mode or alpha test the frame left, the bars are plain black.
        const GLboolean blend = glIsEnabled(GL_BLEND);
        const GLboolean alphaTest = glIsEnabled(GL_ALPHA_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_ALPHA_TEST);
        // Rounded up so that an odd extra leaves no gap: 327 extra width needs 163.5 on each side
        // and gets bars of 164. When an extra is 0, its two rectangles have no area and draw
        // nothing.
        int b = (mExtraHeight + 1) / 2;
        fillRect(0, -b, mWidth, b);
        fillRect(0, mHeight, mWidth, b);
        b = (mExtraWidth + 1) / 2;
        fillRect(-b, 0, b, mHeight);
        fillRect(mWidth, 0, b, mHeight);
        if (blend) {
            glEnable(GL_BLEND);
        }
        if (alphaTest) {
            glEnable(GL_ALPHA_TEST);
        }
        if (zWasEnabled) {
            setZEnabled(true);
        }
        setColor(color);
    }
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    SDL_GL_SwapBuffers();
}

void LinuxGraphics::loadTransform(const GraphicsTransform& t) {
    // OpenGL reads the array column by column, so a point becomes x' = a*x + c*y + tx and y' = b*x
    // + d*y + ty, while z passes through unchanged.
    const GLfloat m[16] = {t.a, t.b, 0, 0, t.c, t.d, 0, 0, 0, 0, 1, 0, t.tx, t.ty, 0, 1};
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(m);
}

LinuxImage* LinuxGraphics::bindTexture(Image* image) {
    LinuxImage* linuxImage = dynamic_cast<LinuxImage*>(image);
    TESK_ASSERT(linuxImage != nullptr);
    // May load and upload the image on its first use, so a draw call can take much longer the
    // first time.
    const GLuint texture = linuxImage ? linuxImage->getTexture() : 0;
    if (texture == 0) {
        return nullptr;
    }
    glBindTexture(GL_TEXTURE_2D, texture);
    return linuxImage;
}

void LinuxGraphics::drawImage(Image* image) {
    // Binding first reloads an image whose pixels and texture are gone, so its size is valid.
    if (LinuxImage* linuxImage = bindTexture(image)) {
        drawQuad(*linuxImage, 0, 0, linuxImage->getWidth(), linuxImage->getHeight());
    }
}

// The rectangle selects a part of the picture in pixels, not a place on the screen; the position
// comes from mTransform alone.
void LinuxGraphics::drawImage(Image* image, int x, int y, int w, int h) {
    if (LinuxImage* linuxImage = bindTexture(image)) {
        drawQuad(*linuxImage, x, y, w, h);
    }
}

// The corners are x, y pairs in the picture's pixels, so 2 * count floats are read. A triangle fan
// fills them correctly when the outline is convex and the corners are in order around it.
void LinuxGraphics::drawImagePolygon(Image* image, const TeskLib::Rect& frame, const float* corners,
                                     int count) {
    if (count < 3 || corners == nullptr) {
        return;
    }
    LinuxImage* linuxImage = bindTexture(image);
    if (linuxImage == nullptr) {
        return;
    }
    glColorArgb(mColorization ? mColor : 0xFFFFFFFF);
    loadTransform(mTransform);
    const float texWidth = static_cast<float>(linuxImage->getTextureWidth());
    const float texHeight = static_cast<float>(linuxImage->getTextureHeight());
    // The same truncation as the rectangle form, so a polygon lines up with its frame.
    const float left = static_cast<float>(static_cast<int>(frame.left));
    const float top = static_cast<float>(static_cast<int>(frame.top));
    // A frame from 10.6 to 42.4 has left 10 and width 31 after truncation, so its centre is 25.5.
    const float centreX = left + static_cast<float>(static_cast<int>(frame.right - frame.left)) / 2;
    const float centreY = top + static_cast<float>(static_cast<int>(frame.bottom - frame.top)) / 2;
    glBegin(GL_TRIANGLE_FAN);
    for (int i = 0; i < count; ++i) {
        const float x = corners[2 * i];
        const float y = corners[2 * i + 1];
        glTexCoord2f(x / texWidth, y / texHeight);
        // Taking off the centre puts the middle of the frame, not of the polygon, at the
        // transform's origin, as drawQuad does for its rectangle.
        glVertex3f(x - centreX, y - centreY, mZ);
    }
    glEnd();
}

// The quad is centred on the origin, so mTransform rotates and scales it about its middle and a
// translation places that middle.
void LinuxGraphics::drawQuad(const LinuxImage& image, int x, int y, int w, int h) {
    glColorArgb(mColorization ? mColor : 0xFFFFFFFF);
    loadTransform(mTransform);

    // Divides by the texture's size, not the picture's: a picture 100 wide in a texture 128 wide
    // ends at u = 0.78125, before the margin.
    const float texWidth = static_cast<float>(image.getTextureWidth());
    const float texHeight = static_cast<float>(image.getTextureHeight());
    const float u0 = x / texWidth;
    const float u1 = (x + w) / texWidth;
    const float v0 = y / texHeight;
    const float v1 = (y + h) / texHeight;
    const float halfWidth = w / 2.0f;
    const float halfHeight = h / 2.0f;
    // Strip order is bottom left, top left, bottom right, top right. Both y and v grow downwards,
    // so v1 goes with the positive half height.
    glBegin(GL_TRIANGLE_STRIP);
    glTexCoord2f(u0, v1);
    glVertex3f(-halfWidth, halfHeight, mZ);
    glTexCoord2f(u0, v0);
    glVertex3f(-halfWidth, -halfHeight, mZ);
    glTexCoord2f(u1, v1);
    glVertex3f(halfWidth, halfHeight, mZ);
    glTexCoord2f(u1, v0);
    glVertex3f(halfWidth, -halfHeight, mZ);
    glEnd();
}

void LinuxGraphics::beginViewportDrawing() {
    // Replaces only GL's matrix. mTransform is untouched, and the next image draw loads it again.
    loadTransform(GraphicsTransform());
    // With texturing on, the last bound image would tint the plain colours.
    glDisable(GL_TEXTURE_2D);
}

void LinuxGraphics::endViewportDrawing() {
    // bindTexture does not enable texturing, so an image drawn after a shape depends on this call.
    glEnable(GL_TEXTURE_2D);
}

void LinuxGraphics::drawLine(int x0, int y0, int x1, int y1) {
    beginViewportDrawing();
    // The earlier smoothing state is put back below, so the setting does not leak out of this
    // call.
    const GLboolean smooth = glIsEnabled(GL_LINE_SMOOTH);
    glEnable(GL_LINE_SMOOTH);
    glColorArgb(mColor);
    glBegin(GL_LINES);
    glVertex3f(static_cast<float>(x0), static_cast<float>(y0), mZ);
    glVertex3f(static_cast<float>(x1), static_cast<float>(y1), mZ);
    glEnd();
    if (!smooth) {
        glDisable(GL_LINE_SMOOTH);
    }
    endViewportDrawing();
}

// Fills with mColor whether or not colorization is on; that switch concerns images only.
void LinuxGraphics::fillRect(int x, int y, int w, int h) {
    beginViewportDrawing();
    glColorArgb(mColor);
    const float left = static_cast<float>(x);
    const float top = static_cast<float>(y);
    const float right = static_cast<float>(x + w);
    const float bottom = static_cast<float>(y + h);
    glBegin(GL_TRIANGLE_STRIP);
    glVertex3f(left, bottom, mZ);
    glVertex3f(left, top, mZ);
    glVertex3f(right, bottom, mZ);
    glVertex3f(right, top, mZ);
    glEnd();
    endViewportDrawing();
}

void LinuxGraphics::drawTriStrip(TriStrip* strip) {
    LinuxTriStrip* s = dynamic_cast<LinuxTriStrip*>(strip);
    TESK_ASSERT(s != nullptr);
    if (!s) {
        return;
    }
    beginViewportDrawing();
    const OSXTriStrip::Vertex* vertices = s->getVertices();
    glBegin(GL_TRIANGLE_STRIP);
    for (int i = 0; i < s->getVertexCount(); ++i) {
        // Colour and depth come from each vertex, so mColor and mZ have no effect here. The GL
        // colour left behind does no harm, as the other draws set their own first.
        glColorArgb(vertices[i].color);
        glVertex3f(vertices[i].x, vertices[i].y, vertices[i].z);
    }
    glEnd();
    endViewportDrawing();
}

// The pre forms put the new operation to the left of mTransform in the product and the plain forms
// to the right, so the results differ when operations do not commute, such as a rotation and a
// translation.
void LinuxGraphics::preScale(float sx, float sy) {
    pre(GraphicsTransform::scaling(sx, sy));
}

void LinuxGraphics::preRotateDegrees(float degrees) {
    pre(GraphicsTransform::rotation(degrees));
}

void LinuxGraphics::preRotate(float radians) {
    // GraphicsTransform::rotation takes degrees, so a quarter turn of pi / 2 is passed on as 90.
    pre(GraphicsTransform::rotation(radians * GraphicsTransform::DEGREES_PER_RADIAN));
}

void LinuxGraphics::preTranslate(float x, float y) {
    pre(GraphicsTransform::translation(x, y));
}

void LinuxGraphics::scale(float sx, float sy) {
    post(GraphicsTransform::scaling(sx, sy));
}

void LinuxGraphics::rotateDegrees(float degrees) {
    post(GraphicsTransform::rotation(degrees));
}

void LinuxGraphics::rotate(float radians) {
    post(GraphicsTransform::rotation(radians * GraphicsTransform::DEGREES_PER_RADIAN));
}

void LinuxGraphics::translate(float x, float y) {
    post(GraphicsTransform::translation(x, y));
}

void LinuxGraphics::pushTransform() {
    mTransformStack.push_back(mTransform);
    ++mTransformDepth;
}

void LinuxGraphics::popTransform() {
    TESK_ASSERT(!mTransformStack.empty());
    --mTransformDepth;
    // With nothing saved, mTransform keeps its current value.
    if (!mTransformStack.empty()) {
        mTransform = mTransformStack.back();
        mTransformStack.pop_back();
    }
}

void LinuxGraphics::setColor(uint32_t argb) {
    mColor = argb;
}

void LinuxGraphics::setAlpha(float alpha) {
    // setColor replaces the whole value including alpha, so setAlpha has to come after it to last.
    mColor = replaceAlpha(mColor, alpha);
}

void LinuxGraphics::setZEnabled(bool enabled) {
    mZEnabled = enabled;
    if (enabled) {
        glEnable(GL_DEPTH_TEST);
    } else {
        // With the depth test off, OpenGL writes no depth either, whatever the depth mask says.
        glDisable(GL_DEPTH_TEST);
    }
}

void LinuxGraphics::setZWriteEnabled(bool enabled) {
    mZWriteEnabled = enabled;
    glDepthMask(enabled ? GL_TRUE : GL_FALSE);
}

bool LinuxGraphics::isZWriteEnabled() {
    GLboolean mask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    return mask == GL_TRUE;
}

void LinuxGraphics::setZFunction(CompareFunc func) {
    TESK_ASSERT(isCompareFunc(func));
    // Returns before the member is stored, so a value out of range leaves the earlier function in
    // force.
    if (!isCompareFunc(func)) {
        return;
    }
    mZFunction = func;
    // Applied only while the test is on: a function set while it is off waits for the next
    // call made while it is on.
    if (mZEnabled) {
        glDepthFunc(toGl(func));
    }
}

void LinuxGraphics::setAlphaTestEnabled(bool enabled) {
    if (enabled) {
        glEnable(GL_ALPHA_TEST);
    } else {
        glDisable(GL_ALPHA_TEST);
    }
}

bool LinuxGraphics::isAlphaTestEnabled() {
    return glIsEnabled(GL_ALPHA_TEST) == GL_TRUE;
}

void LinuxGraphics::setAlphaTestReference(int reference) {
    // Maps 0 to 255 onto 0 to 1, so 51 becomes 0.2. GL takes function and reference in one call,
    // which is why both are kept in members and sent together.
    mAlphaReference = reference / 255.0f;
    glAlphaFunc(toGl(mAlphaFunction), mAlphaReference);
}

void LinuxGraphics::setAlphaFunction(CompareFunc func) {
    TESK_ASSERT(isCompareFunc(func));
    if (!isCompareFunc(func)) {
        return;
    }
    mAlphaFunction = func;
    glAlphaFunc(toGl(func), mAlphaReference);
}

// The mode stays in force across frames until the next call. At alpha 0.5, a source of 200 over
// 100 gives 150 in normal mode and 200 in additive mode, which never darkens what lies beneath.
void LinuxGraphics::setDrawMode(DrawMode mode) {
    TESK_ASSERT(mode == DRAW_MODE_NORMAL || mode == DRAW_MODE_ADDITIVE);
    if (mode == DRAW_MODE_ADDITIVE) {
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    } else if (mode == DRAW_MODE_NORMAL) {
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
}

} // namespace Tesk
