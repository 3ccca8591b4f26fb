#pragma once
// What the level model and level file tests share: the level objects' test world (fonts, strings
// and images the counter, pointer and sign posts name; "LOADING_TEXT" is Hello|there), a scratch
// working directory with three small ball types (Plain without a strand, Stringy and Ropey with
// one) and a fresh ball factory and level registry.
#include "game/balls/BallFactory.h"
#include "game/balls/RendererFactory.h"
#include "game/levels/LevelFactory.h"
#include "support/TempDir.h"

#include "game/levels/LevelObjectTestKit.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace leveltest {

class LevelTest : public levelobjtest::LevelObjectTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(mDir.made());
        char* cwd = getcwd(nullptr, 0);
        ASSERT_NE(nullptr, cwd);
        mOldCwd = cwd;
        free(cwd);
        ASSERT_EQ(0, chdir(mDir.path().c_str()));
        loadingText = "Hello|there";
        LevelObjectTest::SetUp();
        writeType("Plain", "");
        writeType("Stringy", "<strand type='spring' image='IMG' inactiveimage='IMG'/>");
        writeType("Ropey", "<strand type='spring' image='IMG' inactiveimage='IMG'/>");
        BallFactory::create();
        RendererFactory::create();
        LevelFactory::create();
    }
    void TearDown() override {
        LevelFactory::destroy();
        RendererFactory::destroy();
        BallFactory::destroy();
        LevelObjectTest::TearDown();
        if (!mOldCwd.empty()) {
            EXPECT_EQ(0, chdir(mOldCwd.c_str()));
        }
    }

    // A type file (plain text: the test world has no data key) and its manifest in storage.
    void writeType(const std::string& name, const std::string& children) {
        const std::string folder = "res/balls/" + name;
        std::filesystem::create_directories(folder);
        FILE* file = std::fopen((folder + "/balls.xml.bin").c_str(), "wb");
        ASSERT_NE(nullptr, file);
        const std::string xml = "<ball name='" + name + "' shape='circle,20' mass='10'>" +
                                children + "</ball>";
        std::fwrite(xml.data(), 1, xml.size(), file);
        std::fclose(file);
        world.storage.addFile(folder + "/resources.xml",
                              "<m><Resources id='ball_" + name + "'><SetDefaults path='" +
                                  folder + "' idprefix=''/><Image id='IMG' path='img'/>"
                                           "</Resources></m>");
    }

private:
    TempDir mDir{"levels"};
    std::string mOldCwd;
};

} // namespace leveltest
