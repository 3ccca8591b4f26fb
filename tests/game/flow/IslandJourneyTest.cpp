// Island 1 played from a new profile to the chapter's end, through the screens and the input
// path a player uses, without a window: the program started over an empty save folder, the
// world map, a click on island 1 and a typed name, then every level of the island in the island
// file's order, each entered by its button on the island map, its introduction let run, won by
// replaying its moves (data/res/levels/<Level>/<Level>.moves) and left through the
// end-of-level tank. After each level the island map shows exactly the levels whose
// dependencies are won and the profile holds the level's result; after the last one the
// chapter-end cut-scene plays to its end and the world map follows. The save file written at
// quit holds every result. The world map, seen by the island map's way back before the first
// level and again after the chapter's end, opens the islands one chapter at a time. A level
// whose files are broken, and saves that cannot be kept, are told to the player on the way.
#include "tests/game/flow/ProgramRunKit.h"

#include "engine/core/Crypto.h"
#include "engine/core/DataKey.h"
#include "engine/core/Environment.h"
#include "engine/core/KeyboardListener.h"
#include "engine/platform/LinuxPersistenceLayer.h"
#include "engine/scene/ButtonGizmo.h"
#include "engine/scene/Camera.h"
#include "engine/scene/LabelGizmo.h"
#include "game/effects/Movie.h"
#include "game/effects/MoviePlayer.h"
#include "game/flow/Controller.h"
#include "game/flow/GameScreenDialogs.h"
#include "game/meta/IslandLevelMarker.h"
#include "game/meta/IslandModel.h"
#include "game/meta/LevelInfoGizmo.h"
#include "game/meta/PlayerProfile.h"
#include "game/meta/PlayerProfileFactory.h"
#include "game/meta/PopupGizmo.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

#ifndef ZV_SOURCE_DIR
#error "the journey reads the levels' moves (ZV_SOURCE_DIR)"
#endif

namespace {

using TeskLib::Vector2;

// What the profile showed for a level right after it was won.
struct Result {
    int balls = 0;
    int moves = 0;
    int time = 0;
};

class IslandJourneyTest : public gameflow::ProgramRunTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(setUpRunHeadless("res/levels/HelloWorld/HelloWorld.level.bin"));
    }

    Tesk::Scene* islandMap() { return model->getIslandLevel()->getScene(); }

    // The world map as the player finds it: the first `open` islands may be entered, the later
    // ones are shut, and the corporation stands intact (entered once `corporation`).
    void expectWorldOpens(int open, bool corporation, const std::string& when) {
        ASSERT_EQ(model->getState(), Model::WORLD) << when;
        Tesk::Scene* world = model->getWorldLevel()->getScene();
        for (int i = 1; i <= 5; ++i) {
            auto* island = world->findAs<Tesk::ButtonGizmo>("island" + std::to_string(i));
            ASSERT_NE(island, nullptr) << i;
            EXPECT_EQ(island->isEnabled(), i <= open) << "island " << i << " " << when;
        }
        EXPECT_EQ(zav->getChapter(), open) << when;
        auto* corp = world->findAs<Tesk::ButtonGizmo>("zavcorp_intact");
        ASSERT_NE(corp, nullptr);
        EXPECT_TRUE(corp->isVisible()) << when;
        EXPECT_EQ(corp->isEnabled(), corporation) << when;
    }

    // The island map shows a level's button and pipe once every level it depends on is won.
    void expectPlayable(const std::vector<std::string>& won, const std::string& after) {
        for (const IslandLevelMarker* marker : model->getIslandModel()->getLevels()) {
            bool open = true;
            for (int i = 0; i < marker->getDependencyCount(); ++i) {
                open = open && std::count(won.begin(), won.end(), marker->getDependency(i)) > 0;
            }
            EXPECT_EQ(shown("lb_" + marker->id), open) << marker->id << " after " << after;
            EXPECT_EQ(shown("levelpipe_" + marker->id), open) << marker->id << " after " << after;
            // A won level's flag stands once its result also meets the stricter goal.
            const bool flag =
                profile()->isLevelCompleted(marker->id) && profile()->hasOcd(-1, marker->id);
            EXPECT_EQ(shown("ocd_" + marker->id), flag) << marker->id << " after " << after;
        }
    }

    // As the player finds the island map, its camera at rest: no level button is cut by an
    // edge of the screen (each lies wholly on it or wholly off it), and the buttons of the levels
    // open to play lie wholly on it.
    void expectButtonsWhole(const std::string& after) {
        Tesk::Camera* camera = islandMap()->getCamera();
        const float width = float(Tesk::Environment::getScreenWidth());
        const float height = float(Tesk::Environment::getScreenHeight());
        for (const IslandLevelMarker* marker : model->getIslandModel()->getLevels()) {
            auto* button = islandMap()->findAs<Tesk::ButtonGizmo>("lb_" + marker->id);
            if (button == nullptr || !button->isVisible()) {
                continue;
            }
            const Vector2 at = button->getPosition();
            const float halfWidth = 0.5f * float(button->getWidth()) * button->getScaleX();
            const float halfHeight = 0.5f * float(button->getHeight()) * button->getScaleY();
            const Vector2 topLeft = camera->worldToScreen(
                Vector2(at.x - halfWidth, at.y + halfHeight), button->getDepth());
            const Vector2 bottomRight = camera->worldToScreen(
                Vector2(at.x + halfWidth, at.y - halfHeight), button->getDepth());
            const bool on = topLeft.x >= 0.0f && topLeft.y >= 0.0f && bottomRight.x <= width &&
                            bottomRight.y <= height;
            const bool off = bottomRight.x <= 0.0f || bottomRight.y <= 0.0f || topLeft.x >= width ||
                             topLeft.y >= height;
            const bool open = profile()->isLevelUnlocked(marker, nullptr) &&
                              !profile()->isLevelCompleted(marker->id) &&
                              !profile()->isLevelSkipped(marker->id);
            EXPECT_TRUE(on || (off && !open))
                << marker->id << (open ? " (open)" : "") << " after " << after << ": (" << topLeft.x
                << "," << topLeft.y << ")-(" << bottomRight.x << "," << bottomRight.y << ") on a "
                << width << "x" << height << " screen";
        }
    }

    // The pointer rests on a won level's button: its popup names the balls collected.
    void expectResultOnHover(const std::string& id, int balls) {
        Tesk::SceneObject* button = islandMap()->find("lb_" + id);
        ASSERT_NE(button, nullptr) << id;
        const Vector2 at =
            islandMap()->getCamera()->worldToScreen(button->getPosition(), button->getDepth());
        input->move(0, at.x, at.y);
        update(25);
        auto* popup = islandMap()->findAs<LevelInfoGizmo>("lig_" + id);
        ASSERT_NE(popup, nullptr) << id << ": no popup on hover";
        EXPECT_TRUE(popup->isShown()) << id;
        ASSERT_NE(popup->getValue(), nullptr);
        EXPECT_TRUE(popup->getValue()->isVisible()) << id;
        EXPECT_EQ(std::string(popup->getValue()->getText().toUtf8()), std::to_string(balls)) << id;
        input->move(0, 1.0f, 1.0f);
        update(3);
    }

    // From the island map: the level won by its moves and left through the tank; the result
    // the profile shows is returned through `result`.
    void winLevel(const std::string& id, Result* result) {
        ASSERT_NO_FATAL_FAILURE(playToGoal(id));
        LevelModel* level = model->getLevel();
        ASSERT_NO_FATAL_FAILURE(continueFromTank());
        ASSERT_GE(level->getBallsCollected(), level->getBallsRequired()) << id;
        EXPECT_EQ(profile()->getLevelBalls(id), level->getBallsCollected()) << id;
        result->balls = profile()->getLevelBalls(id);
        result->moves = profile()->getLevelMoves(id);
        result->time = profile()->getLevelTime(id);
        EXPECT_TRUE(profile()->isLevelCompleted(id)) << id;
        ASSERT_NO_FATAL_FAILURE(flushTank());
    }

    // Updates until the world map settles, watching the movie players for the chapter end:
    // true once it was loaded, shown and ended by itself.
    bool chapterEndPlays(const std::string& name) {
        bool loaded = false;
        bool ended = false;
        for (int i = 0; i < 6000; ++i) {
            for (int p = 0; p < model->getMoviePlayerCount(); ++p) {
                const MoviePlayer* player = model->getMoviePlayer(p);
                if (player->getName() == name) {
                    loaded = loaded || player->getMovie() != nullptr;
                    ended = ended || (player->hasEnded() && !player->isCancelled());
                }
            }
            if (loaded && model->getState() == Model::WORLD && model->isScriptEmpty() &&
                model->getPendingStateCount() == 0 && !zav->isInputDisabled()) {
                break;
            }
            update();
        }
        EXPECT_TRUE(loaded) << name << " was never shown";
        EXPECT_TRUE(ended) << name << " never played to its end";
        return loaded && ended;
    }
};

TEST_F(IslandJourneyTest, IslandOneWonInOrderFromANewProfileUnlocksEachLevelAndEndsTheChapter) {
    ASSERT_NO_FATAL_FAILURE(startRun());
    ASSERT_NO_FATAL_FAILURE(newPlayerOnIslandOne());
    ASSERT_NO_FATAL_FAILURE(zoomOutToWorld());
    ASSERT_NO_FATAL_FAILURE(expectWorldOpens(1, false, "for a new player"));
    ASSERT_NO_FATAL_FAILURE(clickObject(model->getWorldLevel()->getScene(), "island1"));
    ASSERT_TRUE(settleIn(Model::ISLAND_MAP)) << env.logText();
    std::vector<std::string> order;
    for (const IslandLevelMarker* marker : model->getIslandModel()->getLevels()) {
        order.push_back(marker->id);
    }
    ASSERT_GE(order.size(), 8u);
    ASSERT_EQ(order.front(), "HelloWorld");
    const IslandLevelMarker* last = model->getIslandModel()->getLevel(order.back());
    ASSERT_TRUE(last->hasCutscene()) << order.back() << " ends the chapter";

    std::vector<std::string> won;
    std::map<std::string, Result> results;
    ASSERT_NO_FATAL_FAILURE(expectPlayable(won, "the start"));
    ASSERT_NO_FATAL_FAILURE(expectButtonsWhole("the start"));
    for (const std::string& id : order) {
        ASSERT_NO_FATAL_FAILURE(winLevel(id, &results[id]));
        won.push_back(id);
        if (id == order.back()) {
            break;
        }
        ASSERT_TRUE(settleIn(Model::ISLAND_MAP, 6000)) << id << "\n" << env.logText();
        ASSERT_NO_FATAL_FAILURE(expectPlayable(won, id));
        ASSERT_NO_FATAL_FAILURE(expectButtonsWhole(id));
        if (id == order.front()) {
            ASSERT_NO_FATAL_FAILURE(expectResultOnHover(id, results[id].balls));
        }
    }
    // The chapter's first end: its cut-scene, then the world map.
    ASSERT_TRUE(chapterEndPlays(last->getCutsceneChapterEnd())) << env.logText();
    ASSERT_TRUE(settleIn(Model::WORLD)) << env.logText();
    ASSERT_NO_FATAL_FAILURE(expectWorldOpens(2, true, "after island 1"));
    EXPECT_EQ(env.countLogLines("ERROR"), 0) << env.logText();

    ASSERT_NO_FATAL_FAILURE(stopRun());
    Tesk::LinuxPersistenceLayer file(saves.path(), Tesk::getBuildDataKey());
    PlayerProfile stored;
    ASSERT_TRUE(stored.fromString(file.getString(PlayerProfile::recordKey(0))));
    for (const std::string& id : order) {
        EXPECT_TRUE(stored.isLevelCompleted(id)) << id;
        EXPECT_EQ(stored.getLevelBalls(id), results[id].balls) << id;
        EXPECT_EQ(stored.getLevelMoves(id), results[id].moves) << id;
        EXPECT_EQ(stored.getLevelTime(id), results[id].time) << id;
    }
}

// A level started from the command line and left by the game menu's "back to the island" lands
// on that level's island map, and the game goes on from there: no quit.
TEST_F(IslandJourneyTest, BackToTheIslandFromACommandLineLevelReachesItsIslandMap) {
    openStore();
    PlayerProfileFactory::create();
    ASSERT_NE(PlayerProfileFactory::instance()->createProfile(0, "Wren"), nullptr);
    PlayerProfileFactory::destroy();
    closeStore();
    startLevel = "WindPump";
    ASSERT_NO_FATAL_FAILURE(startRun());
    ASSERT_TRUE(settleIn(Model::LEVEL)) << env.logText();
    ASSERT_EQ(model->getLevel()->getLevelName(), "WindPump");

    input->key(0, Tesk::KeyboardListener::KEY_ESCAPE);
    update(2);
    ASSERT_TRUE(model->isGameMenuShown()) << env.logText();
    Tesk::Scene* menu = model->getGameMenuScene();
    Tesk::SceneObject* back = menu->find("backtoisland");
    ASSERT_NE(back, nullptr);
    input->move(0, back->getPosition().x, back->getPosition().y);
    update(3);
    ASSERT_EQ(model->objectAt(input->mouse(0)->getPosition()), back);
    input->click(0);
    update();

    ASSERT_TRUE(settleIn(Model::ISLAND_MAP, 6000)) << env.logText();
    EXPECT_FALSE(env.isQuitting()) << env.logText();
    ASSERT_NE(model->getIslandModel()->getLevel("WindPump"), nullptr) << "island 2's map";
    EXPECT_TRUE(model->isIslandUiShown());
    EXPECT_EQ(zav->getStartLevel(), nullptr) << "the run is an ordinary game from here on";
    EXPECT_EQ(env.countLogLines("ERROR"), 0) << env.logText();
}

// The popup that tells the player about the game's own files, on the screen shown; null when
// none is there.
PopupGizmo* popupShown(Model* model, const char* id) {
    LevelModel* level = model->getCurrentLevelModel();
    return level != nullptr && level->getScene() != nullptr
               ? level->getScene()->findAs<PopupGizmo>(id)
               : nullptr;
}

// Runs where the game's own files fail: a copy of the game directory whose first level's file
// is missing or damaged, or a save folder whose saves are damaged or cannot be written.
class BrokenFilesJourneyTest : public gameflow::ProgramRunTest {
protected:
    void breakAndStart(const std::function<void(const std::filesystem::path&)>& damage) {
        ASSERT_TRUE(copy.made());
        std::filesystem::copy(ZV_GAME_DIR, copy.path(), std::filesystem::copy_options::recursive);
        damage(std::filesystem::path(copy.path()) / "res/levels/HelloWorld/HelloWorld.level.bin");
        ASSERT_NO_FATAL_FAILURE(
            setUpRunHeadless("res/levels/HelloWorld/HelloWorld.scene.bin", copy.path()));
        ASSERT_NO_FATAL_FAILURE(startRun());
        ASSERT_NO_FATAL_FAILURE(newPlayerOnIslandOne());
    }

    // Updates until the screen has settled with the popup shown (it holds the input while it
    // is shown); the popup, or null when it never came.
    PopupGizmo* settleWithPopup(const char* id, int limit = 6000) {
        for (int i = 0; i < limit; ++i) {
            PopupGizmo* popup = popupShown(model, id);
            if (popup != nullptr && model->isScriptEmpty() && model->getPendingStateCount() == 0) {
                return popup;
            }
            update();
        }
        return nullptr;
    }

    // `second`: the popup's second button (the one to the left) in place of its first.
    void clickPopupButton(PopupGizmo* popup, bool second = false) {
        Tesk::ButtonGizmo* button = second ? popup->getButton2() : popup->getButton1();
        ASSERT_NE(button, nullptr);
        const TeskLib::Vector2 at = button->getPosition();
        input->move(0, at.x, at.y);
        update(3);
        input->click(0);
        update(2);
    }

    void putBackABackup(std::string& backup) {
        ASSERT_NO_FATAL_FAILURE(setUpRunHeadless("res/levels/HelloWorld/HelloWorld.level.bin"));
        ASSERT_NO_FATAL_FAILURE(saveAndPutBackABackup(backup));
    }

    void playTheBrokenLevel();

    TempDir copy{"broken-game"};
};

// A level whose file was missing or damaged opened as its bare scene, an empty field, when
// chosen on the island. Its play request now brings the player back to the island map with a
// popup that says why, and the island works on as before once it is closed.
void BrokenFilesJourneyTest::playTheBrokenLevel() {
    ASSERT_NO_FATAL_FAILURE(clickObject(model->getIslandLevel()->getScene(), "lb_HelloWorld"));
    PopupGizmo* popup = settleWithPopup(Controller::LEVEL_FAILED_POPUP);
    ASSERT_NE(popup, nullptr) << env.logText();
    EXPECT_EQ(model->getState(), Model::ISLAND_MAP);
    EXPECT_EQ(model->getLevel(), nullptr);
    EXPECT_EQ(env.countLogLines("ERROR: level \"HelloWorld\" cannot be played"), 1)
        << env.logText();
    EXPECT_EQ(std::string(popup->getTitle()->getText().toUtf8()), "This level cannot be played");
    EXPECT_FALSE(model->isIslandUiShown());
    ASSERT_NO_FATAL_FAILURE(clickPopupButton(popup));
    EXPECT_EQ(popupShown(model, Controller::LEVEL_FAILED_POPUP), nullptr);
    ASSERT_TRUE(settleIn(Model::ISLAND_MAP)) << env.logText();
    EXPECT_TRUE(model->isIslandUiShown());
    // The island map's way back works as before.
    ASSERT_NO_FATAL_FAILURE(zoomOutToWorld());
}

TEST_F(BrokenFilesJourneyTest, RegressionAMissingLevelFileReturnsToTheIslandWithAMessage) {
    ASSERT_NO_FATAL_FAILURE(
        breakAndStart([](const std::filesystem::path& file) { std::filesystem::remove(file); }));
    ASSERT_NO_FATAL_FAILURE(playTheBrokenLevel());
}

TEST_F(BrokenFilesJourneyTest, RegressionADamagedLevelFileReturnsToTheIslandWithAMessage) {
    ASSERT_NO_FATAL_FAILURE(breakAndStart([](const std::filesystem::path& file) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << "not a level file";
    }));
    ASSERT_NO_FATAL_FAILURE(playTheBrokenLevel());
}

// Damaged saves were set aside and only logged: the player lost progress without a word. The
// world map now says so, once.
TEST_F(BrokenFilesJourneyTest, RegressionDamagedSavesAreToldOnceOnTheFirstScreen) {
    ASSERT_NO_FATAL_FAILURE(setUpRunHeadless("res/levels/HelloWorld/HelloWorld.level.bin"));
    std::ofstream(saves.file("pers2.dat"), std::ios::binary) << std::string(48, '\x5a');
    ASSERT_NO_FATAL_FAILURE(startRun());
    PopupGizmo* popup = settleWithPopup(Controller::SAVE_PROBLEM_POPUP);
    ASSERT_NE(popup, nullptr) << env.logText();
    EXPECT_EQ(model->getState(), Model::WORLD);
    EXPECT_EQ(std::string(popup->getTitle()->getText().toUtf8()),
              "Some saved progress was damaged");
    EXPECT_TRUE(env.logContains("WARNING: damaged persistent data kept as")) << env.logText();
    // Where the damaged file is, and what to do.
    const std::string body = popup->getBody()->getText().toUtf8();
    EXPECT_NE(body.find(saves.file("pers2.dat.bad")), std::string::npos) << body;
    EXPECT_NE(body.find("backup"), std::string::npos) << body;
    EXPECT_EQ(popup->getButton2(), nullptr);
    ASSERT_NO_FATAL_FAILURE(clickPopupButton(popup));
    EXPECT_EQ(popupShown(model, Controller::SAVE_PROBLEM_POPUP), nullptr);
    ASSERT_TRUE(settleIn(Model::WORLD)) << env.logText();
    update(100);
    EXPECT_EQ(popupShown(model, Controller::SAVE_PROBLEM_POPUP), nullptr);
    EXPECT_EQ(env.countLogLines("WARNING: told the player"), 1);
}

// A pipe in the save file's place was set aside and told as a damaged save. The first screen now
// says what stood there, and where it went.
TEST_F(BrokenFilesJourneyTest, RegressionWhatIsNoSaveIsToldAsWhatItIsOnTheFirstScreen) {
    ASSERT_NO_FATAL_FAILURE(setUpRunHeadless("res/levels/HelloWorld/HelloWorld.level.bin"));
    ASSERT_EQ(::mkfifo(saves.file("pers2.dat").c_str(), 0600), 0);
    ASSERT_NO_FATAL_FAILURE(startRun());
    PopupGizmo* popup = settleWithPopup(Controller::SAVE_PROBLEM_POPUP);
    ASSERT_NE(popup, nullptr) << env.logText();
    EXPECT_EQ(std::string(popup->getTitle()->getText().toUtf8()), "No saved game was found");
    const std::string body = popup->getBody()->getText().toUtf8();
    EXPECT_NE(body.find("there was a named pipe."), std::string::npos) << body;
    EXPECT_NE(body.find(saves.file("pers2.dat.bad")), std::string::npos) << body;
    EXPECT_EQ(body.find("damaged"), std::string::npos) << body;
    ASSERT_NO_FATAL_FAILURE(clickPopupButton(popup));
    EXPECT_EQ(popupShown(model, Controller::SAVE_PROBLEM_POPUP), nullptr);
    EXPECT_EQ(env.countLogLines("WARNING: told the player"), 1) << env.logText();
}

// One damaged byte of a save whose 16-byte block lay inside a profile's record kept the save's
// grammar whole: the record read back with garbage in it, its slot was emptied with only a log
// line, and the next save wrote the loss over the file. The digests saved beside it now find
// the record changed: the player is asked whether the file was put back by hand (nothing in it
// tells that from damage); answered no, the damaged file is kept as it was, and the other
// profiles stay.
TEST_F(BrokenFilesJourneyTest, RegressionADamagedByteInsideAProfileIsToldAndTheFileKept) {
    ASSERT_NO_FATAL_FAILURE(setUpRunHeadless("res/levels/HelloWorld/HelloWorld.level.bin"));
    openStore();
    PlayerProfileFactory::create();
    const char* const names[] = {"Wren", "Ash", "Rook"};
    for (int slot = 0; slot < PlayerProfileFactory::SLOT_COUNT; ++slot) {
        PlayerProfile* profile = PlayerProfileFactory::instance()->createProfile(slot, names[slot]);
        ASSERT_NE(profile, nullptr);
        // Some progress, so that a record spans blocks of the encrypted file.
        for (const char* id : {"HelloWorld", "GoingUp", "FlyingMachine"}) {
            profile->completeLevel(id);
            profile->updateLevelStats(id, 12, 30, 95);
        }
        profile->save();
    }
    PlayerProfileFactory::destroy();
    closeStore();

    // A ciphertext byte whose block, and the byte one block on, lie inside slot 1's value.
    std::string bytes = readBytes(saves.file("pers2.dat"));
    unsigned char* plain = nullptr;
    size_t plainSize = 0;
    ASSERT_TRUE(Tesk::aesDecrypt(Tesk::getBuildDataKey(),
                                 reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                                 &plain, &plainSize));
    const std::string text(reinterpret_cast<char*>(plain), plainSize);
    delete[] plain;
    const std::string key = PlayerProfile::recordKey(1);
    const size_t keyAt = text.find("," + key);
    ASSERT_NE(keyAt, std::string::npos);
    const size_t lengthAt = keyAt + 1 + key.size();
    const size_t comma = text.find(',', lengthAt);
    const size_t valueAt = comma + 1;
    const size_t valueEnd = valueAt + std::stoul(text.substr(lengthAt, comma - lengthAt));
    const size_t block = (valueAt + 15) / 16 * 16;
    ASSERT_LE(block + 32, valueEnd) << "the profile's record is too short for the test";
    bytes[block] = static_cast<char>(bytes[block] ^ 0x01);
    writeFile(saves.file("pers2.dat"), bytes);

    ASSERT_NO_FATAL_FAILURE(startRun());
    PopupGizmo* popup = settleWithPopup(Controller::SAVE_PROBLEM_POPUP);
    ASSERT_NE(popup, nullptr) << env.logText();
    EXPECT_EQ(std::string(popup->getTitle()->getText().toUtf8()), "Did you put back a saved game?");
    EXPECT_TRUE(env.logContains("(record not as written)")) << env.logText();
    EXPECT_EQ(readBytes(saves.file("pers2.dat.bad")), bytes);
    EXPECT_EQ(PlayerProfileFactory::instance()->getProfile(1), nullptr);
    // "No" leaves out the player whose record changed, by name.
    const std::string body = popup->getBody()->getText().toUtf8();
    EXPECT_NE(body.find("No keeps your game as it is. Off the list of players: Ash"),
              std::string::npos)
        << body;
    ASSERT_NO_FATAL_FAILURE(clickPopupButton(popup, true));
    EXPECT_EQ(popupShown(model, Controller::SAVE_PROBLEM_POPUP), nullptr);
    EXPECT_EQ(PlayerProfileFactory::instance()->getProfile(1), nullptr);
    stopRun();
    EXPECT_EQ(readBytes(saves.file("pers2.dat.bad")), bytes);
    Tesk::LinuxPersistenceLayer written(saves.path(), Tesk::getBuildDataKey());
    for (int slot : {0, 2}) {
        PlayerProfile profile;
        EXPECT_TRUE(profile.fromString(written.getString(PlayerProfile::recordKey(slot)))) << slot;
    }
}

// A backup of the saves put back by hand was refused for good: its records did not match the
// digests saved beside the later file, so the player was told the saves were damaged and the
// profile that had changed since was dropped. The world map now asks whether the saves were put
// back; taken, the backup's profiles are read again at once, and the next start finds the backup
// as it was, without a word.
TEST_F(BrokenFilesJourneyTest, RegressionABackupPutBackByHandIsOfferedAndTaken) {
    std::string backup;
    ASSERT_NO_FATAL_FAILURE(putBackABackup(backup));

    ASSERT_NO_FATAL_FAILURE(startRun());
    PopupGizmo* popup = settleWithPopup(Controller::SAVE_PROBLEM_POPUP);
    ASSERT_NE(popup, nullptr) << env.logText();
    EXPECT_EQ(model->getState(), Model::WORLD);
    EXPECT_EQ(std::string(popup->getTitle()->getText().toUtf8()), "Did you put back a saved game?");
    const std::string body = popup->getBody()->getText().toUtf8();
    EXPECT_NE(body.find(saves.file("pers2.dat.bad")), std::string::npos) << body;
    EXPECT_EQ(readBytes(saves.file("pers2.dat.bad")), backup);
    // Until the player answers, only what the digests prove is read: Wren's record is not.
    PlayerProfileFactory* profiles = PlayerProfileFactory::instance();
    EXPECT_EQ(profiles->getProfile(0), nullptr);
    ASSERT_NE(profiles->getProfile(1), nullptr);
    ASSERT_NO_FATAL_FAILURE(clickPopupButton(popup));
    EXPECT_EQ(popupShown(model, Controller::SAVE_PROBLEM_POPUP), nullptr);
    ASSERT_NE(profiles->getProfile(0), nullptr);
    EXPECT_EQ(std::string(profiles->getProfile(0)->getName().toUtf8()), "Wren");
    EXPECT_TRUE(profiles->getProfile(0)->isLevelCompleted("HelloWorld"));
    EXPECT_FALSE(profiles->getProfile(0)->isLevelCompleted("GoingUp"));
    EXPECT_EQ(profiles->getCurrentProfile(), profiles->getProfile(0));
    update(100);
    EXPECT_EQ(popupShown(model, Controller::SAVE_PROBLEM_POPUP), nullptr);
    stopRun();

    env.clearLog();
    Tesk::LinuxPersistenceLayer written(saves.path(), Tesk::getBuildDataKey());
    EXPECT_EQ(written.takeProblemToTell(true), Tesk::PersistenceLayer::PROBLEM_NONE);
    PlayerProfile profile;
    ASSERT_TRUE(profile.fromString(written.getString(PlayerProfile::recordKey(0))));
    EXPECT_TRUE(profile.isLevelCompleted("HelloWorld"));
    EXPECT_FALSE(profile.isLevelCompleted("GoingUp"));
    EXPECT_EQ(readBytes(saves.file("pers2.dat.bad")), backup);
}

// A save put back by hand whose question was never answered stopped being the save: a run
// started on a level (the question waits for the world map) saved only the records the digests
// proved, and the next start asked nothing; a question left open at quit was never asked again.
// It is now asked on the world map of every start until it is answered, and it names the
// players each answer keeps.
TEST_F(BrokenFilesJourneyTest, RegressionThePutBackQuestionStaysUntilItIsAnswered) {
    std::string backup;
    ASSERT_NO_FATAL_FAILURE(putBackABackup(backup));

    // Started on a level, as "zorvale HelloWorld" does, and quit there.
    startLevel = "HelloWorld";
    ASSERT_NO_FATAL_FAILURE(startRun());
    ASSERT_TRUE(settleIn(Model::LEVEL)) << env.logText();
    update(100);
    EXPECT_EQ(popupShown(model, Controller::SAVE_PROBLEM_POPUP), nullptr);
    stopRun();
    startLevel.clear();

    // Asked on the world map, left open at quit, asked again, answered "No".
    for (const bool answer : {false, true}) {
        SCOPED_TRACE(answer ? "answered" : "left open");
        ASSERT_NO_FATAL_FAILURE(startRun());
        PopupGizmo* popup = settleWithPopup(Controller::SAVE_PROBLEM_POPUP);
        ASSERT_NE(popup, nullptr) << env.logText();
        EXPECT_EQ(std::string(popup->getTitle()->getText().toUtf8()),
                  "Did you put back a saved game?");
        const std::string body = popup->getBody()->getText().toUtf8();
        EXPECT_NE(body.find(saves.file("pers2.dat.bad")), std::string::npos) << body;
        EXPECT_NE(body.find("Use it brings back its players: Wren, Ash"), std::string::npos)
            << body;
        EXPECT_NE(body.find("No keeps your game as it is. Off the list of players: Wren"),
                  std::string::npos)
            << body;
        EXPECT_EQ(PlayerProfileFactory::instance()->getProfile(0), nullptr);
        if (answer) {
            ASSERT_NO_FATAL_FAILURE(clickPopupButton(popup, true));
            EXPECT_EQ(popupShown(model, Controller::SAVE_PROBLEM_POPUP), nullptr);
        }
        stopRun();
    }
    ASSERT_NO_FATAL_FAILURE(startRun());
    ASSERT_TRUE(settleIn(Model::WORLD)) << env.logText();
    update(100);
    EXPECT_EQ(popupShown(model, Controller::SAVE_PROBLEM_POPUP), nullptr);
    EXPECT_EQ(readBytes(saves.file("pers2.dat.bad")), backup);
}

// A late "Use it" dropped what was saved meanwhile: a backup put back, its question left open
// at quit, a new player made in the slot the backup's player had, and at the next start the
// answer replaced every record with the file as found; the new player was in no file at all, and
// the question named only the backup's players. The question now says who leaves the list and
// where the game as it is now is kept, and the answer keeps it there first.
TEST_F(BrokenFilesJourneyTest, RegressionALateUseItKeepsThePlayerSavedMeanwhile) {
    std::string backup;
    ASSERT_NO_FATAL_FAILURE(putBackABackup(backup));
    const std::string kept = saves.file("pers2.dat.bad.1");

    ASSERT_NO_FATAL_FAILURE(startRun());
    PopupGizmo* popup = settleWithPopup(Controller::SAVE_PROBLEM_POPUP);
    ASSERT_NE(popup, nullptr) << env.logText();
    std::string body = popup->getBody()->getText().toUtf8();
    // Nothing saved yet that the backup lacks: no copy to keep.
    EXPECT_EQ(body.find(kept), std::string::npos) << body;
    // A new player in the free slot, as the world map makes one, saved; the question unanswered.
    PlayerProfileFactory* profiles = PlayerProfileFactory::instance();
    ASSERT_EQ(profiles->getProfile(0), nullptr);
    ASSERT_NE(profiles->createProfile(0, "Cleo"), nullptr);
    stopRun();

    ASSERT_NO_FATAL_FAILURE(startRun());
    popup = settleWithPopup(Controller::SAVE_PROBLEM_POPUP);
    ASSERT_NE(popup, nullptr) << env.logText();
    body = popup->getBody()->getText().toUtf8();
    for (const std::string& says :
         {std::string("Use it brings back its players: Wren, Ash. Off the list of players: "
                      "Cleo. Your game as it is now is kept as|") +
              kept,
          std::string("No keeps your game as it is. Off the list of players: Wren")}) {
        EXPECT_NE(body.find(says), std::string::npos) << says << "\n in \n" << body;
    }
    ASSERT_NO_FATAL_FAILURE(clickPopupButton(popup));
    EXPECT_EQ(popupShown(model, Controller::SAVE_PROBLEM_POPUP), nullptr);
    profiles = PlayerProfileFactory::instance();
    ASSERT_NE(profiles->getProfile(0), nullptr);
    EXPECT_EQ(std::string(profiles->getProfile(0)->getName().toUtf8()), "Wren");
    stopRun();
    EXPECT_EQ(readBytes(saves.file("pers2.dat.bad")), backup);

    // The copy named holds the game as it was: Cleo, in her slot, as she was saved.
    TempDir putBack("put-back");
    ASSERT_TRUE(putBack.made());
    writeFile(putBack.file("pers2.dat"), readBytes(kept));
    Tesk::LinuxPersistenceLayer copy(putBack.path(), Tesk::getBuildDataKey());
    EXPECT_EQ(PlayerProfile::nameInRecord(copy.getString(PlayerProfile::recordKey(0))), "Cleo");
    EXPECT_EQ(PlayerProfile::nameInRecord(copy.getString(PlayerProfile::recordKey(1))), "Ash");
}

// A profile record that reads back but does not make a profile (a name longer than a name can
// be, in a save of an older game without digests) was set aside as "profile_<slot>.bad" with
// only an ERROR line: a player vanished and nobody said so. The player is now told, once, by the
// name the record holds (not the key it was kept under) and where the record is.
TEST_F(BrokenFilesJourneyTest, RegressionAPlayerWhoseRecordDoesNotReadIsToldOnce) {
    ASSERT_NO_FATAL_FAILURE(setUpRunHeadless("res/levels/HelloWorld/HelloWorld.level.bin"));
    openStore();
    PlayerProfileFactory::create();
    ASSERT_NE(PlayerProfileFactory::instance()->createProfile(0, "Wren"), nullptr);
    ASSERT_NE(PlayerProfileFactory::instance()->createProfile(1, "Ash"), nullptr);
    PlayerProfileFactory::destroy();
    std::string record = store->getString(PlayerProfile::recordKey(1));
    ASSERT_EQ(record.compare(0, 4, "Ash,"), 0) << record;
    record = "AshAshAshAshAshAsh" + record.substr(3);
    store->setString(PlayerProfile::recordKey(1), record, true);
    closeStore();
    std::filesystem::remove(saves.file("pers2.sum"));

    ASSERT_NO_FATAL_FAILURE(startRun());
    PopupGizmo* popup = settleWithPopup(Controller::SAVE_PROBLEM_POPUP);
    ASSERT_NE(popup, nullptr) << env.logText();
    EXPECT_EQ(std::string(popup->getTitle()->getText().toUtf8()), "A player could not be read");
    // The player by name, and where the record is kept in words a player knows.
    const std::string body = popup->getBody()->getText().toUtf8();
    EXPECT_EQ(body.find("profile_1"), std::string::npos) << body;
    EXPECT_EQ(body.compare(0, 19, "AshAshAshAshAshAsh|"), 0) << body;
    EXPECT_NE(body.find("inside the saved game"), std::string::npos) << body;
    EXPECT_NE(body.find(saves.file("pers2.dat")), std::string::npos) << body;
    EXPECT_EQ(PlayerProfileFactory::instance()->getProfile(1), nullptr);
    ASSERT_NO_FATAL_FAILURE(clickPopupButton(popup));
    EXPECT_EQ(popupShown(model, Controller::SAVE_PROBLEM_POPUP), nullptr);
    update(100);
    EXPECT_EQ(popupShown(model, Controller::SAVE_PROBLEM_POPUP), nullptr);
    EXPECT_EQ(env.countLogLines("WARNING: told the player"), 1);
    stopRun();
    Tesk::LinuxPersistenceLayer written(saves.path(), Tesk::getBuildDataKey());
    EXPECT_EQ(written.getString("profile_1.bad"), record);
}

// On a full disk every save failed without a trace the player could see. A save point that
// cannot write now shows it on the screen, once, and the next save point tries again: the run's
// last save, once the folder takes files again, holds the new player.
TEST_F(BrokenFilesJourneyTest, RegressionASaveThatCannotBeWrittenIsToldAndTriedAgain) {
    ASSERT_NO_FATAL_FAILURE(setUpRunHeadless("res/levels/HelloWorld/HelloWorld.level.bin"));
    ASSERT_NO_FATAL_FAILURE(startRun());
    ASSERT_TRUE(settleIn(Model::WORLD)) << env.logText();
    // A folder where the save's temporary file goes, and every name it could be set aside under
    // taken: no write can succeed (even for root). Made after the start, which would tell it.
    const std::string blocker = saves.file("pers2.dat.tmp");
    std::filesystem::create_directory(blocker);
    for (int n = 0; n < 100; ++n) {
        writeFile(blocker + (n == 0 ? ".bad" : ".bad." + std::to_string(n)), "");
    }
    ASSERT_NO_FATAL_FAILURE(clickObject(model->getWorldLevel()->getScene(), "island1"));
    for (char c : std::string("Wren")) {
        input->key(static_cast<unsigned char>(c));
    }
    update();
    input->key(0, Tesk::KeyboardListener::KEY_RETURN);
    PopupGizmo* popup = settleWithPopup(Controller::SAVE_PROBLEM_POPUP);
    ASSERT_NE(popup, nullptr) << env.logText();
    EXPECT_EQ(std::string(popup->getTitle()->getText().toUtf8()),
              "Your progress is not being saved");
    EXPECT_TRUE(env.logContains("ERROR: saving persistent data")) << env.logText();
    ASSERT_NO_FATAL_FAILURE(clickPopupButton(popup));
    ASSERT_TRUE(settleIn(Model::ISLAND_MAP)) << env.logText();

    std::filesystem::remove(blocker);
    stopRun();
    Tesk::LinuxPersistenceLayer written(saves.path(), Tesk::getBuildDataKey());
    EXPECT_GT(written.getKeyCount(), 0);
    EXPECT_EQ(env.countLogLines("WARNING: told the player"), 1);
}

} // namespace
