// Pictures of the game directory that repeat: a tiled picture meets itself across the edges it
// repeats over, and a strand picture (laid along the strand by its height) repeats from its
// bottom row to its top and is opaque up to both ends where the rope is, so no gap shows at the
// balls.
#include "engine/core/PngDecoder.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

struct Picture {
    Tesk::PngDecoder::Picture p{};
    ~Picture() { std::free(p.pixels); }
    const unsigned char* at(int x, int y) const { return p.pixels + (y * p.texWidth + x) * 4; }
};

bool load(const std::string& path, Picture& picture) {
    std::string error;
    const bool ok = Tesk::PngDecoder::decodeFile(path.c_str(), picture.p, error) ==
                    Tesk::PngDecoder::PNG_OK;
    EXPECT_TRUE(ok) << path << ": " << error;
    return ok;
}

// Mean colour difference (premultiplied by alpha, all four channels) between line a and line b,
// lines being columns (vertical) or rows.
double lineDifference(const Picture& pic, bool columns, int a, int b) {
    const int n = columns ? pic.p.height : pic.p.width;
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        const unsigned char* p = columns ? pic.at(a, i) : pic.at(i, a);
        const unsigned char* q = columns ? pic.at(b, i) : pic.at(i, b);
        for (int c = 0; c < 3; ++c)
            sum += std::abs(p[c] * p[3] - q[c] * q[3]) / 255.0;
        sum += std::abs(p[3] - q[3]);
    }
    return sum / n;
}

// The jump across the seam compared with the picture's own neighbour-to-neighbour change.
void expectSeamless(const Picture& pic, bool columns, const std::string& name) {
    const int size = columns ? pic.p.width : pic.p.height;
    double inside = 0;
    for (int i = 0; i + 1 < size; ++i)
        inside += lineDifference(pic, columns, i, i + 1);
    inside /= size - 1;
    const double seam = lineDifference(pic, columns, size - 1, 0);
    EXPECT_LE(seam, 2.5 * inside + 2.0)
        << name << (columns ? ": left and right" : ": top and bottom") << " edges do not meet";
}

struct TileCase {
    const char* path;
    bool acrossX, acrossY;
};

TEST(TiledPictures, MeetThemselvesAcrossTheEdgesTheyRepeatOver) {
    const TileCase cases[] = {
        {"res/images/global/rectangle_geom.png", true, true},
        {"res/levels/HelloWorld/ground.png", true, false},
    };
    for (const TileCase& c : cases) {
        Picture pic;
        if (!load(std::string(ZV_GAME_DIR) + "/" + c.path, pic))
            continue;
        if (c.acrossX)
            expectSeamless(pic, true, c.path);
        if (c.acrossY)
            expectSeamless(pic, false, c.path);
    }
}

TEST(StrandPictures, RunDownTheirHeightOpaqueToBothEnds) {
    for (const char* path : {"res/images/global/strand.png", "res/balls/Dob/strand.png",
                             "res/balls/Beauty/strand.png", "res/images/balls/strand_burnt.png"}) {
        Picture pic;
        if (!load(std::string(ZV_GAME_DIR) + "/" + path, pic))
            continue;
        EXPECT_GT(pic.p.height, pic.p.width) << path;
        const int mid = pic.p.width / 2;
        EXPECT_GT(pic.at(mid, 0)[3], 200) << path << ": gap at the top end";
        EXPECT_GT(pic.at(mid, pic.p.height - 1)[3], 200) << path << ": gap at the bottom end";
        EXPECT_LT(pic.at(0, pic.p.height / 2)[3], 40) << path << ": rope fills the width";
        expectSeamless(pic, false, path);
    }
}

} // namespace
