#include "engine/lib/CloneMap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using TeskLib::Cloneable;
using TeskLib::CloneMap;

namespace {

// The map never reads through its keys, so made-up addresses stand for objects.
Cloneable* at(std::uintptr_t address) {
    return reinterpret_cast<Cloneable*>(address);
}

struct Layout {
    const char* name;
    std::uintptr_t stride; // between neighbouring sources, as objects of one size lie in memory
    std::size_t reserved;  // entries reserved up front (0: grows one entry at a time)
};

class CloneMapLayout : public ::testing::TestWithParam<Layout> {};

} // namespace

TEST_P(CloneMapLayout, FindsEveryCopyAndNothingElse) {
    const Layout& layout = GetParam();
    const std::uintptr_t base = 0x10000;
    const std::size_t count = 3000;
    CloneMap map;
    map.reserve(layout.reserved);
    for (std::size_t i = 0; i < count; ++i) {
        map[at(base + i * layout.stride)] = at(0x7000000 + 16 * i);
    }
    ASSERT_EQ(count, map.size());
    for (std::size_t i = 0; i < count; ++i) {
        CloneMap::const_iterator it = map.find(at(base + i * layout.stride));
        ASSERT_NE(map.end(), it) << i;
        EXPECT_EQ(at(0x7000000 + 16 * i), it->second) << i;
    }
    // Addresses between and beyond the sources are not in it.
    EXPECT_EQ(0u, map.count(at(base + layout.stride / 2)));
    EXPECT_EQ(map.end(), map.find(at(base + count * layout.stride)));
    EXPECT_EQ(map.end(), map.find(at(base - layout.stride)));
}

INSTANTIATE_TEST_SUITE_P(
    Strides, CloneMapLayout,
    ::testing::Values(Layout{"packed", 8, 0}, Layout{"bodySized", 560, 0},
                      Layout{"pageApart", 4096, 0}, Layout{"megabyteApart", 1 << 20, 0},
                      Layout{"reservedExactly", 560, 3000}, Layout{"reservedTooFew", 560, 100}),
    [](const ::testing::TestParamInfo<Layout>& info) { return info.param.name; });

TEST(CloneMapTest, RecordingASourceAgainReplacesItsCopy) {
    CloneMap map;
    EXPECT_EQ(map.end(), map.find(at(0x1000)));
    map[at(0x1000)] = at(0x2000);
    map[at(0x1000)] = at(0x3000);
    EXPECT_EQ(1u, map.size());
    EXPECT_EQ(at(0x3000), map.find(at(0x1000))->second);
}
