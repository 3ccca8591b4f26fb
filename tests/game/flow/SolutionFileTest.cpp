// Level solutions: the text form round trip, the refusal of bad files, and a recorded session
// replayed through the input driver giving the controller the same events, tick by tick.
#include "support/SolutionFile.h"
#include "game/core/InputEvent.h"
#include "game/flow/NolpController.h"
#include "support/FakeEnvironment.h"
#include "support/InputDriver.h"
#include "support/TempDir.h"

#include "InputTestKit.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

// Two comparisons back each other up: the parsed copy must hold equal events, and formatting that
// copy must give the same text, so loading and saving again changes nothing. Two mice share tick
// 0, where the order of events has to survive.
TEST(SolutionFile, TextRoundTripKeepsLevelEventsAndOrderWithinATick) {
    SolutionFile solution;
    ASSERT_TRUE(solution.setLevel("Level1"));
    solution.move(0, 0, 400.0f, 300.0f);
    solution.move(0, 3, -12.25f, 0.1f); // no exact binary fraction: must still come back equal
    solution.press(0, 3, 2);
    solution.release(7, 0, 0);
    // Both values sit at the edge of the coordinate range: -100000 is still accepted, while 100001
    // is refused in the table of bad files below.
    solution.move(7, 1, 99999.5f, -100000.0f);
    const std::string text = solution.format();
    EXPECT_EQ(text.substr(0, text.find('\n')), SolutionFile::HEADER);

    SolutionFile copy;
    std::string error;
    ASSERT_TRUE(copy.parse(text, &error)) << error;
    EXPECT_EQ(copy.getLevel(), "Level1");
    EXPECT_EQ(copy.getEvents(), solution.getEvents());
    EXPECT_EQ(copy.getLastTick(), 7);
    EXPECT_EQ(copy.format(), text);

    TempDir dir("solution");
    ASSERT_TRUE(dir.made());
    const std::string path = dir.path() + "/run.solution";
    ASSERT_TRUE(solution.save(path, &error)) << error;
    SolutionFile loaded;
    ASSERT_TRUE(loaded.load(path, &error)) << error;
    EXPECT_EQ(loaded.getEvents(), solution.getEvents());
}

TEST(SolutionFile, CommentsBlankLinesTabsAndCrlfAreAccepted) {
    SolutionFile solution;
    std::string error;
    // The header and event lines mix CRLF with a plain LF, and fields are split by tabs or several
    // spaces. The comment and the blank line yield no events, so two remain, and 1e2 is read as
    // 100.
    ASSERT_TRUE(solution.parse("zorvale-solution 1\r\n# a comment\r\n\r\n"
                               "5\t2  move\t1e2 -3.5\r\n5 2 press 1\n",
                               &error))
        << error;
    ASSERT_EQ(solution.getEvents().size(), 2u);
    EXPECT_EQ(solution.getEvents()[0].x, 100.0f);
    EXPECT_EQ(solution.getEvents()[0].y, -3.5f);
    EXPECT_EQ(solution.getEvents()[1].button, 1);
    // The level line is optional: without one, parsing still succeeds and the name stays empty.
    EXPECT_TRUE(solution.getLevel().empty());
}

TEST(SolutionFile, BadFilesAreRefusedWholeWithTheLineAndTheSolutionIsUnchanged) {
    const std::string head = "zorvale-solution 1\n";
    struct Case {
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {"", "empty file"},
        {"zorvale-solution 2\n", "line 1: expected \"zorvale-solution 1\""},
        {"\nzorvale-solution 1\n", "line 1: expected \"zorvale-solution 1\""},
        {head + "0 0 jump 1 2\n", "line 2: unknown event \"jump\""},
        {head + "0 4 move 1 2\n", "line 2: mouse not a number in 0..3"},
        {head + "0 -1 move 1 2\n", "line 2: mouse not a number in 0..3"},
        {head + "0 0x1 move 1 2\n", "line 2: mouse not a number in 0..3"},
        {head + "-1 0 move 1 2\n", "line 2: tick not a number in 0..360000"},
        {head + "360001 0 move 1 2\n", "line 2: tick not a number in 0..360000"},
        {head + "99999999999999999999 0 move 1 2\n", "line 2: tick not a number in 0..360000"},
        {head + "5 0 press 0\n4 0 release 0\n", "line 3: tick before the previous event's"},
        {head + "0 0 move nan 2\n", "line 2: coordinate not a finite number within 100000"},
        {head + "0 0 move 1 inf\n", "line 2: coordinate not a finite number within 100000"},
        {head + "0 0 move 1e39 2\n", "line 2: coordinate not a finite number within 100000"},
        {head + "0 0 move 100001 2\n", "line 2: coordinate not a finite number within 100000"},
        {head + "0 0 move 1.5x 2\n", "line 2: coordinate not a finite number within 100000"},
        {head + "0 0 move\n", "line 2: expected: tick mouse move|press|release ..."},
        {head + "0 0 move 1\n", "line 2: move takes x and y"},
        {head + "0 0 move 1 2 3\n", "line 2: move takes x and y"},
        {head + "0 0 press 3\n", "line 2: button not a number in 0..2"},
        {head + "0 0 release 0 0\n", "line 2: release takes one button"},
        {head + "level ../x\n", "line 2: bad level name"},
        {head + "level a b\n", "line 2: bad level name"},
        {head + "0 0 press 0\nlevel L\n", "line 3: level must come once, before the events"},
        {head + "0 0 press 0\x01\n", "line 2: control character"},
        {head + "# " + std::string(300, 'x') + "\n", "line 2: line longer than 256"},
    };
    for (const Case& c : cases) {
        SolutionFile solution;
        // An event is put in first so that a refused parse which cleared the solution, or kept the
        // lines before the bad one, would show up in the comparison.
        solution.move(1, 1, 2.0f, 3.0f);
        const auto before = solution.getEvents();
        std::string error;
        EXPECT_FALSE(solution.parse(c.text, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_EQ(solution.getEvents(), before) << c.text;
    }
}

TEST(SolutionFile, EventCountAndFileSizeHaveLimits) {
    std::string text = "zorvale-solution 1\n";
    text.reserve(size_t(SolutionFile::MAX_EVENTS + 1) * 12);
    // The loop runs to MAX_EVENTS inclusive, which writes one event too many. Event i, counted
    // from 0, stands on line i + 2, so the refused one is on line MAX_EVENTS + 2. Each row is 12
    // bytes long, hence the reserve above.
    for (int i = 0; i <= SolutionFile::MAX_EVENTS; ++i) {
        text += "0 0 press 0\n";
    }
    SolutionFile solution;
    std::string error;
    EXPECT_FALSE(solution.parse(text, &error));
    EXPECT_EQ(error, "line " + std::to_string(SolutionFile::MAX_EVENTS + 2) + ": more than " +
                         std::to_string(SolutionFile::MAX_EVENTS) + " events");

    FakeEnvironment env;
    TempDir dir("solution");
    ASSERT_TRUE(dir.made());
    const std::string path = dir.path() + "/big.solution";
    {
        std::ofstream out(path, std::ios::binary);
        // Seeking to the limit and writing one byte makes a file of MAX_FILE_BYTES + 1 bytes, the
        // smallest size that is too large. The inner scope closes the stream, so the file is
        // complete before it is loaded.
        out.seekp(SolutionFile::MAX_FILE_BYTES);
        out.put('\n');
    }
    EXPECT_FALSE(solution.load(path, &error));
    // The contents have no header either, so getting this message shows that the size is checked
    // before the text is parsed.
    EXPECT_EQ(error, "file larger than " + std::to_string(SolutionFile::MAX_FILE_BYTES) + " bytes");
    EXPECT_TRUE(env.logContains("WARNING: loading solution '" + path + "': file larger than"));
    EXPECT_FALSE(solution.load(dir.path() + "/missing", &error));
    EXPECT_EQ(error, "cannot open");
}

// The events the front end's queue hands to its handling, as text.
class EventLog : public NolpController {
public:
    EventLog(Model* model, std::vector<std::string>* log) : NolpController(model), mLog(log) {}
    bool handleEvent(InputEvent& e) override {
        // Logged before the base class handles the event, so the entry does not depend on the
        // result. An event without a mouse is written as m-1.
        mLog->push_back("t" + std::to_string(e.type) + " m" +
                        std::to_string(e.mouse ? e.mouse->getIndex() : -1) + " " +
                        inputkit::point(e.position) + " b" + std::to_string(e.button));
        return NolpController::handleEvent(e);
    }

private:
    // Not owned: the vector must outlive the controller.
    std::vector<std::string>* mLog;
};

// Drives four mice through one short session; recorded or replayed per tick.
struct Session {
    // The order of the members matters: the driver is built on the environment, and the controller
    // takes the addresses of the model and the log, so those come first and are destroyed last.
    FakeEnvironment env;
    InputDriver input{env};
    inputkit::TestModel model;
    std::vector<std::string> log;
    EventLog controller{&model, &log};

    Session() {
        for (int i = 0; i < 4; ++i) {
            input.mouse(i)->addListener(&controller);
        }
    }
    ~Session() {
        // The destructor's body runs before the members are destroyed, so the mice let go of the
        // controller while both still exist.
        for (int i = 0; i < 4; ++i) {
            input.mouse(i)->removeListener(&controller);
        }
    }
    void endTick(int tick) {
        // The mark is written before the controller's tick, so events handled during that tick are
        // logged after their own mark.
        log.push_back("tick " + std::to_string(tick));
        controller.tick();
    }
};

TEST(SolutionFile, AReplayedRecordingGivesTheControllerTheSameEventsTickByTick) {
    TempDir dir("solution");
    ASSERT_TRUE(dir.made());
    const std::string path = dir.path() + "/session.solution";
    std::vector<std::string> recorded;
    {
        Session s;
        SolutionFile solution;
        SolutionRecorder recorder(s.input, solution);
        for (int tick = 0; tick < 60; ++tick) {
            // Set before the tick's input, so that the recorder files the events under the right
            // tick.
            recorder.setTick(tick);
            for (int m = 0; m < 4; ++m) {
                // Each mouse moves every third tick, 20 times in 60 ticks. Mice 0 and 3 move in
                // the same ticks, and at tick 10 mouse 2 moves (12 % 3 == 0) before it presses.
                if ((tick + m) % 3 == 0) {
                    s.input.move(m, 100.0f + 7 * tick + m, 500.0f - 5 * tick);
                }
            }
            if (tick == 10) {
                s.input.press(0);
                s.input.press(2, Tesk::Mouse::BUTTON_RIGHT);
            }
            if (tick == 20) {
                s.input.press(1);
            }
            if (tick == 30) {
                s.input.release(0);
                s.input.release(1);
            }
            if (tick == 40) {
                s.input.release(2, Tesk::Mouse::BUTTON_RIGHT);
            }
            s.endTick(tick);
        }
        std::string error;
        ASSERT_TRUE(solution.save(path, &error)) << error;
        // Copied out because the session ends with this block; the replay gets a fresh one, and
        // its input comes from the saved file.
        recorded = s.log;
    }
    SolutionFile solution;
    std::string error;
    ASSERT_TRUE(solution.load(path, &error)) << error;
    Session replay;
    for (int tick = 0; tick < 60; ++tick) {
        solution.replayTick(tick, replay.input);
        replay.endTick(tick);
    }
    // With the tick marks in the log, an event replayed one tick early or late breaks the
    // equality. Two empty logs would also be equal, which the count below rules out.
    EXPECT_EQ(replay.log, recorded);
    // 60 tick marks, 4 enters (each mouse's first move), 80 moves, 3 presses, 3 releases.
    EXPECT_EQ(recorded.size(), 150u);
}

} // namespace
