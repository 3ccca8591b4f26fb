#pragma once
// A resource loader for image tests that hands LinuxImage a picture built in memory, as the
// real loader would after decoding: a calloc'ed power-of-two buffer with the picture top-left.
#include "engine/core/PngDecoder.h"
#include "engine/core/ResourceLoader.h"
#include "engine/platform/LinuxImage.h"

#include <cstdlib>
#include <vector>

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
        unsigned char* data =
            static_cast<unsigned char*>(std::calloc(size_t(texWidth) * texHeight, 4));
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const uint32_t p = rgba[size_t(y) * width + x];
                unsigned char* out = data + (size_t(y) * texWidth + x) * 4;
                out[0] = uint8_t(p >> 24);
                out[1] = uint8_t(p >> 16);
                out[2] = uint8_t(p >> 8);
                out[3] = uint8_t(p);
            }
        }
        linuxImage->setImage(width, height, texWidth, texHeight, data);
        return true;
    }
    bool loadSound(Tesk::Sound*) override { return false; }
    Tesk::Image* createImage(const std::string& path) override {
        return new Tesk::LinuxImage(this, path);
    }
    Tesk::Sound* createSound(const std::string&) override { return nullptr; }
};
