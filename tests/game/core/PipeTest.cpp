#include "game/core/Pipe.h"

#include "support/FakeGameServices.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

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
    pipe.addVertex(TeskLib::Vector2(0.0f, 0.0f));
    pipe.addVertex(TeskLib::Vector2(100.0f, 0.0f));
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

} // namespace
