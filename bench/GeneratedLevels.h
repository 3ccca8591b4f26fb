#pragma once
// GeneratedLevels: what the benchmarks of levels share: the game layer they load into (the kit
// with the game's data and materials, the fake game services and a game clock), and, for made-up
// levels, the texts of a lattice of balls of the game's type Dob with strands between them, read
// through the level factory as a level file is.
//
// Rules of use: one GameLayer per process, kept to the end of the process (see GameBenchKit).
// Lattice positions run left to right, then bottom to top; the lowest row stands just on the
// floor of FLOOR_SCENE.
#include "bench/GameBenchKit.h"

#include "tests/support/FakeGameServices.h"

#include <string>
#include <utility>
#include <vector>

namespace GeneratedLevels {

// A floor only: balls stay where the level puts them.
const char* const FLOOR_SCENE = "<scene minx='-2000' miny='-100' maxx='3000' maxy='2000'>"
                                "<line id='floor' anchor='0,0' normal='0,1' tag='walkable'/>"
                                "</scene>";
// The floor under gravity: balls fall and settle.
const char* const GRAVITY_SCENE = "<scene minx='-2000' miny='-100' maxx='3000' maxy='2000'>"
                                  "<line id='floor' anchor='0,0' normal='0,1' tag='walkable'/>"
                                  "<linearforcefield id='gravity' force='0,-10'/></scene>";

struct GameLayer {
    // The resource groups to load, in order; a generated level needs no more than these.
    explicit GameLayer(std::vector<std::string> groups = {"init", "common"})
        : kit(kitOptions(std::move(groups))) {}

    static GameBenchKit::Options kitOptions(std::vector<std::string> groups) {
        GameBenchKit::Options options;
        options.groups = std::move(groups);
        options.gameMaterials = true;
        return options;
    }

    // One fixed update of 20 ms on both clocks.
    void advance() {
        clock += 0.02f;
        game.setGameTime(clock);
        game.setRealTime(clock);
    }

    GameBenchKit kit;
    FakeGameServices game;
    float clock = 0.0f;
};

// `count` balls in rows of `columns`, `spacing` apart.
class BallLattice {
public:
    BallLattice(int columns, int count, float spacing)
        : mColumns(columns), mCount(count), mSpacing(spacing) {}

    static std::string ballId(int column, int row) {
        return "b" + std::to_string(column) + "_" + std::to_string(row);
    }

    static std::string strand(int c1, int r1, int c2, int r2) {
        return "<Strand gb1='" + ballId(c1, r1) + "' gb2='" + ballId(c2, r2) + "'/>";
    }

    std::string balls() const {
        std::string text;
        for (int i = 0; i < mCount; ++i) {
            const int column = i % mColumns;
            const int row = i / mColumns;
            text += "<BallInstance type='Dob' id='" + ballId(column, row) + "' x='" +
                    std::to_string(column * mSpacing) + "' y='" +
                    std::to_string(16.0f + row * mSpacing) + "'/>";
        }
        return text;
    }

    // A strand between each two neighbours of a row.
    std::string rowStrands() const {
        std::string text;
        for (int i = 0; i + 1 < mCount; ++i) {
            if ((i + 1) % mColumns != 0) {
                text += strand(i % mColumns, i / mColumns, (i + 1) % mColumns, i / mColumns);
            }
        }
        return text;
    }

private:
    int mColumns;
    int mCount;
    float mSpacing;
};

// A level file of these elements that wins with one ball.
inline std::string levelText(const std::string& elements) {
    return "<level ballsrequired='1'>" + elements + "</level>";
}

} // namespace GeneratedLevels
