// The screens a player meets first, played through the input driver on a real window (Xvfb) at
// the window sizes players use (4:3, 16:9, 16:10, up to full HD): the world map with an island
// pointed at, the player dialogs, an island map after a restart, the restart confirmation and
// the game menu of a level. On each, every element the player must see or click lies wholly on
// the screen and no two of them overlap. Each screen is saved as layout-<size>-<screen>.png in
// the build folder for a look.
#include "tests/game/flow/ProgramRunKit.h"

#include "engine/core/Image.h"
#include "engine/core/KeyboardListener.h"
#include "engine/core/ResourceManager.h"
#include "engine/scene/ButtonGizmo.h"
#include "engine/scene/Camera.h"
#include "engine/scene/InputFieldGizmo.h"
#include "engine/scene/LabelGizmo.h"
#include "game/effects/LabelGizmo.h"
#include "game/flow/GameScreenDialogs.h"
#include "game/meta/ProfileGizmo.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

// Not in the i386 build: emulated, a softpipe frame at full HD takes seconds and these runs
// draw thousands.
#if !defined(ZV_32BIT)

namespace {

using TeskLib::Vector2;
using Keys = Tesk::KeyboardListener;

struct Box {
    std::string name;
    float left, top, right, bottom;
};

std::ostream& operator<<(std::ostream& out, const Box& b) {
    return out << b.name << " [" << b.left << "," << b.top << " .. " << b.right << "," << b.bottom
               << "]";
}

class LayoutWindowTest : public gameflow::ProgramRunTest,
                         public ::testing::WithParamInterface<std::pair<int, int>> {
protected:
    void SetUp() override {
        const std::string size =
            std::to_string(GetParam().first) + "x" + std::to_string(GetParam().second);
        ASSERT_NO_FATAL_FAILURE(setUpRun("res/levels/MapWorldView/MapWorldView.level.bin",
                                         "layout-" + size + "-", GetParam().first,
                                         GetParam().second));
    }
    // The screen the game lays out in virtual pixels (the window's height is always 600 of them).
    int width() { return window->getWidth(); }
    int height() { return window->getHeight(); }

    Tesk::Scene* world() { return model->getWorldLevel()->getScene(); }
    GameScreenDialogs* dialogs() { return dynamic_cast<GameScreenDialogs*>(model->getDialogs()); }

    // Where the object's centre is drawn, and the factor from its own pixels to the screen's.
    std::pair<Vector2, float> placeOf(Tesk::SceneObject* object) {
        if (!object->usesCamera()) {
            return {object->getPosition(), 1.0f};
        }
        Tesk::Camera* camera = object->getScene()->getCamera();
        return {camera->worldToScreen(object->getPosition(), object->getDepth()),
                camera->getScale()};
    }
    // The screen rectangle a button's art covers; a profile button draws at the display scale.
    Box boxOf(const std::string& name, Tesk::ButtonGizmo* button) {
        EXPECT_NE(button, nullptr) << name;
        if (button == nullptr) {
            return Box{name, 0, 0, 0, 0};
        }
        const auto [at, scale] = placeOf(button);
        const float s =
            dynamic_cast<ProfileGizmo*>(button) != nullptr ? model->getDisplayScale() : scale;
        const float w = button->getWidth() * s / 2.0f;
        const float h = button->getHeight() * s / 2.0f;
        return Box{name, at.x - w, at.y - h, at.x + w, at.y + h};
    }
    Box buttonIn(Tesk::Scene* scene, const std::string& id) {
        return boxOf(id, scene->findAs<Tesk::ButtonGizmo>(id));
    }
    // An engine label in screen space: its alignment places the text block round its position.
    Box boxOf(const std::string& name, Tesk::LabelGizmo* label) {
        EXPECT_NE(label, nullptr) << name;
        if (label == nullptr) {
            return Box{name, 0, 0, 0, 0};
        }
        const auto [at, scale] = placeOf(label);
        const float w = label->getWidth() * scale;
        const float h = label->getHeight() * scale;
        const float left = at.x - label->getHAlign() * w / 2.0f;
        const float top = at.y - label->getVAlign() * h / 2.0f;
        return Box{name, left, top, left + w, top + h};
    }
    // The title display's texts: the visible game labels of the scene, centred on their
    // position, one line high below it.
    std::vector<Box> titleBoxes(Tesk::Scene* scene) {
        std::vector<Box> boxes;
        for (Tesk::SceneObject* object : scene->getObjects()) {
            auto* label = dynamic_cast<::LabelGizmo*>(object);
            if (label == nullptr || !label->isVisible() || label->getLines().empty()) {
                continue;
            }
            const Vector2 at = placeOf(label).first;
            const float w = label->getWidth() * label->scale / 2.0f;
            const float h = label->getHeight() * label->scale;
            boxes.push_back(Box{std::string("title text ") + label->getText().toUtf8(), at.x - w,
                                at.y - h / 2, at.x + w, at.y + h / 2});
        }
        return boxes;
    }

    // Every box wholly on the screen, no two overlapping (touching edges is not overlapping).
    void expectFitsAndApart(const std::vector<Box>& boxes) {
        const float slack = 0.5f; // rounding of halves
        for (const Box& b : boxes) {
            EXPECT_TRUE(b.left >= -slack && b.top >= -slack && b.right <= width() + slack &&
                        b.bottom <= height() + slack)
                << b << " is not wholly on the " << width() << "x" << height() << " screen";
        }
        for (size_t i = 0; i < boxes.size(); ++i) {
            for (size_t j = i + 1; j < boxes.size(); ++j) {
                const Box& a = boxes[i];
                const Box& b = boxes[j];
                const bool apart = a.right <= b.left + slack || b.right <= a.left + slack ||
                                   a.bottom <= b.top + slack || b.bottom <= a.top + slack;
                EXPECT_TRUE(apart) << a << " overlaps " << b;
            }
        }
    }

    void pointAt(Tesk::SceneObject* object) {
        ASSERT_NE(object, nullptr);
        const Vector2 at = placeOf(object).first;
        input->move(0, at.x, at.y);
        update(3);
        ASSERT_EQ(model->objectAt(input->mouse(0)->getPosition()), object)
            << object->getId() << " is not under the mouse at " << at.x << "," << at.y;
    }
    void click(Tesk::SceneObject* object) {
        ASSERT_NO_FATAL_FAILURE(pointAt(object));
        input->click(0);
        update(2);
    }
    void type(const std::string& text) {
        for (char c : text) {
            input->key(static_cast<unsigned char>(c));
        }
        update();
    }

    // A new player's start: the world map, the first island asks for a name, "Wren" is typed.
    void startAsANewPlayer() {
        ASSERT_NO_FATAL_FAILURE(startRun());
        ASSERT_TRUE(settleIn(Model::WORLD)) << env.logText();
        ASSERT_NO_FATAL_FAILURE(click(world()->find("island1")));
        ASSERT_TRUE(dialogs()->isNewProfileDialogShown());
        type("Wren");
        input->key(0, Keys::KEY_RETURN);
        update(2);
        ASSERT_NE(profile(), nullptr) << env.logText();
    }
    // From the world map, island 1's map settled.
    void enterIslandOne() {
        ASSERT_TRUE(settleIn(Model::WORLD)) << env.logText();
        ASSERT_NO_FATAL_FAILURE(click(world()->find("island1")));
        ASSERT_TRUE(settleIn(Model::ISLAND_MAP)) << env.logText();
    }
    // Island 1's first level, its camera introduction over.
    void playHelloWorld() {
        ASSERT_NO_FATAL_FAILURE(startAsANewPlayer());
        // The name given, the game goes on into the island that was clicked.
        ASSERT_TRUE(settleIn(Model::ISLAND_MAP)) << env.logText();
        ASSERT_NO_FATAL_FAILURE(click(model->getLevelButton("HelloWorld")));
        ASSERT_TRUE(settleIn(Model::LEVEL)) << env.logText();
        for (int i = 0; i < 1500 && !model->isScriptEmpty(); ++i) {
            update();
        }
        ASSERT_TRUE(model->isScriptEmpty());
    }
};

TEST_P(LayoutWindowTest, WorldMapWithAnIslandPointedAt) {
    ASSERT_NO_FATAL_FAILURE(startRun());
    ASSERT_TRUE(settleIn(Model::WORLD)) << env.logText();
    ASSERT_NO_FATAL_FAILURE(pointAt(world()->find("island3")));
    update(60); // the title comes in and loops
    frame("world");
    std::vector<Box> boxes;
    for (const char* id : {"island1", "island2", "island3", "island4", "island5", "zavcorp_intact",
                           "changename", "credits", "quit"}) {
        boxes.push_back(buttonIn(world(), id));
    }
    const std::vector<Box> title = titleBoxes(world());
    ASSERT_EQ(title.size(), 2u) << "the title and the description of the pointed island";
    // The title display is drawn over the map: it must be on the screen, clear of the menu and
    // its two lines clear of each other.
    std::vector<Box> over = title;
    for (const char* id : {"changename", "credits", "quit"}) {
        over.push_back(buttonIn(world(), id));
    }
    expectFitsAndApart(boxes);
    expectFitsAndApart(over);
}

// What waits at the corporation (a three-figure count of new tower balls, MOM's mail) shows on
// the world map, wholly on the screen and clear of the islands, the corporation and the menu.
TEST_P(LayoutWindowTest, WorldMapWithMailAndNewBallsWaiting) {
    openStore();
    PlayerProfileFactory::create();
    PlayerProfile* made = PlayerProfileFactory::instance()->createProfile(0, "Wren");
    ASSERT_NE(made, nullptr);
    made->completeLevel("MOM");
    made->setCorporationUnlocked();
    made->setNewBallCount(120);
    store->save();
    PlayerProfileFactory::destroy();
    closeStore();
    ASSERT_NO_FATAL_FAILURE(startRun());
    ASSERT_TRUE(settleIn(Model::WORLD)) << env.logText();
    update(10);
    frame("world-badges");
    auto* balls = world()->findAs<Tesk::LabelGizmo>("newballs");
    auto* mail = world()->findAs<Tesk::ButtonGizmo>("newmail");
    ASSERT_NE(balls, nullptr);
    ASSERT_NE(mail, nullptr);
    ASSERT_TRUE(balls->isVisible() && mail->isVisible());
    std::vector<Box> boxes{boxOf("newballs", balls), buttonIn(world(), "newmail")};
    for (const char* id : {"island1", "island2", "island3", "island4", "island5", "zavcorp_intact",
                           "changename", "credits", "quit"}) {
        boxes.push_back(buttonIn(world(), id));
    }
    expectFitsAndApart(boxes);
}

TEST_P(LayoutWindowTest, PlayerSelectionAndNameEntry) {
    ASSERT_NO_FATAL_FAILURE(startRun());
    ASSERT_TRUE(settleIn(Model::WORLD)) << env.logText();
    ASSERT_NO_FATAL_FAILURE(click(world()->find("changename")));
    ASSERT_TRUE(dialogs()->isProfileSelectionShown());
    frame("players");
    GameScreenDialogs* d = dialogs();
    std::vector<Box> selection;
    for (int i = 0; i < PlayerProfileFactory::SLOT_COUNT; ++i) {
        selection.push_back(boxOf("slot " + std::to_string(i), d->getSlotButton(i)));
    }
    // The selection's title and the world map's menu, still drawn under the dimmed backdrop.
    for (Tesk::SceneObject* object : world()->getObjects()) {
        auto* label = dynamic_cast<Tesk::LabelGizmo*>(object);
        if (label != nullptr && label->isVisible() && label->isTopLayer()) {
            selection.push_back(boxOf("selection title", label));
        }
    }
    ASSERT_EQ(selection.size(), PlayerProfileFactory::SLOT_COUNT + 1u);
    for (const char* id : {"changename", "credits", "quit"}) {
        selection.push_back(buttonIn(world(), id));
    }
    expectFitsAndApart(selection);

    ASSERT_NO_FATAL_FAILURE(click(d->getSlotButton(0)));
    ASSERT_TRUE(d->isNewProfileDialogShown());
    type("Wren");
    frame("name");
    std::vector<Box> entry;
    std::vector<Tesk::ButtonGizmo*> buttons;
    for (Tesk::SceneObject* object : world()->getObjects()) {
        if (!object->isSecondTopLayer() || !object->isVisible()) {
            continue;
        }
        if (auto* field = dynamic_cast<Tesk::InputFieldGizmo*>(object)) {
            const float w = field->getWidth() / 2.0f;
            // The field draws its background art across its width, at the art's height.
            Tesk::Image* art =
                env.getResourceManager()->findLoadedImage("IMAGE_GLOBAL_TEXT_FIELD_BG1");
            ASSERT_NE(art, nullptr);
            const float h = art->getHeight() / 2.0f;
            const Vector2 at = field->getPosition();
            entry.push_back(Box{"name field", at.x - w, at.y - h, at.x + w, at.y + h});
        } else if (auto* button = dynamic_cast<Tesk::ButtonGizmo*>(object)) {
            entry.push_back(boxOf(std::string("button ") + button->getText().toUtf8(), button));
            buttons.push_back(button);
        } else if (auto* label = dynamic_cast<Tesk::LabelGizmo*>(object)) {
            if (!std::string(label->getText().toUtf8()).empty()) {
                entry.push_back(boxOf(std::string("label ") + label->getText().toUtf8(), label));
            }
        }
    }
    ASSERT_EQ(buttons.size(), 2u) << "OK and cancel";
    EXPECT_EQ(entry.size(), 4u) << "the label, the field and the two buttons";
    expectFitsAndApart(entry);
    // OK and cancel look alike: the same size on the screen.
    const Box ok = boxOf("ok", buttons[0]);
    const Box cancel = boxOf("cancel", buttons[1]);
    EXPECT_NEAR(ok.right - ok.left, cancel.right - cancel.left, 2.0f);
    EXPECT_NEAR(ok.bottom - ok.top, cancel.bottom - cancel.top, 2.0f);
}

TEST_P(LayoutWindowTest, IslandMapAfterARestart) {
    ASSERT_NO_FATAL_FAILURE(startAsANewPlayer());
    ASSERT_NO_FATAL_FAILURE(stopRun());
    ASSERT_NO_FATAL_FAILURE(startRun());
    ASSERT_NE(profile(), nullptr);
    ASSERT_NO_FATAL_FAILURE(enterIslandOne());
    update(60);
    frame("island");
    std::vector<Box> boxes;
    for (Tesk::SceneObject* object : model->getIslandLevel()->getScene()->getObjects()) {
        auto* button = dynamic_cast<Tesk::ButtonGizmo*>(object);
        if (button != nullptr && button->isVisible() && object->getId().rfind("lb_", 0) == 0) {
            boxes.push_back(boxOf(object->getId(), button));
        }
    }
    ASSERT_FALSE(boxes.empty()) << "a new player has a level to play";
    expectFitsAndApart(boxes);
}

TEST_P(LayoutWindowTest, RestartConfirmation) {
    ASSERT_NO_FATAL_FAILURE(playHelloWorld());
    LevelModel* level = model->getLevel();
    ASSERT_NO_FATAL_FAILURE(click(level->getHud().getRetryButton()));
    ASSERT_TRUE(dialogs()->isSkipLevelDialogShown());
    update(5);
    frame("confirm");
    std::vector<Box> boxes;
    std::vector<Tesk::ButtonGizmo*> buttons;
    for (Tesk::SceneObject* object : level->getScene()->getObjects()) {
        if (!object->isVisible() || !object->isTopLayer() || object->getDepth() < 11.0f) {
            continue;
        }
        if (auto* button = dynamic_cast<Tesk::ButtonGizmo*>(object)) {
            boxes.push_back(boxOf(std::string("button ") + button->getText().toUtf8(), button));
            buttons.push_back(button);
        } else if (auto* label = dynamic_cast<Tesk::LabelGizmo*>(object)) {
            if (std::string(label->getText().toUtf8()).empty()) {
                continue; // a dialog without a body text
            }
            boxes.push_back(boxOf(std::string("label ") + label->getText().toUtf8(), label));
        }
    }
    ASSERT_GE(buttons.size(), 2u) << "OK and cancel";
    expectFitsAndApart(boxes);
    const Box ok = boxOf("ok", buttons[0]);
    const Box cancel = boxOf("cancel", buttons[1]);
    EXPECT_NEAR(ok.right - ok.left, cancel.right - cancel.left, 2.0f);
}

TEST_P(LayoutWindowTest, GameMenuInTheMiddle) {
    ASSERT_NO_FATAL_FAILURE(playHelloWorld());
    input->key(0, Keys::KEY_ESCAPE);
    update(5);
    ASSERT_TRUE(model->isGameMenuShown());
    frame("menu");
    Tesk::Scene* menu = model->getGameMenuScene();
    const Box panel = buttonIn(menu, "menupanel");
    EXPECT_NEAR((panel.left + panel.right) / 2.0f, width() / 2.0f, 1.0f);
    EXPECT_NEAR((panel.top + panel.bottom) / 2.0f, height() / 2.0f, 1.0f);
    std::vector<Box> buttons;
    for (const char* id :
         {"resumegame", "showocdcriteria", "restartlevel", "backtoisland", "quit"}) {
        const Box b = buttonIn(menu, id);
        EXPECT_TRUE(b.left >= panel.left && b.right <= panel.right && b.top >= panel.top &&
                    b.bottom <= panel.bottom)
            << b << " is not on the menu's panel " << panel;
        buttons.push_back(b);
    }
    buttons.push_back(boxOf("menutitle", menu->findAs<Tesk::LabelGizmo>("menutitle")));
    expectFitsAndApart(buttons);
    // The menu answers where it is drawn.
    ASSERT_NO_FATAL_FAILURE(click(menu->find("resumegame")));
    EXPECT_FALSE(model->isGameMenuShown());
}

INSTANTIATE_TEST_SUITE_P(Sizes, LayoutWindowTest,
                         ::testing::Values(std::make_pair(800, 600), std::make_pair(1024, 768),
                                           std::make_pair(1280, 720), std::make_pair(1280, 800),
                                           std::make_pair(1920, 1080)),
                         [](const ::testing::TestParamInfo<std::pair<int, int>>& info) {
                             return std::to_string(info.param.first) + "x" +
                                    std::to_string(info.param.second);
                         });

} // namespace

#endif // !ZV_32BIT
