// Each island's map opens with the level to play next in view, as the program runs it on a real
// window (Xvfb) at 4:3 and 16:9: entered from the world map when the island has just opened (its
// first level next) and when one level is left (its last level next), and come back to from the
// level before that last one, as a won level that was won before returns to its own button; and
// entered when every level of it is won (none left to play: the map opens on its first level).
// The next level's button is whole on the screen, and it and every other level's stone on the
// screen, with the level's pipe and flag beside it, clear of what the island interface draws over
// the map (the way back, the corporation, the new-ball badge of a player with ten new balls, the
// mail), after two seconds with the pointer where the click that opened the map left it (island 5
// lies along the world map's bottom edge, where a pointer pans the view). The frames are saved as
// island-open-<w>x<h>-<island>-<case>.png in the build folder for a look.
#include "tests/game/flow/ProgramRunKit.h"

#include "engine/core/Image.h"
#include "engine/scene/ButtonGizmo.h"
#include "engine/scene/LabelGizmo.h"
#include "game/effects/ImageDrawable.h"
#include "game/meta/Island.h"
#include "game/meta/IslandFactory.h"
#include "game/meta/IslandLevelMarker.h"
#include "game/meta/PlayerProfile.h"
#include "game/meta/PlayerProfileFactory.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// Not in the i386 build: emulated, the dozen program runs outlast the suite's time limit.
#if !defined(ZV_32BIT)

namespace {

using TeskLib::Vector2;

// A screen box, y down.
struct ScreenBox {
    float l, t, r, b;
    bool meets(const ScreenBox& o) const { return l < o.r && o.l < r && t < o.b && o.t < b; }
};

std::ostream& operator<<(std::ostream& out, const ScreenBox& s) {
    return out << "(" << s.l << "," << s.t << ")-(" << s.r << "," << s.b << ")";
}

class IslandMapOpensWindowTest : public gameflow::ProgramRunTest,
                                 public ::testing::WithParamInterface<std::pair<int, int>> {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(
            setUpRun("res/islands/island5.xml.bin", prefix(), GetParam().first, GetParam().second));
        // The view pans at the program's pace: a pointer left at an edge by the click that
        // opened the map shows what it does.
        frameStep = PROGRAM_FRAME_STEP;
    }
    std::string prefix() const {
        return "island-open-" + std::to_string(GetParam().first) + "x" +
               std::to_string(GetParam().second) + "-";
    }

    // Where a button of the island map or the island interface is drawn.
    static ScreenBox boxOf(Tesk::ButtonGizmo* button, Tesk::Camera* camera) {
        const Vector2 at = button->getPosition();
        const float w = 0.5f * float(button->getWidth()); // the scale is in the size
        const float h = 0.5f * float(button->getHeight());
        if (!button->usesCamera()) {
            return {at.x - w, at.y - h, at.x + w, at.y + h};
        }
        const Vector2 a = camera->worldToScreen(Vector2(at.x - w, at.y + h), button->getDepth());
        const Vector2 b = camera->worldToScreen(Vector2(at.x + w, at.y - h), button->getDepth());
        return {a.x, a.y, b.x, b.y};
    }

    // Where a picture of the island map (a level's pipe or flag) is drawn.
    static ScreenBox boxOfPicture(Tesk::SceneObject* object, Tesk::Camera* camera) {
        auto* picture = dynamic_cast<ImageDrawable*>(object->getDrawable());
        EXPECT_NE(picture, nullptr) << object->getId();
        if (picture == nullptr || picture->getImage() == nullptr) {
            return {0.0f, 0.0f, 0.0f, 0.0f};
        }
        const Vector2 at = object->getPosition();
        const float w = 0.5f * float(picture->getImage()->getWidth()) * picture->getScaleX();
        const float h = 0.5f * float(picture->getImage()->getHeight()) * picture->getScaleY();
        const Vector2 a = camera->worldToScreen(Vector2(at.x - w, at.y + h), object->getDepth());
        const Vector2 b = camera->worldToScreen(Vector2(at.x + w, at.y - h), object->getDepth());
        return {a.x, a.y, b.x, b.y};
    }

    // The next level's button is whole on the screen and under none of the interface's buttons.
    void expectInView(const std::string& id, const std::string& what) {
        update(100); // two seconds of the map, the pointer where the click left it
        frame(what);
        Tesk::Scene* map = model->getIslandLevel()->getScene();
        auto* button = map->findAs<Tesk::ButtonGizmo>("lb_" + id);
        ASSERT_NE(button, nullptr) << id;
        EXPECT_TRUE(button->isVisible()) << id;
        const ScreenBox box = boxOf(button, map->getCamera());
        const float w = float(Tesk::Environment::getScreenWidth());
        const float h = float(Tesk::Environment::getScreenHeight());
        EXPECT_TRUE(box.l >= 0.0f && box.t >= 0.0f && box.r <= w && box.b <= h)
            << what << ": " << id << "'s button lies at " << box << " on a " << w << " by " << h
            << " screen";
        // Every level's stone on the screen keeps clear of what the interface draws over the
        // map: its buttons and the new-ball badge.
        ASSERT_TRUE(model->isIslandUiShown());
        std::vector<std::pair<std::string, ScreenBox>> interface;
        for (const char* ui : {"zoomout", "gotoZorvaleCorp", "newmail"}) {
            auto* over = model->getIslandUiScene()->findAs<Tesk::ButtonGizmo>(ui);
            if (over != nullptr && over->isVisible()) {
                interface.emplace_back(ui, boxOf(over, nullptr));
            }
        }
        auto* badge = model->getIslandUiScene()->findAs<Tesk::LabelGizmo>("newballs");
        if (badge != nullptr && badge->isVisible()) {
            const float bw = float(badge->getWidth()), bh = float(badge->getHeight());
            const float l = badge->getPosition().x - float(badge->getHAlign()) * bw / 2.0f;
            const float t = badge->getPosition().y - float(badge->getVAlign()) * bh / 2.0f;
            interface.emplace_back("newballs", ScreenBox{l, t, l + bw, t + bh});
        }
        const ScreenBox screen{0.0f, 0.0f, w, h};
        int stones = 0;
        for (Tesk::SceneObject* object : map->getObjects()) {
            auto* stone = dynamic_cast<Tesk::ButtonGizmo*>(object);
            if (stone == nullptr || !stone->isVisible() || object->getId().rfind("lb_", 0) != 0) {
                continue;
            }
            const ScreenBox at = boxOf(stone, map->getCamera());
            if (!at.meets(screen)) {
                continue;
            }
            ++stones;
            // The stone and the level's pipe and flag beside it, those shown.
            std::vector<std::pair<std::string, ScreenBox>> parts = {{object->getId(), at}};
            const std::string level = object->getId().substr(3);
            for (const std::string& mark : {"levelpipe_" + level, "ocd_" + level}) {
                Tesk::SceneObject* part = map->find(mark);
                if (part != nullptr && part->isVisible()) {
                    parts.emplace_back(mark, boxOfPicture(part, map->getCamera()));
                }
            }
            for (const auto& [part, box] : parts) {
                for (const auto& [name, covers] : interface) {
                    EXPECT_FALSE(box.meets(covers)) << what << ": " << part << " " << box
                                                    << " lies under " << name << " " << covers;
                }
            }
        }
        EXPECT_GE(stones, 1);
    }

    // The islands' levels in play order, as the game reads them; each island has at least two.
    void readIslands(std::vector<std::vector<std::string>>& islands) {
        ASSERT_NO_FATAL_FAILURE(startRun());
        for (int i = 0; i < IslandFactory::ISLAND_COUNT; ++i) {
            const Island* island = IslandFactory::instance()->getIsland(i);
            ASSERT_NE(island, nullptr);
            islands.emplace_back();
            for (int m = 0; m < island->getLevelCount(); ++m) {
                islands.back().push_back(island->getLevelAt(m)->id);
            }
            ASSERT_GE(islands.back().size(), 2u);
        }
        stopRun();
    }

    void enterIsland(int number) {
        ASSERT_TRUE(settleIn(Model::WORLD)) << env.logText();
        ASSERT_NO_FATAL_FAILURE(
            clickObject(model->getWorldLevel()->getScene(), "island" + std::to_string(number)));
        ASSERT_TRUE(settleIn(Model::ISLAND_MAP, 6000)) << env.logText();
    }
};

TEST_P(IslandMapOpensWindowTest, EachIslandMapOpensOnTheLevelToPlayNext) {
    std::vector<std::vector<std::string>> islands;
    ASSERT_NO_FATAL_FAILURE(readIslands(islands));

    std::vector<std::string> before; // every level of the islands before
    for (int i = 0; i < int(islands.size()); ++i) {
        const std::vector<std::string>& levels = islands[size_t(i)];
        const std::string island = "island" + std::to_string(i + 1);
        if (i > 0) { // island 1 opens for a new player on its own
            SCOPED_TRACE(island + " just opened");
            clearSaves();
            ASSERT_NO_FATAL_FAILURE(saveProfile(before, 10));
            ASSERT_NO_FATAL_FAILURE(startRun());
            ASSERT_NO_FATAL_FAILURE(enterIsland(i + 1));
            expectInView(levels.front(), island + "-first");
            stopRun();
        }
        std::vector<std::string> won = before;
        won.insert(won.end(), levels.begin(), levels.end() - 1);
        const std::string& last = levels.back();
        const std::string& beforeLast = levels[levels.size() - 2];
        {
            SCOPED_TRACE(island + " with its last level left");
            clearSaves();
            ASSERT_NO_FATAL_FAILURE(saveProfile(won, 10));
            ASSERT_NO_FATAL_FAILURE(startRun());
            ASSERT_NO_FATAL_FAILURE(enterIsland(i + 1));
            expectInView(last, island + "-last");
            // The level before the last played again and won again: back on the map, which
            // opens where that level's button is.
            ASSERT_NO_FATAL_FAILURE(
                clickObject(model->getIslandLevel()->getScene(), "lb_" + beforeLast));
            ASSERT_TRUE(settleIn(Model::LEVEL, 6000)) << env.logText();
            model->returnToIslandMap(beforeLast, false);
            ASSERT_TRUE(settleIn(Model::ISLAND_MAP, 6000)) << env.logText();
            expectInView(last, island + "-back");
            stopRun();
        }
        before.insert(before.end(), levels.begin(), levels.end());
    }
}

// An island whose levels are all won, entered from the world map by a player with ten new balls:
// nothing is left to play, so the map opens on the island's first level, and every stone on the
// screen keeps its pipe and flag clear of the interface too. On island 1 at 1280x720 this is the
// view where the "+10" badge once covered FerryCrossing's pipe, the stone itself clear of it.
TEST_P(IslandMapOpensWindowTest, AnIslandWhollyWonOpensOnItsFirstLevelWithEveryPipeAndFlagClear) {
    std::vector<std::vector<std::string>> islands;
    ASSERT_NO_FATAL_FAILURE(readIslands(islands));

    std::vector<std::string> won;
    for (int i = 0; i < int(islands.size()); ++i) {
        const std::string island = "island" + std::to_string(i + 1);
        SCOPED_TRACE(island + " wholly won");
        won.insert(won.end(), islands[size_t(i)].begin(), islands[size_t(i)].end());
        clearSaves();
        ASSERT_NO_FATAL_FAILURE(saveProfile(won, 10));
        ASSERT_NO_FATAL_FAILURE(startRun());
        ASSERT_NO_FATAL_FAILURE(enterIsland(i + 1));
        expectInView(islands[size_t(i)].front(), island + "-won");
        stopRun();
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, IslandMapOpensWindowTest,
                         ::testing::Values(std::make_pair(800, 600), std::make_pair(1280, 720)),
                         [](const ::testing::TestParamInfo<std::pair<int, int>>& info) {
                             return std::to_string(info.param.first) + "x" +
                                    std::to_string(info.param.second);
                         });

} // namespace

#endif // !ZV_32BIT
