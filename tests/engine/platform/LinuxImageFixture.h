#pragma once
// Pictures built in memory for image tests, handed over as the real loader does after decoding:
// a calloc'ed texWidth x texHeight RGBA buffer with the picture top-left, the margin zero.
#include "engine/core/PngDecoder.h"
#include "engine/core/ResourceLoader.h"
#include "engine/platform/LinuxImage.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

// The buffer LinuxImage::setImage takes, with colour(x, y) (0xRRGGBBAA) for each picture pixel.
template <typename Colour>
unsigned char* makeImageBuffer(int width, int height, int texWidth, int texHeight, Colour colour) {
    unsigned char* data = static_cast<unsigned char*>(std::calloc(size_t(texWidth) * texHeight, 4));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t p = colour(x, y);
            unsigned char* out = data + (size_t(y) * texWidth + x) * 4;
            out[0] = uint8_t(p >> 24);
            out[1] = uint8_t(p >> 16);
            out[2] = uint8_t(p >> 8);
            out[3] = uint8_t(p);
        }
    }
    return data;
}

// A resource loader that hands each image the picture set here.
class LinuxImageFixtureLoader : public Tesk::ResourceLoader {
public:
    LinuxImageFixtureLoader() : Tesk::ResourceLoader("", "") {}

    // The picture handed out, row by row as 0xRRGGBBAA words.
    int width = 2;
    int height = 2;
    std::vector<uint32_t> rgba = std::vector<uint32_t>(4, 0xffffffff);
    bool succeed = true;
    int loads = 0;

    void setPicture(int w, int h, std::vector<uint32_t> pixels) {
        width = w;
        height = h;
        rgba = std::move(pixels);
    }

    bool loadImage(Tesk::Image* image) override {
        ++loads;
        Tesk::LinuxImage* linuxImage = dynamic_cast<Tesk::LinuxImage*>(image);
        if (!succeed || !linuxImage) {
            return false;
        }
        const int texWidth = Tesk::PngDecoder::textureSize(width);
        const int texHeight = Tesk::PngDecoder::textureSize(height);
        linuxImage->setImage(
            width, height, texWidth, texHeight,
            makeImageBuffer(width, height, texWidth, texHeight,
                            [this](int x, int y) { return rgba[size_t(y) * width + x]; }));
        return true;
    }
    bool loadSound(Tesk::Sound*) override { return false; }
    Tesk::Image* createImage(const std::string& path) override {
        return new Tesk::LinuxImage(this, path);
    }
    Tesk::Sound* createSound(const std::string&) override { return nullptr; }
};
