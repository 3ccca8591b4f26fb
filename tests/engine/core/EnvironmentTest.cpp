#include "engine/core/Environment.h"
#include "engine/core/Game.h"
#include "engine/core/ResourceManager.h"
#include "engine/core/SoundPlayer.h"
#include "engine/lib/LogLine.h"
#include "support/FakeEnvironment.h"
#include "support/RecordingGraphics.h"
#include "support/TestAssert.h"
#include "support/TestMedia.h"

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Writes each notice as a short text, such as "+2" for mouse 2 connected and "-3" for mouse 3
// gone, so one vector comparison covers kind, id and order.
struct MouseRecordingGame : Tesk::Game {
    std::vector<std::string> calls;
    void update() override {}
    void draw(Tesk::Graphics*) override {}
    void resize(int, int, int, int) override {}
    void fullScreenToggled(bool windowed) override {
        calls.push_back(windowed ? "windowed" : "full");
    }
    void mouseConnected(int id) override { calls.push_back("+" + std::to_string(id)); }
    void mouseDisconnected(int id) override { calls.push_back("-" + std::to_string(id)); }
    void mute() override {}
    void unmute() override {}
};

// Notes a null sound in its own words, because a failed lookup is passed on to the player as null.
// The loop flag prints as 0 or 1 and the volume with six decimals.
struct RecordingSoundPlayer : testmedia::QuietSoundPlayer {
    std::vector<std::string> calls;
    void play(Tesk::Sound* sound, bool loop, float volume) override {
        calls.push_back(sound == nullptr
                            ? "play null"
                            : "play " + std::to_string(loop) + " " + std::to_string(volume));
    }
    void stop(Tesk::Sound* sound) override { calls.push_back(sound ? "stop" : "stop null"); }
};

// Reads the file from its start through the same handle the log writes to. C requires a flush or a
// reposition between writing and reading, and rewind also moves back to the first line.
std::string readAll(FILE* file) {
    std::fflush(file);
    std::rewind(file);
    std::string text;
    char buffer[256];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, n);
    }
    return text;
}

} // namespace

TEST(Environment, FakeInstallsItselfAndRestoresThePrevious) {
    FakeEnvironment outer;
    {
        FakeEnvironment inner;
        // The inner fake hides the outer one until its block ends; the check after the block sees
        // the outer one again.
        EXPECT_EQ(Tesk::Environment::instance(), &inner);
    }
    EXPECT_EQ(Tesk::Environment::instance(), &outer);
}

TEST(Environment, LogWithoutFileWritesNothingButTheFakeRecords) {
    FakeEnvironment env;
    TeskLib::logLine("value %d\n", 7);
    EXPECT_EQ(env.logText(), "value 7\n");
}

TEST(Environment, LogPrefixesTheUnpausedTimeAndFlushes) {
    FakeEnvironment env;
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    env.setLogFile(file);
    env.setTimeMs(1234);
    TeskLib::logLine("first\n");
    env.setTimeMs(20);
    TeskLib::logLine("%s %d\n", "second", 2);
    // The time is in seconds with two decimals, so 1234 ms shows as 1.23 and 20 ms as 0.02. The
    // clock may go back between lines; the log prints what it is given.
    EXPECT_EQ(readAll(file), "[t=1.23] first\n[t=0.02] second 2\n");
    EXPECT_FLOAT_EQ(env.getTime(), 0.02f);
}

TEST(Environment, LogLongerThanTheStackBufferIsWhole) {
    FakeEnvironment env;
    std::string longText(5000, 'x');
    TeskLib::logLine("%s\n", longText.c_str());
    EXPECT_EQ(env.logText(), longText + "\n");
}

TEST(Environment, LinesFromSeveralThreadsNeverInterleave) {
    FakeEnvironment env;
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    env.setLogFile(file);
    const std::string a(300, 'a'), b(300, 'b');
    // Both threads log 200 lines of one repeated letter, so a mixed line can be recognised by its
    // content.
    auto writer = [](const std::string& text) {
        for (int i = 0; i < 200; ++i) {
            TeskLib::logLine("%s\n", text.c_str());
        }
    };
    std::thread ta(writer, a), tb(writer, b);
    ta.join();
    tb.join();
    std::string all = readAll(file);
    size_t start = 0;
    int lines = 0;
    while (start < all.size()) {
        size_t end = all.find('\n', start);
        // Text after the last newline would mean a line lost its end.
        ASSERT_NE(end, std::string::npos);
        std::string line = all.substr(start, end - start);
        // Cuts off the "[t=...] " prefix. What is left must be 300 equal letters from a single
        // thread.
        std::string body = line.substr(line.find("] ") + 2);
        EXPECT_TRUE(body == a || body == b) << line.substr(0, 40);
        start = end + 1;
        ++lines;
    }
    // Two threads with 200 lines each: the count catches lines that were lost or joined.
    EXPECT_EQ(lines, 400);
}

TEST(Environment, SprintfIsBoundedAndReportsTheFullLength) {
    FakeEnvironment env;
    char buffer[5];
    // Returns the length the whole text needs, as snprintf does, while the five bytes hold four
    // characters and the closing zero.
    EXPECT_EQ(env.sprintf(buffer, sizeof buffer, "%s", "abcdefgh"), 8);
    EXPECT_STREQ(buffer, "abcd");
}

TEST(Environment, CompareIgnoreCaseFollowsAsciiCase) {
    FakeEnvironment env;
    EXPECT_EQ(env.compareIgnoreCase("Balls.XML", "balls.xml"), 0);
    // Tells folding from plain byte order: as bytes, 'a' (97) comes after 'B' (66), but without
    // case it comes before.
    EXPECT_LT(env.compareIgnoreCase("a", "B"), 0);
    EXPECT_GT(env.compareIgnoreCase("c", "B"), 0);
}

TEST(Environment, MouseNoticesReachTheGameOnlyWhenOneIsSet) {
    FakeEnvironment env;
    MouseRecordingGame game;
    Tesk::Environment::notifyMouseConnected(1); // no game yet: nothing happens
    // The game gets notices from init until destroy, so of the four sent only those for mice 2 and
    // 3 are recorded.
    env.init(&game, 800, 600, "t", nullptr);
    Tesk::Environment::notifyMouseConnected(2);
    Tesk::Environment::notifyMouseDisconnected(3);
    env.destroy();
    Tesk::Environment::notifyMouseConnected(0);
    EXPECT_EQ(game.calls, (std::vector<std::string>{"+2", "-3"}));
}

TEST(Environment, ScreenshotIsLoggedAsNotImplemented) {
    FakeEnvironment env;
    env.saveScreenshot("shot.png");
    EXPECT_EQ(env.logText(), "Saving screenshot to file \"shot.png\" -- NOT IMPLEMENTED\n");
}

TEST(Environment, PreconditionsAreChecked) {
    ZV_REQUIRE_ASSERTS();
    FakeEnvironment env;
    [[maybe_unused]] char buffer[4]; // only used where assertions are compiled in
    ZV_EXPECT_ASSERT(env.sprintf(buffer, 0, "x"));
    // Index 3 is in range and merely has no mouse, which gives null; index 4 is out of range and
    // asserts.
    EXPECT_EQ(env.getMouse(3), nullptr);
    ZV_EXPECT_ASSERT(env.getMouse(4));
    ZV_EXPECT_ASSERT(env.getKeyboard(1));
}

TEST(Environment, ImageOrDefaultWithANullIdIsNullAndAnUnknownIdTheFallback) {
    FakeEnvironment env;
    Tesk::ResourceManager resources(nullptr, nullptr, "", "");
    env.setResourceManager(&resources);
    int dummy = 0;
    // Only the address is compared, so a local int can stand in for an image as long as nothing
    // reads through the pointer.
    Tesk::Image* fallback = reinterpret_cast<Tesk::Image*>(&dummy);
    // A null id means that no image is wanted, so the fallback is not used. The cast picks the
    // const char* overload; a null std::string could not be built.
    EXPECT_EQ(Tesk::Environment::getImageOrDefault(static_cast<const char*>(nullptr), fallback),
              nullptr);
    EXPECT_EQ(Tesk::Environment::getImageOrDefault("IMAGE_NONE", fallback), fallback);
    EXPECT_EQ(Tesk::Environment::getImageOrDefault(std::string("IMAGE_NONE"), fallback), fallback);
    EXPECT_EQ(Tesk::Environment::getImage("IMAGE_NONE"), nullptr);
    EXPECT_TRUE(env.logContains("image with id IMAGE_NONE not found"));
}

TEST(Environment, SoundsReachThePlayerAndUnknownIdsReachItAsNull) {
    FakeEnvironment env;
    Tesk::ResourceManager resources(nullptr, nullptr, "", "");
    RecordingSoundPlayer player;
    env.setResourceManager(&resources);
    env.setSoundPlayer(&player);
    int dummy = 0;
    // Again just an address: the recording player checks it for null and does not read it.
    Tesk::Sound* sound = reinterpret_cast<Tesk::Sound*>(&dummy);
    Tesk::Environment::playSound(sound, true, 0.5f);
    Tesk::Environment::stopSound(sound);
    // An id that is not found still leads to a call with null, for stopping as well as playing,
    // instead of being dropped on the way.
    Tesk::Environment::playSound("SOUND_NONE", false, 1.0f);
    Tesk::Environment::stopSound("SOUND_NONE");
    // The player warns about the missing sound.
    EXPECT_EQ(player.calls,
              (std::vector<std::string>{"play 1 0.500000", "stop", "play null", "stop null"}));
}

TEST(Environment, ScreenSizeIsTheRenderersVirtualSize) {
    FakeEnvironment env;
    RecordingGraphics graphics(1024, 600);
    env.setGraphics(&graphics);
    EXPECT_EQ(Tesk::Environment::getScreenWidth(), 1024);
    EXPECT_EQ(Tesk::Environment::getScreenHeight(), 600);
}

TEST(Environment, ErrorMessageGoesToStandardOutput) {
    FakeEnvironment env;
    // Capturing has to start before the message is printed.
    testing::internal::CaptureStdout();
    env.showErrorMessage("disk full");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR: disk full\n");
}

TEST(Environment, ReplacingTheLogFileClosesTheOldOneButNotTheStandardStreams) {
    FakeEnvironment env;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // The pipe makes closing visible: read gives 0 only once the writing end is closed. If the
    // environment kept the old file open, the read below would block.
    FILE* first = fdopen(fds[1], "w");
    ASSERT_NE(first, nullptr);
    env.setLogFile(first);
    env.setLogFile(stderr); // closes the pipe's writing end: the reader sees its end
    char byte;
    EXPECT_EQ(read(fds[0], &byte, 1), 0);
    close(fds[0]);
    env.setLogFile(nullptr); // leaves stderr open
    // F_GETFD gives -1 for a closed descriptor, so another value proves that stderr is still open.
    EXPECT_NE(fcntl(fileno(stderr), F_GETFD), -1);
}
