#pragma once
// SolutionFile: a level played by up to four mice, as a list of per-tick mouse events (move to
// x, y; press a button; release it), recorded to and replayed from a small text file. A test
// tool: scripted play replays a solution through an InputDriver, one fixed update at a time.
// The format is described in README.md beside this header.
//
//   SolutionFile solution;
//   std::string error;
//   ASSERT_TRUE(solution.load(path, &error)) << error;
//   for (int tick = 0; tick <= solution.getLastTick(); ++tick) {
//       solution.replayTick(tick, input);
//       zav->update();
//   }
//
// Recording: a SolutionRecorder listens to the driver's mice (as a low-level listener, so it
// hears every event the devices pass on) and appends each move, press and release under the
// tick the test sets.
//
// Rules of use: a file is outside input. parse and load check every field (counts, ranges,
// order of ticks, finite numbers) and refuse a bad file as a whole with "line N: reason",
// leaving the solution as it was. Events are kept in tick order; within a tick, in file order.
#include "engine/core/MouseListener.h"

#include <string>
#include <vector>

class InputDriver;

struct SolutionEvent {
    enum Kind { MOVE, PRESS, RELEASE };

    int tick = 0;
    int mouse = 0;
    Kind kind = MOVE;
    // MOVE only.
    float x = 0.0f;
    float y = 0.0f;
    // PRESS and RELEASE only: 0 left, 1 middle, 2 right.
    int button = 0;

    bool operator==(const SolutionEvent& other) const;
    bool operator!=(const SolutionEvent& other) const { return !(*this == other); }
};

class SolutionFile {
public:
    static constexpr const char* HEADER = "zorvale-solution 1";
    static const int MAX_MICE = 4;
    // Two hours at 50 updates per second.
    static const int MAX_TICK = 360000;
    static const int MAX_EVENTS = 1000000;
    static const int MAX_LINE_BYTES = 256;
    static const long MAX_FILE_BYTES = 64L * 1024 * 1024;
    // Coordinates are virtual-viewport pixels; anything beyond this is no screen.
    static constexpr float MAX_COORDINATE = 100000.0f;
    static const int MAX_LEVEL_NAME_BYTES = 64;

    // The level the solution is for; empty when the file names none.
    const std::string& getLevel() const { return mLevel; }
    // False (and unchanged) for a name that could not be a level file's name.
    bool setLevel(const std::string& name);

    // Appending out of tick order, or a value outside the limits, is a programming error.
    void add(const SolutionEvent& event);
    void move(int tick, int mouse, float x, float y);
    void press(int tick, int mouse, int button);
    void release(int tick, int mouse, int button);
    void clear();

    const std::vector<SolutionEvent>& getEvents() const { return mEvents; }
    // The tick of the last event; -1 when there is none.
    int getLastTick() const;

    // Replaces the solution with the text's; false with the reason, and nothing changed, when
    // the text is not a valid solution.
    bool parse(const std::string& text, std::string* error);
    std::string format() const;
    bool load(const std::string& path, std::string* error);
    bool save(const std::string& path, std::string* error) const;

    // Feeds the tick's events to the driver in file order; returns how many there were.
    int replayTick(int tick, InputDriver& driver) const;

    static bool isValidLevelName(const std::string& name);

private:
    static bool validEvent(const SolutionEvent& event);

    std::string mLevel;
    std::vector<SolutionEvent> mEvents;
};

// Records what the driver's mice do into a solution, under the current tick.
class SolutionRecorder : public Tesk::MouseListener {
public:
    SolutionRecorder(InputDriver& driver, SolutionFile& solution);
    ~SolutionRecorder() override;
    SolutionRecorder(const SolutionRecorder&) = delete;
    SolutionRecorder& operator=(const SolutionRecorder&) = delete;

    // Ticks only go forward: an earlier tick is a programming error.
    void setTick(int tick);
    int getTick() const { return mTick; }

    void mouseMove(Tesk::Mouse* mouse) override;
    void mouseButtonDown(Tesk::Mouse* mouse, int button, int clickCount) override;
    void mouseButtonUp(Tesk::Mouse* mouse, int button) override;
    void mouseWheel(Tesk::Mouse*, int) override {}
    void mouseEnter(Tesk::Mouse*) override {}
    void mouseLeave(Tesk::Mouse*) override {}

private:
    InputDriver& mDriver;
    SolutionFile& mSolution;
    int mTick = 0;
};
