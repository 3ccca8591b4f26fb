#pragma once
// Helpers for tests that open a real window through SDL 1.2 and read its pixels back.
//
// Rules of use:
// - Call initTestVideo() in SetUp and never quit SDL's video in the test program: quitting
//   unloads Mesa's driver, whose leftovers LeakSanitizer then reports from an unknown module
//   (no suppression can name it). Open a new LinuxGraphics per test instead; setting a new
//   video mode is cheap.
// - readPixel reads the back buffer after LinuxGraphics::endFrame: Mesa's software GL keeps it
//   after the swap, while the front of an Xvfb window reads back black.
#include "engine/platform/LinuxGraphics.h"
#include "support/PngWriter.h"

#include <GL/gl.h>
#include <SDL/SDL.h>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

// Xvfb resets itself when its last client leaves (unless started with -noreset), as between
// two test processes, and refuses connections for a moment meanwhile: retry for up to a second.
inline bool initTestVideo() {
    setenv("SDL_VIDEODRIVER", "x11", 1);
    for (int attempt = 0; attempt < 40; ++attempt) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
            return true;
        }
        SDL_Delay(25);
    }
    return false;
}

// The i386 programs run under qemu-user here, where llvmpipe's generated code crashes on some
// game frames: with its raster threads, and also without them (LP_NUM_THREADS=0) as soon as it
// may use AVX, which qemu offers (half of the window tests end in a segmentation fault). Kept to
// SSE 4.1 (GALLIUM_OVERRIDE_CPU_CAPS) with no raster threads it draws every window test's frames,
// about twice as fast as with no SSE at all (GALLIUM_NOSSE, which stood in here before) and
// several times faster than Mesa's softpipe (about a minute per 1920x1080 frame). Tests that
// draw game frames ask for it before initTestVideo; a setting in the environment stays.
inline void useSerialLlvmpipeInTheI386Build() {
#if defined(ZV_32BIT)
    setenv("GALLIUM_DRIVER", "llvmpipe", 0);
    setenv("LP_NUM_THREADS", "0", 0);
    setenv("GALLIUM_OVERRIDE_CPU_CAPS", "sse4.1", 0);
#endif
}

// The last frame's pixel at window coordinates from the top left, as 0xAARRGGBB with alpha
// forced opaque (the window keeps no alpha worth reading).
inline uint32_t readPixel(Tesk::LinuxGraphics& graphics, int x, int y) {
    unsigned char p[4] = {0, 0, 0, 0};
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, graphics.getSurfaceHeight() - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return 0xff000000 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

// The last frame's top-left `width` by `height` window pixels as 0xRRGGBBAA words (alpha
// opaque), top row first: the layout PngWriter::writeRgba takes.
inline std::vector<uint32_t> readFrame(Tesk::LinuxGraphics& graphics, int width, int height) {
    std::vector<unsigned char> raw(size_t(width) * height * 4);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, graphics.getSurfaceHeight() - height, width, height, GL_RGBA, GL_UNSIGNED_BYTE,
                 raw.data());
    std::vector<uint32_t> rgba(size_t(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = &raw[(size_t(height - 1 - y) * width + x) * 4];
            rgba[size_t(y) * width + x] =
                uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | 0xFF;
        }
    }
    return rgba;
}

// The last frame's top-left `width` by `height` pixels written to a PNG for a person to look at.
// The folder is made when missing: a build that makes no game data (the i386 one) has no
// gamedata folder of its own.
inline bool saveFrame(Tesk::LinuxGraphics& graphics, const std::string& path, int width,
                      int height) {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    return PngWriter::writeRgba(path, width, height, readFrame(graphics, width, height));
}
