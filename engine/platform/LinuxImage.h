#pragma once
// The OpenGL image: decoded RGBA pixels until the first draw, then a texture.
//
// Life: not loaded (sizes -1) -> loaded with pixels (init, possibly on the loader thread) ->
// loaded with a texture and no pixels (first getTexture, main thread) -> not loaded (destroy).
// The picture size stays valid while loaded, also after the pixels are freed.
//
// setImage is the loader's hand-over: it takes a calloc'ed buffer of texHeight rows of
// texWidth RGBA pixels with the picture in the top-left corner, and bleeds the picture's edge
// colours into the transparent pixels and the first margin row and column so that linear
// filtering shows no dark fringes. getTexture, deleteTexture and the destructor need the GL
// context of the main thread once a texture exists.
#include "engine/core/Image.h"

struct SDL_Surface;

namespace Tesk {

class LinuxImage : public Image {
public:
    LinuxImage(ResourceLoader* loader, const std::string& path);
    ~LinuxImage() override;

    // Asks the loader (ResourceLoader::loadImage) unless already loaded.
    bool init(bool full) override;
    void destroy(bool full) override;
    int getWidth() const override { return mWidth; }
    int getHeight() const override { return mHeight; }

    // Takes ownership of `data` (freed with free()); sizes must be valid (asserted).
    void setImage(int width, int height, int texWidth, int texHeight, unsigned char* data);

    // The texture name, uploaded on first use (main thread); reloads the pixels when they are
    // gone; 0 when they cannot be had. The pixel buffer is freed after the upload.
    unsigned int getTexture();
    void deleteTexture();
    // Frees the pixels of a picture without a texture; getTexture's reload brings them back.
    void dropPixelsUntilDrawn() override;

    // Alpha of every picture pixel becomes 0 below the threshold, 255 otherwise.
    void applyAlphaThreshold(int threshold);
    // A 32-bit surface sharing the pixel buffer (valid until the pixels go); null without
    // pixels. The caller frees the surface, not the pixels.
    SDL_Surface* createSurface();

    bool isImageLoaded() const { return mLoaded; }
    int getTextureWidth() const { return mTexWidth; }
    int getTextureHeight() const { return mTexHeight; }
    const unsigned char* getPixels() const { return mPixels; }

private:
    unsigned char* pixelAt(int x, int y) const;
    // The colour for the transparent pixels: scanning rows and columns from 1, the left (else
    // the upper) opaque neighbour of the first transparent pixel that has one; null when none.
    const unsigned char* findTransparentColour() const;
    void bleedEdges();
    void freePixels();

    bool mLoaded;
    int mWidth;
    int mHeight;
    int mTexWidth;
    int mTexHeight;
    unsigned char* mPixels;
    unsigned int mTexture;
};

} // namespace Tesk
