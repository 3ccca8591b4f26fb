#pragma once
// The Linux implementation of the environment: SDL 1.2 window, events, timing and threads,
// the OpenGL renderer, SDL_mixer sound, up to four mice, the keyboard and the libcurl client.
//
// Life: construct (installs itself as Environment::instance), init (save folder "~/.Zorvale",
// log, configuration, screensaver inhibitor, SDL, save store, languages, resources, network,
// caption and icon, window, sound, mice, keyboard, 50 updates a second, Game::resize), run (the
// game's start-up steps, the loader thread, the fixed-step main loop, Game::quit), destroy
// (reverse order, the network interface last). Everything but log, getTime, isQuitting,
// pauseTime and resumeTime belongs to the main thread; the loader thread runs only Game::load.
//
// Outside input (configuration file, environment variables) is checked at run time: a bad
// value falls back to its default. Numbers are never formatted or read through the user's
// locale: only the message category is taken from it, to choose the language.
#include "engine/core/Environment.h"
#include "engine/platform/SaveFolderLock.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>

union SDL_Event;
struct SDL_semaphore;
struct SDL_Thread;

namespace Tesk {

class InhibitGnomeScreensaver;
class Keyboard;
class LinuxGraphics;
class LinuxManyMouse;
class LinuxNetworkInterface;
class LinuxResourceLoader;
class LinuxSoundPlayer;
class LinuxStorage;
class Mouse;
class QuitSignalWatcher;
class SaveWriteGate;

class LinuxEnvironment : public Environment {
public:
    static constexpr int MAX_TICKS_PER_FRAME = 15;
    // A configuration file larger than this is refused unread: it is outside input, and every
    // real one is a few hundred bytes.
    static constexpr size_t MAX_CONFIG_BYTES = size_t(1) << 20;

    LinuxEnvironment();
    ~LinuxEnvironment() override;

    // False, before anything of the save folder is touched, when another copy of the game may
    // be using it, and false when SDL cannot start (no display); getStartProblem says why, for
    // the player. destroy() then releases what was taken.
    bool init(Game* game, int width, int height, const char* title,
              const unsigned char* dataKey) override;
    void destroy() override;
    void run() override;
    void quit() override { mQuitting.store(true); }
    // Also true from the moment a quit signal comes, before the main loop takes it: the loader
    // stops at its next step even while the main thread is held elsewhere.
    bool isQuitting() override;
    void setFreeCameraMode(bool enabled) override { mFreeCamera = enabled; }
    bool isFreeCameraMode() override { return mFreeCamera; }

    // On the main thread: the counted pause of the game clock; while paused the loop neither
    // ticks nor draws. On any other thread (the loader's level loading): only counted, per
    // thread, so pairs are still checked, but the main loop goes on ticking and drawing.
    void pauseTime() override;
    void resumeTime() override;
    int getUpdatesPerSecond() override { return mUpdatesPerSecond; }
    void setUpdatesPerSecond(int updatesPerSecond) override;
    void sleep(unsigned int milliseconds) override;

    Graphics* getGraphics() override;
    TriStrip* createTriStrip(int vertexCount) override;
    Mouse* getMouse(int mouseId) override;
    Mouse* getPrimaryMouse() override { return mMice[0].get(); }
    Keyboard* getKeyboard(int i) override;
    void setCursorVisible(bool visible) override;

    ResourceManager* getResourceManager() override { return mResourceManager.get(); }
    PersistenceLayer* getPersistenceLayer() override { return mPersistenceLayer.get(); }
    NetworkInterface* getNetworkInterface() override;
    SoundPlayer* getSoundPlayer() override;

    void setMute(bool mute) override;
    bool isMuted() override;
    std::string getHardwareId() override;
    const unsigned char* getEncryptionKey() override { return mDataKey; }
    bool isFullScreen() override;
    void toggleFullScreen() override;
    void enableFullScreenToggle() override;
    void disableFullScreenToggle() override { ++mFullScreenToggleDisableCount; }
    Storage* getStorage() override;
    int getUiInset() override;

    // Configuration parameters (false and the output untouched when absent). getIntParam reads
    // a decimal integer as strtol does, saturating instead of overflowing.
    bool getStringParam(const char* name, std::string& value) const;
    bool getIntParam(const char* name, int& value) const;

    // The primary and secondary language from the `language` list ("auto" picks the message
    // locale's language among en, de, es, fr, it, nl, else en). `localeName` may be null.
    static void chooseLanguages(const std::string& list, const char* localeName,
                                std::string& primary, std::string& secondary);

    // One SDL event as the main loop handles it (public so tests can feed events directly).
    void handleEvent(const SDL_Event& event);

    const std::string& getSaveFolder() const { return mSaveFolder; }
    // Why the last init returned false: one sentence for the player at the terminal.
    const std::string& getStartProblem() const { return mStartProblem; }
    const std::string& getPrimaryLanguage() const { return mPrimaryLanguage; }
    const std::string& getSecondaryLanguage() const { return mSecondaryLanguage; }
    bool isManyMouse() const { return mManyMouse; }
    // The multi-mouse kit that init uses when the configuration asks for it (tests hand in one
    // over recorded devices); the environment owns it from then on. Set before init.
    void setManyMouseKit(LinuxManyMouse* kit);
    // Adds the parameters and environment variables of a configuration text (config.txt's
    // contents, outside input); init calls it, the fuzz harness feeds it directly.
    void parseConfig(const std::string& text);

private:
    // The steps of init, in their order.
    void resetState();
    // False when the save folder's lock cannot be taken (mStartProblem says why).
    bool loadConfig();
    // False when SDL cannot start (mStartProblem says why).
    bool startSdl();
    // False when a quit signal came first (the store is then never made).
    bool startSaveStore();
    void startLanguages();
    void startResources();
    void openWindow(const char* title, int width, int height);
    void startSound();
    void startInput();

    void setWindowIcon();
    void handleKeyEvent(const SDL_Event& event);
    void handleMouseEvent(const SDL_Event& event);
    void handleMouseMotion(const SDL_Event& event);
    void handleMouseButtonDown(const SDL_Event& event);
    void handleMouseButtonUp(const SDL_Event& event);
    void pollManyMouse();
    bool update();
    void draw();
    void updateStats();
    static int loaderThread(void* game);
    bool onMainThread() const;

    bool mInitialized = false;
    // The thread that ran init: the one whose loop pauseTime stops.
    std::thread::id mMainThread;
    std::atomic<bool> mQuitting{false};
    bool mFreeCamera = false;
    const unsigned char* mDataKey = nullptr;
    FILE* mLogStream = nullptr;
    std::string mSaveFolder;
    std::string mStartProblem;
    std::string mPrimaryLanguage;
    std::string mSecondaryLanguage;

    // The subsystems, made by init and released by destroy in a fixed order.
    std::unique_ptr<LinuxStorage> mStorage;
    std::unique_ptr<InhibitGnomeScreensaver> mInhibitor;
    // Held from the configuration's load to the environment's end: one copy per save folder.
    std::unique_ptr<SaveFolderLock> mSaveFolderLock;
    std::unique_ptr<PersistenceLayer> mPersistenceLayer;
    std::unique_ptr<LinuxResourceLoader> mResourceLoader;
    std::unique_ptr<ResourceManager> mResourceManager;
    std::unique_ptr<LinuxNetworkInterface> mNetwork;
    std::unique_ptr<LinuxGraphics> mGraphics;
    std::unique_ptr<LinuxSoundPlayer> mSoundPlayer;
    std::unique_ptr<Mouse> mMice[NUM_MICE];
    std::unique_ptr<Keyboard> mKeyboard;
    std::unique_ptr<LinuxManyMouse> mManyMouseKit;
    bool mManyMouse = false;
    bool mSdlStarted = false;
    // Every write of the save store passes it; the quit watcher closes it (both outlive the
    // store: made first by init, released last by destroy).
    std::unique_ptr<SaveWriteGate> mSaveWriteGate;
    std::unique_ptr<QuitSignalWatcher> mQuitWatcher;

    std::map<std::string, std::string> mParams;
    float mRememberedVolume = 0.0f;
    int mFullScreenToggleDisableCount = 0;

    // Main loop and clock.
    bool mWindowActive = true;
    bool mMouseFocus = true;
    bool mInputFocus = true;
    uint32_t mPauseStart = 0;
    int mPauseCount = 0;
    int mUpdatesPerSecond = 0;
    int mTickLength = 0;
    uint32_t mTicksRun = 0;
    uint32_t mTicksAtLastFrame = 0;
    int64_t mLastFrameUpdateTime = -1;
    int mStatFrames = 0;
    int mStatTicks = 0;
    uint32_t mStatPeriodStart = 0;
    long mLastCpuTime = 0;
    SDL_semaphore* mLoaderSem = nullptr;
    SDL_Thread* mLoaderThread = nullptr;
};

} // namespace Tesk
