// Zav: construction, the start-up steps the environment calls (init, system creation, loading
// on the loader thread, load completion), quit and the destruction of the game's singletons.
#include "engine/lib/LogLine.h"
#include "game/flow/Zav.h"

#include <ode/ode.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/DataKey.h"
#include "engine/core/Environment.h"
#include "engine/core/Graphics.h"
#include "engine/core/Keyboard.h"
#include "engine/core/Mouse.h"
#include "engine/core/PersistenceLayer.h"
#include "engine/core/ResourceManager.h"
#include "engine/lib/Messenger.h"
#include "engine/lib/TeskAssert.h"
#include "engine/scene/Scene.h"
#include "game/balls/BallFactory.h"
#include "game/balls/NolpBall.h"
#include "game/balls/RendererFactory.h"
#include "game/core/CursorHider.h"
#include "game/core/MaterialFactory.h"
#include "game/core/MusicPreparer.h"
#include "game/core/Story.h"
#include "game/effects/AnimationFactory.h"
#include "game/effects/EffectsFactory.h"
#include "game/effects/Movie.h"
#include "game/effects/MovieFactory.h"
#include "game/flow/Controller.h"
#include "game/flow/GameScreenDialogs.h"
#include "game/flow/Model.h"
#include "game/flow/MomGizmo.h"
#include "game/flow/ZavRenderer.h"
#include "game/levels/LevelFactory.h"
#include "game/levels/LevelLoader.h"
#include "game/levels/LevelModel.h"
#include "game/levels/NukeGizmo.h"
#include "game/levels/SceneFactory.h"
#include "game/meta/IslandFactory.h"
#include "game/meta/OnlineStatsClient.h"
#include "game/meta/PlayerProfile.h"
#include "game/meta/PlayerProfileFactory.h"

namespace {

// Kept loaded for the whole run unless a level is played straight from the command line.
const char* const kPreloadedMovies[] = {
    "levelinfotransition_in",
    "levelinfotransition_main",
    "levelinfotransition_out",
    "nolpTransition_in",
    "nolpTransition_loop",
    "nolpTransition_out",
    "levelFadeOut",
    "signpostDlg_in",
    "signpostDlg_loop",
    "signpostDlg_flipin",
    "signpostDlg_flipout",
    "signpostDlg_out",
    "signpostDlgIsh_in",
    "signpostDlgIsh_loop",
    "signpostDlgIsh_flipin",
    "signpostDlgIsh_flipout",
    "signpostDlgIsh_out",
    "eol_1_in",
    "eol_2_fillwait",
    "eol_2.5_statsin",
    "eol_3_handleup",
    "eol_4_waitclick",
    "eol_5_handlepull",
    "eol_6_travel",
    "eol_7_islandin",
    "brastelLogo",
    "MomTextSwap_displayloop",
    "MomTextSwap_swap",
};

const char* const kPreloadedAnimations[] = {
    "level_name_popup", "closer",         "ball_counter",     "ball_counter_ocd",
    "discovery",        "island_name_in", "island_name_loop", "island_name_out",
};

// How often the loader, waiting for the loading screen to fade, looks whether the game quits.
const int QUIT_CHECK_MS = 50;

} // namespace

// The constructor runs before the environment exists: nothing here may reach it.
Zav::Zav()
    : mModel(nullptr), mController(nullptr), mDebugDrawLevel(0), mGameClock(0.0f), mTimeScale(1.0f),
      mPendingTicks(0.0f), mLoadStepClock(0.0f), mLastTowerHudRefresh(0.0f),
      mLastTowerStatsRequest(0.0f), mLastTowerSubmitTime(0.0f), mLastSubmittedHeight(0.0f),
      mStatsWindowStart(0.0f), mUpdateCount(0), mFrameCount(0), mTickCount(0), mRenderer(nullptr),
      mMuted(false), mStartLevel(nullptr), mStartFailed(false), mConnectPending(false),
      mConnectFailed(false), mListening(false), mOwnsMessenger(false) {
    // A messenger made by someone else (a test around the game) stays theirs.
    mOwnsMessenger = !TeskLib::Messenger::exists();
    if (mOwnsMessenger) {
        TeskLib::Messenger::create();
    }
    mOnlineStats = std::make_unique<OnlineStatsClient>(DEFAULT_STATS_HOST, VERSION);
    mOnlineStats->setReplyHook(
        [this](const std::string& operation, bool changed) { onStatsReply(operation, changed); });
    LevelLoader::setNukeMaker([]() -> Tesk::SceneObject* { return new NukeGizmo("nukegizmo"); });
    mModel = new Model();
    mController = new Controller(mModel);
    Model::Hooks hooks;
    hooks.stateChanged = [this]() { onStateChanged(); };
    hooks.setInputEnabled = [this](bool enabled) {
        if (enabled) {
            mController->enableInput();
        } else {
            mController->disableInput();
        }
    };
    mModel->setHooks(hooks);
    mModel->setDialogs(std::make_unique<GameScreenDialogs>(mModel));
}

MomGizmo* Zav::getMom() {
    if (mMom == nullptr) {
        Controller* controller = mController;
        mMom = std::make_unique<MomGizmo>("theMOM", *mModel, [controller](bool enabled) {
            if (enabled) {
                controller->enableInput();
            } else {
                controller->disableInput();
            }
        });
    }
    return mMom.get();
}

Zav::~Zav() {
    LevelLoader::setNukeMaker(nullptr);
    // The devices outlive the game; they must not call a deleted controller.
    if (mListening && Tesk::Environment::exists()) {
        Tesk::Environment* env = Tesk::Environment::instance();
        for (int i = 0; i < Tesk::Environment::NUM_MICE; ++i) {
            if (Tesk::Mouse* mouse = env->getMouse(i)) {
                mouse->removeListener(mController);
            }
        }
        if (env->getNumKeyboards() > 0) {
            if (Tesk::Keyboard* keyboard = env->getKeyboard(0)) {
                keyboard->removeListener(mController);
            }
        }
    }
    // MOM's window leaves its scene while the model and the controller still stand.
    if (mMom != nullptr && mMom->getScene() != nullptr) {
        mMom->getScene()->removeObject(mMom.get());
    }
    mMom.reset();
    // Steps still queued may reach the services while they are deleted.
    delete mModel;
    mModel = nullptr;
    delete mController;
    mController = nullptr;
    delete mRenderer;
    mRenderer = nullptr;
    for (Tesk::Scene* scene : mPreloadedScenes) {
        SceneFactory::instance()->releaseScene(scene);
    }
    mPreloadedScenes.clear();

    // Adds the play time and writes the save store.
    if (PlayerProfileFactory::exists()) {
        PlayerProfileFactory::destroy();
    }
    if (mOwnsMessenger) {
        TeskLib::Messenger::destroy();
    }
    LevelFactory::destroy();
    SceneFactory::destroy();
    BallFactory::destroy();
    if (RendererFactory::exists()) {
        RendererFactory::destroy();
    }
    MovieFactory::destroy();
    AnimationFactory::destroy();
    if (IslandFactory::exists()) {
        IslandFactory::destroy();
    }
    MaterialFactory::destroy();
    EffectsFactory::destroy();
}

void Zav::init() {
    Tesk::Environment* env = Tesk::Environment::instance();
    env->disableFullScreenToggle();
    Tesk::ResourceManager* resources = env->getResourceManager();
    const char* const manifest = "properties/resources.xml";
    const bool manifestRead = resources->parseResourceFile(manifest, env->getEncryptionKey());
    if (!manifestRead || !resources->hasMainStringTable()) {
        // Without the manifest or the texts no screen can be drawn: the run ends before the
        // first frame, through the environment's quit, so the shutdown stays the normal one.
        const char* missing = manifestRead ? Tesk::ResourceManager::mainStringTable() : manifest;
        TeskLib::logLine(
            "ERROR: Zav::init: the game data file \"%s\" is missing or damaged; the game "
            "cannot start\n",
            missing);
        std::fprintf(stderr,
                     "Zorvale cannot start: its data file \"%s\" is missing or damaged. "
                     "Reinstall the game.\n",
                     missing);
        mStartFailed = true;
        env->quit();
        return;
    }
    resources->loadResourceGroup("bootstrap");
    resources->loadResourceGroup("init");
    for (int i = 0; i < Tesk::Environment::NUM_MICE; ++i) {
        if (Tesk::Mouse* mouse = env->getMouse(i)) {
            mouse->setCursorVisible(false);
        }
    }
    env->setCursorVisible(false);
}

void Zav::drawSplash(Tesk::Graphics*) {
}

void Zav::initSystems() {
    Tesk::Environment* env = Tesk::Environment::instance();
    env->sleep(500);
    createFactories(true);
    mRenderer = new ZavRenderer();
    env->getGraphics()->setClearZ(0.0f);
    mLoadStepClock = getGameTime();
}

void Zav::createFactories(bool withPlayerFactories) {
    if (withPlayerFactories) {
        PlayerProfileFactory::create();
    }
    LevelFactory::create();
    SceneFactory::create();
    AnimationFactory::create();
    BallFactory::create();
    // The balls' renderers: every ball is made with one.
    RendererFactory::create();
    MovieFactory::create();
    if (withPlayerFactories) {
        IslandFactory::create();
    }
    MaterialFactory::create("properties/materials.xml");
    EffectsFactory::create("properties/fx.xml");
}

bool Zav::keepLoading() const {
    return !Tesk::Environment::instance()->isQuitting();
}

void Zav::load() {
    const LoadStepClock clock;
    // Levels made here get physics worlds: the physics library wants its data for this thread.
    dAllocateODEDataForThread(dAllocateMaskAll);
    Tesk::Environment* env = Tesk::Environment::instance();
    TeskLib::logLine("loading game (version %s)...\n", VERSION);
    env->getResourceManager()->loadResourceGroup("common");

    if (!keepLoading()) {
        return;
    }
    // The main thread reads the world level only after load completion.
    mModel->setWorldLevel(LevelFactory::instance()->loadLevel(Story::WORLD_MAP, false));
    if (mStartLevel == nullptr) {
        // Each cut-scene's group holds a picture or two: all of them are decoded ahead at once,
        // while this thread reads the cut-scenes in turn (a movie whose manifest failed has
        // said so already and is not asked for again). A quit asked meanwhile (the world map
        // alone may take seconds) stops before the next manifest, so that none is read and no
        // picture is handed to the decoding workers after it.
        std::vector<const char*> movies;
        std::vector<std::string> groups;
        for (const char* name : kPreloadedMovies) {
            if (!keepLoading()) {
                return;
            }
            const std::string group = MovieFactory::instance()->declareResources(name);
            if (!group.empty()) {
                movies.push_back(name);
                groups.push_back(group);
            }
        }
        if (!keepLoading()) {
            return;
        }
        Tesk::ResourceManager* resources = env->getResourceManager();
        resources->beginPrefetch(groups);
        struct EndPrefetch {
            Tesk::ResourceManager* resources;
            ~EndPrefetch() { resources->endPrefetch(); }
        } endPrefetch{resources};
        for (const char* name : movies) {
            if (!keepLoading()) {
                return;
            }
            // The reference outlives the copy: the cut-scene stays loaded for the whole run.
            if (MovieFactory::instance()->getMovie(name, nullptr) != nullptr) {
                MovieFactory::instance()->addRef(name);
            }
        }
    }
    for (const char* name : kPreloadedAnimations) {
        if (!keepLoading()) {
            return;
        }
        AnimationFactory::instance()->loadAnimation(name, nullptr, true);
    }
    if (!keepLoading()) {
        return;
    }
    delete BallFactory::instance()->createBall("TimeBug");
    if (!keepLoading()) {
        return;
    }
    mPreloadedScenes.push_back(SceneFactory::instance()->getScene("EOL", "res/scenes"));
    if (!keepLoading()) {
        return;
    }
    mRenderer->endLoading();
    // The main thread's updates fade the last lines and signal the end; the timeout only lets a
    // quit that stops those updates end the wait.
    while (!mRenderer->waitForEmptyLoadingScreen(QUIT_CHECK_MS)) {
        if (!keepLoading()) {
            return;
        }
    }
    TeskLib::logLine("loading game complete.\n");
}

void Zav::loadComplete() {
    Tesk::Environment* env = Tesk::Environment::instance();
    for (int i = 0; i < Tesk::Environment::NUM_MICE; ++i) {
        if (Tesk::Mouse* mouse = env->getMouse(i)) {
            mouse->addListener(mController);
        }
    }
    if (env->getNumKeyboards() > 0) {
        if (Tesk::Keyboard* keyboard = env->getKeyboard(0)) {
            keyboard->addListener(mController);
        }
    }
    mListening = true;
    mModel->initScenes();
    MomGizmo::dropPicturesUntilShown(*env->getResourceManager());
    if (mStartLevel != nullptr) {
        LevelModelPtr loaded = LevelFactory::instance()->loadLevel(mStartLevel, false);
        LevelModel* level = loaded.get();
        mModel->setNextLevel(std::move(loaded));
        // What the loading step does for a level it loads (a tower's corner texts laid out for
        // the screen, its nuke and its kept tower): a level named on the command line skips
        // that step. The kept tower goes only into the model's next level, so that comes first.
        LevelLoader::setUpLoadedLevel(mStartLevel, level, env->getUiInset());
        MusicPreparer::prepare(level);
        mModel->enqueueState(Model::LEVEL);
    } else {
        // The world map starts its music when it first shows; its decoding starts now.
        MusicPreparer::prepare(mModel->getWorldLevel());
        playIntro();
    }
    env->enableFullScreenToggle();
}

void Zav::playIntro() {
    mModel->enqueueState(Model::WORLD);
    mModel->enqueue(new CursorHider(true));
    mModel->enqueueMovie("brastelLogo", nullptr, false, false, true);
    // The mice come back before the closing transition, not after it: the world map already shows
    // while the dark blob shrinks away, and a click held off meanwhile only skipped the blob (its
    // release, heard once the mice were back, then merely lit the island under the pointer), so
    // a player's first click on an island was lost.
    mModel->enqueue(new CursorHider(false));
    mModel->enqueueMovie("nolpTransition_out", nullptr, false, false, true);
}

void Zav::quit() {
    if (isTolvLevel()) {
        saveTower();
    }
}

void Zav::saveTower() {
    LevelModel* level = mModel->getCurrentLevelModel();
    PlayerProfile* profile = getCurrentProfile();
    if (level == nullptr || profile == nullptr) {
        return;
    }
    const std::string text = level->toString();
    // An empty tower is not kept: the earned balls stay in the profile for the next visit.
    if (text.empty()) {
        return;
    }
    // A refused text (the setter says why) keeps the tower saved before: never the player's
    // tower replaced by less than a tower.
    if (!profile->setTowerText(text)) {
        TeskLib::logLine(
            "WARNING: Zav::saveTower: the tower of %d balls was not kept; the saved one stays\n",
            level->getBallCount());
        return;
    }
    profile->save();
    if (Tesk::PersistenceLayer* store = Tesk::Environment::instance()->getPersistenceLayer()) {
        store->save();
    }
}

void Zav::restoreTower(LevelServices* level) {
    if (level != nullptr && level == static_cast<LevelServices*>(mModel->getNextLevel())) {
        mModel->restoreTower();
    }
}

void Zav::endStartLevelRun() {
    Tesk::Environment::instance()->quit();
}
