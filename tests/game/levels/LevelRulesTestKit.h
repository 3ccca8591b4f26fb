#pragma once
// What the tests of the level's contact, death, whistle and quake rules share: the level objects'
// test world with the global sounds those rules play, a physics scene bound to a level model,
// and makers of balls, strands and geometry bodies.
#include "engine/scene/Scene.h"
#include "game/balls/BallTemplate.h"
#include "game/balls/NolpBall.h"
#include "game/balls/NolpStrand.h"
#include "game/levels/LevelModel.h"
#include "game/levels/SceneFactory.h"
#include "physics/World.h"

#include "game/balls/BallTestKit.h"
#include "LevelObjectTestKit.h"

#include <memory>
#include <string>

namespace rulestest {

class LevelRulesTest : public levelobjtest::LevelObjectTest {
protected:
    void SetUp() override {
        LevelObjectTest::SetUp();
        std::string manifest = "<m><Resources id='rulesounds'>";
        for (const char* id : {"SOUND_GLOBAL_WHISTLE_0", "SOUND_GLOBAL_WHISTLE_1",
                               "SOUND_GLOBAL_WHISTLE_2", "SOUND_GLOBAL_WHISTLE_3",
                               "SOUND_GLOBAL_EARTHQUAKE", "SOUND_GLOBAL_SHATTER",
                               "SOUND_BALL_DEATH", "SOUND_BALL_DETONATE"}) {
            manifest += std::string("<Sound id='") + id + "' path='" + id + "'/>";
        }
        world.loadGroup("res/rulesounds.resrc", manifest + "</Resources></m>", "rulesounds");
        scene.reset(new Tesk::Scene("level", true));
        level.reset(new LevelModel());
        level->setScene(scene.get());
    }
    void TearDown() override {
        level.reset();
        for (PhysTesk::Body* body : loose) {
            delete body;
        }
        loose.clear();
        scene.reset(); // its world deletes the bodies in it
        world.resources->unloadResourceGroup("rulesounds");
        LevelObjectTest::TearDown();
    }

    // A type 20 wide, mass 10, with strands (so its balls can be built on); it lives as long as
    // the fixture, after the level and its balls.
    BallTemplate* ballType(const char* name = "Blob") {
        types.push_back(balltest::springType(name));
        types.back()->shapeWidth = 20;
        types.back()->shapeHeight = 20;
        return types.back().get();
    }
    // The type plays the sound (of the test group) for the event.
    void giveSound(BallTemplate* type, int event, const char* id) {
        type->sounds[event] = {id};
        type->soundTable[event][0] = world.resources->getSound(id);
    }
    // A ball of the level (the level deletes it).
    NolpBall* addBall(const BallTemplate* type, float x, float y) {
        NolpBall* b = new NolpBall("", type);
        b->setPosition(x, y);
        level->addBall(b);
        return b;
    }
    NolpStrand* addStrand(const BallTemplate* type, NolpBall* a, NolpBall* b) {
        NolpStrand* s = new NolpStrand(type, a, b);
        level->addStrand(s);
        return s;
    }
    // Level geometry with the tags (name=value pairs; a bare name has the value "true"), a box
    // of the size at (x, y); in the scene's world (which deletes it) unless told otherwise.
    PhysTesk::Body* addGeometry(float x, float y, float w, float h, bool isStatic,
                                std::initializer_list<std::pair<const char*, const char*>> tags,
                                bool inWorld = true) {
        PhysTesk::Body* body = new PhysTesk::Body("", 1);
        for (const auto& tag : tags) {
            body->setProperty(tag.first, tag.second);
        }
        
        body->setIsStatic(isStatic);
        body->setCategoryBits(isStatic ? 32 : 128);
        body->setCollideBits(isStatic ? 155 : 187);
        body->addRectangleGeom(w, h, 1.0f, 10.0f, 0.0f, 0.0f, 0.0f);
        body->setPosition(x, y);
        if (inWorld) {
            EXPECT_TRUE(scene->getWorld()->add(body));
        } else {
            loose.push_back(body);
        }
        return body;
    }
    int played(const std::string& id) const {
        int n = 0;
        for (const std::string& path : world.sounds.played) {
            n += path.find(id) != std::string::npos ? 1 : 0;
        }
        return n;
    }

    balltest::FactoryScope factories;
    std::vector<std::unique_ptr<BallTemplate>> types;
    std::unique_ptr<Tesk::Scene> scene;
    std::unique_ptr<LevelModel> level;
    std::vector<PhysTesk::Body*> loose;
};

} // namespace rulestest
