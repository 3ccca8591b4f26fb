// The screen every layout reads: the window's when there is one, else the design screen. The
// inset belongs to a window: an environment without graphics has none to keep clear.
#include "game/core/ScreenSize.h"

#include "support/FakeEnvironment.h"
#include "support/NullGraphics.h"

#include <gtest/gtest.h>

namespace {

class WideGraphics : public NullGraphics {
public:
    int getWidth() override { return 1095; }
    int getHeight() override { return 600; }
};

} // namespace

TEST(ScreenSizeTest, WithoutEnvironmentOrGraphicsItIsTheDesignScreenWithoutInset) {
    const ScreenSize alone = ScreenSize::current();
    EXPECT_EQ(800.0f, alone.width);
    EXPECT_EQ(600.0f, alone.height);
    EXPECT_EQ(0.0f, alone.inset);

    FakeEnvironment env;
    env.setUiInset(12);
    const ScreenSize headless = ScreenSize::current();
    EXPECT_EQ(ScreenSize::DESIGN_WIDTH, headless.width);
    EXPECT_EQ(ScreenSize::DESIGN_HEIGHT, headless.height);
    EXPECT_EQ(0.0f, headless.inset);
}

TEST(ScreenSizeTest, WithGraphicsItIsTheWindowAndItsInset) {
    FakeEnvironment env;
    WideGraphics graphics;
    env.setGraphics(&graphics);
    env.setUiInset(12);
    const ScreenSize screen = ScreenSize::current();
    EXPECT_EQ(1095.0f, screen.width);
    EXPECT_EQ(600.0f, screen.height);
    EXPECT_EQ(12.0f, screen.inset);
}
