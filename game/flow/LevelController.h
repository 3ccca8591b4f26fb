#pragma once
// LevelController: the screen handler of a level. It turns the mice's presses, releases, wheel
// and keys into the level model's operations, handles the messages of the level's buttons and
// dialogs, restarts the level, and ends it in one of two ways: through the pipe (the end-of-level
// tank and its movies) or by an end criterion.
//
// Rules of use: main thread only; the game's controller holds one for the whole run and forwards
// events and messages to it. Everything it asks of the game goes through its LevelFlow, which it
// owns. The ending flag rises once per level (a finishing operation) and falls with reset; while
// it is up the finishing operations and "continue" do nothing.
#include "engine/core/UString.h"
#include "game/core/ControllerBuddy.h"

#include <map>
#include <memory>
#include <string>

class EndCriteria;
class LevelFlow;
class LevelModel;

class LevelController : public ControllerBuddy {
public:
    explicit LevelController(std::unique_ptr<LevelFlow> flow);
    ~LevelController() override;

    void messageReceived(const std::string& message, TeskLib::MessageSource* source,
                         void* data) override;
    void tick() override {}
    void reset() override { mEnding = false; }
    bool onMouseMove(Tesk::Mouse*, TeskLib::Vector2&) override { return true; }
    bool onMouseDown(Tesk::Mouse* mouse, TeskLib::Vector2& position, int button,
                     int clickCount) override;
    bool onMouseUp(Tesk::Mouse* mouse, TeskLib::Vector2& position, int button,
                   int clickCount) override;
    bool onKeyDown(unsigned int, int) override { return true; }
    bool onKeyUp(unsigned int character, int keyCode) override;
    bool onMouseWheel(Tesk::Mouse* mouse, int delta) override;
    bool onMouseEnter(Tesk::Mouse*) override { return true; }
    bool onMouseLeave(Tesk::Mouse* mouse) override;

    // The position is in screen coordinates; nothing without a level.
    void releaseBall(int cursor, const TeskLib::Vector2& position, bool attach);
    void restartLevel();
    // The end through the pipe (skipped: the level dialog's skip).
    void finishLevel(const std::string& levelName, bool skipped);
    // The end by an end criterion (the criterion is not read).
    void finishLevelByCriteria(EndCriteria* criteria, const std::string& levelName,
                               bool noCutscene);
    // Drained tower balls for the balls collected beyond the goal and the best result; returns
    // their number.
    int awardExtraBalls();
    void moveCameraToEnd();
    void removeTermsPopup();

    bool isEnding() const { return mEnding; }

    // A string-table text used as a printf format for `count` integers: the text when it takes
    // exactly `count` integer conversions (Tesk::TextFormat::formatInts), else `fallback` with
    // a WARNING line naming the id. A missing text gives the fallback as well.
    static Tesk::UString formatText(const std::string& id, const char* fallback, int count,
                                    int value0, int value1 = 0);

private:
    // What a message handler is handed: the level of the screen (may be null), its name and
    // the message's sender.
    struct Received {
        LevelModel* level;
        std::string name;
        TeskLib::MessageSource* source;
    };
    // One member function per message, named after it; the table maps each message to its
    // function, and a message not in it is not the level's.
    using MessageHandler = void (LevelController::*)(const Received& message);
    static const std::map<std::string, MessageHandler>& messageHandlers();
    void onContinue(const Received&);
    void onQuit(const Received&);
    void onBackToIsland(const Received&);
    void onRestartLevel(const Received&);
    void onRestartLevelRightNow(const Received&);
    void onSkipLevel(const Received&);
    void onRestartLevelYes(const Received&);
    void onRestartLevelNo(const Received&);
    void onPause(const Received&);
    void onResume(const Received&);
    void onResumeGame(const Received&);
    void onZoomOut(const Received&);
    void onUpdateSubmitLevelStats(const Received&);
    void onSubmitAndFlush(const Received&);
    void onToggleGameMenu(const Received&);
    void onOpenNukeCover(const Received&);
    void onCloseNukeCover(const Received&);
    void onNukeTolvTower(const Received&);
    void onDeliveranceAntigrav(const Received&);
    void onShowMom(const Received&);
    void onHideMom(const Received&);
    void onAskMom(const Received&);
    void onMomCookies5(const Received&);
    void onMomDestroy11(const Received&);
    void onShowTermsAndConditions(const Received&);
    void onAcceptTermsAndConditions(const Received&);
    void onHideTolvPopup(const Received&);
    void onUndeleteConfirm(const Received&);
    void onUndeleteNow(const Received&);
    void onUndeleteCancel(const Received&);
    void onHideComeCloserPopup(const Received&);
    void onShowOcdCriteria(const Received&);
    void onHideOcdCriteria(const Received&);
    void onHideMomTolvDestroyedPopup(const Received&);
    void onSetLevelStartTime(const Received&);

    // A finished level's result: balls collected, moves, and real time since its start.
    struct Result {
        int balls = 0;
        int moves = 0;
        float time = 0.0f;
        int seconds = 0;
    };
    Result measureResult(LevelModel* level) const;
    // Into the profile, and onto the tank's flush button, whose press submits it.
    void keepResult(LevelModel* level, const std::string& name, const Result& result);

    void showTermsPopup();
    void showMomOrPopup();
    void showOcdCriteria();
    void undeleteNow();
    void chapterEnd(const std::string& name, int nextState);
    // What comes after a level, whichever way it ended (`old`: it was won before): the chapter's
    // end with its movies when the level has them and `cutscene` allows them (the world map after
    // the chapter's last level won the first time, else the island map), otherwise the world map
    // after the chapter's last level, the island map back at the level when it was won before
    // (faded when `fadeBack`), or the island map. True when the chapter's end was queued.
    bool goOn(const std::string& name, bool old, bool cutscene, bool fadeBack);
    // The island's unlock after its last level won the first time, else the level's unlocks.
    void enqueueUnlocks(const std::string& name, bool old, bool skipped, bool newOcd);
    // The last level of the current island.
    bool isChaptersLastLevel(const std::string& name);

    std::unique_ptr<LevelFlow> mFlow;
    bool mEnding = false;
};
