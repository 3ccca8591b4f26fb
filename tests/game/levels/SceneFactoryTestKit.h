#pragma once
// Shared set-up of the scene file tests: a fake environment whose resource manager knows
// stand-in images, strings and fonts by id and records manifest parses and group loads, the
// material table and the scene factory, and parse() to read a scene from XML text.
#include "engine/core/Font.h"
#include "engine/core/ResourceGroup.h"
#include "engine/core/ResourceLoader.h"
#include "engine/core/ResourceManager.h"
#include "engine/lib/Rect.h"
#include "engine/scene/Scene.h"
#include "game/core/MaterialFactory.h"
#include "game/levels/SceneFactory.h"
#include "support/FakeEnvironment.h"
#include "support/FakeGameServices.h"
#include "support/OdeTestEnvironment.h"
#include "support/TestMedia.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace scenetest {

using testmedia::TestImage;

// Gives fonts an image that always loads.
class FontImageLoader : public Tesk::ResourceLoader {
public:
    FontImageLoader() : Tesk::ResourceLoader("", "") {}
    bool loadImage(Tesk::Image*) override { return true; }
    bool loadSound(Tesk::Sound*) override { return false; }
    Tesk::Image* createImage(const std::string& path) override {
        return new TestImage(this, path, 64, 64);
    }
    Tesk::Sound* createSound(const std::string&) override { return nullptr; }
};

// Outlives every manager (the manager deletes its fonts after the derived class is gone).
inline FontImageLoader& fontLoader() {
    static FontImageLoader loader;
    return loader;
}

class SceneResources : public Tesk::ResourceManager {
public:
    SceneResources() : Tesk::ResourceManager(nullptr, nullptr, "", "") {}
    ~SceneResources() override {
        for (Tesk::Resource* resource : mLoaded) {
            resource->release();
        }
    }
    // An image registered under the id; `loaded` false leaves it as one of a group that is not
    // loaded (the manager owns it either way).
    TestImage* addImage(const std::string& id, int width = 32, int height = 16,
                        bool loaded = true) {
        TestImage* image = new TestImage(&fontLoader(), "images/" + id, width, height);
        addResource(id, "images/" + id, &mGroup, image);
        if (loaded) {
            image->load();
            mLoaded.push_back(image);
        }
        return image;
    }
    void addString(const std::string& id, const std::string& text) { mStrings[id] = text; }
    // A loaded font whose one glyph 'A' is 10 pixels wide and 12 high.
    Tesk::Font* addFont(const std::string& id) {
        Tesk::Font* font = new Tesk::Font(&fontLoader(), "fonts/" + id);
        font->addChar('A');
        font->setWidth('A', 10);
        font->setSubrect('A', TeskLib::Rect(false, 0.0f, 0.0f, 10.0f, 12.0f));
        font->load();
        addResource(id, "fonts/" + id, &mGroup, font);
        mLoaded.push_back(font);
        return font;
    }

    bool hasString(const std::string& id) override { return mStrings.count(id) != 0; }
    Tesk::UString getString(const std::string& id) override {
        return Tesk::UString(mStrings.at(id).c_str());
    }
    bool parseResourceFile(const std::string& path, const unsigned char*) override {
        manifests.push_back(path);
        return true;
    }
    bool loadResourceGroup(const std::string& group) override {
        ++groupLoads[group];
        return true;
    }
    void unloadResourceGroup(const std::string& group) override { --groupLoads[group]; }

    std::vector<std::string> manifests;
    std::map<std::string, int> groupLoads;

private:
    std::map<std::string, std::string> mStrings;
    std::vector<Tesk::Resource*> mLoaded;
    Tesk::ResourceGroup mGroup;
};

class SceneFactoryFixture : public ::testing::Test {
protected:
    SceneFactoryFixture() {
        env.setResourceManager(&resources);
        MaterialFactory::create();
        SceneFactory::create();
    }
    ~SceneFactoryFixture() override {
        SceneFactory::destroy();
        MaterialFactory::destroy();
    }

    // The scene of a file "test.scene" of the folder "res/scenes" holding `xml`.
    std::unique_ptr<Tesk::Scene> parse(const std::string& xml) {
        return std::unique_ptr<Tesk::Scene>(SceneFactory::instance()->parseSceneText(
            "test", "res/scenes", xml.data(), xml.size(), "test.scene"));
    }
    // parse of one element inside a root.
    std::unique_ptr<Tesk::Scene> parseOne(const std::string& element) {
        return parse("<scene>" + element + "</scene>");
    }

    FakeEnvironment env;
    // A scene is read as the game reads it, with game services: water draws its waves from
    // the gameplay generator.
    FakeGameServices game;
    SceneResources resources;
};

} // namespace scenetest
