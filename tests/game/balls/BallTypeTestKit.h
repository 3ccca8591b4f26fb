#pragma once
// What the ball type tests share: a scratch game directory that is the working directory for
// the test, type files written into it encrypted with the build's data key, a resource manager
// over a loader whose images have settable sizes, and a fresh ball factory and renderer factory.
//
//   BallTypeTest: writeType("Blob", "<ball name=\"Blob\" .../>");
//   factory()->getBallTemplate("Blob"); parse("<ball .../>") runs the root reader alone on a text.
#include "engine/core/Crypto.h"
#include "engine/core/DataKey.h"
#include "engine/core/Image.h"
#include "engine/core/ResourceLoader.h"
#include "engine/core/ResourceManager.h"
#include "engine/core/Sound.h"
#include "engine/core/XmlText.h"
#include "game/balls/BallFactory.h"
#include "game/balls/RendererFactory.h"

#include "tests/support/FakeEnvironment.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestMedia.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <tinyxml.h>
#include <unistd.h>
#include <utility>

class KitLoader : public Tesk::ResourceLoader {
public:
    KitLoader() : ResourceLoader("", "") {}
    bool loadImage(Tesk::Image*) override { return true; }
    bool loadSound(Tesk::Sound*) override { return true; }
    Tesk::Image* createImage(const std::string& path) override {
        auto it = sizes.find(path);
        std::pair<int, int> size = it == sizes.end() ? std::make_pair(16, 16) : it->second;
        return new testmedia::TestImage(this, path, size.first, size.second);
    }
    Tesk::Sound* createSound(const std::string& path) override {
        return new testmedia::TestSound(this, path);
    }

    // Image path -> width, height (16 by 16 otherwise).
    std::map<std::string, std::pair<int, int>> sizes;
};

class BallTypeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mDir.made());
        char* cwd = getcwd(nullptr, 0);
        ASSERT_NE(cwd, nullptr);
        mOldCwd = cwd;
        free(cwd);
        ASSERT_EQ(0, chdir(mDir.path().c_str()));
        mManager = std::make_unique<Tesk::ResourceManager>(&loader, nullptr, "", "");
        env.setResourceManager(mManager.get());
        BallFactory::create();
        RendererFactory::create();
    }
    void TearDown() override {
        RendererFactory::destroy();
        BallFactory::destroy();
        env.setResourceManager(nullptr);
        mManager.reset();
        if (!mOldCwd.empty()) {
            EXPECT_EQ(0, chdir(mOldCwd.c_str()));
        }
    }

    BallFactory* factory() { return BallFactory::instance(); }
    Tesk::ResourceManager* manager() { return mManager.get(); }

    static void writeEncrypted(const std::string& path, const std::string& text) {
        unsigned char* out = nullptr;
        size_t size = 0;
        Tesk::aesEncrypt(Tesk::getBuildDataKey(),
                         reinterpret_cast<const unsigned char*>(text.data()), text.size(), &out,
                         &size);
        writeFile(path, std::string(reinterpret_cast<char*>(out), size));
        delete[] out;
    }

    // The manifest of a type: group "ball_<group>" with the images and sounds the kit types use.
    static std::string manifest(const std::string& group) {
        return "<ResourceManifest><Resources id=\"ball_" + group +
               "\"><SetDefaults path=\"res/balls/" + group +
               "\" idprefix=\"\"/><Image id=\"IMG_BODY\" path=\"body\"/>"
               "<Image id=\"IMG_EYE\" path=\"eye\"/><Image id=\"IMG_PUPIL\" path=\"pupil\"/>"
               "<Sound id=\"SND_SNAP\" path=\"snap\"/></Resources></ResourceManifest>";
    }

    // res/balls/<folder>/balls.xml.bin and resources.xml.bin (manifest(folder) unless given).
    void writeType(const std::string& folder, const std::string& xml,
                   const std::string& manifestText = std::string()) {
        const std::string dir = "res/balls/" + folder;
        std::filesystem::create_directories(dir);
        writeEncrypted(dir + "/balls.xml.bin", xml);
        writeEncrypted(dir + "/resources.xml.bin",
                       manifestText.empty() ? manifest(folder) : manifestText);
    }

    // A loadable moving type named `name` with extra root attributes and children.
    static std::string typeXml(const std::string& name, const std::string& attributes = "",
                               const std::string& children = "") {
        return "<ball name=\"" + name + "\" shape=\"circle,30\" mass=\"10\" " + attributes + ">" +
               children + "</ball>";
    }

    // The root reader alone; `reason` receives the refusal.
    std::unique_ptr<BallTemplate> parse(const std::string& xml, std::string* reason = nullptr) {
        TiXmlDocument document;
        Tesk::parseXmlText(document, xml.data(), xml.size(), TIXML_ENCODING_UTF8);
        EXPECT_FALSE(document.Error()) << document.ErrorDesc();
        std::string ignored;
        if (document.RootElement() == nullptr) {
            return nullptr;
        }
        return factory()->parseBall(document.RootElement(), reason ? reason : &ignored);
    }

    FakeEnvironment env;
    KitLoader loader;

private:
    TempDir mDir{"balltypes"};
    std::string mOldCwd;
    std::unique_ptr<Tesk::ResourceManager> mManager;
};
