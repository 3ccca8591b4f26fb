// The image and sound generators as the data build runs them: the same description gives the
// same bytes, and a bad description stops with the file and the line, leaving the previous
// output in place.
#include "tests/support/TempDir.h"

#include "engine/core/PngDecoder.h"
#include "game/balls/BallArt.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Runs a tool; the exit status, and what it printed on stderr into `errors`.
int run(const std::string& tool, const std::string& args, const TempDir& dir,
        std::string* errors = nullptr) {
    const std::string log = dir.file("stderr.txt");
    const int status = std::system((tool + " " + args + " 2>" + log).c_str());
    if (errors != nullptr)
        *errors = readBytes(log);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const char* const kBall = "size 32 32\n"
                          "# a ball\n"
                          "ball x=16 y=16 r=12 color=#40302a\n"
                          "eye x=12 y=13 r=4\n"
                          "pupil x=12 y=13 r=2\n";

const char* const kChirp = "length 0.2\n"
                           "tone freq=600 to=900 amp=0.5 decay=0.05\n"
                           "noise amp=0.2 decay=0.01 filter=highpass cutoff=2000\n";

TEST(ImageGenerator, SameDescriptionGivesTheSameBytes) {
    TempDir dir("zvimage");
    writeFile(dir.file("ball.img"), kBall);
    ASSERT_EQ(run(ZVIMAGE_PATH, "draw " + dir.file("ball.img") + " " + dir.file("a.png"), dir), 0);
    ASSERT_EQ(run(ZVIMAGE_PATH, "draw " + dir.file("ball.img") + " " + dir.file("b.png"), dir), 0);
    EXPECT_FALSE(readBytes(dir.file("a.png")).empty());
    EXPECT_EQ(readBytes(dir.file("a.png")), readBytes(dir.file("b.png")));
}

TEST(ImageGenerator, TransparentPixelsCarryTheEdgeColourNotBlack) {
    TempDir dir("zvimage");
    writeFile(dir.file("disc.img"), "size 16 16\ndisc x=8 y=8 r=5 color=#ff8000\n");
    ASSERT_EQ(run(ZVIMAGE_PATH, "draw " + dir.file("disc.img") + " " + dir.file("d.png"), dir), 0);
    Tesk::PngDecoder::Picture picture;
    std::string error;
    ASSERT_EQ(Tesk::PngDecoder::decodeFile(dir.file("d.png").c_str(), picture, error),
              Tesk::PngDecoder::PNG_OK)
        << error;
    const unsigned char* corner = picture.pixels; // (0, 0): far outside the disc
    const unsigned char* centre = picture.pixels + (8 * picture.texWidth + 8) * 4;
    EXPECT_EQ(corner[3], 0);
    EXPECT_EQ(corner[0], 0xff); // orange bled outwards: filtering adds no dark fringe
    EXPECT_EQ(corner[1], 0x80);
    EXPECT_EQ(centre[3], 0xff);
    std::free(picture.pixels);
}

// A picture as 0xRRGGBBAA words, rows from the top.
struct Decoded {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

Decoded decode(const std::string& path) {
    Tesk::PngDecoder::Picture picture;
    std::string error;
    Decoded out;
    EXPECT_EQ(Tesk::PngDecoder::decodeFile(path.c_str(), picture, error), Tesk::PngDecoder::PNG_OK)
        << error;
    out.width = picture.width;
    out.height = picture.height;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const unsigned char* p = picture.pixels + (size_t(y) * picture.texWidth + x) * 4;
            out.pixels.push_back(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 |
                                 p[3]);
        }
    std::free(picture.pixels);
    return out;
}

// A scale draws the same picture with that many texels per described pixel: "scale ball" the
// ball art's (the renderer draws it at 1 / scale), "scale 0.5" half as many (a scene draws it
// at 2). Averaged over blocks of the finer picture, the two agree; only the edges' sampling
// differs.
TEST(ImageGenerator, AScaleDrawsTheSamePictureWithMoreOrFewerTexels) {
    struct ScaleCase {
        const char* line;
        int ratio;        // how many times wider the finer of the two pictures is
        double meanLimit; // of the mean difference per channel, out of 255
    };
    const int ball = BallArt::BALL_ART_SCALE;
    ASSERT_GT(ball, 1);
    const std::string body = std::string(kBall).substr(std::string("size 32 32\n").size());
    for (const ScaleCase& c : {ScaleCase{"scale ball\n", ball, 2.0},
                               // a 16-pixel picture: its edges are a larger share of it
                               ScaleCase{"scale 0.5\n", 2, 3.0}}) {
        SCOPED_TRACE(c.line);
        TempDir dir("zvimage");
        writeFile(dir.file("plain.img"), kBall);
        writeFile(dir.file("scaled.img"), "size 32 32\n" + std::string(c.line) + body);
        ASSERT_EQ(run(ZVIMAGE_PATH, "draw " + dir.file("plain.img") + " " + dir.file("p.png"), dir),
                  0);
        ASSERT_EQ(
            run(ZVIMAGE_PATH, "draw " + dir.file("scaled.img") + " " + dir.file("s.png"), dir), 0);
        const Decoded plain = decode(dir.file("p.png"));
        const Decoded scaled = decode(dir.file("s.png"));
        const bool larger = scaled.width > plain.width;
        const Decoded& fine = larger ? scaled : plain;
        const Decoded& coarse = larger ? plain : scaled;
        const int k = c.ratio;
        const int n = coarse.width;
        ASSERT_EQ(plain.width, 32);
        ASSERT_EQ(fine.width, n * k);
        ASSERT_EQ(fine.height, n * k);
        ASSERT_EQ(coarse.height, n);
        double sum = 0;
        int largest = 0;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                for (int shift : {0, 8, 16, 24}) {
                    int fineMean = 0;
                    for (int dy = 0; dy < k; ++dy)
                        for (int dx = 0; dx < k; ++dx) {
                            const uint32_t p = fine.at(x * k + dx, y * k + dy);
                            // Premultiplied, so that the colour of clear texels does not count.
                            const int a = int(p & 0xff);
                            fineMean += shift == 0 ? a : int(p >> shift & 0xff) * a / 255;
                        }
                    fineMean /= k * k;
                    const uint32_t q = coarse.at(x, y);
                    const int a = int(q & 0xff);
                    const int coarseValue = shift == 0 ? a : int(q >> shift & 0xff) * a / 255;
                    const int d = std::abs(fineMean - coarseValue);
                    sum += d;
                    largest = std::max(largest, d);
                }
        EXPECT_LT(sum / (n * n * 4), c.meanLimit);
        // Steep features (the highlight, the edges) are sampled at other points: a few differ
        // more.
        EXPECT_LT(largest, 64);
        // The ball's middle is drawn in the same place.
        EXPECT_EQ(scaled.at(scaled.width / 2, scaled.height / 2) & 0xff, 0xffu);
        EXPECT_EQ(scaled.at(0, 0) & 0xff, 0u);
    }
}

struct BadCase {
    const char* name;
    const char* text;
    const char* message; // what the error must say after "bad.img:LINE: "
};

TEST(ImageGenerator, BadDescriptionsNameFileAndLineAndKeepTheOldOutput) {
    const BadCase cases[] = {
        {"unknown shape", "size 8 8\n\nblob x=1 y=1\n", "bad.img:3: blob: unknown shape"},
        {"size 0", "size 0 8\n", "bad.img:1: size: width 0 is outside 1 to 2048"},
        {"huge", "size 100000 8\n", "bad.img:1: size: width 100000 is outside"},
        {"missing field", "size 8 8\ndisc x=1 y=1 r=2\n", "bad.img:2: disc: missing \"color=\""},
        {"bad number", "size 8 8\ndisc x=one y=1 r=2 color=#fff000\n",
         "bad.img:2: disc: \"x=one\" is not a number"},
        {"misspelt setting", "size 8 8\ndisc x=1 y=1 r=2 color=#fff000 colour=#000000\n",
         "bad.img:2: disc: unknown setting \"colour\""},
        {"no size", "disc x=1 y=1 r=2 color=#fff000\n", "bad.img:1: the description must start"},
        {"zero radius", "size 8 8\ndisc x=1 y=1 r=0 color=#fff000\n",
         "bad.img:2: disc: \"r=0\" is outside"},
        {"unknown scale", "size 8 8\nscale big\n",
         "bad.img:2: scale: the scale \"big\" is not a number"},
        {"scale too small", "size 8 8\nscale 0.1\n", "bad.img:2: scale: the scale 0.1 is outside"},
        {"scaled size not whole", "size 8 8\nscale 0.9\n",
         "bad.img:2: scale: the scaled size must be whole pixels"},
        {"scale twice", "size 8 8\nscale ball\nseed 2\nscale ball\n",
         "bad.img:4: scale: only allowed once, at the start"},
        {"scale too large", "size 2048 8\nscale ball\n", "bad.img:1: size: the scaled picture"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir("zvimage");
        writeFile(dir.file("out.png"), "previous");
        writeFile(dir.file("bad.img"), c.text);
        std::string errors;
        EXPECT_EQ(run(ZVIMAGE_PATH, "draw " + dir.file("bad.img") + " " + dir.file("out.png"), dir,
                      &errors),
                  1);
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
        EXPECT_EQ(readBytes(dir.file("out.png")), "previous");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                                std::filesystem::directory_iterator()),
                  3) // bad.img, out.png, stderr.txt: no temporary left behind
            << errors;
    }
}

TEST(SoundGenerator, SameDescriptionGivesTheSameOggBytes) {
    TempDir dir("zvsound");
    writeFile(dir.file("chirp.snd"), kChirp);
    ASSERT_EQ(run(ZVSOUND_PATH, dir.file("chirp.snd") + " " + dir.file("a.ogg"), dir), 0);
    ASSERT_EQ(run(ZVSOUND_PATH, dir.file("chirp.snd") + " " + dir.file("b.ogg"), dir), 0);
    const std::string a = readBytes(dir.file("a.ogg"));
    ASSERT_GT(a.size(), 4u);
    EXPECT_EQ(a.substr(0, 4), "OggS");
    EXPECT_EQ(a, readBytes(dir.file("b.ogg")));
}

// The end of a loop runs on into its start: the last sample and the first differ no more
// than neighbouring samples do, also for a tone whose given pitch does not fit the length.
TEST(SoundGenerator, ALoopEndsWhereItStarts) {
    TempDir dir("zvsound");
    // Top quality, so that what is measured is the synthesis, not the codec's rounding.
    writeFile(dir.file("loop.snd"), "length 0.5\nloop yes\nquality 1\n"
                                    "tone freq=441.7 amp=0.6 attack=0 release=0 vibrato=3.3\n"
                                    "tone freq=220 amp=0.3 start=0.4 len=0.3 attack=0.01\n");
    ASSERT_EQ(run(ZVSOUND_PATH, dir.file("loop.snd") + " " + dir.file("loop.ogg"), dir), 0);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0);
    ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16SYS, 1, 1024), 0) << Mix_GetError();
    Mix_Chunk* chunk = Mix_LoadWAV(dir.file("loop.ogg").c_str());
    ASSERT_NE(chunk, nullptr) << Mix_GetError();
    const int16_t* samples = reinterpret_cast<const int16_t*>(chunk->abuf);
    const size_t count = chunk->alen / 2;
    EXPECT_NEAR(static_cast<double>(count), 0.5 * 44100, 2);
    int largestStep = 0;
    for (size_t i = 1; i < count; ++i)
        largestStep = std::max(largestStep, std::abs(samples[i] - samples[i - 1]));
    EXPECT_LE(std::abs(samples[0] - samples[count - 1]), largestStep + 100);
    Mix_FreeChunk(chunk);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

TEST(SoundGenerator, BadDescriptionsNameFileAndLineAndKeepTheOldOutput) {
    const BadCase cases[] = {
        {"unknown layer", "length 1\ntone freq=100\nbuzz freq=3\n",
         "bad.img:3: buzz: unknown layer"},
        {"length 0", "length 0\n", "bad.img:1: length: length 0 is outside"},
        {"huge", "length 5000\n", "bad.img:1: length: length 5000 is outside"},
        {"missing field", "length 1\ntone amp=0.5\n", "bad.img:2: tone: missing \"freq=\""},
        {"bad note", "length 1\nseq step=0.1 notes=C4,H9\n",
         "bad.img:2: seq: \"H9\" is not a note"},
        {"silent", "length 1\ntone freq=100 amp=0\n", "the sound is silent"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir("zvsound");
        writeFile(dir.file("out.ogg"), "previous");
        writeFile(dir.file("bad.img"), c.text);
        std::string errors;
        EXPECT_EQ(run(ZVSOUND_PATH, dir.file("bad.img") + " " + dir.file("out.ogg"), dir, &errors),
                  1);
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
        EXPECT_EQ(readBytes(dir.file("out.ogg")), "previous");
    }
}

// With a loudness table the tool takes the level from the sound's role, and refuses what the
// table cannot vouch for: no role, a level of its own, or a role it cannot reach.
TEST(SoundGenerator, TheLoudnessTableDecidesOrTheBuildStops) {
    const char* const table = "role quiet peak=-20 rms=-30 tolerance=2\n"
                              "sound res/a quiet\n"
                              "sound res/b quiet\n"
                              "sound res/c quiet\n";
    const struct {
        const char* name;
        const char* text;
        const char* message; // empty: the sound is made
    } cases[] = {
        {"a", "length 0.3\ntone freq=500 amp=0.5 attack=0 release=0\n", ""},
        {"b", "length 0.3\nnormalize 0.5\ntone freq=500\n",
         "b.snd:2: normalize: the loudness table sets this sound's level"},
        // A lone click 0.3 ms long: under a -20 dBFS peak its momentary RMS stays far below -30.
        {"c", "length 0.3\nnoise amp=1 attack=0.0001 decay=0.0003\n",
         "the role \"quiet\" wants a momentary RMS of -30.0 dBFS"},
        {"d", "length 0.3\ntone freq=500\n", "no \"sound\" line gives the role of \"res/d\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir("zvsound");
        std::filesystem::create_directories(dir.file("res"));
        writeFile(dir.file("t.loudness"), table);
        const std::string source = dir.file("res/" + std::string(c.name) + ".snd");
        writeFile(source, c.text);
        std::string errors;
        const int status =
            run(ZVSOUND_PATH,
                "--loudness " + dir.file("t.loudness") + " " + source + " " + dir.file("out.ogg"),
                dir, &errors);
        if (*c.message == 0) {
            EXPECT_EQ(status, 0) << errors;
            EXPECT_TRUE(std::filesystem::exists(dir.file("out.ogg")));
        } else {
            EXPECT_EQ(status, 1);
            EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
            EXPECT_FALSE(std::filesystem::exists(dir.file("out.ogg")));
        }
    }
}

TEST(FontGenerator, BadDescriptionNamesFileAndLine) {
    TempDir dir("zvfont");
    writeFile(dir.file("bad.font"), "# a font\nfont file=DejaVuSans.ttf size=0\n");
    std::string errors;
    EXPECT_EQ(run(ZVFONT_PATH, "--description " + dir.file("bad.font") + " " + dir.file("f"), dir,
                  &errors),
              1);
    EXPECT_NE(errors.find("bad.font:2: font: \"size=0\" is outside"), std::string::npos) << errors;
    EXPECT_FALSE(std::filesystem::exists(dir.file("f.png")));
}

} // namespace
