/*
 * Holds one picture as decoded RGBA pixels and turns it into an OpenGL texture when it is first
 * needed for drawing. init asks the loader, which hands the pixels over through setImage;
 * getTexture uploads and frees them, and loads the picture again if they are gone. mLoaded stays
 * true after the pixels are freed, so it says nothing about which copy exists: mPixels and
 * mTexture do.
 */
#include "engine/platform/LinuxImage.h"

#include "engine/core/ResourceLoader.h"
#include "engine/lib/TeskAssert.h"
#include "engine/platform/ProcessMemory.h"

#include <GL/gl.h>
#include <SDL/SDL.h>
#include <cstdlib>
#include <cstring>

namespace Tesk {

LinuxImage::LinuxImage(ResourceLoader* loader, const std::string& path)
    : Image(loader, path), mLoaded(false), mWidth(-1), mHeight(-1), mTexWidth(-1), mTexHeight(-1),
      mPixels(nullptr), mTexture(0) {
}

LinuxImage::~LinuxImage() {
    deleteTexture();
    freePixels();
}

bool LinuxImage::init(bool) {
    if (mLoaded) {
        return true;
    }
    // A failed load leaves the flag false, so a later call tries again.
    mLoaded = mLoader && mLoader->loadImage(this);
    return mLoaded;
}

void LinuxImage::destroy(bool) {
    if (!mLoaded) {
        return;
    }
    deleteTexture();
    // Must come before the sizes are reset, because freePixels works out the number of freed bytes
    // from them.
    freePixels();
    mWidth = mHeight = mTexWidth = mTexHeight = -1;
    mLoaded = false;
}

void LinuxImage::setImage(int width, int height, int texWidth, int texHeight, unsigned char* data) {
    TESK_ASSERT(width > 0);
    TESK_ASSERT(height > 0);
    TESK_ASSERT(width <= texWidth);
    TESK_ASSERT(height <= texHeight);
    TESK_ASSERT(data != nullptr);
    // The old buffer is released while the members still hold its own size, for the same count.
    freePixels();
    mWidth = width;
    mHeight = height;
    mTexWidth = texWidth;
    mTexHeight = texHeight;
    mPixels = data;
    bleedEdges();
}

void LinuxImage::freePixels() {
    if (mPixels == nullptr) {
        return;
    }
    std::free(mPixels);
    mPixels = nullptr;
    // Pixels are not decoded again soon (a texture was made or the image is unloaded): the
    // environment gives their memory back after the frame (ProcessMemory).
    countFreedBlock(static_cast<size_t>(mTexWidth) * static_cast<size_t>(mTexHeight) * 4);
}

unsigned char* LinuxImage::pixelAt(int x, int y) const {
    // Rows are mTexWidth pixels apart, not mWidth: with a texture 128 wide, pixel (5, 2) starts at
    // byte (2 * 128 + 5) * 4 = 1044.
    return mPixels + (static_cast<size_t>(y) * mTexWidth + x) * 4;
}

const unsigned char* LinuxImage::findTransparentColour() const {
    // Starting at 1 guarantees that the left and upper neighbours exist.
    for (int y = 1; y < mHeight; ++y) {
        for (int x = 1; x < mWidth; ++x) {
            if (pixelAt(x, y)[3] != 0) {
                continue;
            }
            if (pixelAt(x - 1, y)[3] != 0) {
                return pixelAt(x - 1, y);
            }
            if (pixelAt(x, y - 1)[3] != 0) {
                return pixelAt(x, y - 1);
            }
        }
    }
    return nullptr;
}

void LinuxImage::bleedEdges() {
    // Transparent pixels take the colour of the first opaque pixel found next to one, so that
    // filtering towards them blends into that colour rather than black.
    if (const unsigned char* source = findTransparentColour()) {
        const unsigned char r = source[0], g = source[1], b = source[2];
        for (int y = 0; y < mHeight; ++y) {
            for (int x = 0; x < mWidth; ++x) {
                unsigned char* p = pixelAt(x, y);
                if (p[3] == 0) {
                    // Only the colour changes. Alpha stays 0, so the pixel itself remains
                    // invisible.
                    p[0] = r;
                    p[1] = g;
                    p[2] = b;
                }
            }
        }
    }

    // The first margin row and column repeat the picture's edge, so filtering at the edge
    // does not sample the empty margin.
    if (mTexHeight > mHeight) {
        // Copied after the colouring above, so the margin repeats the corrected colours.
        std::memcpy(pixelAt(0, mHeight), pixelAt(0, mHeight - 1), static_cast<size_t>(mWidth) * 4);
    }
    if (mTexWidth > mWidth) {
        for (int y = 0; y < mHeight; ++y) {
            std::memcpy(pixelAt(mWidth, y), pixelAt(mWidth - 1, y), 4);
        }
        // The row and column copies both miss the corner where the margins meet, so it is filled
        // separately.
        if (mTexHeight > mHeight) {
            std::memcpy(pixelAt(mWidth, mHeight), pixelAt(mWidth - 1, mHeight - 1), 4);
        }
    }
}

unsigned int LinuxImage::getTexture() {
    if (mTexture != 0) {
        return mTexture;
    }
    if (!mPixels) {
        // init returns at once while mLoaded is set, so the image has to be unloaded before it can
        // be loaded again.
        destroy(true);
        init(true);
        if (!mPixels) {
            return 0;
        }
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, mTexWidth, mTexHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 mPixels);
    mTexture = name;
    // The texture is now the only copy; a scene costs texture memory only.
    freePixels();
    return mTexture;
}

void LinuxImage::deleteTexture() {
    if (mTexture != 0) {
        GLuint name = mTexture;
        glDeleteTextures(1, &name);
        mTexture = 0;
    }
}

void LinuxImage::dropPixelsUntilDrawn() {
    // The loaded flag and sizes stay as they are; only the pixels go.
    if (mTexture == 0) {
        freePixels();
    }
}

// Works on the pixels only, so it has to run before the upload; without pixels it does nothing.
// With a threshold of 128, alpha 127 becomes 0 and 128 becomes 255.
void LinuxImage::applyAlphaThreshold(int threshold) {
    if (!mPixels) {
        return;
    }
    for (int y = 0; y < mHeight; ++y) {
        for (int x = 0; x < mWidth; ++x) {
            unsigned char& alpha = pixelAt(x, y)[3];
            alpha = alpha < threshold ? 0 : 255;
        }
    }
}

SDL_Surface* LinuxImage::createSurface() {
    if (!mPixels) {
        return nullptr;
    }
    // The pitch covers a full texture row, so the surface shows the picture without its margin.
    // The masks match the R, G, B, A byte order on a little-endian machine.
    return SDL_CreateRGBSurfaceFrom(mPixels, mWidth, mHeight, 32, mTexWidth * 4, 0x000000FF,
                                    0x0000FF00, 0x00FF0000, 0xFF000000);
}

} // namespace Tesk
