// The maps' hover texts as the program shows them on a real window (Xvfb) at 4:3 and 16:9, each
// pointed at with the mouse: on the world map the title and description of every island and of
// the corporation's tower in each of its three forms; on every island's map the popup of every
// level (its name and a result, "12 balls"), with the view where the map opens and again moved
// so that the stone stands at each edge of the window. Each text is measured by what it paints
// (the frame with it less the frame without it): whole inside the window, every line of it at
// least READABLE_LINE window pixels high, and clear of the islands, the tower, every stone with
// its pipe and flag, and every button and badge drawn over the maps. The frames are saved as
// hover-<w>x<h>-<what>.png in the build folder for a look.
#include "tests/game/flow/ProgramRunKit.h"
#include "tests/game/flow/ScreenInk.h"

#include "engine/core/Font.h"
#include "engine/core/Image.h"
#include "engine/scene/ButtonGizmo.h"
#include "engine/scene/Camera.h"
#include "engine/scene/LabelGizmo.h"
#include "game/effects/ImageDrawable.h"
#include "game/effects/LabelGizmo.h"
#include "game/meta/Island.h"
#include "game/meta/IslandFactory.h"
#include "game/meta/IslandLevelMarker.h"
#include "game/meta/LevelInfoGizmo.h"
#include "game/meta/PlayerProfile.h"
#include "game/meta/PlayerProfileFactory.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Not in the i386 build: emulated, the program runs and the hundreds of frames outlast the
// suite's time limit.
#if !defined(ZV_32BIT)

namespace {

using screenink::Box;
using TeskLib::Vector2;

// The least height, in window pixels, of what one line of a hover text paints, from the top of
// its tallest letter to the foot of its lowest. Shrunk to fit one line, the descriptions of
// islands 1, 4 and 5 and of the tower painted 9 to 14; the texts read well at 16 and more.
constexpr int READABLE_LINE = 15;

class HoverTextsWindowTest : public gameflow::ProgramRunTest,
                             public ::testing::WithParamInterface<std::pair<int, int>> {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(
            setUpRun("res/islands/island5.xml.bin", prefix(), GetParam().first, GetParam().second));
        ink = std::make_unique<screenink::InkMeter>(*window, [this] {
            window->beginFrame();
            zav->draw(window.get());
            window->endFrame();
        });
        viewport = screenink::viewportOf(*window);
    }
    std::string prefix() const {
        return "hover-" + std::to_string(GetParam().first) + "x" +
               std::to_string(GetParam().second) + "-";
    }

    // The islands' levels in play order, as the game reads them.
    void readIslands(std::vector<std::vector<std::string>>& islands) {
        ASSERT_NO_FATAL_FAILURE(startRun());
        for (int i = 0; i < IslandFactory::ISLAND_COUNT; ++i) {
            const Island* island = IslandFactory::instance()->getIsland(i);
            ASSERT_NE(island, nullptr);
            islands.emplace_back();
            for (int m = 0; m < island->getLevelCount(); ++m) {
                islands.back().push_back(island->getLevelAt(m)->id);
            }
        }
        stopRun();
    }
    // One player who has won `won`, each with 12 balls (the moves and time within every
    // stricter goal, so that every flag shows), and has ten new tower balls waiting.
    void saveWinner(const std::vector<std::string>& won) {
        ASSERT_NO_FATAL_FAILURE(saveProfile(won, 10));
        openStore();
        PlayerProfileFactory::create();
        PlayerProfile* player = PlayerProfileFactory::instance()->getProfile(0);
        ASSERT_NE(player, nullptr);
        for (const std::string& id : won) {
            player->updateLevelStats(id, 12, 1, 1);
        }
        store->save();
        PlayerProfileFactory::destroy();
        closeStore();
    }

    // Virtual screen pixels (y down) to window pixels.
    Box toWindow(float l, float t, float r, float b) const {
        const float sx = float(viewport.r - viewport.l) / float(window->getWidth());
        const float sy = float(viewport.b - viewport.t) / float(window->getHeight());
        return {viewport.l + int(std::floor(l * sx)), viewport.t + int(std::floor(t * sy)),
                viewport.l + int(std::ceil(r * sx)), viewport.t + int(std::ceil(b * sy))};
    }
    // Where a button, a picture or a label of a scene stands on the window; empty for anything
    // else, hidden or without a size.
    Box placeOf(Tesk::SceneObject* object, Tesk::Camera* camera) const {
        if (!object->isVisible()) {
            return {};
        }
        float w = 0.0f, h = 0.0f, dx = 0.0f, dy = 0.0f;
        if (auto* button = dynamic_cast<Tesk::ButtonGizmo*>(object)) {
            w = float(button->getWidth());
            h = float(button->getHeight());
        } else if (auto* picture = dynamic_cast<ImageDrawable*>(object->getDrawable())) {
            if (picture->getImage() == nullptr) {
                return {};
            }
            w = float(picture->getImage()->getWidth()) * std::fabs(picture->getScaleX());
            h = float(picture->getImage()->getHeight()) * std::fabs(picture->getScaleY());
        } else if (auto* label = dynamic_cast<Tesk::LabelGizmo*>(object)) {
            if (label->getText().length() == 0) {
                return {};
            }
            w = float(label->getWidth());
            h = float(label->getHeight());
            dx = (1.0f - float(label->getHAlign())) * w / 2.0f;
            dy = (1.0f - float(label->getVAlign())) * h / 2.0f;
        } else {
            return {};
        }
        if (w <= 0.0f || h <= 0.0f) {
            return {};
        }
        Vector2 at = object->getPosition();
        if (!object->usesCamera()) {
            at = Vector2(at.x + dx, at.y + dy);
            return toWindow(at.x - w / 2, at.y - h / 2, at.x + w / 2, at.y + h / 2);
        }
        const Vector2 a =
            camera->worldToScreen(Vector2(at.x - w / 2, at.y + h / 2), object->getDepth());
        const Vector2 b =
            camera->worldToScreen(Vector2(at.x + w / 2, at.y - h / 2), object->getDepth());
        return toWindow(a.x, a.y, b.x, b.y);
    }
    // What a scene draws that a hover text keeps off: its buttons, pictures and labels on the
    // window, those that `counts` picks.
    void collect(Tesk::Scene* scene, const std::function<bool(Tesk::SceneObject*)>& counts,
                 std::vector<std::pair<std::string, Box>>& into) const {
        for (Tesk::SceneObject* object : scene->getObjects()) {
            if (!counts(object)) {
                continue;
            }
            const Box box = placeOf(object, scene->getCamera());
            if (!box.empty() && box.overlaps(viewport)) {
                into.emplace_back(object->getId(), box);
            }
        }
    }

    // What the text paints while `hide` is in force, and that it is whole inside the window,
    // clear of `keepOff` and, over its `lines` lines `step` window pixels apart, readable (no
    // lines: a block of texts measured each on its own).
    Box expectClearAndReadable(const std::string& what, int lines, float step,
                               const std::function<void()>& hide, const std::function<void()>& show,
                               const std::vector<std::pair<std::string, Box>>& keepOff) {
        const Box text = ink->measure(hide, show);
        EXPECT_FALSE(text.empty()) << what << " paints nothing";
        if (text.empty()) {
            return text;
        }
        EXPECT_TRUE(screenink::wellInside(text, viewport))
            << what << " paints " << text << ", not whole inside the window " << viewport;
        const float line = float(text.b - text.t) - float(lines - 1) * step;
        EXPECT_TRUE(lines == 0 || line >= float(READABLE_LINE))
            << what << " paints " << text << ": a line of it is " << line
            << " pixels high over its " << lines << " lines";
        for (const auto& [name, box] : keepOff) {
            EXPECT_FALSE(text.overlaps(box))
                << what << " paints " << text << ", over " << name << " at " << box;
        }
        return text;
    }

    // The world map's title display for what the pointer rests on: `id`, pointed at.
    void expectWorldText(const std::string& id) {
        SCOPED_TRACE(id);
        Tesk::Scene* world = model->getWorldLevel()->getScene();
        Tesk::SceneObject* target = world->find(id);
        ASSERT_NE(target, nullptr);
        ASSERT_TRUE(target->isVisible());
        const Vector2 at =
            world->getCamera()->worldToScreen(target->getPosition(), target->getDepth());
        input->move(0, at.x, at.y);
        update(75); // slid in, then at rest
        ASSERT_EQ(model->objectAt(input->mouse(0)->getPosition()), target)
            << id << " is not under the mouse at " << at.x << "," << at.y;
        frame(id);
        std::vector<::LabelGizmo*> texts;
        for (Tesk::SceneObject* object : world->getObjects()) {
            auto* text = dynamic_cast<::LabelGizmo*>(object);
            if (text != nullptr && text->isVisible() && !text->getLines().empty()) {
                texts.push_back(text);
            }
        }
        ASSERT_EQ(texts.size(), 2u) << "the title and the description of " << id;
        std::vector<std::pair<std::string, Box>> keepOff;
        collect(
            world,
            [](Tesk::SceneObject* o) {
                return dynamic_cast<Tesk::ButtonGizmo*>(o) != nullptr ||
                       dynamic_cast<Tesk::LabelGizmo*>(o) != nullptr;
            },
            keepOff);
        ASSERT_GE(keepOff.size(), 9u) << "five islands, the tower and three menu buttons";
        ink->capture();
        const float zoom = float(viewport.b - viewport.t) / float(window->getHeight());
        std::vector<Box> painted;
        for (::LabelGizmo* text : texts) {
            const std::string what = id + "'s \"" + text->getText().toUtf8() + "\"";
            const float step = float(text->getFont()->getHeight()) * text->scale * zoom;
            painted.push_back(expectClearAndReadable(
                what, int(text->getLines().size()), step, [text] { text->setVisible(false); },
                [text] { text->setVisible(true); }, keepOff));
        }
        EXPECT_FALSE(painted[0].overlaps(painted[1])) << id << "'s title and description";
    }

    // The popup of the level pointed at, from where the view stands now: whole, readable and
    // clear of the map and the interface over it; false when the stone is not wholly on the
    // window or lies under the interface (the pointer cannot rest on it there).
    bool expectLevelText(const std::string& level, const std::string& where, bool eachLabel) {
        SCOPED_TRACE(level + " " + where);
        Tesk::Scene* map = model->getIslandLevel()->getScene();
        auto* stone = map->findAs<Tesk::ButtonGizmo>("lb_" + level);
        EXPECT_NE(stone, nullptr);
        if (stone == nullptr || !stone->isVisible()) {
            return false;
        }
        const Box place = placeOf(stone, map->getCamera());
        if (!place.inside(viewport)) {
            return false;
        }
        const Vector2 at = map->getCamera()->worldToScreen(stone->getPosition(), stone->getDepth());
        input->move(0, at.x, at.y);
        update(3);
        if (model->objectAt(input->mouse(0)->getPosition()) != stone) {
            return false;
        }
        update(30); // grown in
        auto* popup = map->findAs<LevelInfoGizmo>("lig_" + level);
        EXPECT_NE(popup, nullptr);
        if (popup == nullptr) {
            return false;
        }
        EXPECT_TRUE(popup->isShown());
        if (eachLabel) {
            frame(level);
        }
        std::vector<std::pair<std::string, Box>> keepOff;
        collect(
            map,
            [](Tesk::SceneObject* o) {
                const std::string& id = o->getId();
                return dynamic_cast<Tesk::ButtonGizmo*>(o) != nullptr ||
                       id.rfind("levelpipe_", 0) == 0 || id.rfind("ocd_", 0) == 0;
            },
            keepOff);
        collect(
            model->getIslandUiScene(),
            [](Tesk::SceneObject* o) {
                return dynamic_cast<Tesk::ButtonGizmo*>(o) != nullptr ||
                       dynamic_cast<Tesk::LabelGizmo*>(o) != nullptr;
            },
            keepOff);
        ink->capture();
        std::vector<Tesk::LabelGizmo*> labels;
        for (Tesk::LabelGizmo* label :
             {popup->getTitle(), popup->getValue(), popup->getCaption()}) {
            if (label != nullptr && label->isVisible()) {
                labels.push_back(label);
            }
        }
        EXPECT_GE(labels.size(), level == "ObservatoryObservationStation" ? 1u : 3u)
            << "the name, and the result of a won level";
        auto hideAll = [&labels](bool shown) {
            for (Tesk::LabelGizmo* label : labels) {
                label->setVisible(shown);
            }
        };
        expectClearAndReadable(
            "the popup of " + level + " (" + where + ")", 0, 0.0f, [&] { hideAll(false); },
            [&] { hideAll(true); }, keepOff);
        if (eachLabel) {
            // Each label made clear instead of hidden: the popup lays out what it shows.
            for (Tesk::LabelGizmo* label : labels) {
                const uint32_t color = label->getColor();
                expectClearAndReadable(
                    level + "'s \"" + label->getText().toUtf8() + "\"", 1, 0.0f,
                    [label, color] { label->setColor(color & 0x00FFFFFFu); },
                    [label, color] { label->setColor(color); }, keepOff);
            }
        }
        return true;
    }

    void enterIsland(int number) {
        ASSERT_TRUE(settleIn(Model::WORLD)) << env.logText();
        ASSERT_NO_FATAL_FAILURE(
            clickObject(model->getWorldLevel()->getScene(), "island" + std::to_string(number)));
        ASSERT_TRUE(settleIn(Model::ISLAND_MAP, 6000)) << env.logText();
    }

    std::unique_ptr<screenink::InkMeter> ink;
    Box viewport;
};

TEST_P(HoverTextsWindowTest, EveryIslandsAndTheTowersTitleOnTheWorldMap) {
    std::vector<std::vector<std::string>> islands;
    ASSERT_NO_FATAL_FAILURE(readIslands(islands));
    // Two islands won (the tower stands), three (it shows its third dimension), all (it fell).
    struct Case {
        int islandsWon;
        std::vector<std::string> pointed;
    };
    const Case cases[] = {
        {2, {"island1", "island2", "island3", "island4", "island5", "zavcorp_intact"}},
        {3, {"zavcorp_3d"}},
        {5, {"zavcorp_destroyed"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.islandsWon) + " islands won");
        std::vector<std::string> won;
        for (int i = 0; i < c.islandsWon; ++i) {
            won.insert(won.end(), islands[size_t(i)].begin(), islands[size_t(i)].end());
        }
        clearSaves();
        ASSERT_NO_FATAL_FAILURE(saveWinner(won));
        ASSERT_NO_FATAL_FAILURE(startRun());
        ASSERT_TRUE(settleIn(Model::WORLD)) << env.logText();
        for (const std::string& id : c.pointed) {
            ASSERT_NO_FATAL_FAILURE(expectWorldText(id));
        }
        stopRun();
    }
}

TEST_P(HoverTextsWindowTest, EveryLevelsPopupOnItsIslandsMapWhereverItsStoneStands) {
    std::vector<std::vector<std::string>> islands;
    ASSERT_NO_FATAL_FAILURE(readIslands(islands));
    std::vector<std::string> won;
    for (const std::vector<std::string>& levels : islands) {
        won.insert(won.end(), levels.begin(), levels.end());
    }
    clearSaves();
    ASSERT_NO_FATAL_FAILURE(saveWinner(won));
    ASSERT_NO_FATAL_FAILURE(startRun());
    for (int i = 0; i < int(islands.size()); ++i) {
        SCOPED_TRACE("island " + std::to_string(i + 1));
        ASSERT_NO_FATAL_FAILURE(enterIsland(i + 1));
        Tesk::Scene* map = model->getIslandLevel()->getScene();
        Tesk::Camera* camera = map->getCamera();
        const Vector2 opened = camera->getPositionWithoutOffset();
        for (const std::string& level : islands[size_t(i)]) {
            Tesk::SceneObject* stone = map->find("lb_" + level);
            ASSERT_NE(stone, nullptr) << level;
            // Where the map opens, then the view moved to put the stone at each edge: left,
            // right, top, bottom (as far as the map's bounds let it go).
            const float halfW = 0.5f * camera->getVisibleWidth();
            const float halfH = 0.5f * camera->getVisibleHeight();
            const Vector2 s = stone->getPosition();
            const std::pair<const char*, Vector2> views[] = {
                {"as opened", opened},
                {"at the left edge", Vector2(s.x + halfW - 60.0f, s.y)},
                {"at the right edge", Vector2(s.x - halfW + 70.0f, s.y)},
                {"at the top edge", Vector2(s.x, s.y - halfH + 75.0f)},
                {"at the bottom edge", Vector2(s.x, s.y + halfH - 45.0f)}};
            int seen = 0;
            for (const auto& [where, view] : views) {
                camera->setPosition(view.x, view.y);
                camera->setDestination(view);
                camera->setTarget(Vector2(0.0f, 0.0f));
                map->updateCamera(false);
                update();
                if (expectLevelText(level, where, seen == 0)) {
                    ++seen;
                }
                if (HasFatalFailure()) {
                    return;
                }
            }
            EXPECT_GE(seen, 2) << level << "'s stone was pointed at from too few views";
        }
        camera->setPosition(opened.x, opened.y);
        ASSERT_NO_FATAL_FAILURE(zoomOutToWorld());
    }
    stopRun();
}

INSTANTIATE_TEST_SUITE_P(Sizes, HoverTextsWindowTest,
                         ::testing::Values(std::make_pair(800, 600), std::make_pair(1280, 720)),
                         [](const ::testing::TestParamInfo<std::pair<int, int>>& info) {
                             return std::to_string(info.param.first) + "x" +
                                    std::to_string(info.param.second);
                         });

} // namespace

#endif // !ZV_32BIT
