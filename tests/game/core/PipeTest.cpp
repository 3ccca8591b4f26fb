/*
 * Follows a pipe from its vertices to what is drawn. A pipe has pieces only while it is in a
 * scene: joining one builds a cap, straights and bends from the vertices and the loaded images,
 * and leaving it clears them. Opening stores the game time, and later ticks use the time passed
 * since then to switch the pieces one after another from the cap down and to set the swell that
 * drawing scales by. The fixture therefore loads the images before a pipe is added, and a pipe
 * leaves its scene before it is deleted.
 */
#include "game/core/Pipe.h"

#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "support/FakeGameServices.h"

#include "game/effects/AnimTestWorld.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>

namespace {

using TeskLib::Vector2;

// The opening time is -1 until the first opening, and only a change from closed to open sets it:
// 3.5 survives both the repeated opening at 7.0 and the closing.
TEST(Pipe, OpeningRemembersTheGameTimeAndReopeningKeepsIt) {
    FakeGameServices game;
    Pipe pipe("NORMAL");
    EXPECT_FALSE(pipe.isOpen());
    EXPECT_FLOAT_EQ(pipe.getOpeningTime(), -1.0f);
    game.setGameTime(3.5f);
    pipe.setOpen(true);
    EXPECT_TRUE(pipe.isOpen());
    EXPECT_FLOAT_EQ(pipe.getOpeningTime(), 3.5f);
    game.setGameTime(7.0f);
    pipe.setOpen(true); // unchanged: the wave is not restarted
    EXPECT_FLOAT_EQ(pipe.getOpeningTime(), 3.5f);
    pipe.setOpen(false);
    EXPECT_FALSE(pipe.isOpen());
    EXPECT_FLOAT_EQ(pipe.getOpeningTime(), 3.5f);
    pipe.setOpen(true);
    EXPECT_FLOAT_EQ(pipe.getOpeningTime(), 7.0f);
}

TEST(Pipe, CopyKeepsTypeVerticesAndOpenState) {
    FakeGameServices game;
    game.setGameTime(2.0f);
    Pipe pipe("ICE");
    pipe.addVertex(Vector2(0.0f, 0.0f));
    pipe.addVertex(Vector2(100.0f, 0.0f));
    pipe.setOpen(true);
    TeskLib::CloneMap map;
    std::unique_ptr<Pipe> copy(pipe.clone(&map));
    EXPECT_EQ(map[&pipe], copy.get());
    EXPECT_EQ(copy->getType(), "ICE");
    EXPECT_EQ(copy->getVertices(), pipe.getVertices());
    EXPECT_TRUE(copy->isOpen());
    EXPECT_FLOAT_EQ(copy->getOpeningTime(), 2.0f);
    EXPECT_FALSE(copy->tick());
    EXPECT_FLOAT_EQ(copy->getDepth(), -1.0f);
}

// A scene and the pipe images of type NORMAL (the straight piece 64 wide), by their ids.
class PipePieces : public ::testing::Test {
protected:
    void SetUp() override {
        std::string manifest = "<m><Resources id='pipe'>";
        // The empty id gives IMAGE_GLOBAL_PIPE_NORMAL, the straight piece. Each image's path is
        // its own id, so that the tests can tell from getPath which image a piece uses.
        for (const char* id :
             {"CAP_OPEN_", "CAP_CLOSED_", "", "BEND_TL_", "BEND_TR_", "BEND_BL_", "BEND_BR_"}) {
            std::string name = std::string("IMAGE_GLOBAL_PIPE_") + id + "NORMAL";
            manifest += "<Image id='" + name + "' path='" + name + "'/>";
        }
        world.loadGroup("res/pipe.resrc", manifest + "</Resources></m>", "pipe");
    }
    // Also runs after a failed ASSERT, when the test has not reached its own clean-up; tests that
    // delete the pipe set the pointer to null to prevent a second delete. The images go last, as
    // the pieces point to them.
    void TearDown() override {
        if (pipe != nullptr) {
            scene.removeObject(pipe);
            delete pipe;
        }
        world.resources->unloadResourceGroup("pipe");
    }

    // The vertices go in before the pipe joins the scene, because that is when its pieces are
    // built. The member is overwritten, so an earlier pipe must have been removed and deleted
    // first.
    Pipe* add(std::initializer_list<Vector2> vertices) {
        pipe = new Pipe("NORMAL");
        for (const Vector2& v : vertices) {
            pipe->addVertex(v);
        }
        scene.addObject(pipe);
        return pipe;
    }

    // "CAP_CLOSED (0,0) -90 1" per piece: image id without prefix and type, position, rotation
    // in degrees, scale x.
    std::string describe() const {
        std::ostringstream out;
        for (const Pipe::Piece& p : pipe->getPieces()) {
            std::string path = p.image != nullptr ? p.image->getPath() : "none";
            // IMAGE_GLOBAL_PIPE_CAP_CLOSED_NORMAL loses its prefix, then its type, which leaves
            // "CAP_CLOSED_", and last the underscore. The straight's id leaves nothing at all and
            // is written as STRAIGHT.
            path = path.substr(std::string("IMAGE_GLOBAL_PIPE_").size());
            path = path.substr(0, path.size() - std::string("NORMAL").size());
            out << (path.empty() ? "STRAIGHT" : path.substr(0, path.size() - 1)) << " ("
                << p.position.x << "," << p.position.y << ") "
                << std::lround(p.rotation * 180.0 / M_PI) << " " << p.scale.x << "; ";
        }
        return out.str();
    }

    animtest::AnimTestWorld world;
    Tesk::Scene scene{"level", false};
    Pipe* pipe = nullptr;
};

// A straight sits at the middle of its stretch, turned 0 degrees when horizontal and 90 when
// vertical, with its length over 64 as scale x: from (0,0) to (128,0) that is (64,0) and 2. The
// cap turns with the direction instead: 0 up, -90 right, 90 left, 180 down.
TEST_F(PipePieces, CapFacesAgainstTheFirstStretchAndStretchesGetStraightsAndBends) {
    struct Case {
        std::initializer_list<Vector2> vertices;
        const char* pieces;
    } cases[] = {
        {{{0, 0}, {128, 0}}, "CAP_CLOSED (0,0) -90 1; STRAIGHT (64,0) 0 2; "},
        {{{0, 0}, {-64, 0}}, "CAP_CLOSED (0,0) 90 1; STRAIGHT (-32,0) 0 1; "},
        {{{0, 0}, {0, 32}}, "CAP_CLOSED (0,0) 0 1; STRAIGHT (0,16) 90 0.5; "},
        {{{0, 0}, {0, -32}}, "CAP_CLOSED (0,0) 180 1; STRAIGHT (0,-16) 90 0.5; "},
        {{{0, 0}, {0, 64}, {128, 64}, {128, 192}},
         "CAP_CLOSED (0,0) 0 1; STRAIGHT (0,32) 90 1; BEND_TL (0,64) 0 1; "
         "STRAIGHT (64,64) 0 2; BEND_BR (128,64) 0 1; STRAIGHT (128,128) 90 2; "},
        // On one line: no corner, no bend.
        {{{0, 0}, {0, 64}, {0, 128}},
         "CAP_CLOSED (0,0) 0 1; STRAIGHT (0,32) 90 1; STRAIGHT (0,96) 90 1; "},
        {{{0, 0}, {64, 0}, {128, 0}},
         "CAP_CLOSED (0,0) -90 1; STRAIGHT (32,0) 0 1; STRAIGHT (96,0) 0 1; "},
        // Too short to be a pipe.
        {{}, ""},
        {{{5, 5}}, ""},
    };
    for (const Case& c : cases) {
        add(c.vertices);
        EXPECT_EQ(describe(), c.pieces);
        scene.removeObject(pipe);
        EXPECT_TRUE(pipe->getPieces().empty());
        delete pipe;
        pipe = nullptr;
    }
}

// The two arms at the corner decide the bend, not the direction of travel: up then right and left
// then down both leave arms to the right and below, so both give TL.
TEST_F(PipePieces, BendIsTheCornerThePipeTurnsAround) {
    struct Case {
        Vector2 a, b, c;
        const char* bend;
    } cases[] = {
        // Vertical first stretch (world y up).
        {{0, 0}, {0, 64}, {64, 64}, "TL"},  // up, then right
        {{0, 64}, {0, 0}, {64, 0}, "BL"},   // down, then right
        {{0, 0}, {0, 64}, {-64, 64}, "TR"}, // up, then left
        {{0, 64}, {0, 0}, {-64, 0}, "BR"},  // down, then left
        // Horizontal first stretch.
        {{0, 0}, {64, 0}, {64, 64}, "BR"},  // right, then up
        {{0, 0}, {64, 0}, {64, -64}, "TR"}, // right, then down
        {{64, 0}, {0, 0}, {0, 64}, "BL"},   // left, then up
        {{64, 0}, {0, 0}, {0, -64}, "TL"},  // left, then down
    };
    for (const Case& c : cases) {
        add({c.a, c.b, c.c});
        // Cap, straight, bend, straight: the bend is at index 2.
        ASSERT_EQ(pipe->getPieces().size(), 4u);
        const Pipe::Piece& bend = pipe->getPieces()[2];
        EXPECT_EQ(bend.image->getPath(),
                  std::string("IMAGE_GLOBAL_PIPE_BEND_") + c.bend + "_NORMAL");
        EXPECT_EQ(bend.position, c.b);
        EXPECT_TRUE(bend.rigid);
        scene.removeObject(pipe);
        delete pipe;
        pipe = nullptr;
    }
}

TEST_F(PipePieces, ClosedPipeRestsAndTheOpeningPassesDownOnePieceAtATime) {
    add({{0, 0}, {0, 64}, {128, 64}, {128, 192}, {256, 192}});
    const std::vector<Pipe::Piece>& pieces = pipe->getPieces();
    // One cap, four straights and the three bends between them.
    ASSERT_EQ(pieces.size(), 8u);
    world.game.setGameTime(10.0f);
    pipe->tick();
    for (size_t i = 0; i < pieces.size(); ++i) {
        EXPECT_FALSE(pieces[i].shownOpen);
        EXPECT_FLOAT_EQ(pieces[i].swell, i == 0 ? 0.77f : 1.1f) << i;
    }

    // Opened during an update: the cap and the first straight switch at that update's tick.
    pipe->setOpen(true);
    // No time has passed since the opening, so piece 1 has phase -0.3, inside the window given
    // below, and piece 2 has -0.6, outside it.
    pipe->tick();
    EXPECT_TRUE(pieces[0].shownOpen);
    EXPECT_EQ(pieces[0].image->getPath(), "IMAGE_GLOBAL_PIPE_CAP_OPEN_NORMAL");
    EXPECT_TRUE(pieces[1].shownOpen);
    EXPECT_FALSE(pieces[2].shownOpen);

    // Every later piece after the one before it: piece i when its phase, 0.3 i behind, comes
    // within the switching window (|f - 1.1| < 0.01 is |phase| < 0.5226); 0.22 a update.
    std::vector<int> switchedAt(pieces.size(), 0);
    for (int update = 1; update <= 60; ++update) {
        world.game.setGameTime(10.0f + update * 0.02f);
        pipe->tick();
        for (size_t i = 2; i < pieces.size(); ++i) {
            if (pieces[i].shownOpen && switchedAt[i] == 0) {
                switchedAt[i] = update;
                EXPECT_TRUE(pieces[i - 1].shownOpen);
            }
        }
    }
    for (size_t i = 2; i < pieces.size(); ++i) {
        EXPECT_GE(switchedAt[i], switchedAt[i - 1]) << i;
        // Piece 7 should switch at (2.1 - 0.5226) / 0.22 = 7.17, which is update 8, the next whole
        // one; the tolerance of 1 covers this rounding up.
        EXPECT_NEAR(switchedAt[i], (0.3 * i - 0.5226) / 0.22, 1.0) << i;
    }
    // Open pieces swell between 1.1 and 1.25, the wave lagging down the pipe.
    for (size_t i = 1; i < pieces.size(); ++i) {
        EXPECT_GE(pieces[i].swell, 1.1f);
        EXPECT_LE(pieces[i].swell, 1.25f);
    }

    // Closing passes down the same way, and the cap closes first.
    pipe->setOpen(false);
    int closedAll = 0;
    // The clock runs on from update 60. If the last piece has not closed by update 200, closedAll
    // stays 0 and the check after the loop fails.
    for (int update = 61; update <= 200 && closedAll == 0; ++update) {
        world.game.setGameTime(10.0f + update * 0.02f);
        pipe->tick();
        for (size_t i = 1; i < pieces.size(); ++i) {
            if (!pieces[i].shownOpen) {
                EXPECT_FALSE(pieces[i - 1].shownOpen) << i;
            }
        }
        // As a closed piece has only closed ones before it, the last piece closing means the whole
        // pipe is closed.
        if (!pieces.back().shownOpen) {
            closedAll = update;
        }
    }
    EXPECT_GT(closedAll, 0);
    EXPECT_EQ(pieces[0].image->getPath(), "IMAGE_GLOBAL_PIPE_CAP_CLOSED_NORMAL");
    EXPECT_FLOAT_EQ(pieces[0].swell, 0.77f);
}

TEST_F(PipePieces, DrawsStraightsStretchedThenCapAndBendsOverThem) {
    add({{0, 0}, {0, 128}, {64, 128}});
    world.game.setGameTime(0.0f);
    pipe->tick();
    Tesk::Camera* camera = scene.getCamera();
    float k = camera->getScale();
    world.graphics.clear();
    pipe->draw(&world.graphics, camera);
    // The pieces are listed as cap, straight, bend, straight, but both straights are drawn first
    // so that the cap and the bend lie over them.
    EXPECT_EQ(world.graphics.texts("drawImage"),
              (std::vector<std::string>{"drawImage(IMAGE_GLOBAL_PIPE_NORMAL)",
                                        "drawImage(IMAGE_GLOBAL_PIPE_NORMAL)",
                                        "drawImage(IMAGE_GLOBAL_PIPE_CAP_CLOSED_NORMAL)",
                                        "drawImage(IMAGE_GLOBAL_PIPE_BEND_TL_NORMAL)"}));
    EXPECT_EQ(world.graphics.getTransformDepth(), 0);
    std::vector<const RecordingGraphics::Call*> draws = world.graphics.named("drawImage");

    // The vertical straight from (0,0) to (0,128): the image's end (32, 0) lies at the stretch's
    // end on screen, its edge (0, 16) 1.1 x 16 pixels to the side.
    Vector2 mid = camera->worldToScreen(Vector2(0, 64), 0.0f);
    Vector2 end = camera->worldToScreen(Vector2(0, 128), 0.0f);
    auto p = draws[0]->transform.apply(0, 0);
    EXPECT_NEAR(p.first, mid.x, 1e-3);
    EXPECT_NEAR(p.second, mid.y, 1e-3);
    // Half the 64 wide image, stretched by 128 / 64 = 2, covers 64 units, the distance from the
    // middle to the end. The sideways check below shows that the thickness gets the swell but not
    // the stretch.
    p = draws[0]->transform.apply(32, 0);
    EXPECT_NEAR(std::fabs(p.second - mid.y), std::fabs(end.y - mid.y), 1e-2);
    EXPECT_NEAR(p.first, mid.x, 1e-2);
    p = draws[0]->transform.apply(0, 16);
    EXPECT_NEAR(std::fabs(p.first - mid.x), 16 * 1.1f * k, 1e-2);

    // The cap: uniform swell 0.77, no turn for a pipe going up.
    Vector2 mouth = camera->worldToScreen(Vector2(0, 0), 0.0f);
    p = draws[2]->transform.apply(10, 10);
    EXPECT_NEAR(p.first, mouth.x + 10 * 0.77f * k, 1e-2);
    EXPECT_NEAR(p.second, mouth.y + 10 * 0.77f * k, 1e-2);
}

TEST_F(PipePieces, CopyRebuildsItsPiecesInItsOwnScene) {
    add({{0, 0}, {64, 0}, {64, 64}});
    TeskLib::CloneMap map;
    std::unique_ptr<Pipe> copy(pipe->clone(&map));
    EXPECT_TRUE(copy->getPieces().empty());
    Tesk::Scene other("copy", false);
    // The unique_ptr goes on owning the copy, so it is taken out again below before either is
    // destroyed.
    other.addObject(copy.get());
    EXPECT_EQ(copy->getPieces().size(), pipe->getPieces().size());
    other.removeObject(copy.get());
}

} // namespace
