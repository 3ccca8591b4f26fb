// MOM's window played through the real input path on a real window (Xvfb) at 800 by 600, inside
// our first level: opened, each topic's questions picked from the list and asked to the topic's
// last state, every answer page clicked through, the window closed by its button and by the two
// questions that end a conversation. Meanwhile the level stands still and the window's own
// timing runs on the environment's clock. Frames are saved as mom-<what>.png in the build folder
// for a look.
#include "tests/game/flow/GameFlowKit.h"

#include "engine/core/Mouse.h"
#include "engine/core/ResourceManager.h"
#include "engine/platform/LinuxGraphics.h"
#include "engine/platform/LinuxImage.h"
#include "engine/platform/LinuxTriStrip.h"
#include "engine/scene/ButtonGizmo.h"
#include "engine/scene/DroplistGizmo.h"
#include "engine/scene/DroplistItem.h"
#include "game/effects/MovieFactory.h"
#include "game/effects/MoviePlayer.h"
#include "game/flow/Controller.h"
#include "game/flow/Model.h"
#include "game/flow/MomGizmo.h"
#include "game/flow/Zav.h"
#include "game/flow/ZavLevelFlow.h"
#include "game/meta/StateMachine.h"
#include "support/InputDriver.h"
#include "tests/engine/platform/LinuxGraphicsFixture.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using TeskLib::Vector2;

class MomWindowTest : public gameflow::GameFlowTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(initTestVideo()) << "no X display (run under xvfb-run): " << SDL_GetError();
        window = std::make_unique<Tesk::LinuxGraphics>(800, 600, true, 0);
        ASSERT_NO_FATAL_FAILURE(startGame());
        ASSERT_NO_FATAL_FAILURE(startLevel("HelloWorld"));
        model->setDisplayScale();
    }
    void beforeGame() override {
        env.setGraphics(window.get());
        env.setTriStripFactory([](int n) { return new Tesk::LinuxTriStrip(n); });
        MovieFactory::create(); // the main game object destroys it
    }
    void TearDown() override {
        stopGame();
        window.reset();
    }

    MomGizmo* mom() { return zav->getMom(); }
    // One fixed update of 20 ms, and a frame every tenth (the window changes state in draw; fewer
    // frames keep the emulated i386 run short).
    void update(int count = 1) {
        for (int i = 0; i < count; ++i) {
            env.advanceTimeMs(20);
            zav->update();
            if (++updates % 10 == 0) {
                frame();
            }
        }
    }
    // Updates until `done` or `limit` updates; false when the limit was reached.
    template <class Done> bool updateUntil(Done done, int limit = 1000) {
        for (int i = 0; i < limit; ++i) {
            if (done()) {
                return true;
            }
            update();
        }
        return done();
    }
    void frame(const std::string& save = std::string()) {
        Tesk::Scene* scene = model->getLevel()->getScene();
        window->setClearColor(scene->getBackgroundColor());
        window->beginFrame();
        scene->draw(window.get(), true, -1e9f, 1e9f);
        scene->drawTopLayer(window.get());
        scene->drawSecondTopLayer(window.get());
        float scale, x, y;
        zav->getScreenMapping(&scale, &x, &y);
        for (MoviePlayer* player : model->getMoviePlayers()) {
            player->draw(window.get(), env.getTime(), scale, x, y);
        }
        window->endFrame();
        if (!save.empty()) {
            EXPECT_TRUE(saveFrame(*window, std::string(ZV_BINARY_DIR) + "/mom-" + save + ".png",
                                  window->getSurfaceWidth(), window->getSurfaceHeight()));
        }
    }
    void clickAt(const Vector2& at) {
        input->move(0, at.x, at.y);
        update();
        input->click(0);
        update();
    }
    // The level's state that must not move while MOM talks: every ball's position.
    std::vector<Vector2> levelSnapshot() {
        std::vector<Vector2> at;
        LevelModel* level = model->getLevel();
        for (int i = 0; i < level->getBallCount(); ++i) {
            at.push_back(level->getBall(i)->getPosition());
        }
        return at;
    }
    void open() {
        ZavLevelFlow().showMom(true);
        ASSERT_NE(mom()->getScene(), nullptr);
        EXPECT_TRUE(zav->isInputDisabled());
        ASSERT_TRUE(updateUntil([&] { return mom()->getState() == MomGizmo::ASKING; }, 200));
        ASSERT_NE(mom()->getList()->getScene(), nullptr);
    }
    // Opens the list, picks the entry, waits for the answer and clicks through its pages until
    // the window asks again or has gone. Returns the pages clicked.
    int ask(const std::string& question, const std::string& shot = std::string()) {
        Tesk::DroplistGizmo* list = mom()->getList();
        clickAt(list->getPosition() + Vector2(list->getWidth() / 2, list->getHeight() / 2));
        EXPECT_TRUE(list->isOpen())
            << question << " under the mouse: "
            << (model->objectAt(input->mouse(0)->getPosition()) != nullptr
                    ? model->objectAt(input->mouse(0)->getPosition())->getId()
                    : "(none)")
            << " items " << list->getItems().size();
        Tesk::DroplistItem* item = nullptr;
        for (Tesk::DroplistItem* entry : list->getItems()) {
            if (entry->getId() == question) {
                item = entry;
            }
        }
        if (item == nullptr) {
            ADD_FAILURE() << question << " is not offered";
            return 0;
        }
        // Too early: the list ignores the click on its entry.
        clickAt(item->getPosition());
        EXPECT_EQ(mom()->getState(), MomGizmo::ASKING) << question;
        clickAt(list->getPosition() + Vector2(list->getWidth() / 2, list->getHeight() / 2));
        update(30);
        clickAt(item->getPosition());
        EXPECT_EQ(mom()->getState(), MomGizmo::THINKING) << question;
        EXPECT_EQ(list->getScene(), nullptr);
        EXPECT_TRUE(updateUntil([&] { return mom()->getState() == MomGizmo::ANSWERING; }, 100));
        int pages = 0;
        for (; pages < 20; ++pages) {
            update(25);
            if (pages == 0 && !shot.empty()) {
                frame(shot);
            }
            if (mom()->getScene() == nullptr || mom()->getState() == MomGizmo::ASKING) {
                break;
            }
            input->click(0);
        }
        update(5);
        return pages;
    }
    // The last offered question of a topic, or empty when the topic offers none.
    std::string lastOf(const std::string& topic) {
        std::string last;
        MomBrain& brain = mom()->getBrain();
        for (int i = 0; i < brain.getQuestionCount(); ++i) {
            const std::string id = brain.getQuestionId(i).toUtf8();
            if (id.rfind("MOM_" + topic + "_", 0) == 0) {
                last = id;
            }
        }
        return last;
    }
    void expectClosedCleanly() {
        EXPECT_EQ(mom()->getScene(), nullptr);
        EXPECT_EQ(mom()->getList()->getScene(), nullptr);
        EXPECT_EQ(mom()->getAskButton()->getScene(), nullptr);
        EXPECT_EQ(mom()->getCloseButton()->getScene(), nullptr);
        EXPECT_EQ(mom()->getFadeOverlay()->getScene(), nullptr);
        EXPECT_FALSE(zav->isInputDisabled());
    }

    std::unique_ptr<Tesk::LinuxGraphics> window;
    int updates = 0;
};

TEST_F(MomWindowTest, EveryTopicAskedToItsEndThroughTheList) {
    update(50); // the level settles
    const std::vector<Vector2> before = levelSnapshot();
    const float gameTime = zav->getGameTime();

    ZavLevelFlow().showMom(true);
    update(50);
    EXPECT_EQ(mom()->getState(), MomGizmo::SPLASH);
    EXPECT_TRUE(mom()->getFadeOverlay()->isVisible()); // the flash swells on the real clock
    frame("splash");
    ASSERT_NO_FATAL_FAILURE(open());
    frame("asking");

    // WHOAREYOU to its end; the other topics keep offering their first questions.
    std::vector<std::string> asked;
    for (std::string q = lastOf("WHOAREYOU"); !q.empty(); q = lastOf("WHOAREYOU")) {
        EXPECT_GT(ask(q, asked.empty() ? "answer" : ""), 0) << q;
        asked.push_back(q);
        ASSERT_EQ(mom()->getState(), MomGizmo::ASKING) << q;
        ASSERT_LT(asked.size(), 10u);
    }
    EXPECT_EQ(asked.back(), "MOM_WHOAREYOU_4");
    EXPECT_EQ(lastOf("COOKIES"), "MOM_COOKIES_0");
    frame("after-whoareyou");

    // The level stood still all along, while the environment's clock ran on.
    EXPECT_EQ(levelSnapshot(), before);
    EXPECT_FLOAT_EQ(zav->getGameTime(), gameTime);

    // COOKIES up to its last question but one.
    std::string q;
    while ((q = lastOf("COOKIES")) != "MOM_COOKIES_5") {
        ASSERT_GT(ask(q), 0) << q;
        ASSERT_EQ(mom()->getState(), MomGizmo::ASKING) << q;
    }

    // The close button hides the window; the conversations are kept.
    clickAt(mom()->getCloseButton()->getPosition());
    expectClosedCleanly();

    // DESTROY to its last question but one, then COOKIES' last: MOM forgets and closes.
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_EQ(lastOf("WHOAREYOU"), "");
    while ((q = lastOf("DESTROY")) != "MOM_DESTROY_11") {
        ASSERT_GT(ask(q), 0) << q;
        ASSERT_EQ(mom()->getState(), MomGizmo::ASKING) << q;
    }
    ask("MOM_COOKIES_5", "cookies-5");
    update(10);
    expectClosedCleanly();
    EXPECT_EQ(lastOf("WHOAREYOU"), "MOM_WHOAREYOU_0");

    // DESTROY again to its very end: its last question closes the window.
    ASSERT_NO_FATAL_FAILURE(open());
    std::string last;
    for (int n = 0; !(q = lastOf("DESTROY")).empty() && mom()->getScene() != nullptr; ++n) {
        ask(q);
        last = q;
        ASSERT_LT(n, 20);
    }
    EXPECT_EQ(last, "MOM_DESTROY_11");
    update(10);
    expectClosedCleanly();
    EXPECT_EQ(env.countLogLines("ERROR"), 0) << env.logText();
}

// MOM's window and splash give up their pixels once loading is complete (as the game does); the
// first time MOM opens, the splash and then the window are decoded again and drawn.
TEST_F(MomWindowTest, PicturesDroppedAfterLoadingAreDrawnWhenMomFirstOpens) {
    Tesk::ResourceManager& resources = *env.getResourceManager();
    MomGizmo::dropPicturesUntilShown(resources);
    std::vector<Tesk::LinuxImage*> pictures;
    for (const char* id : {"IMAGE_SCENE_MOM_SPLASH", "IMAGE_SCENE_MOM_WINDOW"}) {
        auto* picture = dynamic_cast<Tesk::LinuxImage*>(resources.findLoadedImage(id));
        ASSERT_NE(picture, nullptr) << id;
        EXPECT_EQ(picture->getPixels(), nullptr) << id;
        EXPECT_EQ(picture->getWidth(), 720) << id;
        pictures.push_back(picture);
    }
    ZavLevelFlow().showMom(true);
    update(10);
    EXPECT_EQ(pictures[0]->getWidth(), 720);
    ASSERT_NO_FATAL_FAILURE(open());
    frame();
    for (Tesk::LinuxImage* picture : pictures) {
        EXPECT_TRUE(picture->isImageLoaded());
        EXPECT_EQ(picture->getPixels(), nullptr); // now a texture, uploaded by the draw
        EXPECT_NE(picture->getTexture(), 0u);
    }
    EXPECT_EQ(env.countLogLines("could not load"), 0) << env.logText();
}

// Hidden during the splash: nothing of the window stays, the input comes back.
TEST_F(MomWindowTest, HiddenDuringTheSplashLeavesNothingBehind) {
    ZavLevelFlow().showMom(true);
    update(20);
    ZavLevelFlow().showMom(false);
    update();
    expectClosedCleanly();
    ASSERT_NO_FATAL_FAILURE(open()); // and it starts at the splash again
}

} // namespace
