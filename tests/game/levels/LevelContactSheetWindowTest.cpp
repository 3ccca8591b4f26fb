// Every level of the built game directory loaded through the level factory and drawn by the
// OpenGL renderer at 800 by 600 as its first frame shows it; the frames are put side by side,
// a quarter of their size, in name order, into levels-contact-sheet.png in the build folder for
// a person to look at. Each must load without a warning and draw more than a blank screen.
#include "tests/game/levels/LevelWindowKit.h"

#include "support/PngWriter.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {

// The levels of the game directory: the folders of res/levels holding their own level file.
std::vector<std::string> builtLevels() {
    std::vector<std::string> names;
    std::error_code error;
    const std::filesystem::path base = std::filesystem::path(ZV_GAME_DIR) / "res/levels";
    for (const auto& entry : std::filesystem::directory_iterator(base, error)) {
        const std::string name = entry.path().filename().string();
        if (std::filesystem::is_regular_file(entry.path() / (name + ".level.bin"))) {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

class LevelContactSheetWindowTest : public LevelWindowKit {};

TEST_F(LevelContactSheetWindowTest, EveryLevelsFirstFrameOnOneSheet) {
    const std::vector<std::string> names = builtLevels();
    ASSERT_FALSE(names.empty());
    const int scale = 4;
    const int tileW = options.width / scale;
    const int tileH = options.height / scale;
    const int columns = 4;
    const int rows = int(names.size() + columns - 1) / columns;
    const int gap = 4;
    const int sheetW = columns * (tileW + gap) + gap;
    const int sheetH = rows * (tileH + gap) + gap;
    std::vector<uint32_t> sheet(size_t(sheetW) * sheetH, 0x202020FF);
    std::string order;
    for (size_t n = 0; n < names.size(); ++n) {
        const std::string& name = names[n];
        env.clearLog();
        level = LevelFactory::instance()->loadLevel(name, false).release();
        ASSERT_NE(nullptr, level) << name << ": " << env.logText();
        EXPECT_EQ(0, env.countLogLines("WARNING")) << name << ": " << env.logText();
        EXPECT_EQ(0, env.countLogLines("ERROR")) << name << ": " << env.logText();
        beginLevelFrame();
        endLevelFrame();
        const std::vector<uint32_t> frame = readFrame(*graphics, options.width, options.height);
        std::set<uint32_t> colours(frame.begin(), frame.end());
        EXPECT_GT(colours.size(), 64u) << name << " draws a nearly blank first frame";
        // A box filter over scale by scale pixels.
        const int x0 = gap + int(n % columns) * (tileW + gap);
        const int y0 = gap + int(n / columns) * (tileH + gap);
        for (int y = 0; y < tileH; ++y) {
            for (int x = 0; x < tileW; ++x) {
                uint32_t sum[3] = {0, 0, 0};
                for (int dy = 0; dy < scale; ++dy) {
                    for (int dx = 0; dx < scale; ++dx) {
                        const uint32_t p =
                            frame[size_t(y * scale + dy) * options.width + x * scale + dx];
                        sum[0] += p >> 24;
                        sum[1] += (p >> 16) & 0xFF;
                        sum[2] += (p >> 8) & 0xFF;
                    }
                }
                const uint32_t count = uint32_t(scale * scale);
                sheet[size_t(y0 + y) * sheetW + x0 + x] = (sum[0] / count) << 24 |
                                                          (sum[1] / count) << 16 |
                                                          (sum[2] / count) << 8 | 0xFF;
            }
        }
        order += (order.empty() ? "" : ", ") + name;
        LevelFactory::instance()->destroyLevel(level);
        level = nullptr;
    }
    const std::string path = std::string(ZV_BINARY_DIR) + "/levels-contact-sheet.png";
    EXPECT_TRUE(PngWriter::writeRgba(path, sheetW, sheetH, sheet));
    std::printf("levels-contact-sheet.png, left to right, top to bottom: %s\n", order.c_str());
}

} // namespace
