/*
 * Drives a LevelController with messages, direct calls and input events, and checks what it asks
 * of the game. The controller is handed a recording LevelFlow that turns commands into lines of
 * text and answers queries from public fields or with fixed values. A test first sets those fields
 * to pick a case, then triggers the controller, then takes the lines and compares them. The
 * recorder and the level model write into one log owned by the fixture, so the order of lines
 * across both is checked too. Queued steps are stored and named but not run, which is why a whole
 * ending script can be read right after one call.
 */
#include "game/flow/LevelController.h"

#include "engine/core/Mouse.h"
#include "engine/lib/Messenger.h"
#include "engine/lib/TickableQueue.h"
#include "engine/scene/ButtonGizmo.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "game/core/CameraMover.h"
#include "game/core/GameState.h"
#include "game/core/MessageSender.h"
#include "game/core/MessageWaiter.h"
#include "game/core/MouseButtonEnabler.h"
#include "game/core/MusicFader.h"
#include "game/core/VisibilitySetter.h"
#include "game/flow/LevelFlow.h"
#include "game/levels/LevelModel.h"
#include "game/meta/IslandLevelMarker.h"
#include "game/meta/PlayerProfile.h"
#include "physics/Body.h"
#include "physics/Hinge.h"
#include "physics/LinearForceField.h"
#include "physics/World.h"
#include "support/FakeEnvironment.h"
#include "support/FakeGameServices.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Names a queued step by trying dynamic casts one after another, so that the expected lists can be
// plain text. Only a MessageSender adds its content; other kinds give the bare type name.
std::string stepName(TeskLib::Tickable* step) {
    // A cast of a null pointer fails for every type, so without this check null would come out as
    // "step", the name for an unknown kind.
    if (step == nullptr) {
        return "null";
    }
    if (auto* s = dynamic_cast<MouseButtonEnabler*>(step)) {
        (void)s;
        return "MouseButtonEnabler";
    }
    if (dynamic_cast<VisibilitySetter*>(step) != nullptr) {
        return "VisibilitySetter";
    }
    if (dynamic_cast<MusicFader*>(step) != nullptr) {
        return "MusicFader";
    }
    // The message is part of the name because senders differ only by it: "MessageSender filler"
    // and "MessageSender flusher" must not compare equal.
    if (auto* s = dynamic_cast<MessageSender*>(step)) {
        return "MessageSender " + s->getMessage();
    }
    if (dynamic_cast<MessageWaiter*>(step) != nullptr) {
        return "MessageWaiter";
    }
    if (dynamic_cast<CameraMover*>(step) != nullptr) {
        return "CameraMover";
    }
    // The steps inside a queue are not looked at, so a test that expects "TickableQueue" says
    // nothing about what the queue holds.
    if (dynamic_cast<TeskLib::TickableQueue*>(step) != nullptr) {
        return "TickableQueue";
    }
    // A kind of step without a branch above ends here. Add a branch before expecting such a step
    // by name.
    return "step";
}

// A level with a name of its own that records its letterbox.
class NamedLevel : public LevelModel {
public:
    // The log is borrowed and must outlive the level.
    NamedLevel(const std::string& name, std::vector<std::string>* log) : mName(name), mLog(log) {}
    std::string getLevelName() const override { return mName; }
    // The second argument is left out of the line, so no expected list can depend on it.
    void setLetterboxed(bool shown, bool) override {
        mLog->push_back(std::string("letterbox ") + (shown ? "on" : "off"));
    }

private:
    std::string mName;
    std::vector<std::string>* mLog;
};

// Records every request as one line; owns the steps handed to it.
class RecordingFlow : public LevelFlow {
public:
    explicit RecordingFlow(std::vector<std::string>* log) : mLog(log) {}
    // Deletes the steps that keep() stored. A step handed over twice would be deleted twice, so
    // each pointer may be passed only once.
    ~RecordingFlow() override {
        for (TeskLib::Tickable* step : steps) {
            delete step;
        }
    }
    // The fields from here to camera are the answers that the getters below return. The pointers
    // are borrowed: a test that points them at its own locals must keep those alive while the
    // controller can still ask.
    LevelModel* level = nullptr;
    PlayerProfile* profile = nullptr;
    IslandLevelMarker* marker = nullptr;
    std::string last;
    // Null stands for a run without a start level; a name makes "continue" end the run instead of
    // the level.
    const char* startLevel = nullptr;
    bool inputDisabled = false;
    bool gameMenu = false;
    bool undoEffect = false;
    bool tower = false;
    float realTime = 0.0f;
    int moves = 0;
    Tesk::Camera* camera = nullptr;
    // Owned, in order of arrival, and freed by the destructor.
    std::vector<TeskLib::Tickable*> steps;
    // One entry for each enqueueMovie call, in call order, so tables[0] belongs to the first movie
    // queued.
    std::vector<TextTable> tables;

    LevelModel* getLevel() override { return level; }
    Tesk::Camera* getCamera() override { return camera; }
    Tesk::SceneObject* objectAt(const TeskLib::Vector2&) override { return nullptr; }
    void enqueue(TeskLib::Tickable* step) override { keep("enqueue", step); }
    void clearScript() override { rec("clearScript"); }
    void clearUndoPoints() override { rec("clearUndoPoints"); }
    int getMoveCounter() override { return moves; }
    bool isUndoEffectRunning() override { return undoEffect; }
    void addUndoEffect() override { rec("addUndoEffect"); }
    bool isGameMenuShown() override { return gameMenu; }
    void openGameMenu() override { rec("openGameMenu"); }
    void closeGameMenu() override { rec("closeGameMenu"); }
    void setGameMenuAllowed(bool allowed) override { rec("setGameMenuAllowed", allowed); }
    bool wasEnteredFromIsland() override { return false; }
    void setEnteredFromIsland(bool entered) override { rec("setEnteredFromIsland", entered); }
    // Both flags are written in argument order: "setExitOpen 0 1" means open is false and latch is
    // true.
    void setExitOpen(bool open, bool latch) override {
        rec("setExitOpen " + b(open) + " " + b(latch));
    }
    void moveAllPipeBallsToTank() override { rec("moveAllPipeBallsToTank"); }
    void hideTank() override { rec("hideTank"); }
    void openNukeCover() override { rec("openNukeCover"); }
    void closeNukeCover() override { rec("closeNukeCover"); }
    // The line carries only the movie's name and the step that goes with it; the texts are copied
    // into tables to be checked apart. A null step leaves the line at "movie eol_1_in", while a
    // step gives "movie eol_2_fillwait + MessageSender filler".
    void enqueueMovie(const std::string& name, const TextTable& texts,
                      TeskLib::Tickable* with) override {
        tables.push_back(texts);
        keep("movie " + name, with);
    }
    void goToWorld(bool fade, bool fromLevel) override {
        rec("goToWorld " + b(fade) + " " + b(fromLevel));
    }
    void goToIslandMap(bool fade) override { rec("goToIslandMap", fade); }
    void returnToIslandMap(const std::string& name, bool fade) override {
        rec("returnToIslandMap " + name + " " + b(fade));
    }
    void playLevel(const std::string& name, bool restart) override {
        rec("playLevel " + name + " " + b(restart));
    }
    void enqueueChapterEnd(const std::string& a, const std::string& c, const std::string& d,
                           int next, bool credits) override {
        rec("chapterEnd " + a + " " + c + " " + d + " " + std::to_string(next) + " " + b(credits));
    }
    void enqueueState(int state) override { rec("enqueueState " + std::to_string(state)); }
    void enqueueIslandUnlock(const std::string& name) override { rec("islandUnlock " + name); }
    void enqueueLevelUnlock(const std::string& name, bool skipped, bool ocd) override {
        rec("levelUnlock " + name + " " + b(skipped) + " " + b(ocd));
    }
    // The two makers record nothing themselves. They return a sender with a telling message, which
    // shows up in the log once the controller passes it back with a movie, and from then on the
    // recorder owns it.
    TeskLib::Tickable* makeEolTankFiller() override { return new MessageSender("filler"); }
    TeskLib::Tickable* makeEolTankFlusher() override { return new MessageSender("flusher"); }
    // Brackets keep empty strings visible. A dialog with no title and three buttons reads
    // "skipDialog [] [CONFIRM_RETRY] restartlevelyes [restartlevelno] [skiplevel]".
    void showSkipLevelDialog(const std::string& title, const Tesk::UString& text,
                             const std::string& ok, const std::string& cancel,
                             const std::string& skip) override {
        rec("skipDialog [" + title + "] [" + text.toUtf8() + "] " + ok + " [" + cancel + "] [" +
            skip + "]");
    }
    void closeSkipLevelDialog() override { rec("closeSkipDialog"); }
    bool isUndeleteDialogShown() override { return false; }
    void showUndeleteDialog() override { rec("showUndeleteDialog"); }
    void closeUndeleteDialog() override { rec("closeUndeleteDialog"); }
    void showMom(bool shown) override { rec("showMom", shown); }
    void askMom() override { rec("askMom"); }
    void resetMom(bool full) override { rec("resetMom", full); }
    // The three unnamed texts are dropped; the line holds id, title and the two messages, the
    // second in brackets because it may be empty.
    void showPopup(const std::string& id, const std::string& title, const std::string&,
                   const std::string&, const std::string& message1, const std::string&,
                   const std::string& message2) override {
        rec("popup " + id + " " + title + " " + message1 + " [" + message2 + "]");
    }
    void removePopup(const std::string& id) override { rec("removePopup " + id); }
    bool isInputDisabled() override { return inputDisabled; }
    void disableInput() override { rec("disableInput"); }
    void enableInput() override { rec("enableInput"); }
    const char* getStartLevel() override { return startLevel; }
    void endStartLevelRun() override { rec("endStartLevelRun"); }
    void quit() override { rec("quit"); }
    float getRealTime() override { return realTime; }
    // "setMiceEnabled 0 1" therefore reads as enabled false, buttonsOnly true.
    void setMiceEnabled(bool enabled, bool buttonsOnly) override {
        rec("setMiceEnabled " + b(enabled) + " " + b(buttonsOnly));
    }
    Tesk::Mouse* getMouse(int) override { return nullptr; }
    void submitLevelStats(const std::string& name, int balls, int moveCount, int time) override {
        rec("submitLevelStats " + name + " " + std::to_string(balls) + " " +
            std::to_string(moveCount) + " " + std::to_string(time));
    }
    bool isTowerLevel() override { return tower; }
    void saveTower() override { rec("saveTower"); }
    void submitTowerStat(bool force) override { rec("submitTowerStat", force); }
    void nukeTower() override { rec("nukeTower"); }
    bool isFreeCameraMode() override { return false; }
    PlayerProfile* getProfile() override { return profile; }
    // The name is ignored: whichever level is asked for, the test's one marker is returned, or
    // null when none is set.
    IslandLevelMarker* getIslandLevel(const std::string&) override { return marker; }
    std::string getLastIslandLevel() override { return last; }
    void saveStore() override { rec("saveStore"); }

private:
    static std::string b(bool v) { return v ? "1" : "0"; }
    void rec(const std::string& line) { mLog->push_back(line); }
    // Appends the flag as 1 or 0, so rec("showMom", false) writes "showMom 0".
    void rec(const std::string& line, bool v) { rec(line + " " + b(v)); }
    // Writes the line and takes ownership of the step. A plain enqueue names its step even when it
    // is null, giving "enqueue + null", so that a null step can't pass unseen; for a movie a null
    // step is normal and adds nothing.
    void keep(const std::string& what, TeskLib::Tickable* step) {
        rec(what + (step != nullptr || what == "enqueue" ? " + " + stepName(step) : ""));
        if (step != nullptr) {
            steps.push_back(step);
        }
    }
    std::vector<std::string>* mLog;
};

class LevelControllerTest : public ::testing::Test {
protected:
    // The Messenger is created first so that it exists while the controller and the level are
    // built.
    LevelControllerTest() {
        TeskLib::Messenger::create();
        auto owned = std::make_unique<RecordingFlow>(&log);
        // The bare pointer must be fetched before the move, which leaves the unique_ptr empty. It
        // gives tests access to the recorder after the controller has received it.
        flow = owned.get();
        controller = std::make_unique<LevelController>(std::move(owned));
        level = std::make_unique<NamedLevel>("BulletinBoardSystem", &log);
        level->setScene(&scene);
        flow->level = level.get();
    }
    // Member destructors would run only after this body, when the Messenger is already destroyed.
    // The explicit resets make the controller and then the level go while it still exists.
    ~LevelControllerTest() override {
        controller.reset();
        level.reset();
        TeskLib::Messenger::destroy();
    }
    // Calls the controller directly, without going through the Messenger. A null source stands for
    // a message with no sender.
    void send(const std::string& message, TeskLib::MessageSource* source = nullptr) {
        controller->messageReceived(message, source, nullptr);
    }
    // Returns the lines so far and leaves the log empty, so the next check sees only what happened
    // after this call.
    std::vector<std::string> take() {
        std::vector<std::string> out;
        out.swap(log);
        return out;
    }

    FakeEnvironment env;
    FakeGameServices game;
    Tesk::Scene scene{"level", true};
    // Declared before the level and the controller, hence destroyed after them; both reach it
    // through bare pointers.
    std::vector<std::string> log;
    // Not owned. It must not be used once the controller has been reset in the destructor.
    RecordingFlow* flow;
    std::unique_ptr<NamedLevel> level;
    std::unique_ptr<LevelController> controller;
};

using Lines = std::vector<std::string>;

TEST_F(LevelControllerTest, MessagesAskTheGameForWhatTheyMean) {
    // An empty list is a real expectation: the message must lead to no recorded request at all.
    // The lists are compared whole, so an extra line or a changed order fails as well. For
    // example, "restartlevelyes" and "restartlevelrightnow" differ just in the leading
    // enableInput.
    struct Case {
        const char* message;
        Lines expected;
    } cases[] = {
        {"quit", {"quit"}},
        {"restartlevel",
         {"disableInput", "skipDialog [] [CONFIRM_RETRY] restartlevelyes [restartlevelno] "
                          "[skiplevel]"}},
        {"restartlevelno", {"enableInput", "closeSkipDialog"}},
        {"restartlevelyes",
         {"enableInput", "closeSkipDialog", "clearUndoPoints", "clearScript", "closeGameMenu",
          "setGameMenuAllowed 0", "enqueue + MusicFader", "playLevel BulletinBoardSystem 1"}},
        {"restartlevelrightnow",
         {"closeSkipDialog", "clearUndoPoints", "clearScript", "closeGameMenu",
          "setGameMenuAllowed 0", "enqueue + MusicFader", "playLevel BulletinBoardSystem 1"}},
        {"pause", {"disableInput"}},
        {"resume", {"enableInput"}},
        {"resumegame", {"closeGameMenu"}},
        {"backtoisland",
         {"setExitOpen 0 1", "clearUndoPoints", "clearScript", "setGameMenuAllowed 0",
          "closeGameMenu", "enqueue + MusicFader", "goToIslandMap 1"}},
        {"zoomout", {"setGameMenuAllowed 0", "enqueue + MusicFader", "goToWorld 1 1"}},
        {"toggle_game_menu", {"openGameMenu"}},
        {"open_nuke_cover", {}}, // fewer than 3 balls
        {"close_nuke_cover", {"closeNukeCover"}},
        {"nuke_tolv_tower", {"nukeTower"}},
        {"update_submit_level_stats", {}}, // no button, no profile
        {"submit_and_flush", {}},          // not ending
        {"deliverance_antigrav", {}},      // no field
        {"showmom", {"popup comecloserpopup MOM_COME_CLOSER_TITLE hidecomecloserpopup []"}},
        {"hidemom", {"showMom 0"}},
        {"askmom", {"askMom"}},
        {"MOM_COOKIES_5", {"resetMom 1", "showMom 0"}},
        {"MOM_DESTROY_11", {"showMom 0", "setMiceEnabled 0 1"}},
        {"showtermsandconditions",
         {"popup termsandconditionspopup TERMS_AND_CONDITIONS_TITLE_BEFORE_MOM hidetolvpopup []"}},
        {"accepttermsandconditions",
         {"saveStore", "removePopup termsandconditionspopup", "addUndoEffect"}},
        {"hidetolvpopup", {"removePopup termsandconditionspopup"}},
        {"undeleteconfirm", {"disableInput", "showUndeleteDialog"}},
        {"undeletenow",
         {"enableInput", "setMiceEnabled 0 1", "closeUndeleteDialog", "letterbox on",
          "enqueue + TickableQueue", "enqueue + MessageSender END_DELIVERANCE"}},
        {"hidecomecloserpopup", {"removePopup comecloserpopup"}},
        {"showocdcriteria",
         {"skipDialog [OCD_CRITERIA_TITLE] [OCD_CRITERIA_NONE] hideocdcriteria [] []",
          "closeGameMenu", "disableInput"}},
        {"hideocdcriteria", {"closeSkipDialog", "enableInput"}},
        {"setlevelstarttime", {}},
        {"no_such_message", {}},
    };
    // One controller serves all rows, so state it keeps carries over from row to row. The
    // recorder's answers stay fixed: openGameMenu does not set gameMenu, for instance.
    for (const Case& c : cases) {
        // Throws away lines left from before the message, so that each row is judged on its own.
        take();
        send(c.message);
        EXPECT_EQ(c.expected, take()) << c.message;
    }
}

TEST_F(LevelControllerTest, InputDisabledOrTheEndingBlocksSomeMessages) {
    // While input is disabled these messages must leave no line, though "zoomout", for one,
    // normally starts a trip to the world map.
    flow->inputDisabled = true;
    for (const char* message : {"zoomout", "toggle_game_menu", "open_nuke_cover",
                                "close_nuke_cover", "nuke_tolv_tower"}) {
        send(message);
        EXPECT_EQ(Lines{}, take()) << message;
    }
    // Input is enabled again so that the undo effect alone can be what holds back the next two
    // messages, which otherwise open a dialog and a popup.
    flow->inputDisabled = false;
    flow->undoEffect = true;
    send("restartlevel");
    send("showtermsandconditions");
    EXPECT_EQ(Lines{}, take());
    flow->undoEffect = false;
    // With a start level set, "continue" must give this one request and no ending script.
    flow->startLevel = "BulletinBoardSystem";
    send("continue");
    EXPECT_EQ(Lines{"endStartLevelRun"}, take()) << "a command-line level ends the run";
    flow->startLevel = nullptr;
    send("continue");
    // The first normal "continue" marks both the controller and the level model as ending; the two
    // flags are separate and are checked apart.
    EXPECT_TRUE(controller->isEnding());
    EXPECT_TRUE(level->isLevelEnding());
    take();
    // Ending again is refused, so neither message starts a second script. What remains is input
    // being enabled and the dialog being closed.
    send("continue");
    send("skiplevel");
    EXPECT_EQ(Lines({"enableInput", "closeSkipDialog"}), take()) << "nothing ends twice";
    // Clears the controller's flag, after which it can end a level again.
    controller->reset();
    EXPECT_FALSE(controller->isEnding());
}

TEST_F(LevelControllerTest, SourcesOfMessagesAreCheckedBeforeUse) {
    PlayerProfile profile;
    // Set so that a missing profile can't be the reason why nothing is submitted below.
    flow->profile = &profile;
    Tesk::ButtonGizmo button("button_submit", nullptr, nullptr, nullptr, nullptr, 1.0f);
    // The values arrive as text. "12" and "34" come through as numbers, while "x" is no number and
    // is expected as 0, hence "12 0 34" in the submitted line.
    Tesk::ButtonGizmo::Params params{{"balls", "12"}, {"moves", "x"}, {"time", "34"}};
    button.setParams(&params);
    // A source that is not a button. The three messages must cope with it; their lines are
    // dropped, so only getting through the calls counts here.
    TeskLib::MessageSource stranger;
    send("update_submit_level_stats", &stranger);
    send("submit_and_flush", &stranger);
    send("zoomout", &stranger);
    take();
    send("submit_and_flush", &button);
    EXPECT_EQ(Lines{}, take()) << "not ending";
    // The statistics go only while the level model is ending, whatever the controller's flag.
    controller->finishLevelByCriteria(nullptr, "BulletinBoardSystem", true);
    take();
    send("submit_and_flush", &button);
    EXPECT_EQ(Lines{}, take()) << "ended by criteria, the level still runs";
    // The button stays enabled when nothing was submitted, and is disabled only after the
    // submission further down.
    EXPECT_TRUE(button.isEnabled());
    controller->reset();
    // Sets the level model's flag by hand while the controller's has just been reset, the reverse
    // of the case before, to show which of the two decides.
    level->setLevelEnding(true);
    send("submit_and_flush", &button);
    EXPECT_EQ(Lines{"submitLevelStats BulletinBoardSystem 12 0 34"}, take());
    EXPECT_FALSE(button.isEnabled());
}

TEST_F(LevelControllerTest, ThePipeEndingQueuesTheEndOfLevelScript) {
    PlayerProfile profile;
    flow->profile = &profile;
    IslandLevelMarker marker("BulletinBoardSystem", "BulletinBoardSystem", "", nullptr, "");
    flow->marker = &marker;
    // The last level has another name, so this ending must unlock a level and not close a chapter.
    flow->last = "Finale";
    flow->moves = 7;
    flow->realTime = 100.0f;
    Tesk::Scene* tank = new Tesk::Scene("tank", true);
    level->setTankScene(tank);
    // Builds a small chain: a static top body with a second body hung on it by a hinge. The ending
    // has to find the hinge by its id "chainTopJoint" and remove it.
    PhysTesk::Body* top = new PhysTesk::Body("top", 1);
    top->setIsStatic(true);
    top->addCircleGeom(5, 1, 0, 0, 0);
    PhysTesk::Body* link = new PhysTesk::Body("link", 1);
    link->addCircleGeom(5, 1, 0, 0, 0);
    tank->getWorld()->add(top);
    tank->getWorld()->add(link);
    tank->getWorld()->addJoint(new PhysTesk::Hinge(TeskLib::Vector2(), top, link), "chainTopJoint");
    level->startRetryTimer();
    controller->finishLevel("BulletinBoardSystem", false);
    EXPECT_EQ(nullptr, tank->getWorld()->getJointById("chainTopJoint"));
    // The order of the lines is the order of the script. The switch to the island map lies between
    // the travel movie and the island movie, the click is awaited between two groups of mouse
    // button steps, and the store is saved last, after the unlock.
    const Lines expected = {
        "clearScript",
        "letterbox on",
        "moveAllPipeBallsToTank",
        "hideTank",
        "setMiceEnabled 0 1",
        "movie eol_1_in",
        "movie eol_2_fillwait + MessageSender filler",
        "movie eol_2.5_statsin",
        "movie eol_3_handleup",
        "enqueue + MouseButtonEnabler",
        "enqueue + MouseButtonEnabler",
        "enqueue + MouseButtonEnabler",
        "enqueue + MouseButtonEnabler",
        "enqueue + VisibilitySetter",
        "movie eol_4_waitclick + MessageWaiter",
        "enqueue + VisibilitySetter",
        "enqueue + MouseButtonEnabler",
        "enqueue + MouseButtonEnabler",
        "enqueue + MouseButtonEnabler",
        "enqueue + MouseButtonEnabler",
        "movie eol_5_handlepull",
        "movie eol_2_fillwait + MessageSender flusher",
        "enqueue + MusicFader",
        "movie eol_6_travel",
        "goToIslandMap 0",
        "movie eol_7_islandin",
        "enqueue + MouseButtonEnabler",
        "enqueue + MouseButtonEnabler",
        "enqueue + MouseButtonEnabler",
        "enqueue + MouseButtonEnabler",
        "levelUnlock BulletinBoardSystem 0 0",
        "clearUndoPoints",
        "saveStore",
    };
    EXPECT_EQ(expected, take());
    EXPECT_TRUE(profile.isLevelCompleted("BulletinBoardSystem"));
    // The 7 is the move counter the recorder returned, now kept in the profile; the first movie's
    // table must show the same number.
    EXPECT_EQ(7, profile.getLevelMoves("BulletinBoardSystem"));
    // Must stop the test, since the checks below index the first table.
    ASSERT_FALSE(flow->tables.empty());
    EXPECT_EQ(std::string("7"), flow->tables[0]["STAT_MOVES"].toUtf8());
    // With the clock at 100 and no start time message sent, the text is 1 minute and 40 seconds.
    EXPECT_EQ(std::string("1:40"), flow->tables[0]["STAT_TIME"].toUtf8()) << "the default";
    EXPECT_EQ(1u, flow->tables[0].count("OCD_CRITERIA_EOL_TEXT"));
    controller->finishLevel("BulletinBoardSystem", false);
    EXPECT_EQ(Lines{}, take()) << "once";
}

TEST_F(LevelControllerTest, EndingsWithoutIslandOrProfileSkipWhatNeedsThem) {
    level->startRetryTimer();
    // No profile and no marker are set here, and the level is skipped: no movie and no unlock line
    // may appear, yet the way to the island map and the final save remain.
    controller->finishLevel("BulletinBoardSystem", true);
    const Lines skipped = {"clearScript",
                           "moveAllPipeBallsToTank",
                           "hideTank",
                           "setMiceEnabled 0 1",
                           "enqueue + MusicFader",
                           "goToIslandMap 0",
                           "enqueue + MouseButtonEnabler",
                           "enqueue + MouseButtonEnabler",
                           "enqueue + MouseButtonEnabler",
                           "enqueue + MouseButtonEnabler",
                           "clearUndoPoints",
                           "saveStore"};
    EXPECT_EQ(skipped, take());
    // Without the reset the second ending would be refused and its list would be empty.
    controller->reset();
    controller->finishLevelByCriteria(nullptr, "BulletinBoardSystem", false);
    // Unlike the pipe ending, this one moves no balls to the tank, turns the mouse back on through
    // a message and submits the statistics, all 0 here.
    const Lines byCriteria = {"clearScript",
                              "hideTank",
                              "setMiceEnabled 0 1",
                              "enqueue + MusicFader",
                              "goToIslandMap 0",
                              "enqueue + MessageSender enablemouse",
                              "submitLevelStats BulletinBoardSystem 0 0 0",
                              "clearUndoPoints",
                              "saveStore"};
    EXPECT_EQ(byCriteria, take());
}

// Both endings take one route on: the chapter's last level won the first time ends the chapter
// on the world map and unlocks the next island; replayed, it ends on the island map and unlocks
// nothing new, whether it ended through the pipe or by an end criterion.
TEST_F(LevelControllerTest, BothEndingsTakeOneRouteOnFromTheChaptersLastLevel) {
    struct Case {
        bool byCriteria;
        bool replay;
        std::string chapterEnd;
        std::string unlock;
    };
    // The recorder writes the next state as a number, so the expected text is built from the same
    // constants.
    const std::string world = std::to_string(GameState::WORLD);
    const std::string island = std::to_string(GameState::ISLAND_MAP);
    const Case cases[] = {
        {false, false, "chapterEnd in end out " + world + " 0", "islandUnlock Finale"},
        {true, false, "chapterEnd in end out " + world + " 0", "islandUnlock Finale"},
        {false, true, "chapterEnd in end out " + island + " 0", "levelUnlock Finale 0 0"},
        {true, true, "chapterEnd in end out " + island + " 0", "levelUnlock Finale 0 0"},
    };
    for (const Case& c : cases) {
        // A new profile for each row keeps the level completed in one row from making the next one
        // a replay.
        PlayerProfile profile;
        if (c.replay) {
            // Completing the level beforehand is what turns the coming win into a replay.
            profile.completeLevel("Finale");
        }
        flow->profile = &profile;
        IslandLevelMarker marker("Finale", "Finale", "", nullptr, "");
        // The three names reappear in this order in the line "chapterEnd in end out", followed by
        // the next state and the credits flag.
        marker.setCutscenes("in", "end", "out");
        flow->marker = &marker;
        // The same name as the level being finished, which makes it the chapter's last.
        flow->last = "Finale";
        // The previous row left the controller ending, and a second ending would do nothing.
        controller->reset();
        take();
        if (c.byCriteria) {
            controller->finishLevelByCriteria(nullptr, "Finale", false);
        } else {
            controller->finishLevel("Finale", false);
        }
        const Lines lines = take();
        const std::string which =
            std::string(c.byCriteria ? "criteria" : "pipe") + (c.replay ? ", replayed" : ", first");
        // Looks for single lines, since the two endings produce different lists around them.
        EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), c.chapterEnd)) << which;
        EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), c.unlock)) << which;
        for (const char* other : {"islandUnlock Finale", "levelUnlock Finale 0 0"}) {
            if (c.unlock != other) {
                // The unlock of the other kind must be absent: a first win gives only the island
                // unlock, a replay only the level unlock.
                EXPECT_EQ(lines.end(), std::find(lines.begin(), lines.end(), other)) << which;
            }
        }
        // Profile and marker die at the end of this pass, so the recorder must not keep pointing
        // at them.
        flow->profile = nullptr;
        flow->marker = nullptr;
    }
}

TEST_F(LevelControllerTest, TheWheelMovesTheCameraTargetWithinTen) {
    Tesk::Camera camera("game");
    flow->camera = &camera;
    // Starts off the axis and between the limits: the first notch must bring x from 5 to 0 and y
    // from 3 to 10.
    camera.setTarget(TeskLib::Vector2(5, 3));
    controller->onMouseWheel(nullptr, 1);
    EXPECT_EQ(TeskLib::Vector2(0, 10), camera.getTarget());
    // Already at 10, three more notches must change nothing; one notch back then takes the target
    // from 10 to 0.
    controller->onMouseWheel(nullptr, 3);
    EXPECT_EQ(TeskLib::Vector2(0, 10), camera.getTarget());
    controller->onMouseWheel(nullptr, -1);
    EXPECT_EQ(TeskLib::Vector2(0, 0), camera.getTarget());
    // Both keys are released before the log is searched, so the checks don't tie either line to
    // one key.
    controller->onKeyUp('1', 0);
    controller->onKeyUp('2', 0);
    EXPECT_TRUE(env.logContains("double strands enabled"));
    EXPECT_TRUE(env.logContains("single strands enabled"));
}

} // namespace
