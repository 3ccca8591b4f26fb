#pragma once
// A small world for the drawable, label and cut-scene tests: a fake environment with in-memory
// files (plain manifests: no data key), a recording renderer (800 by 600), the real resource
// manager over a loader of stand-in images and sounds, a sound player that records what it
// plays, four mice and the fake game services.
//
// Images are TestImage pictures of the size given with setImageSize (64 by 32 by default) and
// always load. addFont writes a descriptor for a font whose printable ASCII glyphs are 10 wide
// (the blank 5) and 20 high.
//
//   AnimTestWorld world;
//   world.storage.addFile("res/movie/M/M.resrc", manifest);
#include "engine/core/Image.h"
#include "engine/core/Mouse.h"
#include "engine/core/ResourceLoader.h"
#include "engine/core/ResourceManager.h"
#include "engine/core/Sound.h"
#include "engine/core/SoundPlayer.h"
#include "support/FakeEnvironment.h"
#include "support/FakeGameServices.h"
#include "support/FakeStorage.h"
#include "support/RecordingGraphics.h"
#include "support/TestMedia.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Kept apart from the other test kits of this program.
namespace animtest {

using testmedia::TestImage;
using testmedia::TestSound;

class TestLoader : public Tesk::ResourceLoader {
public:
    TestLoader() : Tesk::ResourceLoader("en", "") {}
    bool loadImage(Tesk::Image*) override { return true; }
    bool loadSound(Tesk::Sound*) override { return true; }
    Tesk::Image* createImage(const std::string& path) override {
        auto size = sizes.find(path);
        return size == sizes.end()
                   ? new TestImage(this, path, 64, 32)
                   : new TestImage(this, path, size->second.first, size->second.second);
    }
    Tesk::Sound* createSound(const std::string& path) override { return new TestSound(this, path); }
    std::map<std::string, std::pair<int, int>> sizes;
};

class RecordingSoundPlayer : public testmedia::QuietSoundPlayer {
public:
    void play(Tesk::Sound* sound, bool, float) override {
        played.push_back(sound != nullptr ? sound->getPath() : std::string());
    }
    std::vector<std::string> played; // resource paths
};

struct AnimTestWorld {
    AnimTestWorld() {
        env.setEncryptionKey(nullptr);
        Tesk::Environment::installXmlFileHooks();
        env.setStorage(&storage);
        env.setGraphics(&graphics);
        env.setSoundPlayer(&sounds);
        for (int i = 0; i < 4; ++i) {
            mice[i].reset(new Tesk::Mouse(i));
            env.setMouse(i, mice[i].get());
        }
        mice[0]->setConnected(true);
        reloadResources();
    }
    // A new resource manager, which reads the string tables now in storage.
    void reloadResources() {
        env.setResourceManager(nullptr);
        resources.reset(new Tesk::ResourceManager(&loader, nullptr, "en", ""));
        env.setResourceManager(resources.get());
    }
    // Parses a plain manifest kept at `path` and loads one of its groups.
    void loadGroup(const std::string& path, const std::string& manifest, const std::string& group) {
        storage.addFile(path, manifest);
        ASSERT_TRUE(resources->parseResourceFile(path, nullptr));
        ASSERT_TRUE(resources->loadResourceGroup(group));
    }
    ~AnimTestWorld() { env.setResourceManager(nullptr); }

    void setImageSize(const std::string& path, int width, int height) {
        loader.sizes[path] = std::make_pair(width, height);
    }

    // The descriptor of a font at `path` (printable ASCII, 10 by 20, the blank 5 wide).
    void addFont(const std::string& path) {
        std::string chars, widths, rects, offsets;
        int x = 0;
        for (int c = 32; c < 127; ++c) {
            if (c == '\'' || c == '\\' || c == ',' || c == '(' || c == ')' || c == '"') {
                continue;
            }
            const int w = c == ' ' ? 5 : 10;
            const std::string sep = chars.empty() ? "" : ", ";
            chars += sep + "'" + char(c) + "'";
            widths += sep + std::to_string(w);
            rects += sep + "(" + std::to_string(x) + ",0," + std::to_string(w) + ",20)";
            offsets += sep + "(0,0)";
            x += w;
        }
        storage.addFile(path + ".txt", "Define CharList (" + chars + ")\nDefine WidthList (" +
                                           widths + ")\nDefine RectList (" + rects +
                                           ")\nDefine OffsetList (" + offsets + ")\n");
    }

    FakeEnvironment env;
    FakeStorage storage;
    RecordingGraphics graphics{800, 600};
    TestLoader loader;
    RecordingSoundPlayer sounds;
    std::unique_ptr<Tesk::Mouse> mice[4];
    std::unique_ptr<Tesk::ResourceManager> resources;
    FakeGameServices game;
};

} // namespace animtest
