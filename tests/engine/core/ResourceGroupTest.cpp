// The path list of a resource group: first-added order, no duplicates, one cursor.
#include "engine/core/ResourceGroup.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::vector<std::string> walk(Tesk::ResourceGroup& group) {
    std::vector<std::string> paths;
    for (const std::string* path = group.first(); path != nullptr; path = group.next()) {
        paths.push_back(*path);
    }
    return paths;
}

TEST(ResourceGroupTest, PathsKeepFirstAddedOrderWithoutDuplicates) {
    Tesk::ResourceGroup group;
    EXPECT_EQ(group.first(), nullptr);
    EXPECT_EQ(group.next(), nullptr);
    group.addPath("b");
    group.addPath("a");
    group.addPath("b");
    group.addPath("c");
    EXPECT_EQ(walk(group), (std::vector<std::string>{"b", "a", "c"}));
    // The end stays the end; first starts over.
    EXPECT_EQ(group.next(), nullptr);
    EXPECT_EQ(walk(group), (std::vector<std::string>{"b", "a", "c"}));
}

} // namespace
