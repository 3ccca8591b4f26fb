#pragma once
// Shared set-up of the level object tests (counter, exit pointer, sign posts, loading screen):
// the effects' test world (fake environment, 800 by 600 recording renderer, real resource
// manager over stand-in images, fake game services) with a fake current level, the string
// table the objects read and a group "levelobj" of the fonts and images they name. The test
// font's glyphs are 10 pixels wide (the blank 5) and 20 high; images are 64 by 32 unless sized
// with world.setImageSize before SetUp.
#include "support/FakeLevelServices.h"

#include "game/effects/AnimTestWorld.h"

#include <gtest/gtest.h>
#include <string>

namespace levelobjtest {

class LevelObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        world.storage.addFile("properties/text.xml",
                              "<strings><string id='LABEL_OF' text='of'/>"
                              "<string id='LABEL_COLLECTED' text='collected'/>"
                              "<string id='LABEL_LABEL' text='Loading'/>"
                              "<string id='LOADING_TEXT' text='" +
                                  loadingText + "'/></strings>");
        world.reloadResources();
        world.addFont("fonts/test");
        std::string manifest = "<m><Resources id='levelobj'>";
        for (const char* id : {"FONT_OUTLINE_26", "FONT_OUTLINE_18", "FONT_LOADING"}) {
            manifest += std::string("<Font id='") + id + "' path='fonts/test'/>";
        }
        for (const char* id :
             {"IMAGE_GLOBAL_EXIT_POINTER", "IMAGE_GLOBAL_BLACK_SQUARE_10", "IMAGE_SIGN"}) {
            manifest += std::string("<Image id='") + id + "' path='" + id + "'/>";
        }
        world.loadGroup("res/levelobj.resrc", manifest + "</Resources></m>", "levelobj");
        world.game.setCurrentLevelModel(&level);
    }
    void TearDown() override { world.resources->unloadResourceGroup("levelobj"); }

    std::string loadingText = "one, two ,three";
    animtest::AnimTestWorld world;
    FakeLevelServices level;
};

} // namespace levelobjtest
