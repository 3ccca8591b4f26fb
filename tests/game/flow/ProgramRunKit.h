// A fixture that runs the game as the program does, on a real window (Xvfb; 800 by 600 unless the
// set-up names another size) over a save folder of its own: startRun (init, the systems, loading
// on this thread, load completion, the first mouse reported), fixed updates with a frame drawn
// every tenth, and stopRun (quit and the teardown that writes the profiles). Another startRun over
// the same folder is the program run again. A derived fixture calls setUpRun from its SetUp;
// frames it saves go to the build folder as <shotPrefix><name>.png. Without a window
// (setUpRunHeadless) the frames are drawn into a NullGraphics: the cut-scenes still play (their
// clocks start at the first draw), but nothing can be saved. A level is won as a player wins it:
// entered by its button on the island map, its recorded moves played through mouse 0 (see
// MovePlayer), then left through the end-of-level tank.
#pragma once

#include "tests/game/flow/GameFlowKit.h"

#include "engine/core/DataKey.h"
#include "engine/core/KeyboardListener.h"
#include "engine/platform/LinuxGraphics.h"
#include "engine/platform/LinuxPersistenceLayer.h"
#include "engine/platform/LinuxTriStrip.h"
#include "engine/scene/ButtonGizmo.h"
#include "engine/scene/LabelGizmo.h"
#include "game/flow/GameScreenDialogs.h"
#include "game/flow/LevelController.h"
#include "game/flow/ZavRenderer.h"
#include "game/meta/LevelInfoGizmo.h"
#include "game/meta/PlayerProfile.h"
#include "game/meta/PlayerProfileFactory.h"
#include "game/meta/PopupGizmo.h"
#include "tests/engine/platform/LinuxGraphicsFixture.h"

#include "support/MoveScript.h"
#include "support/NullGraphics.h"
#include "support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace gameflow {

class ProgramRunTest : public GameFolderTest {
protected:
    // `marker`: a file of the game directory the test cannot run without.
    void setUpRun(const std::string& marker, const std::string& prefix, int width = 800,
                  int height = 600) {
        shotPrefix = prefix;
        ASSERT_TRUE(initTestVideo()) << "no X display (run under xvfb-run): " << SDL_GetError();
        window = std::make_unique<Tesk::LinuxGraphics>(width, height, true, 0);
        ASSERT_NO_FATAL_FAILURE(enterGameFolder(ZV_GAME_DIR, marker));
        env.setGraphics(window.get());
        env.setTriStripFactory([](int n) { return new Tesk::LinuxTriStrip(n); });
        ASSERT_NO_FATAL_FAILURE(openSound());
        openResources();
        ASSERT_TRUE(saves.made());
    }
    // `folder`: the game directory to run in (a test's damaged copy of it, say).
    void setUpRunHeadless(const std::string& marker, const std::string& folder = ZV_GAME_DIR) {
        ASSERT_NO_FATAL_FAILURE(enterGameFolder(folder, marker));
        env.setGraphics(&headless);
        env.setTriStripFactory([](int n) { return new Tesk::LinuxTriStrip(n); });
        ASSERT_NO_FATAL_FAILURE(openSound());
        openResources();
        ASSERT_TRUE(saves.made());
    }
    void TearDown() override {
        stopRun();
        GameFolderTest::TearDown();
        window.reset();
    }

    void openStore() {
        store =
            std::make_unique<Tesk::LinuxPersistenceLayer>(saves.path(), Tesk::getBuildDataKey());
        env.setPersistenceLayer(store.get());
    }
    void closeStore() {
        env.setPersistenceLayer(nullptr);
        store.reset();
    }

    // A save folder as a new install has it: the run before leaves its profiles and settings.
    void clearSaves() {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(saves.path(), error)) {
            std::filesystem::remove_all(entry.path(), error);
        }
    }
    // The save folder holds one profile that has won `won` (the corporation unlocked; broken,
    // its terms accepted, once "Deliverance" is among them) with `newBalls` new tower balls
    // waiting. Not while a run is on.
    void saveProfile(const std::vector<std::string>& won, int newBalls = 0) {
        openStore();
        PlayerProfileFactory::create();
        PlayerProfile* made = PlayerProfileFactory::instance()->createProfile(0, "Wren");
        ASSERT_NE(made, nullptr);
        bool corporationBroken = false;
        for (const std::string& id : won) {
            made->completeLevel(id);
            corporationBroken = corporationBroken || id == "Deliverance";
        }
        made->setNewBallCount(newBalls); // stored with the next change
        made->setCorporationUnlocked();
        if (corporationBroken) {
            made->setAcceptedTerms();
            made->setCorporationDestroyed();
        }
        store->save();
        PlayerProfileFactory::destroy();
        closeStore();
    }

    // Wren (HelloWorld done) and Ash saved, the file copied as a backup, two later saves (the
    // digests then name only the later file), then the backup put back over the file by hand.
    // Not while a run is on.
    void saveAndPutBackABackup(std::string& backup) {
        openStore();
        PlayerProfileFactory::create();
        PlayerProfile* wren = PlayerProfileFactory::instance()->createProfile(0, "Wren");
        ASSERT_NE(wren, nullptr);
        ASSERT_NE(PlayerProfileFactory::instance()->createProfile(1, "Ash"), nullptr);
        PlayerProfileFactory::instance()->setCurrentProfile(0);
        wren->completeLevel("HelloWorld");
        wren->save();
        ASSERT_TRUE(store->save());
        backup = readBytes(saves.file("pers2.dat"));
        for (const char* id : {"GoingUp", "FlyingMachine"}) {
            wren->completeLevel(id);
            wren->save();
            ASSERT_TRUE(store->save());
        }
        PlayerProfileFactory::destroy();
        closeStore();
        writeFile(saves.file("pers2.dat"), backup);
    }

    // The loading runs on this thread (or on a loader thread of its own, loadOnLoaderThread):
    // the loading screen is let go first, so that the loader's wait for it ends at once.
    void startRun() {
        ASSERT_NO_FATAL_FAILURE(prepareRun());
        if (loadOnLoaderThread) {
            // As the program runs it; this thread, the main thread's stand-in, only waits.
            std::thread loader([this] { zav->load(); });
            loader.join();
        } else {
            zav->load();
        }
        zav->loadComplete();
        env.setTimeMs(1000);
    }
    // startRun's steps before the load step: the game made, its start-up up to the systems, the
    // loading screen let go.
    void prepareRun() {
        openStore();
        input = std::make_unique<InputDriver>(env);
        Zav::create();
        zav = Zav::instance();
        model = zav->getModel();
        if (!startLevel.empty()) {
            zav->setStartLevel(startLevel.c_str()); // as the command line names it
        }
        running = true;
        // The platform reports its mouse once the game exists (the driver's were connected
        // before): mouse 0 controls the screens.
        zav->mouseConnected(0);
        zav->init();
        zav->initSystems();
        zav->getRenderer()->endLoading();
        for (int i = 0; i < 1000 && !zav->getRenderer()->isLoadingScreenEmpty(); ++i) {
            zav->getRenderer()->updateLoadingScreen();
        }
        ASSERT_TRUE(zav->getRenderer()->isLoadingScreenEmpty());
    }
    void stopRun() {
        if (!running) {
            return;
        }
        running = false;
        zav->quit();
        Zav::destroy();
        zav = nullptr;
        model = nullptr;
        input.reset();
        closeStore();
    }

    // One fixed update of 20 ms and its frame update (given `frameStep`); a frame drawn every
    // tenth (the intro's cut-scenes play as they are drawn).
    void update(int count = 1) {
        for (int i = 0; i < count; ++i) {
            env.advanceTimeMs(20);
            zav->update();
            zav->frameUpdate(frameStep);
            if (++updates % 10 == 0) {
                frame();
            }
        }
    }
    void frame(const std::string& save = std::string()) {
        if (!window || (save.empty() && onlySavedFramesInTheWindow)) {
            ASSERT_TRUE(save.empty()) << "a run without a window saves no frames";
            zav->draw(&headless);
            return;
        }
        window->beginFrame();
        zav->draw(window.get());
        window->endFrame();
        if (!save.empty()) {
            EXPECT_TRUE(saveFrame(*window,
                                  std::string(ZV_BINARY_DIR) + "/" + shotPrefix + save + ".png",
                                  window->getSurfaceWidth(), window->getSurfaceHeight()));
        }
    }
    // Mouse 0 points at the object of the scene and clicks it.
    void clickObject(Tesk::Scene* scene, const std::string& id) {
        ASSERT_NE(scene, nullptr) << id;
        Tesk::SceneObject* object = scene->find(id);
        ASSERT_NE(object, nullptr) << id;
        const TeskLib::Vector2 at =
            scene->getCamera()->worldToScreen(object->getPosition(), object->getDepth());
        input->move(0, at.x, at.y);
        update(3);
        ASSERT_EQ(model->objectAt(input->mouse(0)->getPosition()), object)
            << id << " is not under the mouse at " << at.x << "," << at.y;
        input->click(0);
        update();
    }
    // Mouse 0 clicks the button where it is drawn (screen or world space).
    void clickButton(Tesk::ButtonGizmo* button) {
        ASSERT_NE(button, nullptr);
        ASSERT_NE(button->getScene(), nullptr);
        const TeskLib::Vector2 at = button->usesCamera()
                                        ? button->getScene()->getCamera()->worldToScreen(
                                              button->getPosition(), button->getDepth())
                                        : button->getPosition();
        input->move(0, at.x, at.y);
        update(3);
        input->click(0);
        update();
    }
    // Whether the island interface (drawn over the island map) shows the object.
    bool islandUiShows(const std::string& id) {
        Tesk::SceneObject* object = model->getIslandUiScene()->find(id);
        return object != nullptr && object->isVisible();
    }
    LevelController* levelHandler() {
        return dynamic_cast<LevelController*>(zav->getController()->getLevelHandler());
    }

    // The terms as a player accepts them, from the island map once MOM's mail waits: the mail on
    // the island interface (over the way to the corporation) leads to the tower screen of
    // chapter 4, where a click on its pulsing mail shows the terms, accepted by the popup's first
    // button (the undo overlay flashes); the mail is then read, and the scene's way back returns
    // to the island map.
    void acceptTermsThroughTheMail() {
        ASSERT_TRUE(islandUiShows("newmail")) << "no mail waits";
        ASSERT_NO_FATAL_FAILURE(
            clickButton(model->getIslandUiScene()->findAs<Tesk::ButtonGizmo>("newmail")));
        ASSERT_TRUE(settleIn(Model::LEVEL)) << env.logText();
        ASSERT_EQ(model->getLevel()->getLevelName(), "tolv3d");
        update(10);
        auto* mail = model->getLevel()->getScene()->findAs<Tesk::ButtonGizmo>("newmail");
        ASSERT_NE(mail, nullptr);
        ASSERT_TRUE(mail->isVisible());
        ASSERT_NO_FATAL_FAILURE(clickButton(mail));
        auto* terms = model->getLevel()->getScene()->findAs<PopupGizmo>("termsandconditionspopup");
        ASSERT_NE(terms, nullptr) << env.logText();
        ASSERT_NE(terms->getButton2(), nullptr) << "the terms can be accepted or put off";
        ASSERT_NO_FATAL_FAILURE(clickButton(terms->getButton1()));
        EXPECT_TRUE(profile()->hasAcceptedTerms());
        EXPECT_EQ(model->getLevel()->getScene()->find("termsandconditionspopup"), nullptr);
        // The accept is acknowledged by the undo overlay's flash and the clock's dip.
        bool flashed = model->isUndoEffectRunning();
        for (int i = 0; i < 5 && !flashed; ++i) {
            update();
            flashed = model->isUndoEffectRunning();
        }
        EXPECT_TRUE(flashed) << env.logText();
        update(100);
        EXPECT_FALSE(mail->isVisible()) << "the mail is read";
        ASSERT_NO_FATAL_FAILURE(
            clickButton(model->getLevel()->getScene()->findAs<Tesk::ButtonGizmo>("zoomout")));
        ASSERT_TRUE(settleIn(Model::ISLAND_MAP, 6000)) << env.logText();
    }

    // The title of the popup the island map shows over the level's button while the hand rests
    // on it (the level its button plays now).
    Tesk::UString levelInfoTitle(const std::string& id) {
        Tesk::Scene* map = model->getIslandLevel()->getScene();
        Tesk::SceneObject* button = map->find("lb_" + id);
        EXPECT_NE(button, nullptr) << id;
        if (button == nullptr) {
            return Tesk::UString();
        }
        const TeskLib::Vector2 over =
            map->getCamera()->worldToScreen(button->getPosition(), button->getDepth());
        input->move(0, over.x, over.y);
        update(25);
        auto* info = map->findAs<LevelInfoGizmo>("lig_" + id);
        EXPECT_NE(info, nullptr) << id;
        return info != nullptr ? info->getTitle()->getText() : Tesk::UString();
    }

    // Whether the island map shows the object.
    bool shown(const std::string& id) {
        Tesk::SceneObject* object = model->getIslandLevel()->getScene()->find(id);
        return object != nullptr && object->isVisible();
    }
    PlayerProfile* profile() { return PlayerProfileFactory::instance()->getCurrentProfile(); }

    // The first click on an island asks a new player's name: typed, and Enter.
    void newPlayerOnIslandOne() {
        ASSERT_TRUE(settleIn(Model::WORLD)) << env.logText();
        ASSERT_EQ(PlayerProfileFactory::instance()->getProfileCount(), 0);
        ASSERT_NO_FATAL_FAILURE(clickObject(model->getWorldLevel()->getScene(), "island1"));
        auto* dialogs = dynamic_cast<GameScreenDialogs*>(model->getDialogs());
        ASSERT_NE(dialogs, nullptr);
        ASSERT_TRUE(dialogs->isNewProfileDialogShown());
        for (char c : std::string("Wren")) {
            input->key(static_cast<unsigned char>(c));
        }
        update();
        input->key(0, Tesk::KeyboardListener::KEY_RETURN);
        update(2);
        ASSERT_NE(profile(), nullptr) << env.logText();
        ASSERT_TRUE(settleIn(Model::ISLAND_MAP)) << env.logText();
    }

    // The island map's way back, clicked where the island interface draws it.
    void zoomOutToWorld() {
        auto* button = model->getIslandUiScene()->findAs<Tesk::ButtonGizmo>("zoomout");
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(model->isIslandUiShown());
        input->move(0, button->getPosition().x, button->getPosition().y);
        update(3);
        ASSERT_EQ(model->objectAt(input->mouse(0)->getPosition()), button);
        input->click(0);
        update();
        ASSERT_TRUE(settleIn(Model::WORLD)) << env.logText();
    }

#ifdef ZV_SOURCE_DIR
    // From the island map: the level's button, its introduction let run, then its recorded
    // moves until the goal is reached.
    void playToGoal(const std::string& id) {
        MoveScript script;
        std::string error;
        ASSERT_TRUE(script.load(movesOf(id).string(), &error)) << id << ": " << error;
        Tesk::Scene* map = model->getIslandLevel()->getScene();
        ASSERT_TRUE(shown("lb_" + id)) << id << " is not playable";
        ASSERT_NO_FATAL_FAILURE(clickObject(map, "lb_" + id));
        ASSERT_TRUE(settleIn(Model::LEVEL)) << id << "\n" << env.logText();
        ASSERT_EQ(model->getLevel()->getLevelName(), id);
        // The introduction holds the mouse buttons; the player's moves start after it.
        for (int i = 0; i < 1500 && !model->isScriptEmpty(); ++i) {
            update();
        }
        ASSERT_TRUE(model->isScriptEmpty()) << id << ": the introduction never ends";
        MovePlayer player(*input, *model, [this] { update(); });
        for (const MoveScript::Move& move : script.getMoves()) {
            ASSERT_TRUE(player.play(move, &error))
                << "line " << move.line << ": " << error << "; " << progress(id, player.getTick());
            if (model->getLevel()->isGoalReached()) {
                break;
            }
        }
        ASSERT_TRUE(model->getLevel()->isGoalReached()) << progress(id, player.getTick());
    }
    // In the current level, its introduction over: its moves until the pipe has taken the
    // required balls or, where it has no pipe, until an end criterion is met. Once one is, the
    // level is ending: no more moves, and the updates wait for the game's own ending (a drag cut
    // short would land on nothing). A pipe level's tank is left to the caller. `undeleteAsked`,
    // when given, tells whether the undelete dialog showed meanwhile; `won`, when given, whether
    // the moves won (instead of failing the test when they did not).
    void playMovesToTheEnd(const std::string& id, bool* undeleteAsked = nullptr,
                           bool* won = nullptr) {
        MoveScript script;
        std::string error;
        ASSERT_TRUE(script.load(movesOf(id).string(), &error)) << id << ": " << error;
        LevelModel* level = model->getLevel();
        ASSERT_NE(level, nullptr);
        LevelController* handler = levelHandler();
        ASSERT_NE(handler, nullptr);
        const bool pipe = level->getExit() != nullptr;
        bool asked = false;
        MovePlayer player(*input, *model, [this, handler, &asked] {
            if (!handler->isEnding()) {
                update();
            }
            asked = asked || model->getDialogs()->isUndeleteDialogShown();
        });
        for (const MoveScript::Move& move : script.getMoves()) {
            if (handler->isEnding() || (pipe && level->isGoalReached())) {
                break;
            }
            ASSERT_TRUE(player.play(move, &error))
                << id << " line " << move.line << ": " << error << "; " << progress(id, 0);
        }
        if (undeleteAsked != nullptr) {
            *undeleteAsked = asked;
        }
        if (won != nullptr) {
            *won = pipe ? level->isGoalReached() : handler->isEnding();
            return;
        }
        if (pipe) {
            ASSERT_TRUE(level->isGoalReached()) << progress(id, player.getTick());
        } else {
            ASSERT_TRUE(handler->isEnding()) << id << ": no end criterion was met\n"
                                             << env.logText();
        }
    }
#endif
    // A won level's tank: its continue button once it shows (the result is then the profile's).
    void continueFromTank() {
        LevelModel* level = model->getLevel();
        update(50);
        ASSERT_NE(level->getTankScene(), nullptr) << level->getLevelName();
        ASSERT_NO_FATAL_FAILURE(clickObject(level->getTankScene(), "continue_button"));
    }
    // The tank fills, the stats come in and the handle rises: then the flush is clicked.
    void flushTank() {
        ASSERT_NO_FATAL_FAILURE(waitUntilFlushable());
        ASSERT_NO_FATAL_FAILURE(clickObject(model->getLevel()->getTankScene(), "button_flush"));
    }
    void waitUntilFlushable() {
        LevelModel* level = model->getLevel();
        bool flushable = false;
        for (int i = 0; i < 1500 && !flushable; ++i) {
            Tesk::SceneObject* flush = level->getTankScene()->find("button_flush");
            Tesk::SceneObject* stats = level->getTankScene()->find("submit_level_stats");
            flushable =
                flush != nullptr && flush->isVisible() && stats != nullptr && stats->isVisible();
            update();
        }
        ASSERT_TRUE(flushable) << level->getLevelName() << "\n" << env.logText();
    }
    std::string progress(const std::string& id, int tick) {
        LevelModel* level = model->getLevel();
        std::ostringstream out;
        out << id << " at tick " << tick
            << " after its introduction: " << level->getBallsCollected() << " of "
            << level->getBallsRequired() << " balls collected, exit "
            << (level->getExitSuction().isOpen() || level->getExitSuction().isLatched()
                    ? "opened"
                    : "never opened");
        return out.str();
    }

    // Updates until the game shows `state` with nothing left in its script (at most `limit`).
    bool settleIn(int state, int limit = 3000) {
        for (int i = 0; i < limit; ++i) {
            if (model->getState() == state && model->isScriptEmpty() &&
                model->getPendingStateCount() == 0 && !zav->isInputDisabled()) {
                return true;
            }
            update();
        }
        return false;
    }

    std::unique_ptr<Tesk::LinuxGraphics> window;
    NullGraphics headless;
    TempDir saves{"run-saves"};
    std::unique_ptr<Tesk::LinuxPersistenceLayer> store;
    std::unique_ptr<InputDriver> input;
    Zav* zav = nullptr;
    Model* model = nullptr;
    bool running = false;
    int updates = 0;
    std::string shotPrefix;
    // What the program's loop gives the frame update of a frame one tick long: twice the ticks
    // elapsed. The view's edge panning moves by it.
    static constexpr float PROGRAM_FRAME_STEP = 2.0f;
    // What each update gives the frame update. The runs default to a hundredth of the
    // program's, the pace the journeys' recorded moves were played at, under which the view
    // hardly pans; a test of the view's panning sets PROGRAM_FRAME_STEP.
    float frameStep = 0.02f;
    // The level the program is started on, as from its command line; empty for the world map.
    std::string startLevel;
    bool loadOnLoaderThread = false;
    // The frames between the saved ones only keep the screens' clocks going; a test for which
    // the window's frames cost too much sends them to the NullGraphics instead.
    bool onlySavedFramesInTheWindow = false;
};

} // namespace gameflow
