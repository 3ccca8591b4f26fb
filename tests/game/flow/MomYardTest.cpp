// MOM's own level, "MOM", played through the real input path on a real window (Xvfb) at 800 by
// 600: her cabinet opens the window, the window's sounds, its lens flares on the real clock, an
// answer without a page, a list with a single question, and a chosen profile that makes her
// forget. Frames are saved as mom-yard-<what>.png in the build folder for a look.
#include "tests/game/flow/GameFlowKit.h"

#include "engine/core/Mouse.h"
#include "engine/core/ResourceManager.h"
#include "engine/platform/LinuxGraphics.h"
#include "engine/platform/LinuxTriStrip.h"
#include "engine/scene/ButtonGizmo.h"
#include "engine/scene/Camera.h"
#include "engine/scene/DroplistGizmo.h"
#include "engine/scene/DroplistItem.h"
#include "game/core/MessageSender.h"
#include "game/effects/LensFlare.h"
#include "game/effects/MovieFactory.h"
#include "game/effects/MoviePlayer.h"
#include "game/flow/Controller.h"
#include "game/flow/Model.h"
#include "game/flow/MomGizmo.h"
#include "game/flow/WorldController.h"
#include "game/flow/Zav.h"
#include "game/flow/ZavLevelFlow.h"
#include "game/meta/PlayerProfileFactory.h"
#include "tests/engine/platform/LinuxGraphicsFixture.h"
#include "support/InputDriver.h"
#include "support/TestMedia.h"

#include "game/meta/MetaTestKit.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using TeskLib::Vector2;

// Records what is played, by resource id; a loop that was started counts as playing.
class SoundRecorder : public testmedia::QuietSoundPlayer {
public:
    // The volume is written by std::to_string, so 1.0f appears as "1.000000", the spelling the
    // exact comparison in the cabinet test relies on.
    void play(Tesk::Sound* sound, bool loop, float volume) override {
        record("play " + idOf(sound) + (loop ? " loop" : "") + " " + std::to_string(volume));
        if (loop) {
            playing.insert(sound);
        }
    }
    // The fade time is left out of the entry, so expectations name just the sound and whether it
    // loops.
    void fadeIn(Tesk::Sound* sound, bool loop, float) override {
        record("fadeIn " + idOf(sound) + (loop ? " loop" : ""));
        if (loop) {
            playing.insert(sound);
        }
    }
    bool isPlaying(Tesk::Sound* sound) override { return playing.count(sound) != 0; }
    // Public, so that a test can mark a sound as already playing without leaving an entry in the
    // log.
    std::set<Tesk::Sound*> playing;
    // Writes to the log and nothing else: a sound that has faded out stays in `playing`, and
    // isPlaying() goes on answering true for it.
    void fadeOut(Tesk::Sound* sound, float) override { record("fadeOut " + idOf(sound)); }
    bool has(const std::string& entry) const {
        return std::find(log.begin(), log.end(), entry) != log.end();
    }
    std::vector<std::string> log;

private:
    // The balls' own sounds are left out.
    void record(const std::string& entry) {
        // The leading space ties the match to the name idOf() gives, as in "play other 0.500000";
        // the three resource ids contain no space and cannot match.
        if (entry.find(" other") == std::string::npos) {
            log.push_back(entry);
        }
    }
    // Names a sound by comparing its pointer with what the resource manager has loaded under each
    // id. The null test comes first, so that a null sound cannot match an id whose lookup gives
    // null; it is reported as "none" instead.
    static std::string idOf(Tesk::Sound* sound) {
        Tesk::ResourceManager* resources = Tesk::Environment::instance()->getResourceManager();
        for (const char* id : {"SOUND_SCENE_MOM_MOMSTARTUP", "SOUND_SCENE_MOM_MOMMUSIC",
                               "SOUND_LEVEL_MOM_REVEILLEDNT"}) {
            if (sound != nullptr && resources->findLoadedSound(id) == sound) {
                return id;
            }
        }
        return sound != nullptr ? "other" : "none";
    }
};

// Runs each test in a freshly started level "MOM" with a recorder in place of the kit's sound
// player. The helpers move the environment's clock by 20 ms per update, so waits are counted in
// updates and do not depend on the speed of the machine.
class MomYardTest : public gameflow::GameFlowTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(initTestVideo()) << "no X display (run under xvfb-run): " << SDL_GetError();
        // Made before startGame(), because beforeGame() hands the raw pointer to the environment.
        window = std::make_unique<Tesk::LinuxGraphics>(800, 600, true, 0);
        ASSERT_NO_FATAL_FAILURE(startGame());
        ASSERT_NO_FATAL_FAILURE(startLevel("MOM"));
        model->setDisplayScale();
        // The recorder goes in after the level has started, so it has seen nothing of the start:
        // its log is empty and it does not count the level's music as playing.
        env.setSoundPlayer(&sounds);
    }
    void beforeGame() override {
        env.setGraphics(window.get());
        env.setTriStripFactory([](int n) { return new Tesk::LinuxTriStrip(n); });
        MovieFactory::create();         // the main game object destroys it
        PlayerProfileFactory::create(); // so does it this
    }
    // Gives the environment the kit's player back. `sounds` is a member of this class and is
    // destroyed before the base class's members, so no pointer to it may stay behind.
    void afterGame() override { env.setSoundPlayer(player.get()); }
    void TearDown() override {
        // The game goes first: the environment holds a plain pointer to the window, which must
        // outlive everything that may still draw or release textures.
        stopGame();
        window.reset();
    }

    MomGizmo* mom() { return zav->getMom(); }
    Tesk::Scene* scene() { return model->getLevel()->getScene(); }
    // `updates` runs on across calls, so ten calls of update() draw one frame just as update(10)
    // does. What the window changes while drawing can therefore show up to nine updates late;
    // tests wait with updateUntil() rather than expect a state at once.
    void update(int count = 1) {
        for (int i = 0; i < count; ++i) {
            env.advanceTimeMs(20);
            zav->update();
            if (++updates % 10 == 0) {
                frame();
            }
        }
    }
    // Checks before each update and once more after the last, so a condition met by the final
    // update still counts. The default limit of 500 updates is 10 seconds on the environment's
    // clock.
    template <class Done> bool updateUntil(Done done, int limit = 500) {
        for (int i = 0; i < limit && !done(); ++i) {
            update();
        }
        return done();
    }
    // Draws the scene, then its two top layers, then the movies over them. The picture is saved
    // after endFrame(), when the frame is complete.
    void frame(const std::string& save = std::string()) {
        window->setClearColor(scene()->getBackgroundColor());
        window->beginFrame();
        scene()->draw(window.get(), true, -1e9f, 1e9f);
        scene()->drawTopLayer(window.get());
        scene()->drawSecondTopLayer(window.get());
        float scale, x, y;
        zav->getScreenMapping(&scale, &x, &y);
        for (MoviePlayer* player : model->getMoviePlayers()) {
            player->draw(window.get(), env.getTime(), scale, x, y);
        }
        window->endFrame();
        if (!save.empty()) {
            EXPECT_TRUE(saveFrame(*window,
                                  std::string(ZV_BINARY_DIR) + "/mom-yard-" + save + ".png",
                                  window->getSurfaceWidth(), window->getSurfaceHeight()));
        }
    }
    // Takes screen coordinates. The move gets an update of its own, so the game knows where the
    // mouse is before the click arrives; a whole click costs 40 ms.
    void clickAt(const Vector2& at) {
        input->move(0, at.x, at.y);
        update();
        input->click(0);
        update();
    }
    // For failure messages: the quotes tell an object with an empty id, shown as "", from no
    // object at all.
    std::string underMouse() {
        Tesk::SceneObject* object = model->objectAt(input->mouse(0)->getPosition());
        return object == nullptr ? "(none)" : "\"" + object->getId() + "\"";
    }
    Vector2 listMiddle() {
        Tesk::DroplistGizmo* list = mom()->getList();
        return list->getPosition() + Vector2(list->getWidth() / 2, list->getHeight() / 2);
    }
    // The cabinet's screen, above the balls that may stand in front of its foot.
    Vector2 cabinetScreen() {
        // EXPECT and a fallback value are used because gtest's ASSERT macros return without a
        // value and do not compile here. The offset of 60 is added in world units, before the
        // camera turns the point into screen coordinates.
        Tesk::SceneObject* cabinet = scene()->find("runmom");
        EXPECT_NE(cabinet, nullptr);
        return cabinet == nullptr ? Vector2()
                                  : scene()->getCamera()->worldToScreen(
                                        cabinet->getPosition() + Vector2(0, 60), 0.0f);
    }
    // Through the cabinet on the screen, to the question list.
    void open() {
        // A failed ASSERT leaves just this function, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        Tesk::SceneObject* cabinet = scene()->find("runmom");
        ASSERT_NE(cabinet, nullptr);
        clickAt(cabinetScreen());
        ASSERT_EQ(mom()->getScene(), scene()) << underMouse() << "\n" << env.logText();
        ASSERT_TRUE(updateUntil([&] { return mom()->getState() == MomGizmo::ASKING; }));
    }
    int flaresInScene() {
        int count = 0;
        for (Tesk::SceneObject* object : scene()->getObjects()) {
            count += dynamic_cast<LensFlare*>(object) != nullptr ? 1 : 0;
        }
        return count;
    }
    // Serves as the sign of what MOM remembers: "MOM_WHOAREYOU_0" leads the offer while it has not
    // been asked, and something else does afterwards.
    std::string firstOffered() { return mom()->getBrain().getQuestionId(0).toUtf8(); }

    std::unique_ptr<Tesk::LinuxGraphics> window;
    SoundRecorder sounds;
    // A member rather than a local of the test that uses it, so that the pointer given to the
    // environment stays valid through TearDown().
    metatest::RecordingStore store;
    int updates = 0;
};

TEST_F(MomYardTest, TheCabinetOpensTheWindowWithItsSoundsAndFlares) {
    EXPECT_EQ(model->getLevel()->getMusicId(), "SOUND_LEVEL_MOM_REVEILLEDNT");
    EXPECT_NE(env.getResourceManager()->findLoadedSound("SOUND_SCENE_MOM_MOMMUSIC"), nullptr);
    frame("level");
    sounds.log.clear();
    // The level's music plays, as it does once a level has begun.
    sounds.playing.insert(
        env.getResourceManager()->findLoadedSound("SOUND_LEVEL_MOM_REVEILLEDNT"));

    clickAt(cabinetScreen());
    ASSERT_EQ(mom()->getScene(), scene()) << underMouse() << "\n" << env.logText();
    // Compares the whole log, so order counts and an extra sound fails the test too; the balls'
    // sounds were filtered out by record().
    EXPECT_EQ(sounds.log, (std::vector<std::string>{"play SOUND_SCENE_MOM_MOMSTARTUP 1.000000",
                                                    "fadeOut SOUND_LEVEL_MOM_REVEILLEDNT",
                                                    "fadeIn SOUND_SCENE_MOM_MOMMUSIC loop"}));
    update(60);
    frame("splash");

    // The splash ends with two flares, which shine on the real clock and then go.
    ASSERT_TRUE(updateUntil([&] { return mom()->getState() == MomGizmo::ASKING; }));
    update();
    EXPECT_EQ(mom()->getFlareCount(), 2u);
    EXPECT_EQ(flaresInScene(), 2);
    frame("asking");
    clickAt(listMiddle());
    ASSERT_TRUE(mom()->getList()->isOpen()) << underMouse();
    update(5);
    frame("list");
    // At most 200 updates, or 4 seconds. The window's own count must drop along with the objects
    // in the scene, so both are checked.
    EXPECT_TRUE(updateUntil([&] { return flaresInScene() == 0; }, 200));
    EXPECT_EQ(mom()->getFlareCount(), 0u);

    // An answer page.
    update(30);
    Tesk::DroplistItem* first = mom()->getList()->getItems().front();
    clickAt(first->getPosition());
    ASSERT_EQ(mom()->getState(), MomGizmo::THINKING);
    ASSERT_TRUE(updateUntil([&] { return mom()->getState() == MomGizmo::ANSWERING; }));
    update(40);
    frame("answer");

    // The mouse stays where the question was clicked, since a click turns the page without aiming
    // at anything. The bound of 20 pages ends the loop if the window never asks again, and the
    // assertion after it then fails.
    for (int page = 0; page < 20 && mom()->getState() != MomGizmo::ASKING; ++page) {
        input->click(0);
        update(40);
    }
    ASSERT_EQ(mom()->getState(), MomGizmo::ASKING);

    // The close button: MOM's theme fades out, the level's music comes back.
    sounds.log.clear();
    // The log was cleared just before, so the fades found below can come from nothing earlier than
    // this click.
    clickAt(mom()->getCloseButton()->getPosition());
    update(5);
    EXPECT_EQ(mom()->getScene(), nullptr);
    EXPECT_FALSE(zav->isInputDisabled());
    EXPECT_TRUE(sounds.has("fadeOut SOUND_SCENE_MOM_MOMMUSIC"));
    EXPECT_TRUE(sounds.has("fadeIn SOUND_LEVEL_MOM_REVEILLEDNT loop"))
        << ::testing::PrintToString(sounds.log);
    EXPECT_EQ(env.countLogLines("ERROR"), 0) << env.logText();
}

// An answer that yields no page still brings the questions back, without a click; a list
// holding one question opens on a click like any other.
TEST_F(MomYardTest, AnAnswerWithoutAPageAndAListOfOne) {
    ASSERT_NO_FATAL_FAILURE(open());
    Tesk::DroplistGizmo* list = mom()->getList();
    // Replaces the entries in the list alone; the brain's own questions stay as they were, which
    // is why the first offer can be checked at the end.
    list->clearItems();
    list->addItem("MOM_NOSUCH_0", Tesk::UString("Anything?"),
                  env.getResourceManager()->getFont("FONT_OUTLINE_26"), 0.6f);
    clickAt(listMiddle());
    ASSERT_TRUE(list->isOpen()) << underMouse();
    update(30);
    // The 30 updates before this, 600 ms, are needed: a list that has only just opened ignores
    // clicks on its entries.
    clickAt(list->getItems().front()->getPosition());
    ASSERT_EQ(mom()->getState(), MomGizmo::THINKING);
    ASSERT_TRUE(updateUntil([&] { return mom()->getState() == MomGizmo::ANSWERING; }));
    // No click is sent while waiting, so the window has to return to its questions by itself
    // within 100 updates, or 2 seconds.
    EXPECT_TRUE(updateUntil([&] { return mom()->getState() == MomGizmo::ASKING; }, 100));
    EXPECT_EQ(list->getScene(), scene());
    EXPECT_EQ(firstOffered(), "MOM_WHOAREYOU_0");
    // The answer's text is looked up under the question's id with "A" added, and the missing text
    // is to be reported once, not on every frame.
    EXPECT_EQ(env.countLogLines("WARNING: MomBrain: no answer text \"MOM_NOSUCH_0A\""), 1);
}

TEST_F(MomYardTest, ChoosingAProfileMakesMomForget) {
    PlayerProfileFactory* profiles = PlayerProfileFactory::instance();
    env.setPersistenceLayer(&store);
    profiles->createProfile(0, "Ann");
    profiles->createProfile(1, "Bo");
    Tesk::ButtonGizmo::Params slot1 = {{"id", "1"}};
    WorldController world;
    // Slot 1 is chosen first so that the later choice of slot 0 is a real change of profile. It
    // also comes before the first mom() call, which makes the window on demand.
    world.messageReceived("selectprofile", nullptr, &slot1);
    EXPECT_FALSE(zav->hasMom()) << "choosing a profile does not make the window";

    // Asks the brain directly; the window need not be open for a question to be remembered.
    mom()->getBrain().ask(Tesk::UString("MOM_WHOAREYOU_0"));
    // Without this the last check would prove nothing, as it would also hold if the question had
    // never been remembered.
    ASSERT_NE(firstOffered(), "MOM_WHOAREYOU_0");
    Tesk::ButtonGizmo::Params slot0 = {{"id", "0"}};
    world.messageReceived("selectprofile", nullptr, &slot0);
    EXPECT_EQ(profiles->getSlot(profiles->getCurrentProfile()), 0);
    EXPECT_EQ(firstOffered(), "MOM_WHOAREYOU_0");
}

} // namespace
