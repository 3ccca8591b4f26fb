// The profile slot button drawing itself with the game's art on a real window (Xvfb) at 800 x 600
// and 1280 x 720: which pictures it draws and how large, recorded through a recording renderer
// fed the window's loaded images, and the frame the window shows, saved as
// profile-button-<size>-<case>.png in the build folder for a look.
#include "engine/core/Font.h"
#include "engine/core/ResourceManager.h"
#include "game/meta/IslandFactory.h"
#include "game/meta/PlayerProfile.h"
#include "game/meta/PlayerProfileFactory.h"
#include "game/meta/ProfileGizmo.h"
#include "tests/game/flow/GameWindowKit.h"

#include "game/meta/MetaTestKit.h"
#include "support/RecordingGraphics.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

class ProfileGizmoWindowTest : public gamewindow::GameWindowTest,
                               public ::testing::WithParamInterface<std::pair<int, int>> {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(
            openGameWindow(GetParam().first, GetParam().second, "res/islands/island1.xml.bin"));
        env.setPersistenceLayer(&store);
        PlayerProfileFactory::create();
        IslandFactory::create();
        // Slot 0 has played up to the third island's first level; slot 1 stays empty.
        PlayerProfile* bo = PlayerProfileFactory::instance()->createProfile(0, "Bo");
        ASSERT_NE(bo, nullptr);
        bo->completeLevel(IslandFactory::instance()->getFirstLevelId(2));
        bo->updateLevelStats("HelloWorld", 14, 20, 90);
        bo->addPlayTime(false, 3725.9f);
    }
    void TearDown() override {
        gizmo.reset();
        IslandFactory::destroy();
        PlayerProfileFactory::destroy();
        env.setPersistenceLayer(nullptr);
        GameWindowTest::TearDown();
    }

    void make(int slot, bool enabled, bool hovered) {
        gizmo = std::make_unique<ProfileGizmo>(slot, "");
        gizmo->setUseCamera(0);
        gizmo->setPosition(graphics->getWidth() / 2.0f, graphics->getHeight() / 2.0f);
        gizmo->setEnabled(enabled);
        if (hovered) {
            gizmo->mouseEnter(nullptr);
        }
    }
    Tesk::Image* image(const char* id) { return manager->findLoadedImage(id); }
    // The pictures the button drew, in order, with the scale each was drawn at; the font's
    // glyphs are left out and counted.
    struct Drawn {
        std::vector<const void*> pictures;
        std::vector<float> scales;
        int glyphs = 0;
        float glyphScale = 0.0f; // of the first glyph
    };
    static float scaleOf(const RecordingGraphics::Call& call) {
        const auto o = call.transform.apply(0.0f, 0.0f);
        const auto x = call.transform.apply(1.0f, 0.0f);
        return std::hypot(x.first - o.first, x.second - o.second);
    }
    Drawn drawRecorded() {
        RecordingGraphics recorder(graphics->getWidth(), graphics->getHeight());
        gizmo->draw(&recorder, nullptr);
        EXPECT_EQ(recorder.getTransformDepth(), 0);
        Drawn drawn;
        const void* font = gizmo->getFont() != nullptr ? gizmo->getFont()->getImage() : nullptr;
        for (const RecordingGraphics::Call* call : recorder.named("drawImage")) {
            if (call->object == font) {
                drawn.glyphScale = drawn.glyphs++ == 0 ? scaleOf(*call) : drawn.glyphScale;
            } else {
                drawn.pictures.push_back(call->object);
                drawn.scales.push_back(scaleOf(*call));
            }
        }
        return drawn;
    }
    void saveLook(const std::string& what) {
        graphics->beginFrame();
        gizmo->draw(graphics.get(), nullptr);
        graphics->endFrame();
        const std::string name = std::string(ZV_BINARY_DIR) + "/profile-button-" +
                                 std::to_string(GetParam().first) + "x" +
                                 std::to_string(GetParam().second) + "-" + what + ".png";
        EXPECT_TRUE(
            saveFrame(*graphics, name, graphics->getSurfaceWidth(), graphics->getSurfaceHeight()));
    }
    float displayScale() const { return graphics->getHeight() / 600.0f; }
    float fontScale() const { return gizmo->getFont()->getScale(); }

    metatest::RecordingStore store;
    std::unique_ptr<ProfileGizmo> gizmo;
};

TEST_P(ProfileGizmoWindowTest, ASlotDrawsItsArtTheFurthestIslandsIconAndItsTexts) {
    Tesk::Image* emptyUp = image("IMAGE_GLOBAL_PROFILE_BUTTON_EMPTY_UP");
    Tesk::Image* filledOver = image("IMAGE_GLOBAL_PROFILE_BUTTON_OVER");
    Tesk::Image* island3 = image("IMAGE_GLOBAL_ISLAND_3_ICON");
    ASSERT_TRUE(emptyUp != nullptr && filledOver != nullptr && island3 != nullptr);
    const float s = displayScale();
    struct Case {
        const char* what;
        int slot;
        bool enabled;
        bool hovered;
        std::vector<const void*> pictures;
        std::vector<float> scales;
        float textScale; // of the first text, before the font's own scale
    };
    const Case cases[] = {
        // An empty slot invites, hovered or not, on the empty art.
        {"empty", 1, true, false, {emptyUp}, {s}, 1.1f},
        {"empty-hovered",
         1,
         true,
         true,
         {image("IMAGE_GLOBAL_PROFILE_BUTTON_EMPTY_OVER")},
         {s},
         1.1f},
        // A filled slot at rest keeps the empty art, with island 3's icon at 0.4 on its left.
        {"filled", 0, true, false, {emptyUp, island3}, {s, 0.4f * s}, 1.1f},
        // Pointed at: the filled art, the icon at full size and the name over two grey lines.
        {"filled-hovered", 0, true, true, {filledOver, island3}, {s, s}, 1.1f},
        // The world map's current player: no art and no icon, the name at 1.25, all at 0.7.
        {"world-map", 0, false, false, {}, {}, 1.25f * 0.7f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        make(c.slot, c.enabled, c.hovered);
        ASSERT_TRUE(gizmo->isVisible());
        const Drawn drawn = drawRecorded();
        EXPECT_EQ(drawn.pictures, c.pictures);
        ASSERT_EQ(drawn.scales.size(), c.scales.size());
        for (size_t i = 0; i < c.scales.size(); ++i) {
            EXPECT_NEAR(drawn.scales[i], c.scales[i], 1e-4f) << i;
        }
        EXPECT_GT(drawn.glyphs, 0) << "no text drawn";
        EXPECT_NEAR(drawn.glyphScale, c.textScale * s * fontScale(), 1e-4f);
        saveLook(c.what);
    }

    // Hovered, the name is followed by the ball count and the time played, each with a caption.
    make(0, true, true);
    const int hoveredGlyphs = drawRecorded().glyphs;
    make(0, true, false);
    EXPECT_GT(hoveredGlyphs, drawRecorded().glyphs + 8) << "01:02:05 and the captions";
    EXPECT_EQ(ProfileGizmo::formatPlayTime(
                  PlayerProfileFactory::instance()->getProfile(0)->getPlayTime()),
              "01:02:05");

    // Slot -1 hides the button and draws nothing; a slot shows it again.
    gizmo->setSlot(-1);
    EXPECT_FALSE(gizmo->isVisible());
    EXPECT_TRUE(drawRecorded().pictures.empty());
    gizmo->setSlot(0);
    EXPECT_TRUE(gizmo->isVisible());
}

// On the window the icon is what tells two players of the same name apart: a player of the
// first island and one of the third differ exactly where the icon is drawn.
TEST_P(ProfileGizmoWindowTest, TheIconShowsOnTheWindow) {
    PlayerProfileFactory::instance()->createProfile(1, "Bo");
    auto frameOf = [&](int slot) {
        make(slot, true, false);
        graphics->beginFrame();
        gizmo->draw(graphics.get(), nullptr);
        graphics->endFrame();
        return readFrame(*graphics, graphics->getSurfaceWidth(), graphics->getSurfaceHeight());
    };
    const std::vector<uint32_t> third = frameOf(0);
    const std::vector<uint32_t> first = frameOf(1);
    ASSERT_EQ(third.size(), first.size());
    const int w = graphics->getSurfaceWidth();
    int changed = 0;
    int left = w;
    int right = 0;
    for (size_t i = 0; i < third.size(); ++i) {
        if (third[i] != first[i]) {
            ++changed;
            left = std::min(left, static_cast<int>(i % w));
            right = std::max(right, static_cast<int>(i % w));
        }
    }
    // The icon (96 pixels at 0.4) stands left of the button's centre, where the name does not.
    const float pixels = static_cast<float>(w) / static_cast<float>(graphics->getWidth());
    EXPECT_GT(changed, static_cast<int>(200 * pixels * pixels));
    EXPECT_LT(right, w / 2) << "only the icon differs";
    EXPECT_GT(left, w / 2 - static_cast<int>(150 * pixels));
}

// Pointed at, a filled slot writes its name inside the art's rim: two names differ on the window
// only where the names are drawn, and none of that is above the face's top edge (40 above the
// centre at scale 1, inside the rim line).
TEST_P(ProfileGizmoWindowTest, AHoveredSlotsNameStaysInsideTheArtsRim) {
    PlayerProfile* bo = PlayerProfileFactory::instance()->getProfile(0);
    auto frameOf = [&](const char* name) {
        EXPECT_TRUE(bo->setNameUtf8(name));
        make(0, true, true);
        graphics->beginFrame();
        gizmo->draw(graphics.get(), nullptr);
        graphics->endFrame();
        return readFrame(*graphics, graphics->getSurfaceWidth(), graphics->getSurfaceHeight());
    };
    const std::vector<uint32_t> shortName = frameOf("Bo");
    const std::vector<uint32_t> tallName = frameOf("Hyld");
    ASSERT_EQ(shortName.size(), tallName.size());
    const int w = graphics->getSurfaceWidth();
    int top = graphics->getSurfaceHeight();
    for (size_t i = 0; i < tallName.size(); ++i) {
        if (tallName[i] != shortName[i]) {
            top = std::min(top, static_cast<int>(i / w));
        }
    }
    ASSERT_LT(top, graphics->getSurfaceHeight()) << "the names look alike";
    const float pixels = static_cast<float>(w) / static_cast<float>(graphics->getWidth());
    const float centre = graphics->getHeight() / 2.0f * pixels;
    EXPECT_GE(static_cast<float>(top), centre - 40.0f * displayScale() * pixels)
        << "the name reaches over the slot's top rim";
}

INSTANTIATE_TEST_SUITE_P(Sizes, ProfileGizmoWindowTest,
                         ::testing::Values(std::make_pair(800, 600), std::make_pair(1280, 720)));

} // namespace
