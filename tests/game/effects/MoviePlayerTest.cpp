// The movie player step: lazy loading with the clock paused, registration, playing, ending,
// skipping and unregistering on every path.
#include "game/effects/MoviePlayer.h"
#include "MovieTestKit.h"
#include "game/effects/Movie.h"
#include "game/effects/MovieFactory.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace animtest;

// Pauses the clock the way the environment does, and remembers whether a movie was loaded
// while it stood.
class MoviePlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        MovieFactory::create();
        installMovie(world, "Intro", twoActorMovie("Intro", "HELLO")); // 4 s
        world.game.setControllingMouse(0);
    }
    void TearDown() override { MovieFactory::destroy(); }

    bool registered(MoviePlayer* player) {
        const auto& list = world.game.moviePlayers();
        return std::find(list.begin(), list.end(), player) != list.end();
    }
    // Draws frames 1, 2, ... at 50 frames per second after `from` until the player's next tick
    // reports the end (or `limit` frames); returns how many frames it drew.
    int playOut(MoviePlayer& player, float from, int limit = 1000) {
        int frames = 0;
        while (frames < limit) {
            ++frames;
            player.draw(&world.graphics, from + float(frames) / 50.0f, 1.0f, 0.0f, 0.0f);
            if (player.tick()) {
                break;
            }
        }
        return frames;
    }

    AnimTestWorld world;
};

TEST_F(MoviePlayerTest, LoadsOnTheFirstTickPlaysAndEnds) {
    MoviePlayer player("Intro", nullptr, false, false, false);
    EXPECT_TRUE(player.isFirstTick());
    EXPECT_FALSE(MovieFactory::instance()->isLoaded("Intro"));
    EXPECT_FALSE(player.tick());
    EXPECT_FALSE(player.isFirstTick());
    ASSERT_NE(player.getMovie(), nullptr);
    EXPECT_EQ(world.env.pauseCount(), 0); // paused for the load, resumed after
    EXPECT_TRUE(registered(&player));

    // The first draw starts the clock; the sound at 0 plays at the second draw.
    player.draw(&world.graphics, 8.0f, 1.0f, 0.0f, 0.0f);
    EXPECT_TRUE(world.sounds.played.empty());
    EXPECT_FALSE(player.tick());
    const int frames = playOut(player, 8.0f);
    EXPECT_EQ(world.sounds.played, (std::vector<std::string>{"res/movie/Intro/pop"}));
    // 4 s at 50 frames a second: frame 200 is at 4 s, frame 201 past it ends the movie, and
    // the tick after that draw reports it.
    EXPECT_EQ(frames, 201);
    EXPECT_TRUE(player.hasEnded());
    EXPECT_FALSE(registered(&player));
    EXPECT_TRUE(player.tick());
}

TEST_F(MoviePlayerTest, TheLastFrameIsDrawnAtExactlyTheLength) {
    MoviePlayer player("Intro", nullptr, false, false, false);
    player.tick();
    player.draw(&world.graphics, 0.0f, 1.0f, 0.0f, 0.0f);
    world.graphics.clear();
    player.draw(&world.graphics, 4.5f, 1.0f, 0.0f, 0.0f);
    // The text actor's translate from (0, 0) at 0 s to (40, 0) at 4 s: drawn at 4 s.
    // The image actor's place, then the text actor's animation, its place and its label's.
    ASSERT_EQ(world.graphics.count("preTranslate"), 4);
    EXPECT_EQ(world.graphics.texts("preTranslate")[1], "preTranslate(40, 0)");
    EXPECT_TRUE(player.hasEnded());
}

TEST_F(MoviePlayerTest, ALoopingPlayerWrapsUntilCancelled) {
    MoviePlayer player("Intro", nullptr, true, false, false);
    player.setLoop(true);
    player.tick();
    EXPECT_EQ(playOut(player, 100.0f, 600), 600);
    EXPECT_FALSE(player.hasEnded());
    // Started at the first draw, 100.02: 8.98 s later is 0.98 s into the third round.
    EXPECT_NEAR(player.getMovieTime(109.0f), 0.98f, 1e-3);
    player.cancel();
    EXPECT_FALSE(registered(&player));
    EXPECT_TRUE(player.tick());
}

TEST_F(MoviePlayerTest, AZeroLengthMovieEndsUnlessItLoops) {
    installMovie(world, "Blink",
                 "<movie><actor type='image' image='IMAGE_Blink_A'>"
                 "<track type='scale'><key time='0'/></track></actor></movie>");
    MoviePlayer once("Blink", nullptr, false, false, false);
    once.tick();
    EXPECT_EQ(playOut(once, 0.0f), 2);
    MoviePlayer looping("Blink", nullptr, false, false, false);
    looping.setLoop(true);
    looping.tick();
    EXPECT_EQ(looping.getMovieTime(123.0f), 0.0f);
    EXPECT_EQ(playOut(looping, 0.0f, 50), 50);
}

TEST_F(MoviePlayerTest, TheControllingMouseSkipsASkippablePlayer) {
    world.mice[1]->setConnected(true);
    MoviePlayer player("Intro", nullptr, false, false, true);
    MoviePlayer steady("Intro", nullptr, false, false, false);
    player.tick();
    steady.tick();
    world.mice[1]->buttonDown(Tesk::Mouse::BUTTON_LEFT, 1);
    EXPECT_FALSE(player.isCancelled());
    // Presses count even while the mouse's buttons are off for the game.
    world.mice[0]->setButtonsEnabled(false);
    world.mice[0]->buttonDown(Tesk::Mouse::BUTTON_RIGHT, 1);
    EXPECT_TRUE(player.isCancelled());
    EXPECT_FALSE(steady.isCancelled());
    EXPECT_FALSE(registered(&player));
    EXPECT_TRUE(player.tick());
    // Unregistered from the mouse: another press reaches nothing.
    world.mice[0]->buttonDown(Tesk::Mouse::BUTTON_LEFT, 1);
}

TEST_F(MoviePlayerTest, WithoutAControllingMouseNothingSkips) {
    world.game.setControllingMouse(-1);
    MoviePlayer player("Intro", nullptr, false, false, true);
    EXPECT_FALSE(player.tick());
    EXPECT_FALSE(player.isSkippable());
    world.mice[0]->buttonDown(Tesk::Mouse::BUTTON_LEFT, 1);
    EXPECT_FALSE(player.isCancelled());
}

TEST_F(MoviePlayerTest, CancelBeforeTheFirstTickLeavesTheModelAlone) {
    MoviePlayer player("Intro", nullptr, false, false, true);
    player.cancel();
    EXPECT_TRUE(player.tick());
    EXPECT_TRUE(world.game.moviePlayers().empty());
    EXPECT_FALSE(MovieFactory::instance()->isLoaded("Intro"));
}

TEST_F(MoviePlayerTest, DeletingARegisteredPlayerUnregistersIt) {
    auto* player = new MoviePlayer("Intro", nullptr, false, true, true);
    player->tick();
    ASSERT_TRUE(registered(player));
    delete player;
    EXPECT_TRUE(world.game.moviePlayers().empty());
    EXPECT_FALSE(MovieFactory::instance()->isLoaded("Intro")); // its copy went with it
    world.mice[0]->buttonDown(Tesk::Mouse::BUTTON_LEFT, 1);    // nobody listens any more
}

TEST_F(MoviePlayerTest, AMovieThatCannotLoadFinishesAtOnce) {
    MoviePlayer missing("Nowhere", nullptr, false, false, true);
    EXPECT_TRUE(missing.tick());
    EXPECT_TRUE(missing.isStopped());
    EXPECT_TRUE(world.game.moviePlayers().empty());
    missing.draw(&world.graphics, 1.0f, 1.0f, 0.0f, 0.0f);
    EXPECT_EQ(world.graphics.calls().size(), 0u);

    MoviePlayer nothing("", nullptr, false, false, false);
    EXPECT_TRUE(nothing.tick());
    EXPECT_TRUE(nothing.isFirstTick()); // never registered
}

TEST_F(MoviePlayerTest, AHandedInMovieIsPlayedAndDeletedByThePlayer) {
    std::unique_ptr<Movie> handed = MovieFactory::instance()->getMovie("Intro", nullptr);
    Movie* movie = handed.get();
    {
        MoviePlayer player("", std::move(handed), true, false, false);
        EXPECT_FALSE(player.tick());
        EXPECT_EQ(player.getMovie(), movie);
        EXPECT_EQ(world.env.pauseCount(), 0);
    }
    EXPECT_FALSE(MovieFactory::instance()->isLoaded("Intro"));
}

TEST_F(MoviePlayerTest, Chapter5EndStaysLoadedAfterItsPlayer) {
    installMovie(world, "Chapter5End", twoActorMovie("Chapter5End", "END"));
    installMovie(world, "credits", twoActorMovie("credits", "THANKS"));
    {
        MoviePlayer player("Chapter5End", nullptr, false, false, false);
        player.tick();
        EXPECT_EQ(MovieFactory::instance()->getRefCount("Chapter5End"), 2);
    }
    EXPECT_TRUE(MovieFactory::instance()->isLoaded("Chapter5End"));
    EXPECT_EQ(MovieFactory::instance()->getRefCount("Chapter5End"), 1);
}

} // namespace
