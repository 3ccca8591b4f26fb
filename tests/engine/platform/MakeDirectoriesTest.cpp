/*
 * Checks the recursive directory maker on real paths under a temporary root: nested, existing,
 * blocked, empty and relative ones. Results are read back with stat rather than taken from the
 * return value alone.
 */
#include "engine/platform/MakeDirectories.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using Tesk::makeDirectories;

namespace {

class MakeDirectoriesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mTemp.made());
        mRoot = mTemp.path();
    }
    // Gives 0 when stat fails, which is no directory, so a missing path fails the S_ISDIR checks.
    static mode_t modeOf(const std::string& path) {
        struct stat info;
        return stat(path.c_str(), &info) == 0 ? info.st_mode : 0;
    }
    TempDir mTemp{"mkdir"};
    std::string mRoot;
};

} // namespace

TEST_F(MakeDirectoriesTest, MakesEveryMissingParentWithTheMode) {
    // A known mask: 022 takes nothing away from 0700, so the exact mode can be expected.
    const mode_t oldMask = umask(022);
    EXPECT_TRUE(makeDirectories(mRoot + "/a/b/c", 0700));
    umask(oldMask);
    for (const char* sub : {"/a", "/a/b", "/a/b/c"}) {
        EXPECT_TRUE(S_ISDIR(modeOf(mRoot + sub))) << sub;
        EXPECT_EQ(0700u, modeOf(mRoot + sub) & 0777) << sub;
    }
    EXPECT_TRUE(makeDirectories(mRoot + "/a/b/c", 0700)); // already there
    EXPECT_TRUE(makeDirectories(mRoot + "/a/b/", 0700));  // trailing slash
}

TEST_F(MakeDirectoriesTest, FileInTheWayFails) {
    const std::string file = mRoot + "/file";
    std::fclose(std::fopen(file.c_str(), "w"));
    EXPECT_FALSE(makeDirectories(file, 0700));
    EXPECT_FALSE(makeDirectories(file + "/below", 0700));
    EXPECT_FALSE(makeDirectories("", 0700));
}

TEST_F(MakeDirectoriesTest, RelativePathsWork) {
    char cwd[4096];
    ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
    // The working directory belongs to the whole process, so it is put back before the results are
    // checked through mRoot.
    ASSERT_EQ(0, chdir(mRoot.c_str()));
    EXPECT_TRUE(makeDirectories("./.Zorvale", 0700));
    EXPECT_TRUE(makeDirectories("x/y", 0700));
    ASSERT_EQ(0, chdir(cwd));
    EXPECT_TRUE(S_ISDIR(modeOf(mRoot + "/.Zorvale")));
    EXPECT_TRUE(S_ISDIR(modeOf(mRoot + "/x/y")));
}
