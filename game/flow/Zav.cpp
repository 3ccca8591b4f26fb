// Zav: the singleton, the game clock, the per-tick operations and the small services.
#include "game/flow/Zav.h"

#include "engine/core/Controller.h"
#include "engine/core/Environment.h"
#include "engine/core/Graphics.h"
#include "engine/core/Mouse.h"
#include "engine/core/PersistenceLayer.h"
#include "engine/lib/LogLine.h"
#include "engine/lib/Messenger.h"
#include "engine/lib/TeskAssert.h"
#include "engine/scene/ButtonGizmo.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "game/core/Story.h"
#include "game/flow/Controller.h"
#include "game/flow/LevelController.h"
#include "game/flow/Model.h"
#include "game/flow/ScreenDialogs.h"
#include "game/flow/UndoEffect.h"
#include "game/flow/ZavRenderer.h"
#include "game/levels/LevelFactory.h"
#include "game/levels/LevelLoader.h"
#include "game/levels/LevelModel.h"
#include "game/meta/DialogArt.h"
#include "game/meta/OnlineStatsClient.h"
#include "game/meta/PlayerProfile.h"
#include "game/meta/PlayerProfileFactory.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

float updatesPerSecond() {
    return static_cast<float>(Tesk::Environment::instance()->getUpdatesPerSecond());
}

// The rate line covers windows of this much environment time.
constexpr float kFpsWindowSeconds = 5.0f;

// This thread runs the load step (Zav::LoadStepClock).
thread_local bool tInLoadStep = false;
} // namespace

// Marks the calling thread for as long as the object lives. The mark is a flag and not a count, so
// these objects must not be nested on one thread: the end of the inner one would end the outer
// one's mark too.
Zav::LoadStepClock::LoadStepClock() {
    tInLoadStep = true;
}

Zav::LoadStepClock::~LoadStepClock() {
    tInLoadStep = false;
}

// Game time is the folded total plus the ticks counted since the last fold, at the present scale:
// at 50 updates a second, 25 pending ticks and a scale of 0.5 add 0.25 seconds. The thread that
// runs the load step gets mLoadStepClock instead, so the ticks counted meanwhile do not move its
// time.
float Zav::getGameTime() const {
    if (tInLoadStep) {
        return mLoadStepClock;
    }
    return mGameClock + mPendingTicks / updatesPerSecond() * mTimeScale;
}

float Zav::getRealTime() const {
    return Tesk::Environment::instance()->getTime();
}

bool Zav::isBallHovered(const NolpBall* ball) const {
    LevelModel* level = mModel->getCurrentLevelModel();
    // A null ball is turned away here because a cursor over nothing could otherwise match it and
    // count as hovering.
    if (ball == nullptr || level == nullptr) {
        return false;
    }
    for (int cursor = 0; cursor < LevelServices::NUM_CURSORS; ++cursor) {
        if (level->getHoveredBall(cursor) == ball) {
            return true;
        }
    }
    return false;
}

LevelServices* Zav::getCurrentLevelModel() const {
    return mModel->getCurrentLevelModel();
}

int Zav::getControllingMouse() const {
    return mModel->getControllingMouse();
}

void Zav::enqueue(TeskLib::Tickable* step) {
    mModel->enqueue(step);
}

void Zav::addMoviePlayer(MoviePlayer* player) {
    mModel->addMoviePlayer(player);
}

void Zav::removeMoviePlayer(MoviePlayer* player) {
    mModel->removeMoviePlayer(player);
}

int Zav::getState() const {
    return mModel->getState();
}

void Zav::setGameMenuAllowed(bool allowed) {
    mModel->setGameMenuAllowed(allowed);
}

void Zav::forgetObject(Tesk::SceneObject* object) {
    // Null only while the main game object is being built or torn down.
    if (mController != nullptr) {
        mController->forgetObject(object);
    }
}

bool Zav::canUndo() const {
    return mModel->canUndo();
}

bool Zav::isUndoEffectRunning() const {
    return mModel->isUndoEffectRunning();
}

// The overlay scene takes the new effect over. The bug is not undone in this call but at the
// effect's first tick, so it has to stay alive until then.
void Zav::startUndoEffect(TimeBug* bug) {
    mModel->getOverlayScene()->addObject(new UndoEffect(bug));
}

void Zav::captureUndoPoint(int mouse) {
    mModel->captureUndoPoint(mouse);
}

void Zav::discardUndoPoint(int mouse) {
    mModel->discardUndoPoint(mouse);
}

void Zav::keepUndoPoint(int mouse, NolpBall* ball) {
    mModel->keepUndoPoint(mouse, ball);
}

void Zav::finishLevelByCriteria(EndCriteria* criteria, const std::string& levelName,
                                bool noCutscene) {
    // The level handler is the controller's LevelController unless a test built it otherwise.
    LevelController* level = mController != nullptr
                                 ? dynamic_cast<LevelController*>(mController->getLevelHandler())
                                 : nullptr;
    // A handler of another type comes out of the cast as null, and the request to finish the level
    // is dropped.
    if (level != nullptr) {
        level->finishLevelByCriteria(criteria, levelName, noCutscene);
    }
}

bool Zav::isWhistleUnlocked() const {
    PlayerProfile* profile = PlayerProfileFactory::exists()
                                 ? PlayerProfileFactory::instance()->getCurrentProfile()
                                 : nullptr;
    return profile != nullptr && profile->isWhistleUnlocked();
}

Tesk::Camera* Zav::getGameCamera() const {
    return mModel != nullptr ? mModel->getCamera() : nullptr;
}

void Zav::fold() {
    mGameClock += mPendingTicks / updatesPerSecond() * mTimeScale;
    mPendingTicks = 0.0f;
}

void Zav::setTimeScale(float scale) {
    fold();
    mTimeScale = scale;
}

// Saved clocks form a stack: pushing remembers the present time, popping returns to the latest
// one, and dropping forgets the latest one while the clock runs on. The fold comes first, so that
// the saved value includes the ticks counted so far.
void Zav::pushGameTime() {
    fold();
    mSavedClocks.push_back(mGameClock);
}

// Pushes at 10 and 14 seconds are undone in reverse: the first pop sets the clock to 14, the
// second to 10, and a third finds the stack empty and changes nothing.
void Zav::popGameTime() {
    if (mSavedClocks.empty()) {
        return;
    }
    mGameClock = mSavedClocks.back();
    mSavedClocks.pop_back();
}

void Zav::dropGameTime() {
    if (!mSavedClocks.empty()) {
        mSavedClocks.pop_back();
    }
}

void Zav::clearGameTimes() {
    mSavedClocks.clear();
}

void Zav::update() {
    ++mUpdateCount;
    ++mTickCount;
    // Counted before the controller ticks, so whatever the controller steps already reads the game
    // time of this tick.
    mPendingTicks += 1.0f;
    mController->tick();
    if (mRenderer != nullptr && mModel->getState() == Model::INIT) {
        mRenderer->updateLoadingScreen();
    }
    // Both intervals below run on environment time and not on the game clock, so the slowed time
    // of an undo does not delay them. The display is refreshed after more than 1 second, the
    // statistics are requested after more than 30.
    if (isTolvLevel()) {
        const float now = Tesk::Environment::instance()->getTime();
        if (now - mLastTowerHudRefresh > 1.0f) {
            mLastTowerHudRefresh = now;
            updateTowerHud();
        }
        if (now - mLastTowerStatsRequest > 30.0f) {
            mLastTowerStatsRequest = now;
            requestTowerStats();
        }
    }
    tellSaveProblems();
    reportFps();
}

namespace {

// A path of the save folder as the player knows it: the home folder as "~".
Tesk::UString shownPath(const std::string& path) {
    const char* home = std::getenv("HOME");
    const size_t length = home != nullptr ? std::strlen(home) : 0;
    // The slash test keeps a folder that merely starts with the same letters whole: with a home of
    // /home/a, the path /home/a/save becomes ~/save, but /home/ab/save stays as it is. A length
    // above 1 rules out an empty home and one that is just "/".
    if (length > 1 && path.compare(0, length, home) == 0 && path[length] == '/') {
        return Tesk::UString(("~" + path.substr(length)).c_str());
    }
    return Tesk::UString(path.c_str());
}

// The table's text, then the line break of labels, then `line`.
Tesk::UString withLine(const std::string& id, const Tesk::UString& line) {
    Tesk::UString text = DialogArt::text(id);
    text.append(Tesk::UString("|"));
    text.append(line);
    return text;
}

// No save was read because something else stood in its place: the player hears what it was,
// not that a save was damaged, and where it went.
void tellNotASave(ScreenDialogs& dialogs, const Tesk::PersistenceLayer& store) {
    static const char* const found[] = {"SAVE_FOUND_FOLDER", "SAVE_FOUND_PIPE", "SAVE_FOUND_DEVICE",
                                        "SAVE_FOUND_SOCKET", "SAVE_FOUND_LINK", "SAVE_FOUND_OTHER"};
    // One text per kind, in the kinds' order.
    static_assert(sizeof found / sizeof found[0] == Tesk::PersistenceLayer::FOUND_OTHER + 1,
                  "a text for every kind of thing found in a save's place");
    // The kind is used as an index into the table, so a value outside it falls back to the text
    // for other things.
    const int kind = store.getFoundInstead();
    const bool known = kind >= 0 && kind < static_cast<int>(sizeof found / sizeof found[0]);
    const std::string copy = store.getSetAsidePath();
    TeskLib::logLine("WARNING: told the player: %s\n", "no save file, something else in its place");
    Tesk::UString body = DialogArt::text(known ? found[kind] : "SAVE_FOUND_OTHER");
    body.append(Tesk::UString(" "));
    body.append(copy.empty() ? DialogArt::text("SAVE_NOT_A_FILE_STAYS")
                             : withLine("SAVE_NOT_A_FILE_KEPT", shownPath(copy)));
    dialogs.showPopupTexts(Controller::SAVE_PROBLEM_POPUP, DialogArt::text("SAVE_NOT_A_FILE_TITLE"),
                           body, DialogArt::text("OK_BUTTON_TEXT"), "hidesaveproblempopup",
                           Tesk::UString(""), "");
}

} // namespace

// Called at every update and opens at most one popup a call. All its popups share one id, and the
// test for that id below makes a further problem wait until the popup before it is gone. Trouble
// with the save file comes first; the records of single players are told only when the store
// reports nothing.
void Zav::tellSaveProblems() {
    const int state = mModel->getState();
    LevelModel* shown = mModel->getCurrentLevelModel();
    // Only on a settled screen: a popup opened during a transition would stay, holding the input,
    // on a screen that is no longer shown.
    if (state == Model::INIT || state == Model::LOADING || shown == nullptr ||
        shown->getScene() == nullptr || !mModel->isScriptEmpty() ||
        mModel->getPendingStateCount() != 0 || isInputDisabled() ||
        shown->getScene()->find(Controller::SAVE_PROBLEM_POPUP) != nullptr) {
        return;
    }
    // The store is asked only after all the tests above have passed, so that a problem it hands
    // over can be shown in this same call.
    Tesk::PersistenceLayer* store = Tesk::Environment::instance()->getPersistenceLayer();
    // The offer of a save put back by hand waits for the world map: taking it reloads the
    // profiles, which only the world map shows without a level of theirs open.
    const Tesk::PersistenceLayer::Problem problem =
        store != nullptr ? store->takeProblemToTell(state == Model::WORLD)
                         : Tesk::PersistenceLayer::PROBLEM_NONE;
    ScreenDialogs* dialogs = mModel->getDialogs();
    const Tesk::UString none("");
    if (problem == Tesk::PersistenceLayer::PROBLEM_UNWRITABLE ||
        problem == Tesk::PersistenceLayer::PROBLEM_LAST_UNSAVED) {
        // Two problems share one popup and differ only in their texts: either saving fails in this
        // run, or the last save of the run before failed.
        const bool now = problem == Tesk::PersistenceLayer::PROBLEM_UNWRITABLE;
        TeskLib::logLine("WARNING: told the player: %s\n",
                         now ? "progress cannot be saved"
                             : "the last save of the run before failed");
        dialogs->showPopup(Controller::SAVE_PROBLEM_POPUP,
                           now ? "SAVE_FAILED_TITLE" : "SAVE_LAST_FAILED_TITLE",
                           now ? "SAVE_FAILED_BODY" : "SAVE_LAST_FAILED_BODY", "OK_BUTTON_TEXT",
                           "hidesaveproblempopup", "", "");
        return;
    }
    if (problem == Tesk::PersistenceLayer::PROBLEM_UNPROVEN) {
        tellSavePutBack(*store);
        return;
    }
    if (problem == Tesk::PersistenceLayer::PROBLEM_NOT_A_FILE) {
        tellNotASave(*dialogs, *store);
        return;
    }
    // Every kind without a branch above is told as damage, so a new kind in the store needs its
    // own branch ahead of this one.
    if (problem != Tesk::PersistenceLayer::PROBLEM_NONE) {
        const std::string copy = store->getSetAsidePath();
        TeskLib::logLine("WARNING: told the player: %s\n", "saved progress was damaged");
        // Where the file as found is kept and how to go back to a backup. A file that could not
        // be kept aside stays in place, untouched by this run's saves (the log says so).
        Tesk::UString body = DialogArt::text("SAVE_DAMAGED_BODY");
        if (!copy.empty()) {
            body = withLine("SAVE_DAMAGED_BODY", shownPath(copy));
            body.append(Tesk::UString("|"));
            body.append(DialogArt::text("SAVE_DAMAGED_HELP"));
        }
        dialogs->showPopupTexts(
            Controller::SAVE_PROBLEM_POPUP, DialogArt::text("SAVE_DAMAGED_TITLE"), body,
            DialogArt::text("OK_BUTTON_TEXT"), "hidesaveproblempopup", none, "");
        return;
    }
    if (!PlayerProfileFactory::exists()) {
        return;
    }
    const std::vector<PlayerProfileFactory::SetAside> players =
        PlayerProfileFactory::instance()->takeSetAsideToTell();
    if (players.empty()) {
        return;
    }
    // Each player by name where the record still shows one, else by slot.
    Tesk::UString names("");
    for (const PlayerProfileFactory::SetAside& player : players) {
        // The list is still empty at the first player, so the comma goes only between names.
        if (names.length() != 0) {
            names.append(Tesk::UString(", "));
        }
        if (!player.name.empty()) {
            names.append(Tesk::UString(player.name.c_str()));
        } else {
            names.append(DialogArt::text("PROFILE_IN_SLOT"));
            // Slots count from 0 in the code and from 1 for the player: slot 2 is shown as 3.
            names.append(Tesk::UString((" " + std::to_string(player.slot + 1)).c_str()));
        }
    }
    TeskLib::logLine("WARNING: told the player: %s\n", "a player's record does not read");
    Tesk::UString body = names;
    body.append(Tesk::UString("|"));
    body.append(withLine("PROFILE_DAMAGED_BODY", shownPath(store->getSavePath())));
    dialogs->showPopupTexts(Controller::SAVE_PROBLEM_POPUP,
                            DialogArt::text("PROFILE_DAMAGED_TITLE"), body,
                            DialogArt::text("OK_BUTTON_TEXT"), "hidesaveproblempopup", none, "");
}

namespace {

// Names separated by commas.
void appendName(Tesk::UString& list, const std::string& name) {
    if (list.length() != 0) {
        list.append(Tesk::UString(", "));
    }
    list.append(Tesk::UString(name.c_str()));
}

// One sentence of the question: the table's text and, when there are any, the names after it
// and a full stop.
void appendSentence(Tesk::UString& body, const char* id, const Tesk::UString& names) {
    if (body.length() != 0) {
        body.append(Tesk::UString(" "));
    }
    body.append(DialogArt::text(id));
    if (names.length() != 0) {
        body.append(Tesk::UString(" "));
        body.append(names);
        body.append(Tesk::UString("."));
    }
}

} // namespace

// Compares, slot by slot, the record in the offered file with the one in use, sorts the names into
// four lists, and builds from them one paragraph for each answer. Nothing is changed here; the
// answer comes back later as a message.
void Zav::tellSavePutBack(Tesk::PersistenceLayer& store) {
    TeskLib::logLine("WARNING: told the player: %s\n",
                     "saved progress does not match its digests; offered whole");
    // Slot by slot, what each answer does to the list of players, by the players' names:
    // "Use it" puts back every player of the file as found, takes a player whose record
    // differs back to the progress saved there, and drops a player the file lacks (one made
    // since the question was first asked); "No" keeps the players as they are and drops every
    // player of the file that is not among them.
    Tesk::UString puts("");
    Tesk::UString back("");
    Tesk::UString useDrops("");
    Tesk::UString noDrops("");
    for (int slot = 0; slot < PlayerProfileFactory::SLOT_COUNT; ++slot) {
        const std::string key = PlayerProfile::recordKey(slot);
        const std::string offered = store.getOfferedString(key);
        const std::string now = store.getString(key);
        // A record that yields no name is shown by its slot number, so two nameless records in one
        // slot count as the same player in the comparison below.
        const auto nameOf = [slot](const std::string& record) {
            const std::string name = PlayerProfile::nameInRecord(record);
            return !name.empty() ? name
                                 : std::string(DialogArt::text("PROFILE_IN_SLOT").toUtf8()) + " " +
                                       std::to_string(slot + 1);
        };
        // Comes before the equality test, because the file's players are all listed as put back,
        // including those whose record is unchanged.
        if (!offered.empty()) {
            appendName(puts, nameOf(offered));
        }
        // Equal records, two empty ones included, mean that the slot ends up the same with either
        // answer, so it belongs in none of the other lists.
        if (offered == now) {
            continue;
        }
        // One name on both sides is one player with different progress, whom neither answer drops.
        // Two names are two players, each lost by one answer: with "A" in the file and "B" in use,
        // "Use it" drops B and "No" drops A.
        if (!offered.empty() && !now.empty() && nameOf(offered) == nameOf(now)) {
            appendName(back, nameOf(now));
            continue;
        }
        if (!now.empty()) {
            appendName(useDrops, nameOf(now));
        }
        if (!offered.empty()) {
            appendName(noDrops, nameOf(offered));
        }
    }
    // The file as found, kept aside; what "Use it" does and where it keeps the game as it is;
    // what "No" does; and why the question may come without a save put back.
    Tesk::UString body = withLine("SAVE_UNPROVEN_BODY", shownPath(store.getSetAsidePath()));
    Tesk::UString use("");
    // When the file holds no player, the empty list makes appendSentence write the text alone,
    // without names or an added full stop.
    appendSentence(use, puts.length() != 0 ? "SAVE_UNPROVEN_USE_PUTS" : "SAVE_UNPROVEN_USE_NONE",
                   puts);
    if (back.length() != 0) {
        appendSentence(use, "SAVE_UNPROVEN_USE_BACK", back);
    }
    if (useDrops.length() != 0) {
        appendSentence(use, "SAVE_UNPROVEN_USE_DROPS", useDrops);
    }
    const std::string kept = store.getPathKeptOnUse();
    if (!kept.empty()) {
        // The path gets a line of its own after the sentence; passed as names, it would have a
        // full stop stuck to its end.
        appendSentence(use, "SAVE_UNPROVEN_USE_KEPT", Tesk::UString(""));
        use.append(Tesk::UString("|"));
        use.append(shownPath(kept));
    }
    Tesk::UString no("");
    appendSentence(no,
                   noDrops.length() != 0 ? "SAVE_UNPROVEN_NO_DROPS" : "SAVE_UNPROVEN_NO_KEEPS_ALL",
                   noDrops);
    // Each answer starts on a new line, "Use it" before "No", in the order of the buttons.
    // Pointers are listed because a list of the strings themselves would copy them.
    for (const Tesk::UString* part : {&use, &no}) {
        body.append(Tesk::UString("|"));
        body.append(*part);
    }
    body.append(Tesk::UString("|"));
    body.append(DialogArt::text("SAVE_UNPROVEN_HELP"));
    // Both answers are messages that WorldController acts on: it removes the popup and then tells
    // the store to use the file or to decline it. It gets messages only while the world map is
    // shown, the one state in which this question is let through.
    mModel->getDialogs()->showPopupTexts(
        Controller::SAVE_PROBLEM_POPUP, DialogArt::text("SAVE_UNPROVEN_TITLE"), body,
        DialogArt::text("SAVE_UNPROVEN_USE"), Controller::USE_SAVE_AS_FOUND,
        DialogArt::text("NO_BUTTON_TEXT"), Controller::DECLINE_SAVE_AS_FOUND);
}

void Zav::reportFps() {
    Tesk::Environment* env = Tesk::Environment::instance();
    const float now = env->getTime();
    const float elapsed = now - mStatsWindowStart;
    // The window closes at the first update past the limit, so the counts are divided by the time
    // that really passed: 303 frames in 5.05 seconds give 60.0. Both counts restart together with
    // the window.
    if (elapsed > kFpsWindowSeconds) {
        TeskLib::logLine("fps=%0.1f ups=%0.1f\n", static_cast<double>(mFrameCount / elapsed),
                         static_cast<double>(mUpdateCount / elapsed));
        mFrameCount = 0;
        mUpdateCount = 0;
        mStatsWindowStart = now;
    }
}

void Zav::frameUpdate(float elapsed) {
    mController->frameUpdate(elapsed);
}

void Zav::draw(Tesk::Graphics* graphics) {
    ++mFrameCount;
    LevelModel* level = mModel->getCurrentLevelModel();
    // The camera is updated for each drawn frame, ahead of the renderer, so that the picture uses
    // its latest position. In free camera mode the step is left out, since it could move the
    // camera away from where it was put.
    if (!Tesk::Environment::instance()->isFreeCameraMode() && level != nullptr &&
        level->getScene() != nullptr) {
        level->getScene()->updateCamera(false);
    }
    if (mRenderer != nullptr) {
        mRenderer->draw(graphics);
    }
}

void Zav::resize(int oldWidth, int oldHeight, int newWidth, int newHeight) {
    TeskLib::logLine("resized from %dx%d to %dx%d\n", oldWidth, oldHeight, newWidth, newHeight);
    mModel->relayout();
    layoutEolTank();
}

void Zav::fullScreenToggled(bool) {
    mModel->setDisplayScale();
}

// The lowest number gets control: while mouse 2 controls, a new mouse 0 takes over and a new mouse
// 3 does not. A negative number means that no mouse controls, so the first one to arrive does.
// mouseDisconnected looks for a successor from 0 upwards, which keeps the same rule.
void Zav::mouseConnected(int mouseId) {
    const int controlling = mModel->getControllingMouse();
    if (controlling < 0 || mouseId < controlling) {
        mModel->setControllingMouse(mouseId);
    }
}

void Zav::mouseDisconnected(int mouseId) {
    Tesk::Environment* env = Tesk::Environment::instance();
    Tesk::Mouse* gone = env->getMouse(mouseId);
    LevelModel* level = mModel->getCurrentLevelModel();
    // The level keeps its state by cursor, with room for NUM_CURSORS, so the number is checked
    // before it is used there. A ball still held has to be released and a whistle stopped, as the
    // mouse that is gone will send no button release for them.
    if (gone != nullptr && level != nullptr && mouseId >= 0 &&
        mouseId < LevelServices::NUM_CURSORS) {
        TeskLib::Vector2 point = gone->getPosition();
        // The mouse reports a point on the screen, while the ball is let go at a point in the
        // level's world.
        if (level->getScene() != nullptr && level->getScene()->getCamera() != nullptr) {
            point = level->getScene()->getCamera()->screenToWorld(point, 0.0f);
        }
        level->releaseBall(mouseId, point, false);
        level->stopWhistle(mouseId);
    }
    if (gone != nullptr) {
        mController->clearFocus(gone);
    }
    if (mouseId != mModel->getControllingMouse()) {
        return;
    }
    // Set to none first, so that this value stands when the search below finds no connected mouse.
    mModel->setControllingMouse(-1);
    for (int i = 0; i < Tesk::Environment::NUM_MICE; ++i) {
        Tesk::Mouse* mouse = env->getMouse(i);
        if (mouse != nullptr && mouse->isConnected()) {
            mModel->setControllingMouse(i);
            break;
        }
    }
}

void Zav::mute() {
    Tesk::Environment::instance()->setMute(true);
}

void Zav::unmute() {
    Tesk::Environment::instance()->setMute(false);
}

void Zav::toggleMute() {
    mMuted = !mMuted;
    Tesk::Environment::instance()->setMute(mMuted);
}

// Clears away what belonged to the state before, the game menu, the island interface and the
// input, and only then sets up the new one. The island interface is hidden and shown again even
// when one island map follows another, so it does not carry over from the island before.
void Zav::onStateChanged() {
    if (mModel->isGameMenuShown()) {
        mModel->closeGameMenu();
    }
    if (mModel->isIslandUiShown()) {
        mModel->hideIslandUi();
    }
    mController->resetInput();
    LevelModel* level = mModel->getCurrentLevelModel();
    if (level == nullptr) {
        return;
    }
    const int state = mModel->getState();
    // Picking is on for the world map and a level only; any other state, the island map included,
    // switches it off.
    level->setPickingEnabled(state == Model::WORLD || state == Model::LEVEL);
    if (state == Model::ISLAND_MAP) {
        mModel->showIslandUi();
    }
}

void Zav::onBackKey() {
    const int state = mModel->getState();
    // The key backs out of what is in front: the in-game menu, then a dialog (a dialog is no
    // trap: on the world map too, where the key does nothing else), then the screen itself.
    if (state == Model::LEVEL && mModel->isGameMenuShown()) {
        TeskLib::Messenger::instance()->send("toggle_game_menu"); // closes it
        return;
    }
    // leaveTopDialog acts as well as answers, so it stands last in the condition: it must run only
    // in these three states, and when it returns true the key is used up and must not also open
    // the menu or zoom out.
    if ((state == Model::LEVEL || state == Model::WORLD || state == Model::ISLAND_MAP) &&
        mModel->getDialogs() != nullptr && mModel->getDialogs()->leaveTopDialog()) {
        return;
    }
    if (state == Model::LEVEL) {
        LevelModel* level = mModel->getLevel();
        Tesk::ButtonGizmo* menu = level != nullptr ? level->getHud().getMenuButton() : nullptr;
        // The key does no more than the menu button could: when the button is missing or disabled,
        // the menu stays closed.
        if (menu != nullptr && menu->isEnabled()) {
            TeskLib::Messenger::instance()->send("toggle_game_menu");
        }
    } else if (state == Model::ISLAND_MAP) {
        TeskLib::Messenger::instance()->send("zoomout");
    }
}

void Zav::handleResponse(Tesk::HttpRequest* request, Tesk::HttpResponse* response) {
    mOnlineStats->handleResponse(request, response);
}

void Zav::connectOnline() {
    mOnlineStats->connectOnline();
}

void Zav::doConnect() {
    if (isTolvLevel()) {
        updateTowerHud();
    }
    connectOnline();
    // The press is acknowledged like an undo that undoes nothing: a flash, the sound and the
    // game clock dipping and recovering.
    mModel->getOverlayScene()->addObject(new UndoEffect(nullptr));
}

void Zav::submitLevelStats(const std::string& levelId, int balls, int moves, int seconds) {
    mOnlineStats->submitLevelStats(levelId, balls, moves, static_cast<float>(seconds));
}

int Zav::getConnectedMouseCount() const {
    Tesk::Environment* env = Tesk::Environment::instance();
    int count = 0;
    for (int i = 0; i < Tesk::Environment::NUM_MICE; ++i) {
        Tesk::Mouse* mouse = env->getMouse(i);
        if (mouse != nullptr && mouse->isConnected()) {
            ++count;
        }
    }
    return count;
}

// With buttonsOnly the mice keep their own enabled state and only their buttons change, so passing
// false and true stops the clicks without disabling the mice. Without it both are set. Numbers
// without a mouse are skipped.
void Zav::setMiceEnabled(bool enabled, bool buttonsOnly) {
    Tesk::Environment* env = Tesk::Environment::instance();
    for (int i = 0; i < Tesk::Environment::NUM_MICE; ++i) {
        Tesk::Mouse* mouse = env->getMouse(i);
        if (mouse == nullptr) {
            continue;
        }
        if (!buttonsOnly) {
            mouse->setEnabled(enabled);
        }
        mouse->setButtonsEnabled(enabled);
    }
}

// The height alone sets the scale, and the design area is then centred, which leaves the vertical
// offset at 0 apart from rounding. For a design of 1000 by 500, a screen of 1200 by 1000 gives a
// scale of 2 and a horizontal offset of (1200 - 2000) / 2 = -400: the area overhangs both sides
// equally. All three pointers are written to and must not be null.
void Zav::getScreenMapping(float* scale, float* xOffset, float* yOffset) const {
    Tesk::Graphics* graphics = Tesk::Environment::instance()->getGraphics();
    const float width = static_cast<float>(graphics->getWidth());
    const float height = static_cast<float>(graphics->getHeight());
    const float designWidth = static_cast<float>(Tesk::Graphics::MAX_VIRTUAL_WIDTH);
    const float designHeight = static_cast<float>(Tesk::Graphics::VIRTUAL_HEIGHT);
    *scale = height / designHeight;
    *xOffset = (width - designWidth * *scale) / 2.0f;
    *yOffset = (height - designHeight * *scale) / 2.0f;
}

bool Zav::isTolvLevel() const {
    LevelModel* level = mModel->getCurrentLevelModel();
    // update asks this at every tick, also before there is a level or a level factory; the answer
    // is then no.
    if (level == nullptr || !LevelFactory::exists()) {
        return false;
    }
    return Story::isTower(LevelFactory::instance()->getLevelName(level));
}

// Without a controller input counts as enabled, and the two methods below do nothing.
bool Zav::isInputDisabled() const {
    return mController != nullptr && mController->isInputDisabled();
}

void Zav::disableInput() {
    if (mController != nullptr) {
        mController->disableInput();
    }
}

void Zav::enableInput() {
    if (mController != nullptr) {
        mController->enableInput();
    }
}

bool Zav::isHoverBlockedByDialog() const {
    return mModel != nullptr && mModel->getDialogs()->isLevelDialogShown();
}

bool Zav::isScreenObjectOverBall(const TeskLib::Vector2& screenPoint) const {
    Tesk::SceneObject* object = mModel->objectAt(screenPoint);
    // An object counts as over the ball when it is on the top layer or its depth is above 0; one
    // at exactly 0 or below, and not on the top layer, does not.
    return object != nullptr && (object->isTopLayer() || object->getDepth() > 0.0f);
}

void Zav::countMove() {
    mModel->addMove();
}

float Zav::getBaseZoom() const {
    return mModel->getDisplayScale();
}
