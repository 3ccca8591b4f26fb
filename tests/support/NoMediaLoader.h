#pragma once
// A resource loader for code that reads only string tables: no image or sound is ever made, and
// any request for one fails as a missing file would.
#include "engine/core/ResourceLoader.h"

#include <string>

class NoMediaLoader : public Tesk::ResourceLoader {
public:
    NoMediaLoader() : ResourceLoader("", "") {}
    bool loadImage(Tesk::Image*) override { return false; }
    bool loadSound(Tesk::Sound*) override { return false; }
    Tesk::Image* createImage(const std::string&) override { return nullptr; }
    Tesk::Sound* createSound(const std::string&) override { return nullptr; }
};
