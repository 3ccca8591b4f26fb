#pragma once
// Zav: the main game object. The environment drives it through Tesk::Game (start-up, the fixed
// updates, drawing, shutdown); the layers below reach it through GameServices, which it
// installs for its lifetime. It keeps the game clock, owns the game model (Model), the input
// controller (Controller) and the game renderer (ZavRenderer), and creates and destroys the
// game's factories.
//
// Life: instance() builds it on first use (the program builds it before the environment
// exists, so the constructor touches no environment: it makes the messenger, the model and the
// controller). The environment then calls init (manifest, "bootstrap" and "init" groups),
// initSystems (factories in a fixed order, then the renderer), load on the loader thread (the
// "common" group, the world map level, the preloads; it stops at the next step once a quit is
// asked), loadComplete (input listeners, the first script), the per-tick operations, and quit.
// destroy() tears everything down in the reverse roles: model, controller, renderer, preloaded
// scenes, then the factories in their destruction order.
//
// The game clock: game seconds = the stored clock + the ticks pending since the last fold /
// updates per second x time scale. Every update adds one pending tick; every change of the time
// scale folds the pending ticks into the stored clock first, so each stretch of ticks counts
// with the scale in force while it ran. At time scale 0 the clock stands still. The saved clocks
// mirror the undo points one for one: popping or dropping with none saved does nothing.
// The clock belongs to the main thread, whose updates move it while the loader thread loads:
// on the loader thread, for the whole load step, the game time reads as it stood when
// initSystems ended (so a level loaded there starts at the same time however fast the
// loading screen ticked).
//
// Threads: load runs on the loader thread and touches only the factories, the resource manager,
// the model's world level, the preloaded scene list and the loading screen's flags; everything
// else belongs to the main thread.
#include "engine/core/Game.h"
#include "engine/core/HttpResponseHandler.h"
#include "engine/lib/Singleton.h"
#include "game/core/GameServices.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace Tesk {
class PersistenceLayer;
class Scene;
class SceneObject;
} // namespace Tesk

class Controller;
class LevelController;
class IslandLevelMarker;
class LevelModel;
class PlayerProfile;
class Model;
class MomGizmo;
class ZavRenderer;
class OnlineStatsClient;

class Zav : public Tesk::Game,
            public Tesk::HttpResponseHandler,
            public GameServices,
            public TeskLib::Singleton<Zav> {
public:
    // The version text of the log and the online requests.
#if defined(ZV_32BIT)
    static constexpr const char* VERSION = "1.41linux";
#else
    static constexpr const char* VERSION = "1.41linux64";
#endif

    // The main game object: made by main before the environment, deleted after the run. It is
    // also the game's GameServices for its whole life.
    using TeskLib::Singleton<Zav>::create;
    using TeskLib::Singleton<Zav>::destroy;
    using TeskLib::Singleton<Zav>::instance;
    using TeskLib::Singleton<Zav>::exists;

    ~Zav() override;

    // --- GameServices ---
    float getGameTime() const override;
    float getRealTime() const override;
    float getTimeScale() const override {
        return mTimeScale;
    }
    bool isBallHovered(const NolpBall* ball) const override;
    LevelServices* getCurrentLevelModel() const override;
    int getControllingMouse() const override;
    void enqueue(TeskLib::Tickable* step) override;
    void addMoviePlayer(MoviePlayer* player) override;
    void removeMoviePlayer(MoviePlayer* player) override;
    int getState() const override;
    void setGameMenuAllowed(bool allowed) override;
    // Merges a fresh copy of the preloaded "EOL" scene into the current level's tank scene, lays
    // it out, lights the continue button and stops time bugs. Nothing (WARNING) without a tank
    // scene; nothing (ERROR) when the scene lacks a part the tank needs.
    void buildEolTank() override;
    // The level loader's tower set-up: the current profile's tower rebuilt into the level it
    // just put in the model's next-level slot (Model::restoreTower); any other level is left.
    void restoreTower(LevelServices* level) override;
    // Ball type "DrainedIsh" on "tolv3d", else "Drained" (LevelModel::seedTowerBase).
    void seedTowerBase(LevelServices* level) override;
    // The controller forgets the object as a hover object.
    void forgetObject(Tesk::SceneObject* object) override;
    int getUpdateCount() const override {
        return mTickCount;
    }
    bool isInputDisabled() const override;
    void disableInput() override;
    void enableInput() override;
    bool isHoverBlockedByDialog() const override;
    bool isScreenObjectOverBall(const TeskLib::Vector2& screenPoint) const override;
    void countMove() override;
    float getBaseZoom() const override;
    bool canUndo() const override;
    bool isUndoEffectRunning() const override;
    void startUndoEffect(TimeBug* bug) override;
    void beginUndoEffect() override;
    void endUndoEffect() override;
    void captureUndoPoint(int mouse) override;
    void discardUndoPoint(int mouse) override;
    void keepUndoPoint(int mouse, NolpBall* ball) override;
    // Forwarded to the level controller; nothing without one.
    void finishLevelByCriteria(EndCriteria* criteria, const std::string& levelName,
                               bool noCutscene) override;
    bool isWhistleUnlocked() const override;
    Tesk::Camera* getGameCamera() const override;
    // The balls goal of the current island's entry for that level (IslandModel::getLevel); -1
    // when no island is shown, the island has no such level or its entry sets no balls goal.
    int getOcdBallsGoal(const std::string& levelName) const override;
    // On the first island (isOnFirstIsland) with more than one mouse connected.
    bool isFirstCursorShared() const override;

    // --- the clock ---
    // Folds, then stores the scale.
    void setTimeScale(float scale) override;
    // Folds, then saves the clock (one entry per undo point).
    void pushGameTime();
    // Takes the last saved clock back; pending ticks are left as they are. Nothing when none.
    void popGameTime();
    // Forgets the last saved clock. Nothing when none.
    void dropGameTime();
    void clearGameTimes();
    int getSavedGameTimeCount() const {
        return static_cast<int>(mSavedClocks.size());
    }
    // Updates since start; never reset.
    int getTickCount() const {
        return mTickCount;
    }

    Model* getModel() const {
        return mModel;
    }
    // MOM's window, made on first use (the string tables must be loaded) and kept for the game.
    MomGizmo* getMom();
    bool hasMom() const {
        return mMom != nullptr;
    }
    Controller* getController() const {
        return mController;
    }
    ZavRenderer* getRenderer() const {
        return mRenderer;
    }
    int getDebugDrawLevel() const {
        return mDebugDrawLevel.load();
    }
    void setDebugDrawLevel(int level) override {
        mDebugDrawLevel.store(level);
    }

    // --- the level named on the command line ---
    // The pointer is kept, not copied: the program's argument lives as long as the process.
    void setStartLevel(const char* name) {
        mStartLevel = name;
    }
    const char* getStartLevel() const {
        return mStartLevel;
    }
    // The continue button of a level started from the command line: the run ends through the
    // environment's quit, so that the program's normal shutdown follows (sounds stopped,
    // profiles flushed) and the process exits with status 0.
    void endStartLevelRun();

    // True when init found the game's data unusable (resource manifest or main string table
    // missing): the run was ended before the first frame and the program exits with status 1.
    bool startFailed() const {
        return mStartFailed;
    }

    // --- start-up and shutdown (Tesk::Game) ---
    void init() override;
    void drawSplash(Tesk::Graphics* graphics) override;
    void initSystems() override;
    // The factories initSystems makes, in its order; without the players' factories (the
    // profiles and the islands), for a caller that makes those itself where it needs them.
    static void createFactories(bool withPlayerFactories);
    void load() override;
    void loadComplete() override;
    void quit() override;
    // The first script after loading: the world map, then the logo and transition cut-scenes. The
    // mice are off through the logo only: the map takes clicks while the transition uncovers it.
    void playIntro();
    // Stores the tower of the current level in the current profile and flushes the save store;
    // nothing without a tower or a profile. A text the profile refuses (WARNING) leaves the
    // saved tower as it was.
    void saveTower();

    // --- per tick (Tesk::Game) ---
    void update() override;
    void frameUpdate(float elapsed) override;
    void draw(Tesk::Graphics* graphics) override;
    void resize(int oldWidth, int oldHeight, int newWidth, int newHeight) override;
    void fullScreenToggled(bool windowed) override;
    void mouseConnected(int mouseId) override;
    void mouseDisconnected(int mouseId) override;
    void mute() override;
    void unmute() override;

    // --- Tesk::HttpResponseHandler ---
    // Hands every statistics reply to the online statistics client.
    void handleResponse(Tesk::HttpRequest* request, Tesk::HttpResponse* response) override;

    // --- online statistics (the requests carry the client as their handler) ---
    // The service host until the configuration names another ("statshost").
    static constexpr const char* DEFAULT_STATS_HOST = "stats.zorvale.invalid";
    OnlineStatsClient* getOnlineStats() const {
        return mOnlineStats.get();
    }
    void connectOnline();
    // The Connect button (after the profile's online flag is set): the tower screen's texts
    // refreshed on a tower level, connectOnline, and an undo overlay without a time bug.
    void doConnect();
    void submitLevelStats(const std::string& levelId, int balls, int moves, int seconds);
    // --- the tower screen (ZavTower.cpp) ---
    // On a tower level with a player key: the tower's height to the service, at most once per
    // 30 s and only after a change of 1 m unless forced.
    void submitTowerStat(bool force) override;
    // With a player key: the other players' towers, which come back as clouds.
    void requestTowerStats();
    // On a tower level: connect button, connection line, name, height, ball and rank labels,
    // and the player's own cloud.
    void updateTowerHud() override;
    // The statistics client's word after each reply: on a tower level, new records become
    // clouds, a new rank goes to the "rank" label, and the texts are refreshed.
    void onStatsReply(const std::string& operation, bool changed);
    // Turns the last GetTolvStats records into clouds of the current tower level's scene.
    void applyTowerStats();
    // At most TOP_CLOUDS other players' clouds: the oldest by time text are let go.
    void keepTopClouds();
    static constexpr size_t TOP_CLOUDS = 10;
    // Balls of the level (and strands that carry one), balls in the tower (with an enabled
    // strand), the top tower ball's height (0 without) and the widest span between two.
    void getTowerMetrics(int* totalBalls, int* towerBalls, float* height, float* span) const;
    // The level scene's "nukegizmo": opens (with more than two balls in the level) or closes
    // its cover; nothing without one.
    void openNukeCover();
    void closeNukeCover();
    // On a tower level: the tower's base is rebuilt (every strand goes), the blast is added to
    // the level's scene and the nuke's cover closes.
    void nukeTower();
    // The country code the service last reported (saved data), or "".
    std::string getCountryCode() const;

    // --- services of the game flow ---
    // Ctrl+M: flips the mute state and hands it to the environment.
    void toggleMute();
    bool isMuted() const {
        return mMuted;
    }
    // The fps/ups line of the last 5 s of environment time, at the first update after them.
    void reportFps();
    // Tells the player in the game, once per kind, when progress cannot be kept (the saves were
    // damaged, or cannot be written), once per record when a player's record does not read, and
    // offers saves that do not match their digests (put back by hand?) on the world map: a popup
    // on the screen shown, one at a time, never while loading.
    void tellSaveProblems();
    // The question about saves put back by hand, with what each answer keeps.
    void tellSavePutBack(Tesk::PersistenceLayer& store);
    int getConnectedMouseCount() const;
    // For mice 0 to 3: unless buttonsOnly, enables or disables the mouse; always its buttons.
    void setMiceEnabled(bool enabled, bool buttonsOnly);
    // The cut-scene mapping of the 1095 by 600 design area onto the virtual screen.
    void getScreenMapping(float* scale, float* xOffset, float* yOffset) const;
    // After every change of the model's state: menus closed, input reset, picking switched
    // for the new screen.
    void onStateChanged();
    // Escape: by state, the in-game menu's toggle or the island map's zoom-out.
    void onBackKey();
    // The current level is one of the tower levels ("tolv", "tolvd", "tolv3d").
    bool isTolvLevel() const;
    // Fits the end-of-level tank of the current level to the screen (walls, floor, an empty
    // tank of liquid, flush point, buttons); nothing before the tank is built.
    void layoutEolTank();

    // --- islands and the current profile ---
    // Null without a profile factory or a current profile.
    PlayerProfile* getCurrentProfile() const;
    // The chapter number (1-based): the last island whose first level is unlocked, plus 1.
    int getChapter() const override;
    // The entry of the level in the first island that has it, else null.
    IslandLevelMarker* getIslandLevel(const std::string& levelId) const;
    // The island map shows the first island (its first level is the first island's first).
    bool isOnFirstIsland() const;
    // --- GameServices: sign posts ---
    bool canOpenSignPost() const override;
    bool useAlternateSignStyle(const std::string& levelName) const override;
    void enqueueMovie(const std::string& name,
                      const std::map<std::string, Tesk::UString>* substitutions, bool realClock,
                      bool lazy, bool skippable) override;
    void enqueueMovieWith(const std::string& name,
                          const std::map<std::string, Tesk::UString>* substitutions, bool loop,
                          TeskLib::Tickable* step, bool realClock) override;

private:
    friend class TeskLib::Singleton<Zav>;

    Zav();
    Zav(const Zav&) = delete;
    Zav& operator=(const Zav&) = delete;

    void fold();
    // For its life, the thread that made it reads the game time as mLoadStepClock.
    struct LoadStepClock {
        LoadStepClock();
        ~LoadStepClock();
        LoadStepClock(const LoadStepClock&) = delete;
        LoadStepClock& operator=(const LoadStepClock&) = delete;
    };
    // The loader thread's steps after the first: false once a quit has been asked.
    bool keepLoading() const;

    // Declaration order is the order of the data the game flow documents.
    Model* mModel;
    Controller* mController;
    // Set by level loads, which may run on the loader thread; read by the renderer.
    std::atomic<int> mDebugDrawLevel;
    float mGameClock;
    std::vector<float> mSavedClocks;
    float mTimeScale;
    float mPendingTicks;
    // The game time at the end of initSystems, which the load step reads: written before the
    // loader thread starts, never while it runs.
    float mLoadStepClock;
    float mLastTowerHudRefresh;
    float mLastTowerStatsRequest;
    float mLastTowerSubmitTime;
    float mLastSubmittedHeight;
    float mStatsWindowStart;
    int mUpdateCount;
    int mFrameCount;
    int mTickCount;
    ZavRenderer* mRenderer;
    bool mMuted;
    const char* mStartLevel;
    bool mStartFailed;
    bool mConnectPending;
    bool mConnectFailed;
    // The controller listens to the devices (from load completion on).
    bool mListening;
    bool mOwnsMessenger;
    std::vector<Tesk::Scene*> mPreloadedScenes;
    std::unique_ptr<OnlineStatsClient> mOnlineStats;
    std::unique_ptr<MomGizmo> mMom;
};
