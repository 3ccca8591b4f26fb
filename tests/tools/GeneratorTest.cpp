// The image and sound generators as the data build runs them: the same description gives the
// same bytes, and a bad description stops with the file and the line, leaving the previous
// output in place.
#include "tests/support/TempDir.h"

#include "engine/core/PngDecoder.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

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
