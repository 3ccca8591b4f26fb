#pragma once
// MoveScript: a level's solution written by hand as high-level moves ("drag the free ball of
// type T nearest to x, y there and let go", "wait N updates", "click x, y"), read from a small
// text file stored beside the level's sources. The format is described in README.md beside
// this header; this class is its one reader. A player in the tests turns each move into mouse
// events through an InputDriver, one fixed update at a time, looking at the level as it goes
// (which ball is free and where it lies now), so a move means the same on every build even
// where the physics differs in the last bits.
//
//   MoveScript script;
//   std::string error;
//   ASSERT_TRUE(script.load(path, &error)) << error;
//   for (const MoveScript::Move& move : script.getMoves()) { ... }
//
// Rules of use: a file is outside input. parse checks every field (kinds, counts, ranges,
// finite numbers) and refuses a bad file as a whole with "line N: reason", leaving the script
// as it was.
#include <string>
#include <vector>

class MoveScript {
public:
    static constexpr const char* HEADER = "zorvale-moves 1";
    static constexpr int MAX_MOVES = 10000;
    static constexpr int MAX_WAIT = 30000;
    static constexpr int MIN_DRAG_TICKS = 1;
    static constexpr int MAX_DRAG_TICKS = 1000;
    static constexpr int DEFAULT_DRAG_TICKS = 60;
    static constexpr int MAX_LINE_BYTES = 256;
    static constexpr long MAX_FILE_BYTES = 1024L * 1024;
    static constexpr int MAX_TYPE_BYTES = 64;
    // World units; anything beyond this is outside every level.
    static constexpr float MAX_COORDINATE = 100000.0f;

    struct Move {
        enum Kind { WAIT, DRAG, CLICK };
        Kind kind = WAIT;
        // The file's line, for messages.
        int line = 0;
        // WAIT: updates; DRAG: updates from pick-up to the target.
        int ticks = 0;
        // DRAG only.
        std::string type;
        // DRAG: the target, and the point the chosen ball is nearest to; CLICK: the point.
        float x = 0.0f;
        float y = 0.0f;
    };

    // The level the script is for; empty when the file names none.
    const std::string& getLevel() const { return mLevel; }
    const std::vector<Move>& getMoves() const { return mMoves; }

    bool parse(const std::string& text, std::string* error);
    bool load(const std::string& path, std::string* error);

private:
    std::string mLevel;
    std::vector<Move> mMoves;
};
