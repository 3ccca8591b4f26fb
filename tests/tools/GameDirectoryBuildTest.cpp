// The data tool's assembly of the game directory: the descriptions stay out, generated files
// join, a rebuild drops what is gone, and a failed build leaves the old directory whole.
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace fs = std::filesystem;

namespace {

void put(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    writeFile(path, bytes);
}

int build(const TempDir& dir, const std::string& extra = "") {
    const std::string command = std::string(ZVDATA_PATH) + " build " + dir.file("data") + " " +
                                dir.file("game") + " --generated " + dir.file("generated") +
                                " --skip .img " + extra + " >/dev/null 2>&1";
    return std::system(command.c_str());
}

TEST(GameDirectoryBuild, RebuildKeepsOnlyWhatTheSourcesGive) {
    TempDir dir("gamedir");
    put(dir.file("data/properties/text.xml"), "<strings/>");
    put(dir.file("data/res/ball.img"), "size 8 8");
    put(dir.file("data/README.md"), "notes");
    put(dir.file("data/res/old.png"), "old picture");
    put(dir.file("generated/res/ball.png"), "drawn ball");
    ASSERT_EQ(build(dir), 0);
    EXPECT_TRUE(fs::exists(dir.file("game/properties/text.xml.bin")));
    EXPECT_EQ(readBytes(dir.file("game/res/ball.png")), "drawn ball");
    EXPECT_EQ(readBytes(dir.file("game/res/old.png")), "old picture");
    EXPECT_FALSE(fs::exists(dir.file("game/res/ball.img")));
    EXPECT_FALSE(fs::exists(dir.file("game/README.md")));

    fs::remove(dir.file("data/res/old.png"));
    put(dir.file("generated/res/ball.png"), "redrawn ball");
    ASSERT_EQ(build(dir), 0);
    EXPECT_FALSE(fs::exists(dir.file("game/res/old.png")));
    EXPECT_EQ(readBytes(dir.file("game/res/ball.png")), "redrawn ball");
    EXPECT_TRUE(fs::exists(dir.file("game/properties/text.xml.bin")));
}

TEST(GameDirectoryBuild, OnlyTheListedGeneratedFilesAreTakenAndAllOfThemMustExist) {
    TempDir dir("gamedir");
    put(dir.file("data/properties/config.txt"), "<config/>");
    put(dir.file("generated/res/now.png"), "made now");
    put(dir.file("generated/res/gone.png"), "left from a removed description");
    put(dir.file("list"), "res/now.png\n");
    ASSERT_EQ(build(dir, "--expect " + dir.file("list")), 0);
    EXPECT_EQ(readBytes(dir.file("game/res/now.png")), "made now");
    EXPECT_FALSE(fs::exists(dir.file("game/res/gone.png")));

    put(dir.file("list"), "res/now.png\nres/never.png\n");
    EXPECT_NE(build(dir, "--expect " + dir.file("list")), 0);
    EXPECT_TRUE(fs::exists(dir.file("game/res/now.png")));
}

TEST(GameDirectoryBuild, AFailedBuildLeavesTheOldDirectoryWhole) {
    TempDir dir("gamedir");
    fs::create_directories(dir.file("generated"));
    put(dir.file("data/res/a.png"), "a");
    ASSERT_EQ(build(dir), 0);
    // The same game file from two sources: the build refuses rather than guess.
    put(dir.file("data/res/b.png"), "b from data");
    put(dir.file("generated/res/b.png"), "b generated");
    EXPECT_NE(build(dir), 0);
    // A folder of generated files that is missing (its generator failed) fails as well.
    fs::remove(dir.file("data/res/b.png"));
    EXPECT_NE(build(dir, "--generated " + dir.file("missing")), 0);
    EXPECT_EQ(readBytes(dir.file("game/res/a.png")), "a");
    EXPECT_FALSE(fs::exists(dir.file("game/res/b.png")));
    // Nothing half-made is left beside it.
    int entries = 0;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 3); // data, generated, game
}

} // namespace
