// The built sounds of the game directory, measured: every sound sits at the level its role in
// the loudness table (data/sounds.loudness) asks for, the small sounds well below the big ones,
// the music is long enough not to wear thin, and every loop's end runs on into its start.
#include "Description.h"
#include "LoudnessTable.h"
#include "SoundLevel.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const int RATE = 44100;
const int CHANNELS = 2;      // mono sounds come out of the decoder doubled: the level is the same
const double CODEC_DB = 1.0; // what Vorbis may add to a peak or take from an RMS

struct Decoded {
    std::vector<float> samples; // interleaved, CHANNELS
    size_t frames() const { return samples.size() / CHANNELS; }
    double seconds() const { return static_cast<double>(frames()) / RATE; }
};

struct Source {
    std::string name; // path under data/ without ".snd"
    bool loop = false;
};

class SoundData : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        sAudio = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 &&
                 Mix_OpenAudio(RATE, AUDIO_S16SYS, CHANNELS, 1024) == 0;
    }
    static void TearDownTestSuite() {
        sDecoded.clear();
        if (sAudio)
            Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    void SetUp() override { ASSERT_TRUE(sAudio) << Mix_GetError(); }

    static std::string dataDir() { return std::string(ZV_SOURCE_DIR) + "/data"; }

    // Every sound description in data/, sorted, with whether it loops.
    static std::vector<Source> sources() {
        std::vector<Source> out;
        for (const auto& entry : fs::recursive_directory_iterator(dataDir())) {
            if (entry.path().extension() != ".snd")
                continue;
            Source s;
            fs::path relative = entry.path().lexically_relative(dataDir());
            relative.replace_extension();
            s.name = relative.generic_string();
            for (const DescriptionLine& line : Description::read(entry.path().string())) {
                if (line.command() == "loop" && !line.words().empty())
                    s.loop = line.words()[0] == "yes";
            }
            out.push_back(s);
        }
        std::sort(out.begin(), out.end(),
                  [](const Source& a, const Source& b) { return a.name < b.name; });
        return out;
    }

    // The built sound, decoded once for the whole suite.
    static const Decoded* decoded(const std::string& name) {
        auto found = sDecoded.find(name);
        if (found != sDecoded.end())
            return &found->second;
        const std::string path = std::string(ZV_GAME_DIR) + "/" + name + ".ogg";
        Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
        if (chunk == nullptr)
            return nullptr;
        Decoded& d = sDecoded[name];
        const int16_t* s = reinterpret_cast<const int16_t*>(chunk->abuf);
        d.samples.resize(chunk->alen / 2);
        for (size_t i = 0; i < d.samples.size(); ++i)
            d.samples[i] = s[i] / 32768.0f;
        Mix_FreeChunk(chunk);
        return &d;
    }

    static SoundLevel::Level levelOf(const Decoded& d) {
        return SoundLevel::measure(d.samples.data(), d.samples.size(), CHANNELS, RATE);
    }

    static bool sAudio;
    static std::map<std::string, Decoded> sDecoded;
};

bool SoundData::sAudio = false;
std::map<std::string, Decoded> SoundData::sDecoded;

TEST_F(SoundData, EverySoundSitsAtTheLevelOfItsRole) {
    const LoudnessTable table = LoudnessTable::read(dataDir() + "/sounds.loudness");
    std::map<std::string, std::vector<double>> rmsByRole;
    const std::vector<Source> all = sources();
    ASSERT_FALSE(all.empty());
    for (const Source& s : all) {
        SCOPED_TRACE(s.name);
        std::string error;
        const LoudnessTable::Role* role = table.roleOf(s.name, error);
        ASSERT_NE(role, nullptr) << error;
        const Decoded* d = decoded(s.name);
        ASSERT_NE(d, nullptr) << Mix_GetError();
        const SoundLevel::Level level = levelOf(*d);
        EXPECT_LE(level.peakDb(), role->peak + CODEC_DB) << role->name;
        EXPECT_NEAR(level.rmsDb(), role->rms, role->tolerance + CODEC_DB) << role->name;
        rmsByRole[role->name].push_back(level.rmsDb());
        if (role->name == "music") {
            // The world map's theme is heard in passing, and its decoded loop is held the whole
            // time the map shows (the start-up benchmark's memory, 176 kB a second): four bars
            // of a level theme's pace, a quarter of its length, are what a passage needs.
            const bool worldMap = s.name == "res/music/worldmap";
            EXPECT_GE(d->seconds(), worldMap ? 15.0 : 60.0) << "a theme that repeats too soon";
        }
    }
    // A click or a squeak is heard over and over: it stays well under the big events.
    double loudestSmall = -200, quietestBig = 0;
    for (const char* small : {"click", "squeak"}) {
        for (double rms : rmsByRole[small])
            loudestSmall = std::max(loudestSmall, rms);
    }
    for (const char* big : {"explosion", "music"}) {
        for (double rms : rmsByRole[big])
            quietestBig = std::min(quietestBig, rms);
    }
    ASSERT_FALSE(rmsByRole["click"].empty());
    ASSERT_FALSE(rmsByRole["explosion"].empty());
    EXPECT_LE(loudestSmall, quietestBig - 6.0);
}

// Where a loop wraps, the waveform goes on as it does anywhere else: the second difference
// across the seam is no larger than the largest one just before and after it, and the level
// across the seam is no lower than the quietest stretch elsewhere (no fade on either side).
TEST_F(SoundData, EveryLoopRunsOnIntoItsStart) {
    const size_t near = RATE / 100; // 10 ms either side of the seam
    const size_t span = RATE / 5;   // 200 ms windows for the level
    int loops = 0;
    for (const Source& s : sources()) {
        if (!s.loop)
            continue;
        SCOPED_TRACE(s.name);
        ++loops;
        const Decoded* d = decoded(s.name);
        ASSERT_NE(d, nullptr) << Mix_GetError();
        const size_t n = d->frames();
        ASSERT_GT(n, 2 * span);
        for (int c = 0; c < CHANNELS; ++c) {
            // The loop as the player hears it: frame i of the wrapped sequence.
            auto at = [&](long i) {
                const long len = static_cast<long>(n);
                return static_cast<double>(d->samples[((i % len + len) % len) * CHANNELS + c]);
            };
            auto bend = [&](long i) { return std::abs(at(i - 1) - 2 * at(i) + at(i + 1)); };
            double localBend = 0;
            for (long i = 2; i < static_cast<long>(near); ++i)
                localBend = std::max({localBend, bend(i), bend(static_cast<long>(n) - i)});
            const double seamBend = std::max(bend(0), bend(-1));
            EXPECT_LE(seamBend, localBend * 1.5 + 0.005)
                << "channel " << c << ": the seam bends " << seamBend << ", nearby at most "
                << localBend;
            // The level over `span` frames from `from` (wrapping).
            auto levelDb = [&](long from) {
                double sum = 0;
                for (long i = 0; i < static_cast<long>(span); ++i)
                    sum += at(from + i) * at(from + i);
                return SoundLevel::toDb(std::sqrt(sum / span));
            };
            const double seamDb = levelDb(-static_cast<long>(span / 2));
            double quietestDb = 0;
            for (size_t from = 0; from + span <= n; from += span / 4)
                quietestDb = std::min(quietestDb, levelDb(static_cast<long>(from)));
            EXPECT_GE(seamDb, quietestDb - 3.0) << "channel " << c << ": a dip at the seam";
        }
    }
    EXPECT_GT(loops, 0);
}

} // namespace
