// The pictures of a group decoded ahead on workers: candidates tried in order as a load tries
// them, outcomes handed over once each in any order, untaken pictures freed.
#include "engine/platform/PngPrefetch.h"

#include "tests/support/PngWriter.h"
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// Entries are taken in any order, each once; what nobody takes is freed with the prefetch.
TEST(PngPrefetchTest, EntriesAreTakenOnceInAnyOrderAndTheRestFreed) {
    TempDir temp{"prefetch"};
    ASSERT_TRUE(temp.made());
    const fs::path dir = temp.path();
    ASSERT_TRUE(PngWriter::writeRgba((dir / "a.png").string(), 3, 3,
                                     std::vector<uint32_t>(9, 0x204060ffu)));
    ASSERT_TRUE(PngWriter::writeRgba((dir / "b.png").string(), 70, 2,
                                     std::vector<uint32_t>(140, 0xffffffffu)));
    std::ofstream(dir / "bad.png", std::ios::binary) << "\x89PNG\r\n\x1a\nnot really a png";
    std::vector<std::vector<std::string>> lists = {
        {(dir / "missing.png").string(), (dir / "a.png").string()},
        {(dir / "bad.png").string(), (dir / "b.png").string()},
        {(dir / "missing.png").string()},
        {(dir / "a.png").string()}};
    Tesk::PngPrefetch prefetch(lists, 2);
    Tesk::PngPrefetch::Outcome second = prefetch.take(1);
    ASSERT_TRUE(second.decoded);
    EXPECT_EQ(second.picture.width, 70);
    EXPECT_EQ(second.picture.texWidth, 128);
    ASSERT_EQ(second.badFiles.size(), 1u);
    EXPECT_EQ(second.badFiles[0].first, (dir / "bad.png").string());
    std::free(second.picture.pixels);
    Tesk::PngPrefetch::Outcome first = prefetch.take(0);
    ASSERT_TRUE(first.decoded);
    EXPECT_EQ(first.picture.width, 3);
    EXPECT_TRUE(first.badFiles.empty());
    std::free(first.picture.pixels);
    EXPECT_FALSE(prefetch.take(2).decoded);
    EXPECT_FALSE(prefetch.take(1).decoded);
    // Entry 3 is never taken: the prefetch frees it (the leak checker would say otherwise).
}
