// The game controller: routing of events by state to the screen handlers and the default
// handling, hotkeys, input disabling coupled with the level, the reset on a state change, the
// intro skip, and the messages it checks before acting on them.
#include "game/flow/Controller.h"
#include "engine/core/KeyboardListener.h"
#include "engine/lib/MessageListener.h"
#include "engine/lib/MessageSource.h"
#include "engine/lib/Messenger.h"
#include "engine/scene/ButtonGizmo.h"
#include "game/effects/Movie.h"
#include "game/effects/MoviePlayer.h"
#include "game/flow/Zav.h"
#include "support/FakeEnvironment.h"
#include "support/InputDriver.h"
#include "support/NullGraphics.h"

#include "InputTestKit.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

using inputkit::FakeBuddy;
using inputkit::LoggingLevel;
using inputkit::LoggingObject;
using inputkit::TestModel;
using KL = Tesk::KeyboardListener;

// One controller with logging handlers over a test model, listening to the driver's devices.
// Everything logs into one list, so the order across handlers, objects and the level shows.
class Rig {
public:
    // Members are built in declaration order, so env already exists when input takes it. The
    // Messenger is created before the controller, which hears its messages without the rig ever
    // adding it as a listener. With withHandlers false the controller gets three null handlers and
    // the buddy pointers stay null.
    explicit Rig(bool withHandlers = true) : input(env), screen("screen", &log) {
        TeskLib::Messenger::create();
        if (withHandlers) {
            auto level = std::make_unique<FakeBuddy>("level", &log, true);
            auto island = std::make_unique<FakeBuddy>("island", &log, true);
            auto world = std::make_unique<FakeBuddy>("world", &log, true);
            // Raw pointers are taken before the unique_ptrs move into the controller, so a test
            // can still set a handler's answer. The controller owns the handlers, so these
            // pointers are valid only while it lives.
            levelBuddy = level.get();
            islandBuddy = island.get();
            worldBuddy = world.get();
            controller = std::make_unique<Controller>(&model, std::move(level), std::move(island),
                                                      std::move(world));
        } else {
            controller = std::make_unique<Controller>(&model, nullptr, nullptr, nullptr);
        }
        // All four mice report to the controller, though a test may drive just one. The destructor
        // undoes the same four, so the two loops must stay in step.
        for (int i = 0; i < 4; ++i) {
            input.mouse(i)->addListener(controller.get());
        }
        input.keyboard()->addListener(controller.get());
        // The region covers the points the tests press and move at, so an event that gets through
        // to the default handling shows up as a "screen" line in the log.
        model.addRegion(0, 0, 1000, 1000, &screen);
    }
    // The order matters. The devices drop the controller while it is still alive, and it is
    // destroyed by hand before the Messenger goes. Left to the member destructors, it would
    // outlive the Messenger, because they run after this body.
    ~Rig() {
        for (int i = 0; i < 4; ++i) {
            input.mouse(i)->removeListener(controller.get());
        }
        input.keyboard()->removeListener(controller.get());
        controller.reset();
        TeskLib::Messenger::destroy();
    }
    // Puts the model in the state, with the level or island level that state needs.
    void enter(int state) {
        // Only the states listed here get a level. WORLD, CUTSCENE, LOADING and INIT are entered
        // without one, so a test that needs a level there has to set it itself.
        if (state == Model::LEVEL) {
            model.setNextLevel(LevelModelPtr(new LoggingLevel(&log)));
        } else if (state == Model::ISLAND_MAP || state == Model::ISLAND_MAP_UNLOCKING) {
            model.setIslandLevel(LevelModelPtr(new LoggingLevel(&log)));
        }
        model.setState(state);
        model.clearScript(); // the steps of the transition, applied now
        // Whatever the transition logged is dropped, so a test's expected list begins with its own
        // first action. A second enter() in the same test also wipes the earlier lines.
        log.clear();
    }
    // Dispatches queued events until the controller reports none left. Unlike tick(), this is used
    // where the log should hold only the effects of events, without the map handlers' tick lines.
    void drain() {
        while (controller->dispatchNextEvent()) {
        }
    }

    // Keep this order: input is constructed from env, the screen object logs into log, and the
    // controller is given the address of model, so it is declared after it.
    FakeEnvironment env;
    InputDriver input;
    TestModel model;
    std::vector<std::string> log;
    LoggingObject screen;
    std::unique_ptr<Controller> controller;
    FakeBuddy* levelBuddy = nullptr;
    FakeBuddy* islandBuddy = nullptr;
    FakeBuddy* worldBuddy = nullptr;
};

// In the three states with handlers the level handler hears the press first, but its answer
// decides only in LEVEL. On the maps the island or world handler decides: WORLD with level false
// and map true still reaches the screen, while level true and map false stops after "world down".
// The last three states go straight to the default handling.
TEST(ControllerRouting, EachStateReachesItsHandlersAndTheDefaultOnlyWhenTheDecidingOneSaysSo) {
    struct Case {
        int state;
        bool levelAnswer;
        bool mapAnswer;
        std::vector<std::string> expected;
    };
    const std::vector<std::string> none;
    const Case cases[] = {
        {Model::LEVEL, true, false, {"level down", "screen down m0 at (5,5) b0"}},
        {Model::LEVEL, false, true, {"level down"}},
        {Model::ISLAND_MAP,
         false,
         true,
         {"level down", "island down", "screen down m0 at (5,5) b0"}},
        {Model::ISLAND_MAP, true, false, {"level down", "island down"}},
        {Model::WORLD, false, true, {"level down", "world down", "screen down m0 at (5,5) b0"}},
        {Model::WORLD, true, false, {"level down", "world down"}},
        {Model::CUTSCENE, false, false, {"screen down m0 at (5,5) b0"}},
        {Model::LOADING, false, false, {"screen down m0 at (5,5) b0"}},
        {Model::ISLAND_MAP_UNLOCKING, false, false, {"screen down m0 at (5,5) b0"}},
    };
    for (const Case& c : cases) {
        // A fresh rig for each case keeps hover objects, held buttons and answers from leaking
        // into the next one.
        Rig rig;
        rig.enter(c.state);
        rig.levelBuddy->setAnswer(c.levelAnswer);
        rig.islandBuddy->setAnswer(c.mapAnswer);
        rig.worldBuddy->setAnswer(c.mapAnswer);
        // The move comes first because it gives the mouse the position the press is reported at,
        // (5,5), and makes the screen the hover object. Draining and clearing then leaves only the
        // press to compare.
        rig.input.move(0, 5, 5);
        rig.drain();
        rig.log.clear(); // the enter and the move
        rig.input.press(0);
        rig.drain();
        EXPECT_EQ(rig.log, c.expected) << "state " << c.state << " level " << c.levelAnswer;
    }
}

// With null handlers, tick, resetInput and a direct message must each get by without one. Only the
// first log line is compared, because the later calls may add lines of their own.
TEST(ControllerRouting, WithoutHandlersEveryStateGetsTheDefaultHandling) {
    for (int state : {Model::LEVEL, Model::ISLAND_MAP, Model::WORLD}) {
        Rig rig(false);
        rig.enter(state);
        EXPECT_EQ(rig.controller->getBuddy(), nullptr);
        rig.input.move(0, 5, 5);
        rig.drain();
        rig.controller->tick();
        rig.controller->resetInput();
        rig.controller->messageReceived("continue", nullptr, nullptr);
        EXPECT_EQ(rig.log[0], "screen enter m0") << "state " << state;
    }
}

// The model is updated once in every state listed, but only the handlers of the two maps log a
// tick. The empty list for LEVEL pins down that its handler is left out.
TEST(ControllerRouting, TheMapHandlersTickAfterTheUpdateTheLevelHandlerDoesNot) {
    struct Case {
        int state;
        std::vector<std::string> expected;
    };
    const Case cases[] = {{Model::WORLD, {"world tick"}},
                          {Model::ISLAND_MAP, {"island tick"}},
                          {Model::LEVEL, {}},
                          {Model::CUTSCENE, {}}};
    for (const Case& c : cases) {
        Rig rig;
        rig.enter(c.state);
        rig.controller->tick();
        EXPECT_EQ(rig.log, c.expected) << "state " << c.state;
        EXPECT_EQ(rig.model.updates, 1);
    }
}

// The first message is handed straight to the controller and the others travel through the
// Messenger, so both ways in are covered. Since enter() clears the log, each comparison sees one
// message at most.
TEST(ControllerRouting, MessagesReachTheCurrentHandlerFirst) {
    Rig rig;
    rig.enter(Model::ISLAND_MAP);
    rig.controller->messageReceived("zoomout", nullptr, nullptr);
    EXPECT_EQ(rig.log, (std::vector<std::string>{"island message zoomout"}));
    rig.enter(Model::CUTSCENE);
    TeskLib::Messenger::instance()->send("skip");
    EXPECT_EQ(rig.log, (std::vector<std::string>{})); // no handler in CUTSCENE
    rig.enter(Model::WORLD);
    TeskLib::Messenger::instance()->send("island1");
    EXPECT_EQ(rig.log, (std::vector<std::string>{"world message island1"}));
}

// --- hotkeys (through the main game object) ---

class Catcher : public TeskLib::MessageListener {
public:
    // The message "setlevelstarttime" is kept out of the list, since the test compares the list
    // exactly and that message is no answer to a key.
    void handleMessage(const std::string& message, TeskLib::MessageSource*, void*) override {
        if (message != "setlevelstarttime") {
            messages.push_back(message);
        }
    }
    std::vector<std::string> messages;
};

// Here the keys go through the whole game object instead of a rig. The Messenger and the catcher
// are in place before the game is created, and only the keyboard is connected to the controller.
TEST(ControllerHotkeys, CtrlMOnlyWithExactlyCtrlEscapeWithoutModifiersOrOnlyLocks) {
    FakeEnvironment env;
    InputDriver input(env);
    TeskLib::Messenger::create();
    Catcher catcher;
    TeskLib::Messenger::instance()->addListener(&catcher);
    Zav::create();
    Controller* controller = Zav::instance()->getController();
    input.keyboard()->addListener(controller);
    std::vector<std::string> levelLog;
    auto* level = new LoggingLevel(&levelLog);
    // Escape asks for the in-game menu only where the level offers it: an enabled menu button.
    level->getHud().setMenuButton(
        level->getScene(),
        new Tesk::ButtonGizmo("menuButton", nullptr, nullptr, nullptr, nullptr, 0.0f));
    // The LevelModelPtr takes over the level made with new above, so the test never deletes it.
    // The level's log is declared earlier and outlives it.
    Zav::instance()->getModel()->setNextLevel(LevelModelPtr(level));
    Zav::instance()->getModel()->setState(Model::LEVEL);

    struct Case {
        unsigned int character;
        int keyCode;
        int modifiers;
        bool toggles;
        const char* message;
    };
    const int ctrl = KL::MOD_CTRL;
    // Ctrl+M compares the modifiers exactly, so even Caps Lock or Num Lock alongside Ctrl stops
    // it. Escape ignores those two locks but is stopped by Shift or Meta. A null message means
    // that nothing at all may be sent.
    const Case cases[] = {
        {'m', KL::KEY_OTHER, ctrl, true, nullptr},
        {'M', KL::KEY_OTHER, ctrl, true, nullptr},
        {'M', KL::KEY_OTHER, ctrl | KL::MOD_SHIFT, false, nullptr},
        {'m', KL::KEY_OTHER, ctrl | KL::MOD_ALT, false, nullptr},
        {'M', KL::KEY_OTHER, 0, false, nullptr},
        {'m', KL::KEY_OTHER, ctrl | KL::MOD_CAPSLOCK, false, nullptr},
        {'m', KL::KEY_OTHER, ctrl | KL::MOD_NUMLOCK, false, nullptr},
        {'n', KL::KEY_OTHER, ctrl, false, nullptr},
        {0, KL::KEY_ESCAPE, 0, false, "toggle_game_menu"},
        {0, KL::KEY_ESCAPE, KL::MOD_CAPSLOCK | KL::MOD_NUMLOCK, false, "toggle_game_menu"},
        {0, KL::KEY_ESCAPE, KL::MOD_SHIFT, false, nullptr},
        {0, KL::KEY_ESCAPE, KL::MOD_META, false, nullptr},
        {0, KL::KEY_RETURN, 0, false, nullptr},
    };
    for (const Case& c : cases) {
        // The environment is shared by all rows, so the mute state carries over from one to the
        // next. The check is therefore for a change: the first row flips it, the second flips it
        // back, and the remaining rows must leave it alone.
        const bool before = env.isMuted();
        catcher.messages.clear();
        input.key(c.character, c.keyCode, c.modifiers);
        // The key is only queued until the game updates. Without this call both checks would run
        // before the controller had seen it.
        Zav::instance()->update();
        EXPECT_EQ(env.isMuted() != before, c.toggles)
            << "character " << c.character << " key " << c.keyCode << " mod " << c.modifiers;
        const std::vector<std::string> expected =
            c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{};
        EXPECT_EQ(catcher.messages, expected)
            << "character " << c.character << " key " << c.keyCode << " mod " << c.modifiers;
    }
    // Only presses reach the hotkeys.
    catcher.messages.clear();
    input.keyUp(0, KL::KEY_ESCAPE, 0);
    Zav::instance()->update();
    EXPECT_TRUE(catcher.messages.empty());

    // Teardown runs from the users to what they use. The keyboard drops the controller before the
    // game that holds it is destroyed, and the catcher leaves the Messenger before that is
    // destroyed.
    input.keyboard()->removeListener(controller);
    Zav::destroy();
    TeskLib::Messenger::instance()->removeListener(&catcher);
    TeskLib::Messenger::destroy();
}

// --- input disabling, reset, intro skip ---

TEST(ControllerInput, DisablingIsCoupledWithTheLevelAndTheLastEnableDropsBallsOfReleasedMice) {
    Rig rig;
    rig.enter(Model::LEVEL);
    rig.input.move(0, 10, 20);
    rig.input.press(0); // still held when input comes back: its ball stays
    rig.input.move(1, 30, 40);
    rig.drain();
    rig.log.clear();

    // Disabling counts: after two disables, one enable still leaves input off. Each call is passed
    // on to the level, but the balls are released only when the count gets back to zero.
    rig.controller->disableInput();
    rig.controller->disableInput();
    rig.controller->enableInput(); // still disabled: no releases
    EXPECT_EQ(rig.log, (std::vector<std::string>{"level disable continue", "level disable continue",
                                                 "level enable continue"}));
    rig.log.clear();
    // The level is enabled first and the releases follow. Mouse 0 still holds its button and is
    // skipped. Mouse 1 is released at its last position, (30,40), and mice 2 and 3, which never
    // moved, at (0,0).
    rig.controller->enableInput();
    const std::vector<std::string> expected = {
        "level enable continue", "level release 1 at (30,40)", "level release 2 at (0,0)",
        "level release 3 at (0,0)"};
    EXPECT_EQ(rig.log, expected);
    EXPECT_FALSE(rig.controller->isInputDisabled());
}

TEST(ControllerInput, ResetInputDropsEveryBallSendsLeavesAndResetsTheLevelHandler) {
    Rig rig;
    rig.enter(Model::LEVEL);
    // In LEVEL the level handler's answer decides, so it must be true for the moves to reach the
    // screen and give mice 0 and 2 a hover object to leave.
    rig.levelBuddy->setAnswer(true);
    rig.input.move(0, 5, 5);
    rig.input.move(2, 6, 6);
    rig.drain();
    rig.log.clear();
    rig.controller->resetInput();
    // Unlike the last enable, a reset releases all four mice at (0,0), whatever their positions:
    // mouse 0 was at (5,5). Leaves go only to the two mice that hovered over something, and the
    // level handler is reset last.
    const std::vector<std::string> expected = {"level release 0 at (0,0)",
                                               "level release 1 at (0,0)",
                                               "level release 2 at (0,0)",
                                               "level release 3 at (0,0)",
                                               "screen leave m0",
                                               "screen leave m2",
                                               "level reset"};
    EXPECT_EQ(rig.log, expected);
    EXPECT_EQ(rig.controller->getHoverObject(0), nullptr);
}

class SpyPlayer : public MoviePlayer {
public:
    SpyPlayer(const std::string& name, std::vector<std::string>* log)
        : MoviePlayer(name, nullptr, false, true, false), mLog(log) {}
    // Only logs the call and does not run the base class's cancel, so the test sees the order of
    // the cancels and nothing more.
    void cancel() override { mLog->push_back(getName() + " cancelled"); }

private:
    std::vector<std::string>* mLog;
};

TEST(ControllerInput, APressInInitCancelsThePlayingCutScenesNewestFirstElsewhereNot) {
    for (int state : {Model::INIT, Model::WORLD}) {
        Rig rig;
        rig.enter(state);
        SpyPlayer logo("logo", &rig.log), transition("transition", &rig.log);
        rig.model.addMoviePlayer(&logo);
        rig.model.addMoviePlayer(&transition);
        // With no regions left, the press has no screen object under it, so the cut scenes are all
        // that can react to it in INIT.
        rig.model.clearRegions();
        rig.input.move(0, 5, 5);
        rig.input.press(0);
        rig.drain();
        const std::vector<std::string> cancelled = {"transition cancelled", "logo cancelled"};
        std::vector<std::string> seen;
        // In WORLD the handlers still log the move and the press, so only the cancel lines are
        // picked out. The logo was added first and is expected last.
        for (const std::string& line : rig.log) {
            if (line.find("cancelled") != std::string::npos) {
                seen.push_back(line);
            }
        }
        EXPECT_EQ(seen, state == Model::INIT ? cancelled : std::vector<std::string>{});
        // The players are locals declared after the rig and so die before it. They are taken out
        // of the model first, or it would be left holding pointers to dead objects.
        rig.model.removeMoviePlayer(&logo);
        rig.model.removeMoviePlayer(&transition);
    }
}

TEST(ControllerInput, FrameUpdatePansTheCurrentLevelExceptOnTheUnlockingIslandMap) {
    struct Case {
        int state;
        bool pans;
    };
    // The time step goes through to the level unchanged, so 0.5 appears as "0.500000". The
    // unlocking map does have a level, which shows that the state, not a lack of a level, holds
    // back the pan there.
    for (const Case& c : {Case{Model::LEVEL, true}, Case{Model::ISLAND_MAP, true},
                          Case{Model::ISLAND_MAP_UNLOCKING, false}, Case{Model::CUTSCENE, false}}) {
        Rig rig;
        rig.enter(c.state);
        rig.controller->frameUpdate(0.5f);
        EXPECT_EQ(rig.log, c.pans ? std::vector<std::string>{"level pan 0.500000"}
                                  : std::vector<std::string>{})
            << "state " << c.state;
    }
}

// --- messages with a source ---

TEST(ControllerMessages, TooltipMessagesWithoutAButtonSourceAreIgnoredWithALogLine) {
    Rig rig;
    rig.enter(Model::LEVEL);
    // A plain source that is no button tells the two warnings apart: a null source and a source of
    // the wrong type are logged differently.
    TeskLib::MessageSource notAButton;
    Tesk::ButtonGizmo button("menu", nullptr, nullptr, nullptr, nullptr, 0.0f);
    struct Case {
        const char* message;
        TeskLib::MessageSource* source;
        const char* logged;
    };
    // The warning quotes the message in full. The hidetooltip_menu row shows that a longer name
    // starting with hidetooltip is checked as well. Rows with a real button must log nothing.
    const Case cases[] = {
        {"showtooltip", nullptr, "WARNING: showtooltip: the message has no source, ignored\n"},
        {"showtooltip", &notAButton, "WARNING: showtooltip: the source is not a button, ignored\n"},
        {"hidetooltip_menu", &notAButton,
         "WARNING: hidetooltip_menu: the source is not a button, ignored\n"},
        {"hidetooltip", nullptr, "WARNING: hidetooltip: the message has no source, ignored\n"},
        {"showtooltip", &button, nullptr},
        {"hidetooltip", &button, nullptr},
        {"hidetooltipx", &button, nullptr},
    };
    for (const Case& c : cases) {
        // These warnings go to the environment's log, not to rig.log, so that one has to be
        // cleared for each row. The same holds after the state change below, as enter() clears
        // only rig.log.
        rig.env.clearLog();
        TeskLib::Messenger::instance()->send(c.message, c.source);
        const std::vector<std::string> expected =
            c.logged ? std::vector<std::string>{c.logged} : std::vector<std::string>{};
        EXPECT_EQ(rig.env.logLines(), expected) << c.message;
    }
    // Without a current level the tooltip messages are not looked at.
    rig.enter(Model::CUTSCENE);
    rig.env.clearLog();
    TeskLib::Messenger::instance()->send("showtooltip");
    EXPECT_TRUE(rig.env.logLines().empty());
}

TEST(ControllerMessages, ProfileMessagesWithoutAProfileDoNothing) {
    Rig rig;
    rig.enter(Model::LEVEL);
    // Each message adds one line from the level handler, so four messages must give exactly four
    // lines. Any further reaction that logs would raise the count.
    for (const char* message : {"unlockzavcorp", "destroycotm", "unlockwhistle", "doconnect"}) {
        TeskLib::Messenger::instance()->send(message);
    }
    EXPECT_EQ(rig.log.size(), 4u); // the level handler heard them; nothing else happened
}

} // namespace

namespace {

// An object leaving a level's scene reaches the controller through the game's services: no
// mouse keeps it as its hover object, and no leave is sent to it.
TEST(ControllerInput, AnObjectRemovedFromTheLevelIsForgottenByEveryMouse) {
    FakeEnvironment env;
    InputDriver input(env);
    Zav::create();
    Controller* controller = Zav::instance()->getController();
    std::vector<std::string> log;
    LoggingObject object("obj", &log);
    auto* level = new LoggingLevel(&log);
    Zav::instance()->getModel()->setWorldLevel(LevelModelPtr(level));
    // Two mice share one hover object, so forgetting it for the first mouse found would not be
    // enough. The log is cleared afterwards so that a leave sent on removal would stand out.
    controller->setFocus(input.mouse(0), &object);
    controller->setFocus(input.mouse(3), &object);
    log.clear();
    level->objectRemoved(&object);
    EXPECT_EQ(controller->getHoverObject(0), nullptr);
    EXPECT_EQ(controller->getHoverObject(3), nullptr);
    EXPECT_TRUE(log.empty());
    Zav::destroy();
}

// Without devices of its own the driver feeds the environment's (under Xvfb, the platform's).
TEST(InputDriverOnTheEnvironmentsDevices, FeedsTheDevicesTheEnvironmentHas) {
    FakeEnvironment env;
    NullGraphics graphics;
    env.setGraphics(&graphics);
    Tesk::Mouse mouse(2);
    mouse.setConnected(true);
    Tesk::Keyboard keyboard;
    keyboard.setConnected(true);
    // Only slot 2 gets a mouse, which lets the test tell a device that is present from one that is
    // missing.
    env.setMouse(2, &mouse);
    env.setKeyboard(&keyboard);
    inputkit::TestModel model;
    std::vector<std::string> log;
    LoggingObject object("obj", &log);
    model.addRegion(0, 0, 100, 100, &object);
    NolpController controller(&model);
    mouse.addListener(&controller);
    keyboard.addListener(&controller);
    {
        // This driver is built without an environment argument. The inner scope ends its life
        // before the checks below, so they also cover what its destructor does to the
        // environment's devices.
        InputDriver input;
        EXPECT_EQ(input.mouse(2), &mouse);
        EXPECT_EQ(input.mouse(0), nullptr);
        EXPECT_EQ(input.keyboard(), &keyboard);
        input.move(0, 50, 50); // no such device: nothing
        input.move(2, 50, 50);
        input.click(2);
        input.key('x');
    }
    // Mouse 0 has no device and adds nothing. The move of mouse 2 queues an enter and a move, the
    // click a down and an up, and the key a press and a release: 2 + 2 + 2 = 6.
    EXPECT_EQ(controller.getQueuedEventCount(), 6); // enter, move, down, up, key down, key up
    // One tick works through all six queued events. Only three reach the object's log, since
    // neither the move nor the two key events leave a line there.
    controller.tick();
    const std::vector<std::string> expected = {"obj enter m2", "obj down m2 at (50,50) b0",
                                               "obj up m2 at (50,50) b0"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(env.getMouse(2), &mouse); // the driver installed and removed nothing
    // The controller is declared after the devices and destroyed before them, so they must let go
    // of it here.
    mouse.removeListener(&controller);
    keyboard.removeListener(&controller);
}

} // namespace
