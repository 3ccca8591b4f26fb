// Pictures as the game loads them: the platform's resource loader finds an image's file among
// its language variants (the first that decodes wins, a damaged one is warned about and passed
// over), decodes it and hands the pixels to the image, which bleeds the picture's edge colours
// into the margin of its texture-sized buffer; then the game's uses of the pixels (the alpha
// threshold of hit masks, the surface of the window icon). The first byte says whether a good
// fallback file stands behind the variant; the rest is the variant's file.
#include "FuzzSupport.h"

#include "engine/platform/LinuxImage.h"
#include "engine/platform/LinuxResourceLoader.h"
#include "support/FakeEnvironment.h"

#include <SDL.h>
#include <memory>

namespace {

// A 1 by 1 opaque RGBA PNG.
const unsigned char kFallback[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
    0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
    0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x44, 0x41, 0x54, 0x78,
    0x9c, 0x63, 0x10, 0x50, 0x30, 0xf8, 0x0f, 0x00, 0x02, 0x04, 0x01, 0x60, 0x8d, 0xbc,
    0xbb, 0x71, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    clearScratch();
    FakeEnvironment environment;
    writeScratchFile("picture.en.png", data + 1, size - 1);
    const bool fallback = (data[0] & 1) != 0;
    if (fallback) {
        writeScratchFile("picture.png", kFallback, sizeof kFallback);
    }
    Tesk::LinuxResourceLoader loader("en", "");
    std::unique_ptr<Tesk::Image> image(loader.createImage(scratchFolder() + "/picture"));
    auto* linuxImage = dynamic_cast<Tesk::LinuxImage*>(image.get());
    FUZZ_CHECK(linuxImage != nullptr);
    // As a resource group loads it: the image asks its loader.
    const bool loaded = image->init(true);
    FUZZ_CHECK(loaded == linuxImage->isImageLoaded());
    if (fallback) {
        FUZZ_CHECK(loaded);
    }
    if (!loaded) {
        return 0;
    }
    const int width = linuxImage->getWidth();
    const int height = linuxImage->getHeight();
    const int texWidth = linuxImage->getTextureWidth();
    const int texHeight = linuxImage->getTextureHeight();
    FUZZ_CHECK(width >= 1 && width <= texWidth && height >= 1 && height <= texHeight);
    FUZZ_CHECK(linuxImage->getPixels() != nullptr);
    // Every byte of the texture-sized buffer is there (ASan reports a short one).
    const size_t bytes = static_cast<size_t>(texWidth) * static_cast<size_t>(texHeight) * 4;
    volatile unsigned char last = linuxImage->getPixels()[bytes - 1];
    (void)last;
    if (SDL_Surface* surface = linuxImage->createSurface()) {
        FUZZ_CHECK(surface->w >= width && surface->h >= height);
        SDL_FreeSurface(surface);
    }
    linuxImage->applyAlphaThreshold(128);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned char alpha =
                linuxImage->getPixels()[(static_cast<size_t>(y) * texWidth + x) * 4 + 3];
            FUZZ_CHECK(alpha == 0 || alpha == 255);
        }
    }
    image->destroy(true);
    FUZZ_CHECK(!linuxImage->isImageLoaded());
    return 0;
}
