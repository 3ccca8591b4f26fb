// Reference counting of resources: init at the first load, destroy at the last release.
#include "engine/core/Resource.h"

#include <gtest/gtest.h>

namespace {

// Test double that counts the calls reaching init and destroy. Both write the same lastFull, so it
// holds the argument of whichever ran last.
class CountingResource : public Tesk::Resource {
public:
    explicit CountingResource(bool initSucceeds) : Resource(nullptr, "res/x"), mOk(initSucceeds) {}
    bool init(bool full) override {
        ++inits;
        lastFull = full;
        return mOk;
    }
    void destroy(bool full) override {
        ++destroys;
        lastFull = full;
    }
    int inits = 0;
    int destroys = 0;
    bool lastFull = false;

private:
    bool mOk;
};

TEST(ResourceTest, FirstLoadInitsAndLastReleaseDestroys) {
    CountingResource resource(true);
    EXPECT_FALSE(resource.isLoaded());
    EXPECT_TRUE(resource.load());
    // With the count already above zero, this load only adds a reference, so two loads leave inits
    // at 1 and need two releases.
    EXPECT_TRUE(resource.load());
    EXPECT_EQ(resource.inits, 1);
    EXPECT_TRUE(resource.lastFull);
    resource.release();
    EXPECT_TRUE(resource.isLoaded());
    EXPECT_EQ(resource.destroys, 0);
    resource.release();
    EXPECT_FALSE(resource.isLoaded());
    EXPECT_EQ(resource.destroys, 1);
    EXPECT_TRUE(resource.lastFull);
}

TEST(ResourceTest, FailedInitStillCountsTheLoad) {
    CountingResource resource(false);
    EXPECT_FALSE(resource.load());
    EXPECT_EQ(resource.getRefCount(), 1);
    // Already counted as loaded: a second load does not retry init.
    EXPECT_TRUE(resource.load());
    EXPECT_EQ(resource.inits, 1);
    // Both loads counted although init failed, so the count goes 2, 1, 0 here, and destroy still
    // runs once, at zero. An override of destroy must therefore cope with a failed init.
    resource.release();
    resource.release();
    EXPECT_EQ(resource.getRefCount(), 0);
    EXPECT_EQ(resource.destroys, 1);
}

TEST(ResourceTest, ReleaseAndReloadOfAnUnloadedResourceDoNothing) {
    CountingResource resource(true);
    // Releasing at zero must neither take the count below zero nor call destroy.
    resource.release();
    EXPECT_EQ(resource.getRefCount(), 0);
    EXPECT_EQ(resource.destroys, 0);
    EXPECT_FALSE(resource.reload());
    EXPECT_EQ(resource.inits, 0);
}

TEST(ResourceTest, ReloadDestroysThenInitsAndKeepsTheCount) {
    CountingResource resource(true);
    resource.load();
    resource.load();
    // Reload adds one destroy and one init to the first load's init, giving inits 2 and destroys
    // 1, while both holders keep their references.
    EXPECT_TRUE(resource.reload());
    EXPECT_EQ(resource.inits, 2);
    EXPECT_EQ(resource.destroys, 1);
    EXPECT_EQ(resource.getRefCount(), 2);
}

} // namespace
