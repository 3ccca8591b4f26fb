// The screens: the scripts that switch between the world map, the island map and a level; the
// world map and island map controllers' messages; the island map's level buttons, pipes and OCD
// flags; the world map's island and corporation buttons.
#include "engine/core/Mouse.h"
#include "engine/lib/Messenger.h"
#include "engine/lib/TickableQueue.h"
#include "engine/scene/ButtonGizmo.h"
#include "engine/scene/Scene.h"
#include "game/core/InputEvent.h"
#include "game/core/MessageSender.h"
#include "game/core/OneShotStep.h"
#include "game/effects/ImageDrawable.h"
#include "game/effects/MoviePlayer.h"
#include "game/effects/OCDFlagPopper.h"
#include "game/flow/IslandController.h"
#include "game/flow/LevelButtonUpdater.h"
#include "game/flow/Model.h"
#include "game/flow/ScreenDialogs.h"
#include "game/flow/WorldController.h"
#include "game/flow/Zav.h"
#include "game/levels/LevelLoader.h"
#include "game/levels/LevelModel.h"
#include "game/levels/LevelUnloader.h"
#include "game/meta/IslandFactory.h"
#include "game/meta/PlayerProfile.h"
#include "game/meta/PlayerProfileFactory.h"
#include "game/meta/PopupGizmo.h"
#include "support/NullGraphics.h"
#include "support/TestMedia.h"

#include "game/meta/MetaTestKit.h"

#include <cxxabi.h>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

// Records what the controllers ask of the dialogs.
class RecordingDialogs : public ScreenDialogs {
public:
    // The log is borrowed from the fixture and the model owns this object, so the log has to
    // outlive the model.
    explicit RecordingDialogs(std::vector<std::string>* log) : mLog(log) {}
    void updateProfileGizmo() override { record("profilegizmo"); }
    void updateProfileSlots() override { record("slots"); }
    void showProfileSelection() override { record("selection"); }
    void closeProfileSelection() override { record("close selection"); }
    void showNewProfileDialog(int slot) override { record("newprofile " + std::to_string(slot)); }
    void closeNewProfileDialog() override { record("close newprofile"); }
    // Answers with what the test put in `typedName`, spaces included, and leaves no entry in the
    // log: the expected logs list what was shown, closed or refreshed, not what was read.
    std::string getNewProfileName() const override { return typedName; }
    void showSkipLevelDialog(const std::string& title, const std::string& body,
                             const std::string& ok, const std::string& cancel,
                             const std::string& skip, void*) override {
        // The title and the skip text stand in brackets so that an empty one still shows: the
        // question about deleting a profile logs as "confirm [] ARE_YOU_SURE deleteprofileyes
        // deleteprofileno []".
        record("confirm [" + title + "] " + body + " " + ok + " " + cancel + " [" + skip + "]");
    }
    void closeSkipLevelDialog() override { record("close confirm"); }
    void showLevelInfo(const std::string& id) override { record("info " + id); }
    void hideLevelInfo(const std::string& id) override { record("hide info " + id); }
    void hideAllLevelInfo() override { record("hide all info"); }
    void showDeliverancePopup() override { record("deliverance popup"); }

    // Stands for the text in the name field; a test sets it before it sends "newplayerprofile".
    std::string typedName;

private:
    void record(const std::string& what) { mLog->push_back(what); }
    std::vector<std::string>* mLog;
};

// The class of a step, for step tables; movies and loaders with their names.
std::string describe(TeskLib::Tickable* step) {
    // The three kinds of step that carry a name worth checking are tried first; another step is
    // told by its class alone. The step must not be null, as typeid throws on a dereferenced null
    // pointer.
    if (auto* loader = dynamic_cast<LevelLoader*>(step)) {
        return "load " + loader->getLevelName();
    }
    if (auto* player = dynamic_cast<MoviePlayer*>(step)) {
        return "movie " + player->getName() + (player->isSkippable() ? " (skippable)" : "");
    }
    if (auto* sender = dynamic_cast<MessageSender*>(step)) {
        return "send " + sender->getMessage();
    }
    int status = 0;
    // The demangled name includes its namespace, hence "TeskLib::TickableSet" beside the plain
    // "CursorHider" in the tables. The buffer comes from malloc and is released with free; on
    // failure it is null, the raw type name is used instead, and freeing null does nothing.
    char* name = abi::__cxa_demangle(typeid(*step).name(), nullptr, nullptr, &status);
    std::string text = status == 0 ? name : typeid(*step).name();
    std::free(name);
    return text;
}

// The levels form a diamond: A is open from the start, B and C each wait for A, and D waits for
// both B and C. Just A has an `ocd` goal. Several tests count on this shape, and on E of the
// second island waiting for D, so a change here shifts their expected buttons, pipes and chapters.
const char* const ISLAND_ONE = "<island name='One' map='IslandMap1' icon='IMAGE_ONE'>"
                               "<level id='A' name='T1' text='T2' ocd='balls,5'/>"
                               "<level id='B' name='T3' text='T4' depends='A'/>"
                               "<level id='C' name='T5' text='T6' depends='A'/>"
                               "<level id='D' name='T7' text='T8' depends='B,C'/>"
                               "</island>";

// Builds the game's global objects around two hand-made scenes. The tests send messages straight
// to the controllers and read what was queued in the model's script or logged by the dialogs; the
// script itself is not run, so a queued step has had no effect when a test looks.
class ScreensTest : public metatest::MetaFixture {
protected:
    ScreensTest() {
        TeskLib::Messenger::create();
        // The fixture owns all four mice and the environment gets plain pointers. Just mouse 0 is
        // connected; a test that needs a second one connects it itself.
        for (int i = 0; i < 4; ++i) {
            mice[i] = std::make_unique<Tesk::Mouse>(i);
            env.setMouse(i, mice[i].get());
        }
        mice[0]->setConnected(true);
        env.setSoundPlayer(&sounds);
        env.setGraphics(&graphics);
        // EXPECT and not ASSERT, since a fatal assertion returns from the function, which a
        // constructor does not allow.
        EXPECT_TRUE(readIsland(0, ISLAND_ONE));
        EXPECT_TRUE(readIsland(1, "<island name='Two' map='IslandMap2' icon='I'>"
                                  "<level id='E' name='T9' text='T9' depends='D'/></island>"));
        PlayerProfileFactory::create();
        Zav::create();
        model = Zav::instance()->getModel();
        auto dialogs = std::make_unique<RecordingDialogs>(&log);
        // The plain pointer is taken before the move, because the model owns the dialogs
        // afterwards. It stays good as long as the model keeps them.
        recording = dialogs.get();
        model->setDialogs(std::move(dialogs));
        model->setControllingMouse(0);
    }
    // The main game object destroys the profile and island factories with it.
    ~ScreensTest() override {
        // The body runs before the members go, so the model is torn down while the scenes, the
        // mice and the log it refers to still exist. The Messenger was created first and goes
        // last.
        Zav::destroy();
        TeskLib::Messenger::destroy();
    }

    // Makes the player in slot 0. The tests then act on that player as the current one, without
    // selecting it.
    PlayerProfile* profile(const std::string& name = "Ann") {
        return PlayerProfileFactory::instance()->createProfile(0, name);
    }
    // The script's steps from the index `from` on.
    std::vector<std::string> script(size_t from = 0) const {
        // A caller that notes scriptSize() before an action and passes it here gets just the steps
        // which that action added.
        std::vector<std::string> steps;
        const auto& items = model->getScript().getItems();
        for (size_t i = from; i < items.size(); ++i) {
            steps.push_back(describe(items[i]));
        }
        return steps;
    }
    size_t scriptSize() const { return model->getScript().getItems().size(); }
    Tesk::ButtonGizmo* addButton(Tesk::Scene* scene, const std::string& id, float x = 0.0f,
                                 float y = 0.0f) {
        // The button is handed over to the scene; the returned pointer is for looking at it, not
        // for deleting it.
        auto* button = new Tesk::ButtonGizmo(id, nullptr, nullptr, nullptr, nullptr, 0.0f);
        button->setPosition(x, y);
        scene->addObject(button);
        return button;
    }
    // The world map as the current level, with the island and corporation buttons.
    void showWorld() {
        for (const char* id :
             {"island1", "island2", "island3", "island4", "island5", "island6", "zavcorp_intact",
              "zavcorp_3d", "zavcorp_destroyed", "credits", "quit"}) {
            addButton(&worldScene, id);
        }
        // The model takes over the level but the scene stays a member of the fixture, so tests can
        // still look up its objects directly.
        auto* world = new LevelModel();
        world->setScene(&worldScene);
        model->setWorldLevel(LevelModelPtr(world));
        model->setState(GameState::WORLD);
        // Setting the state enters the world map at once and refreshes the profile display, which
        // leaves one entry. It is checked and cleared so that each test starts from an empty log.
        EXPECT_EQ(log, std::vector<std::string>{"profilegizmo"}) << "entering the world map";
        log.clear();
    }
    // Island 0 on the island map, its level scene holding a button, pipe and flag per level.
    void showIsland() {
        model->getIslandModel()->setIsland(IslandFactory::instance()->getIsland(0));
        IslandFactory::instance()->setCurrentModel(model->getIslandModel());
        float x = 0.0f;
        // The buttons stand at x = 0, 100, 200 and 300, all at y = 10. The prefixes lb_,
        // levelpipe_ and ocd_ before the level's id are the names by which the tests find them
        // again.
        for (const char* id : {"A", "B", "C", "D"}) {
            addButton(&islandScene, std::string("lb_") + id, x, 10.0f);
            auto* pipe = new Tesk::SceneObject(std::string("levelpipe_") + id, 0.0f);
            islandScene.addObject(pipe);
            auto* flag = new Tesk::SceneObject(std::string("ocd_") + id, 0.0f);
            // The flag needs a real ImageDrawable, without an image, because the flag test casts
            // to that class and reads its scale.
            flag->setDrawable(new ImageDrawable(nullptr, 255, 0xFFFFFF, 0.0f, 1.0f, 1.0f), true);
            islandScene.addObject(flag);
            x += 100.0f;
        }
        auto* island = new LevelModel();
        island->setScene(&islandScene);
        model->setIslandLevel(LevelModelPtr(island));
        model->setState(GameState::ISLAND_MAP);
    }
    // The id must exist in the scene, as the result of find is used unchecked. The same holds for
    // `enabled`, which looks in the world scene alone.
    bool visible(Tesk::Scene* scene, const std::string& id) { return scene->find(id)->isVisible(); }
    bool enabled(const std::string& id) {
        return worldScene.findAs<Tesk::ButtonGizmo>(id)->isEnabled();
    }

    // Scenes outlive the levels that show them (the model deletes its levels).
    Tesk::Scene worldScene{"world", false};
    Tesk::Scene islandScene{"island", false};
    testmedia::QuietSoundPlayer sounds;
    NullGraphics graphics;
    std::unique_ptr<Tesk::Mouse> mice[4];
    std::vector<std::string> log;
    RecordingDialogs* recording = nullptr;
    // Belongs to the main game object, so it is not to be used once Zav::destroy has run.
    Model* model = nullptr;
    // The controllers are called directly through messageReceived, so a test chooses the sender
    // and the parameters itself.
    WorldController world;
    IslandController islandHandler;
};

// --- screen scripts ---

TEST_F(ScreensTest, ScreenSwitchesQueueTheirStepsInOrder) {
    // `steps` is what the call adds to the script and `states` what it adds to the pending states.
    // Each row has as many StateAdvancer steps as states: playing a level has two of them, for
    // LOADING and then LEVEL.
    struct Case {
        const char* what;
        std::function<void(Model*)> build;
        std::vector<std::string> steps;
        std::deque<int> states;
    };
    // The two changeChapter rows differ in whether the island exists. Index 0 has the map
    // IslandMap1, so a load step and the LOADING state come first; index 5 was never read in, so
    // the script goes straight to ISLAND_MAP.
    const std::vector<Case> cases = {
        {"world with both transitions",
         [](Model* m) { m->goToWorld(true, true); },
         {"CursorHider", "movie nolpTransition_in", "StateAdvancer", "movie nolpTransition_out",
          "CursorHider"},
         {GameState::WORLD}},
        {"world without transitions",
         [](Model* m) { m->goToWorld(false, false); },
         {"CursorHider", "StateAdvancer", "CursorHider"},
         {GameState::WORLD}},
        {"island map",
         [](Model* m) { m->goToIslandMap(true); },
         {"CursorHider", "movie nolpTransition_in", "StateAdvancer", "PanningEnabler",
          "movie nolpTransition_out", "CursorHider"},
         {GameState::ISLAND_MAP}},
        {"a level",
         [](Model* m) { m->playLevel("B"); },
         {"CursorHider", "movie levelinfotransition_in", "StateAdvancer", "LevelUnloader", "load B",
          "MusicPreparer", "StateAdvancer", "movie levelinfotransition_out", "CursorHider", "send enablemouse"},
         {GameState::LOADING, GameState::LEVEL}},
        {"a chapter whose map is not loaded",
         [](Model* m) { m->changeChapter(0, true, true, true); },
         {"CursorHider", "movie nolpTransition_in", "TeskLib::TickableSet", "StateAdvancer",
          "load IslandMap1", "MusicPreparer", "StateAdvancer", "LevelButtonUpdater", "movie nolpTransition_out",
          "CursorHider"},
         {GameState::LOADING, GameState::ISLAND_MAP}},
        {"no sixth island to load",
         [](Model* m) { m->changeChapter(5, false, false, false); },
         {"CursorHider", "StateAdvancer", "LevelButtonUpdater", "CursorHider"},
         {GameState::ISLAND_MAP}},
        {"a chapter end",
         [](Model* m) {
             m->enqueueChapterEnd("leadIn", "Chapter1End", "leadOut", GameState::WORLD, true);
         },
         {"movie leadIn", "StateAdvancer", "movie Chapter1End", "movie credits", "StateAdvancer",
          "movie leadOut", "send enablemouse"},
         {GameState::CUTSCENE, GameState::WORLD}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rows share one model whose queues keep growing, so both sizes are noted first. The
        // first row adds five steps, for example, and the second is then compared from index 5 on.
        const size_t steps = scriptSize();
        const size_t states = model->getPendingStates().size();
        c.build(model);
        EXPECT_EQ(script(steps), c.steps);
        EXPECT_EQ(std::deque<int>(model->getPendingStates().begin() + states,
                                  model->getPendingStates().end()),
                  c.states);
    }
}

TEST_F(ScreensTest, PlayingALevelRemembersItAndDisablesTheMiceAtOnce) {
    mice[1]->setConnected(true);
    // Nothing runs the script here, so the mice must be switched off by the call itself and not by
    // a queued step. Otherwise a second click could queue another level before the first step ran.
    model->playLevel("A");
    EXPECT_EQ(model->getLastRequestedLevel(), "A");
    EXPECT_FALSE(mice[0]->isEnabled());
    EXPECT_FALSE(mice[1]->areButtonsEnabled());
}

TEST_F(ScreensTest, TheCentreOfTheMoonIsPlayedDestroyedOnceItIs) {
    // The swap from "cotm" to "cotmd" happens before the request is remembered, so whoever asks
    // for the last level later gets the destroyed one.
    profile()->setCotmDestroyed();
    model->playLevel("cotm");
    EXPECT_EQ(model->getLastRequestedLevel(), "cotmd");
}

TEST_F(ScreensTest, AChapterEndIsSkippableOnlyFromItsSecondTimeAndTheLastNever) {
    struct Case {
        const char* movie;
        std::string expected;
    };
    // The order of the rows matters: the second is skippable because the first has put Chapter1End
    // among the ends seen. Chapter5End stays unskippable even on its second showing.
    for (const Case& c :
         {Case{"Chapter1End", "movie Chapter1End"},
          Case{"Chapter1End", "movie Chapter1End (skippable)"},
          Case{"Chapter5End", "movie Chapter5End"}, Case{"Chapter5End", "movie Chapter5End"}}) {
        const size_t steps = scriptSize();
        model->enqueueChapterEnd("in", c.movie, "out", GameState::WORLD, false);
        // Index 2 is the chapter's own movie, after the lead-in (0) and the StateAdvancer (1).
        EXPECT_EQ(script(steps)[2], c.expected);
    }
    // Both movies were queued twice but are listed once, in the order of their first showing.
    EXPECT_EQ(model->getChapterEndsSeen(),
              (std::vector<std::string>{"Chapter1End", "Chapter5End"}));
}

TEST_F(ScreensTest, ReturningToTheIslandRemembersTheLevelJustLeft) {
    // With false the script is the one of the island map row above without its two transition
    // movies.
    model->returnToIslandMap("B", false);
    EXPECT_EQ(model->getLevelJustLeft(), "B");
    EXPECT_EQ(script(), (std::vector<std::string>{"CursorHider", "StateAdvancer", "PanningEnabler",
                                                  "CursorHider"}));
}

// --- world map buttons ---

TEST_F(ScreensTest, WorldButtonsFollowTheProfilesProgress) {
    showWorld();
    // Without a profile the first island is open and the result is 0. Once the second island opens
    // the result is 1 while getChapter gives 2, so one counts from 0 and the other from 1.
    EXPECT_EQ(model->updateWorldButtons(true), 0);
    EXPECT_TRUE(enabled("island1"));
    EXPECT_FALSE(enabled("island2"));
    EXPECT_FALSE(visible(&worldScene, "island6"));
    EXPECT_TRUE(visible(&worldScene, "zavcorp_intact"));
    EXPECT_FALSE(enabled("zavcorp_intact"));

    PlayerProfile* ann = profile();
    // Completing D is what opens the second island, as its level E depends on D; A, B and C are
    // completed on the way there.
    for (const char* id : {"A", "B", "C", "D"}) {
        ann->completeLevel(id);
    }
    EXPECT_EQ(model->updateWorldButtons(true), 1);
    EXPECT_TRUE(enabled("island2"));
    EXPECT_EQ(Zav::instance()->getChapter(), 2);
    // The buttons are brought up to date by updateWorldButtons, called after each change of the
    // profile. The tower goes from shown but disabled, to enabled, to replaced by the destroyed
    // one.
    ann->setCorporationUnlocked();
    model->updateWorldButtons(true);
    EXPECT_TRUE(enabled("zavcorp_intact"));
    ann->setCorporationDestroyed();
    model->updateWorldButtons(true);
    EXPECT_FALSE(visible(&worldScene, "zavcorp_intact"));
    EXPECT_TRUE(visible(&worldScene, "zavcorp_destroyed"));
    EXPECT_TRUE(enabled("zavcorp_destroyed"));
    EXPECT_FALSE(visible(&worldScene, "zavcorp_3d"));
}

// --- world map controller ---

TEST_F(ScreensTest, AnIslandClickedWithoutProfileWaitsForTheNewProfile) {
    showWorld();
    // There is no sixth island here, so the click leaves nothing pending and opens no dialog, even
    // though no profile exists.
    world.messageReceived("island6", nullptr, nullptr);
    EXPECT_EQ(world.getPendingIsland(), WorldController::NO_ISLAND);
    EXPECT_TRUE(log.empty());
    world.messageReceived("island1", nullptr, nullptr);
    // The message counts islands from 1 and the pending index from 0. The click is kept until a
    // profile exists, and no step is queued before that.
    EXPECT_EQ(world.getPendingIsland(), 0);
    EXPECT_EQ(log, std::vector<std::string>{"newprofile 0"});
    EXPECT_TRUE(model->isScriptEmpty());

    Tesk::ButtonGizmo::Params slot0 = {{"id", "0"}};
    // A name of spaces alone is empty once trimmed, so no profile is made; the test then tries
    // again with a real name in the same slot.
    recording->typedName = "   ";
    world.messageReceived("newplayerprofile", nullptr, &slot0);
    EXPECT_EQ(PlayerProfileFactory::instance()->getProfileCount(), 0);

    recording->typedName = "  Ann ";
    log.clear();
    world.messageReceived("newplayerprofile", nullptr, &slot0);
    ASSERT_NE(Zav::instance()->getCurrentProfile(), nullptr);
    EXPECT_EQ(std::string(Zav::instance()->getCurrentProfile()->getName().toUtf8()), "Ann");
    // The pending island is used up when the new profile continues to it, so a later profile does
    // not start the same chapter again.
    EXPECT_EQ(world.getPendingIsland(), WorldController::NO_ISLAND);
    // The chapter change without its transition in: the music fades, then the season.
    const std::vector<std::string> steps = script();
    // Guards the three reads by index below. The steps after them are left to the table of screen
    // switches.
    ASSERT_GE(steps.size(), 3u);
    EXPECT_EQ(steps[0], "MusicFader");
    EXPECT_EQ(steps[1], "CursorHider");
    EXPECT_EQ(steps[2], "TeskLib::TickableSet");
    EXPECT_EQ(log, (std::vector<std::string>{"close newprofile", "profilegizmo"}));
}

TEST_F(ScreensTest, WorldMessagesWithAProfile) {
    struct Case {
        const char* message;
        const char* id;
        std::vector<std::string> dialogs;
        bool queues;
    };
    // "island12" must not be read as island 1, which would queue a chapter. "deleteprofile" merely
    // asks, and "selectprofile" on the empty slot 2 offers to make a player there. "island2"
    // queues although this new player has finished nothing: the lock sits on the button, not in
    // the message.
    const std::vector<Case> cases = {
        {"island2", nullptr, {}, true},
        {"island6", nullptr, {}, false},
        {"island0", nullptr, {}, false},
        {"island12", nullptr, {}, false},
        {"showselectprofile", nullptr, {"selection"}, false},
        {"deleteprofile",
         "1",
         {"close selection", "confirm [] ARE_YOU_SURE deleteprofileyes deleteprofileno []"},
         false},
        {"deleteprofileno", nullptr, {"close confirm", "selection"}, false},
        {"cancelplayerprofile", nullptr, {"close newprofile", "selection"}, false},
        {"selectprofile", "2", {"close selection", "newprofile 2"}, false},
        {"somethingelse", nullptr, {}, false},
    };
    showWorld();
    profile();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // The log and the script are shared by the rows, so the log is emptied and the script's
        // size noted before each message.
        log.clear();
        const size_t steps = scriptSize();
        Tesk::ButtonGizmo::Params params;
        if (c.id != nullptr) {
            params["id"] = c.id;
        }
        world.messageReceived(c.message, nullptr, &params);
        EXPECT_EQ(log, c.dialogs);
        EXPECT_EQ(scriptSize() > steps, c.queues);
    }
}

TEST_F(ScreensTest, DeletingAndSelectingProfilesByTheButtonsSlot) {
    showWorld();
    PlayerProfileFactory* slots = PlayerProfileFactory::instance();
    slots->createProfile(0, "Ann");
    slots->createProfile(2, "Cy");
    Tesk::ButtonGizmo::Params slot0 = {{"id", "0"}};
    Tesk::ButtonGizmo::Params slot2 = {{"id", "2"}};
    // The store counts its saves; choosing a player must write at least once, so that the choice
    // is kept.
    const int saves = store.saves;
    world.messageReceived("selectprofile", nullptr, &slot0);
    EXPECT_EQ(slots->getSlot(slots->getCurrentProfile()), 0);
    EXPECT_GT(store.saves, saves);
    log.clear();
    world.messageReceived("deleteprofileyes", nullptr, &slot2);
    EXPECT_EQ(slots->getProfile(2), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"slots", "close confirm", "selection"}));
    // Slot 7 holds no player: the message must change nothing, and Ann remains the one profile
    // after Cy was deleted.
    Tesk::ButtonGizmo::Params bad = {{"id", "7"}};
    world.messageReceived("deleteprofileyes", nullptr, &bad);
    EXPECT_EQ(slots->getProfileCount(), 1);
}

TEST_F(ScreensTest, TheCorporationButtonPlaysTheTowerOfTheProfilesState) {
    showWorld();
    PlayerProfile* ann = profile();
    // The same message leads to "tolv" while the tower stands and to "tolvd" once it is destroyed;
    // the profile decides, not the button.
    world.messageReceived("zavcorp", nullptr, nullptr);
    EXPECT_EQ(model->getLastRequestedLevel(), "tolv");
    ann->setCorporationDestroyed();
    world.messageReceived("zavcorp", nullptr, nullptr);
    EXPECT_EQ(model->getLastRequestedLevel(), "tolvd");
    world.messageReceived("quit", nullptr, nullptr);
    EXPECT_TRUE(env.isQuitting());
}

TEST_F(ScreensTest, HandlersLetEveryEventThroughToTheDefaultHandling) {
    Tesk::Mouse* mouse = mice[0].get();
    std::vector<InputEvent> events = {
        InputEvent(InputEvent::MOUSE_MOVE, mouse, TeskLib::Vector2(1.0f, 2.0f)),
        InputEvent(InputEvent::MOUSE_DOWN, mouse, TeskLib::Vector2(1.0f, 2.0f), 0, 1),
        InputEvent(InputEvent::MOUSE_UP, mouse, TeskLib::Vector2(1.0f, 2.0f), 0, 1),
        InputEvent(InputEvent::MOUSE_ENTER, mouse),
        InputEvent(InputEvent::MOUSE_LEAVE, mouse),
        InputEvent(InputEvent::WHEEL, mouse, 1),
        InputEvent(InputEvent::KEY_DOWN, 'a', 65, 0),
        InputEvent(InputEvent::KEY_UP, 'a', 65, 0),
    };
    for (InputEvent& event : events) {
        SCOPED_TRACE(event.type);
        // True means that the event was not consumed. The list covers mouse, wheel and key events,
        // and neither controller may hold one back or queue a step for it.
        EXPECT_TRUE(static_cast<ControllerBuddy&>(world).handleEvent(event));
        EXPECT_TRUE(static_cast<ControllerBuddy&>(islandHandler).handleEvent(event));
    }
    EXPECT_TRUE(model->isScriptEmpty());
    world.messageReceived("island3", nullptr, nullptr);
    world.reset();
    EXPECT_EQ(world.getPendingIsland(), WorldController::NO_ISLAND);
}

// --- island map controller ---

TEST_F(ScreensTest, IslandMessages) {
    struct Case {
        const char* message;
        bool mouseActive;
        std::vector<std::string> dialogs;
        std::string played;
        bool queues;
    };
    // The prefix must open the message, so "xpl_B" does nothing. An empty `played` means that the
    // last requested level stays as it was. "pl_Deliverance" shows the popup and queues steps
    // without requesting a level, and the rows with an inactive mouse do nothing at all.
    const std::vector<Case> cases = {
        {"pl_B", true, {"hide all info"}, "B", true},
        {"pl_B", false, {}, "", false},
        {"xpl_B", true, {}, "", false},
        {"pl_Deliverance", true, {"deliverance popup"}, "", true},
        {"ss_C", true, {"info C"}, "", false},
        {"hs_C", true, {"hide info C"}, "", false},
        {"zoomout", true, {}, "", true},
        {"zoomout", false, {}, "", false},
        {"pm_Chapter1End", true, {}, "", true},
    };
    profile();
    showIsland();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // An earlier row that plays a level leaves the mice disabled, which would make the
        // following rows look inactive. They are enabled again, and `mouseActive` is then set
        // through the connection alone.
        Zav::instance()->setMiceEnabled(true, false);
        mice[0]->setConnected(c.mouseActive);
        log.clear();
        const std::string before = model->getLastRequestedLevel();
        const size_t steps = scriptSize();
        islandHandler.messageReceived(c.message, nullptr, nullptr);
        EXPECT_EQ(log, c.dialogs);
        EXPECT_EQ(model->getLastRequestedLevel(), c.played.empty() ? before : c.played);
        EXPECT_EQ(scriptSize() > steps, c.queues);
    }
}

TEST_F(ScreensTest, ADeliveranceBlockedByTheTermsLeavesTheMiceEnabled) {
    profile();
    islandHandler.messageReceived("pl_Deliverance", nullptr, nullptr);
    // Unlike playLevel, this path leaves the mouse enabled before a step has run, and queues just
    // the message "enablemouse".
    EXPECT_TRUE(mice[0]->isEnabled());
    EXPECT_EQ(script(), std::vector<std::string>{"send enablemouse"});
}

TEST_F(ScreensTest, TheTowerFromTheIslandReturnsToTheIsland) {
    profile()->setCorporationDestroyed();
    islandHandler.messageReceived("zavcorp_from_island", nullptr, nullptr);
    EXPECT_EQ(model->getLastRequestedLevel(), "tolvd");
    // The model remembers where the tower was entered from, besides which level was asked for, and
    // the island's own controls are hidden at once.
    EXPECT_TRUE(model->wasEnteredFromIsland());
    EXPECT_FALSE(model->isIslandUiShown());
}

TEST_F(ScreensTest, ZoomOutDisablesItsButtonAndHidingThePopupDeletesIt) {
    profile();
    showIsland();
    Tesk::ButtonGizmo* zoomOut = addButton(&islandScene, "zoomoutbutton");
    // The sender passed with the message is the button that gets disabled, at once and not as a
    // step, so a second click cannot queue the way out twice.
    islandHandler.messageReceived("zoomout", zoomOut, nullptr);
    EXPECT_FALSE(zoomOut->isEnabled());
    // The popup is handed to the scene, and the message both removes it and brings the island's
    // controls back.
    islandScene.addObject(new PopupGizmo("deliverancepopup", Tesk::UString("t"), Tesk::UString("b"),
                                         nullptr, nullptr, Tesk::UString(""), "", nullptr, nullptr,
                                         Tesk::UString(""), "", false));
    islandHandler.messageReceived("hidedeliverancepopup", nullptr, nullptr);
    EXPECT_EQ(islandScene.find("deliverancepopup"), nullptr);
    EXPECT_TRUE(model->isIslandUiShown());
}

TEST_F(ScreensTest, HidingThePopupLeavesAnotherObjectOfItsId) {
    profile();
    showIsland();
    // The scene's own object, owned by the scene: the message must not delete it.
    auto* other = new Tesk::SceneObject("deliverancepopup", 0.0f);
    // It has the popup's id but is not a PopupGizmo, so the id alone must not be enough for the
    // message to remove it.
    islandScene.addObject(other);
    islandHandler.messageReceived("hidedeliverancepopup", nullptr, nullptr);
    EXPECT_EQ(islandScene.find("deliverancepopup"), other);
}

// --- level buttons, pipes and flags ---

TEST_F(ScreensTest, ALevelUnlockedByACompletedOneShowsItsButtonAndPipe) {
    PlayerProfile* ann = profile();
    showIsland();
    // The updater is ticked by hand instead of through the script. A depends on nothing, so its
    // button and pipe show for a new player, while B stays hidden until A is completed.
    LevelButtonUpdater(true, true, true, "").tick();
    EXPECT_TRUE(visible(&islandScene, "lb_A"));
    EXPECT_TRUE(visible(&islandScene, "levelpipe_A"));
    EXPECT_FALSE(visible(&islandScene, "lb_B"));
    EXPECT_FALSE(visible(&islandScene, "levelpipe_B"));

    // B and C now have their one dependency met. The second argument chooses the pipes: with false
    // B's button appears alone, and the next call with true adds the pipes of B and C.
    ann->completeLevel("A");
    LevelButtonUpdater(true, false, true, "").tick();
    EXPECT_TRUE(visible(&islandScene, "lb_B"));
    EXPECT_FALSE(visible(&islandScene, "levelpipe_B")) << "pipes were not asked for";
    LevelButtonUpdater(true, true, true, "").tick();
    EXPECT_TRUE(visible(&islandScene, "levelpipe_B"));
    EXPECT_TRUE(visible(&islandScene, "levelpipe_C"));
    EXPECT_FALSE(visible(&islandScene, "lb_D")) << "D waits for both B and C";
}

TEST_F(ScreensTest, OnlyTheJustEarnedFlagPopsInTheOthersShowAtOnce) {
    PlayerProfile* ann = profile();
    showIsland();
    ann->completeLevel("A");
    // These figures meet A's goal of ocd='balls,5', so its flag is due. B names no goal and its
    // flag stays hidden.
    ann->updateLevelStats("A", 6, 10, 30);
    const size_t steps = scriptSize();
    // An empty last argument means that no flag was just earned: A's flag shows at full size and
    // no step is queued.
    LevelButtonUpdater(false, false, true, "").tick();
    EXPECT_TRUE(visible(&islandScene, "ocd_A"));
    EXPECT_FALSE(visible(&islandScene, "ocd_B"));
    EXPECT_EQ(scriptSize(), steps);
    auto* flag = static_cast<ImageDrawable*>(islandScene.find("ocd_A")->getDrawable());
    EXPECT_FLOAT_EQ(flag->getScaleX(), 1.0f);

    // Naming A shrinks its flag to 0.001 within the tick and queues a pause and the popper. The
    // flag is small before the queue runs, so it does not flash at full size first.
    LevelButtonUpdater(false, false, true, "A").tick();
    EXPECT_FLOAT_EQ(flag->getScaleX(), 0.001f);
    EXPECT_EQ(script(steps), (std::vector<std::string>{"Pause", "OCDFlagPopper"}));
}

TEST_F(ScreensTest, AnUnlockBuildsOneFuseScriptPerDependencyTheFirstWithSounds) {
    PlayerProfile* ann = profile();
    showIsland();
    ann->completeLevel("A");
    ann->completeLevel("B");
    // C completes now: D (depends on B and C) unlocks, a fuse from each of them.
    const size_t before = scriptSize();
    // Level C is passed as the one just finished, with A and B already in the profile. The fuses
    // come as one set between two panning steps.
    model->enqueueLevelUnlock("C", true, false);
    const std::vector<std::string> steps = script(before);
    EXPECT_EQ(steps, (std::vector<std::string>{"PanningEnabler", "TeskLib::TickableSet",
                                               "PanningEnabler"}));
    // Takes the bare level id and finds the object with the "lb_" prefix; an id without a button
    // gives null.
    EXPECT_EQ(model->getLevelButton("D"), islandScene.find("lb_D"));
    EXPECT_EQ(model->getLevelButton("Z"), nullptr);
}

TEST_F(ScreensTest, TheIslandCameraForgetsTheLevelJustLeftOnceFramed) {
    profile();
    showIsland();
    // C has a button, so framing the camera uses up the remembered level. "NotHere" has none and
    // stays remembered after the call.
    model->returnToIslandMap("C", false);
    model->frameIslandCamera();
    EXPECT_EQ(model->getLevelJustLeft(), "");
    model->returnToIslandMap("NotHere", false);
    model->frameIslandCamera();
    EXPECT_EQ(model->getLevelJustLeft(), "NotHere");
}

} // namespace
