// The animation library: files by name from a scene folder or the shared folder, refusal of
// damaged files, reloading.
#include "game/effects/AnimationFactory.h"
#include "AnimationTestKit.h"
#include "support/FakeEnvironment.h"
#include "support/FakeStorage.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace animtest;

// Checks how the animation factory finds, accepts and keeps animation files, using sources
// compiled on the spot and stored in a fake storage. The two sources hold a constant alpha, 11 or
// 22, so a single number from alphaOf tells which file is behind a name. Tests store a file, load
// it by name and then look at the player, the log and the storage's counters. The factory is a
// shared instance, created and destroyed around each test, so nothing loaded carries over to the
// next.
const char* const kOne = "<animation><track type='alpha'><key time='0' alpha='11'/>"
                         "<key time='1' alpha='11'/></track></animation>";
// The last key is at 3 where kOne's is at 1, so the length tells the two records apart as well as
// the alpha does.
const char* const kTwo = "<animation><track type='alpha'><key time='0' alpha='22'/>"
                         "<key time='3' alpha='22'/></track></animation>";

std::string nativeBytes(const char* source) {
    const Bytes& b = compileSource(source).form(AnimationRecord::nativeOffsetWidth());
    return std::string(b.begin(), b.end());
}

// The suffix is the native one, to go with the native form that nativeBytes picks.
std::string fileName(const std::string& name) {
    return name + ".anim" + AnimationRecord::nativeSuffix();
}

class AnimationFactoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        env.setStorage(&storage);
        AnimationFactory::create();
    }
    // This runs before the fixture's members are destroyed, so the factory goes while the
    // environment and the storage still exist.
    void TearDown() override { AnimationFactory::destroy(); }

    // The caller owns the player it is given, hence the unique_ptr. A missing animation gives -1,
    // which no real alpha from 0 to 255 can be mistaken for.
    int alphaOf(const std::string& name) {
        std::unique_ptr<ImageAnimation> a(AnimationFactory::instance()->getAnimation(name));
        return a ? a->getAlpha(0.0f, 0.0f) : -1;
    }

    FakeEnvironment env;
    FakeStorage storage;
};

TEST_F(AnimationFactoryTest, LoadsFromTheFolderElseTheSharedFolder) {
    AnimationFactory* f = AnimationFactory::instance();
    storage.addFile("res/levels/hill/" + fileName("wave"), nativeBytes(kOne));
    storage.addFile("res/anim/" + fileName("wave"), nativeBytes(kTwo));
    storage.addFile("res/anim/" + fileName("closer"), nativeBytes(kTwo));

    EXPECT_TRUE(f->loadAnimation("wave", "res/levels/hill", true));
    // Both folders hold a "wave"; 11 shows that the scene's own file won over the shared one with
    // 22.
    EXPECT_EQ(alphaOf("wave"), 11);
    EXPECT_TRUE(f->loadAnimation("closer", "res/levels/hill", true));
    EXPECT_EQ(alphaOf("closer"), 22);
    EXPECT_FALSE(f->loadAnimation("closer2", "res/levels/hill", false));
    EXPECT_TRUE(f->loadAnimation("closer", nullptr, true));
    // Without a folder and without the shared one there is nowhere to look, so the load fails even
    // though "closer" is already loaded.
    EXPECT_FALSE(f->loadAnimation("closer", nullptr, false));
    // A missing file is no error worth a line.
    EXPECT_FALSE(f->loadAnimation("nothing", "res/levels/hill", true));
    EXPECT_EQ(f->getAnimation("nothing"), nullptr);
    EXPECT_EQ(env.logText(), "");
    EXPECT_EQ(storage.openHandles(), 0);
}

// Names become paths: "../anim/wave" loaded a file from outside the folder it was asked in.
TEST_F(AnimationFactoryTest, RegressionUnsafeNamesAreRefusedBeforeAnyPath) {
    AnimationFactory* f = AnimationFactory::instance();
    storage.addFile("res/anim/" + fileName("wave"), nativeBytes(kOne));
    for (const std::string& name :
         {std::string("../anim/wave"), std::string("sub/wave"), std::string(".wave"),
          std::string(""), std::string("w\\ave"), std::string("wa\tve"), std::string(65, 'w')}) {
        env.clearLog();
        EXPECT_FALSE(f->loadAnimation(name, "res/levels/hill", true)) << name;
        EXPECT_FALSE(f->isLoaded(name)) << name;
        EXPECT_EQ(env.countLogLines("ERROR: AnimationFactory: refused animation name"), 1) << name;
    }
    // The refusal must come before storage is asked for anything. A "wave" is really there, and
    // from the shared folder "../anim/wave" would lead back to it as a path.
    EXPECT_EQ(storage.openCount(), 0);
}

TEST_F(AnimationFactoryTest, ReloadingReplacesTheMasterAndOldPlayersKeepTheirRecord) {
    AnimationFactory* f = AnimationFactory::instance();
    storage.addFile("res/anim/" + fileName("pop"), nativeBytes(kOne));
    ASSERT_TRUE(f->loadAnimation("pop", nullptr, true));
    std::unique_ptr<ImageAnimation> old(f->getAnimation("pop"));
    storage.addFile("res/anim/" + fileName("pop"), nativeBytes(kTwo));
    ASSERT_TRUE(f->loadAnimation("pop", nullptr, true));
    EXPECT_EQ(alphaOf("pop"), 22);
    // A player holds on to its own record: replacing the master must neither free it nor change
    // it, so the old one still gives 11 and length 1, not 22 and 3.
    EXPECT_EQ(old->getAlpha(0.0f, 0.0f), 11);
    EXPECT_FLOAT_EQ(old->getLength(), 1.0f);
}

TEST_F(AnimationFactoryTest, DamagedFilesAreRefusedAndKeepWhatWasLoaded) {
    AnimationFactory* f = AnimationFactory::instance();
    storage.addFile("res/anim/" + fileName("pop"), nativeBytes(kOne));
    ASSERT_TRUE(f->loadAnimation("pop", nullptr, true));

    std::string damaged = nativeBytes(kTwo);
    // The frame count sits at offset 20. It is 2 for this source, with keys at 0 and 3, so
    // clearing the low byte leaves zero.
    damaged[20] = 0; // no frames
    storage.addFile("res/anim/" + fileName("pop"), damaged);
    EXPECT_FALSE(f->loadAnimation("pop", nullptr, true));
    EXPECT_TRUE(env.logContains("ERROR: AnimationFactory: bad animation res/anim/"));
    EXPECT_EQ(alphaOf("pop"), 11);

    // A broken file in the folder is not papered over by the shared one.
    storage.addFile("scene/" + fileName("pop"), damaged);
    // The shared copy is whole, so a fallback to it would succeed and be caught by the check
    // below.
    storage.addFile("res/anim/" + fileName("pop"), nativeBytes(kTwo));
    EXPECT_FALSE(f->loadAnimation("pop", "scene", true));

    env.clearLog();
    storage.addFile("res/anim/" + fileName("empty"), "");
    EXPECT_FALSE(f->loadAnimation("empty", nullptr, true));
    EXPECT_TRUE(env.logContains("ERROR: AnimationFactory: res/anim/" + fileName("empty")));

    storage.setReportedSize(AnimationFactory::MAX_FILE_BYTES + 1);
    // The stored file is small and intact by now; the size reported for it is what gets it
    // refused, one byte over the limit.
    EXPECT_FALSE(f->loadAnimation("pop", nullptr, true));
    storage.setReportedSize(-1);
    storage.setFailReads(true);
    EXPECT_FALSE(f->loadAnimation("pop", nullptr, true));
    EXPECT_TRUE(env.logContains("cannot read"));
    // An intact kTwo has been in storage for a while, yet the refused loads left the first good
    // record in place.
    EXPECT_EQ(alphaOf("pop"), 11);
    EXPECT_EQ(storage.openHandles(), 0);
}

} // namespace
