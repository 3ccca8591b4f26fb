// LinuxEnvironment: construction, start-up in named steps, shutdown, the services and the
// hardware id. The configuration, the main loop and the event translation have their own files.
#include "engine/platform/LinuxEnvironment.h"

#include "engine/core/Game.h"
#include "engine/core/Image.h"
#include "engine/core/Keyboard.h"
#include "engine/core/Md5.h"
#include "engine/core/Mouse.h"
#include "engine/core/ResourceManager.h"
#include "engine/lib/LogLine.h"
#include "engine/lib/TeskAssert.h"
#include "engine/platform/InhibitGnomeScreensaver.h"
#include "engine/platform/LinuxGraphics.h"
#include "engine/platform/LinuxImage.h"
#include "engine/platform/LinuxManyMouse.h"
#include "engine/platform/LinuxNetworkInterface.h"
#include "engine/platform/LinuxPersistenceLayer.h"
#include "engine/platform/LinuxResourceLoader.h"
#include "engine/platform/LinuxSoundPlayer.h"
#include "engine/platform/LinuxStorage.h"
#include "engine/platform/LinuxTriStrip.h"
#include "engine/platform/ProcessMemory.h"
#include "engine/platform/QuitSignalWatcher.h"
#include "engine/platform/SaveWriteGate.h"
#include "engine/platform/ToHex.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace Tesk {

namespace {

// The fixed text in front of the hardware address in the hardware id's digest.
const char kHardwareIdPrefix[] = "ZvHwKey1";

} // namespace

LinuxEnvironment::LinuxEnvironment() {
    setInstance(this);
}

LinuxEnvironment::~LinuxEnvironment() {
    if (mInitialized) {
        destroy();
    }
}

void LinuxEnvironment::setManyMouseKit(LinuxManyMouse* kit) {
    if (kit != mManyMouseKit.get()) {
        mManyMouseKit.reset(kit);
    }
}

// ---------------------------------------------------------------------------------------------
// Start-up and shutdown

bool LinuxEnvironment::init(Game* game, int width, int height, const char* title,
                            const unsigned char* dataKey) {
    if (mInitialized) {
        destroy();
    }
    std::srand(static_cast<unsigned int>(getpid()));
    resetState();

    // Every thread started from here on (SDL's, the renderer's, the loader, the network
    // worker) is born with the quit signals blocked; the watcher takes them.
    mSaveWriteGate.reset(new SaveWriteGate());
    mQuitWatcher.reset(new QuitSignalWatcher(*mSaveWriteGate));

    mStorage.reset(new LinuxStorage());
    mStartProblem.clear();
    if (!loadConfig()) {
        return false;
    }
    mInhibitor.reset(new InhibitGnomeScreensaver("Zorvale", "running"));
    mQuitWatcher->setChildToStop(mInhibitor->getChildPid());
    if (!startSdl()) {
        return false;
    }

    Environment::init(game, width, height, title, dataKey);
    if (!keepFreedMemoryInProcess()) {
        TeskLib::logLine(
            "WARNING: LinuxEnvironment::init: the C library refused a heap setting; freed memory "
            "goes back to the system (undo points take longer)\n");
    }
    installXmlFileHooks();
    mDataKey = dataKey;
    if (!startSaveStore()) {
        return false;
    }
    startLanguages();
    startResources();
    mNetwork.reset(new LinuxNetworkInterface());
    openWindow(title, width, height);
    startSound();
    startInput();

    setUpdatesPerSecond(50);
    // A quit signal that came during start-up waits in the watcher for the main loop's first
    // pass.
    if (mGame != nullptr) {
        mGame->resize(width, height, mGraphics->getWidth(), mGraphics->getHeight());
    }
    return true;
}

void LinuxEnvironment::resetState() {
    mInitialized = true;
    mMainThread = std::this_thread::get_id();
    mQuitting.store(false);
    setElapsedMilliseconds(0);
    mPauseCount = 0;
    mPauseStart = 0;
    mUpdatesPerSecond = 0;
    mTickLength = 0;
    mTicksRun = 0;
    mTicksAtLastFrame = 0;
    mLastFrameUpdateTime = -1;
    mStatFrames = 0;
    mStatTicks = 0;
    mStatPeriodStart = 0;
    mWindowActive = true;
    mMouseFocus = true;
    mInputFocus = true;
    mLogStream = stderr;
    setLogFile(stderr);
}

bool LinuxEnvironment::startSdl() {
    const char* audioDriver = std::getenv("SDL_AUDIODRIVER");
    if (audioDriver != nullptr && compareIgnoreCase(audioDriver, "auto") == 0) {
        unsetenv("SDL_AUDIODRIVER");
    }
    // Without X, SDL falls back to any other video driver it was built with; the text-mode ones
    // take the terminal over (alternate screen, hidden cursor) and leave it so when the GL window
    // then fails. Only X is tried unless the player names a driver.
    const char* videoDriver = std::getenv("SDL_VIDEODRIVER");
    if (videoDriver == nullptr || *videoDriver == '\0') {
        setenv("SDL_VIDEODRIVER", "x11", 1);
    }
    // No timer subsystem: the game uses no SDL timer (SDL_GetTicks and SDL_Delay work without
    // it), and SDL 1.2's timer thread would wake every millisecond for the whole run.
    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        const std::string error = SDL_GetError();
        const char* display = std::getenv("DISPLAY");
        const std::string reason =
            display == nullptr || *display == '\0'
                ? std::string("no X display (DISPLAY is not set)")
                : "cannot use the X display \"" + std::string(display) + "\"";
        TeskLib::logLine("ERROR: SDL_Init() failed: %s: %s\n", reason.c_str(), error.c_str());
        // The log may be a file: the program puts this before the player at the terminal. The
        // process is not ended here: main unwinds, so the save folder's lock and the log are
        // released as on any other refusal.
        mStartProblem = "cannot open a window: " + reason + " (" + error + ")";
        SDL_Quit();
        return false;
    }
    // A machine without a sound device still plays, silently (the sound player logs that it has
    // no mixer).
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) {
        TeskLib::logLine("WARNING: SDL_InitSubSystem(audio) failed, no sound: %s\n",
                         SDL_GetError());
    }
    mSdlStarted = true;
    SDL_EnableKeyRepeat(500, 30);
    SDL_EnableUNICODE(1);
    return true;
}

bool LinuxEnvironment::startSaveStore() {
    // The store's load may set a damaged file aside: a write like any other, so it passes the
    // gate. A quit signal that came before it leaves the folder as it is.
    const SaveWriteGate::Scope writing(mSaveWriteGate.get());
    if (!writing.allowed()) {
        TeskLib::logLine("Quit requested.\n");
        mStartProblem = "the start was stopped by a quit signal; nothing was saved";
        return false;
    }
    std::unique_ptr<LinuxPersistenceLayer> store(new LinuxPersistenceLayer(mSaveFolder, mDataKey));
    store->setWriteGate(mSaveWriteGate.get());
    mPersistenceLayer = std::move(store);
    return true;
}

bool LinuxEnvironment::isQuitting() {
    return mQuitting.load() || (mQuitWatcher != nullptr && mQuitWatcher->hasQuitSignal());
}

void LinuxEnvironment::startLanguages() {
    std::string languages;
    if (!getStringParam("language", languages) || languages.empty()) {
        languages = "auto";
    }
    // Only the message category follows the user's locale: numbers keep reading and writing
    // with "." everywhere (data files, tower text, HTTP forms).
    const char* localeName = std::setlocale(LC_MESSAGES, "");
    chooseLanguages(languages, localeName, mPrimaryLanguage, mSecondaryLanguage);
    if (!mPrimaryLanguage.empty()) {
        TeskLib::logLine("Primary language: %s\n", mPrimaryLanguage.c_str());
    }
    if (!mSecondaryLanguage.empty()) {
        TeskLib::logLine("Secondary language: %s\n", mSecondaryLanguage.c_str());
    }
}

void LinuxEnvironment::startResources() {
    mResourceLoader.reset(new LinuxResourceLoader(mPrimaryLanguage, mSecondaryLanguage));
    mResourceManager.reset(
        new ResourceManager(mResourceLoader.get(), mDataKey, mPrimaryLanguage, mSecondaryLanguage));
}

void LinuxEnvironment::openWindow(const char* title, int width, int height) {
    SDL_WM_SetCaption(title != nullptr ? title : "", title != nullptr ? title : "");
    setWindowIcon();

    int screenWidth = 0;
    int screenHeight = 0;
    getIntParam("screen_width", screenWidth);
    getIntParam("screen_height", screenHeight);
    if (screenWidth < 200 || screenHeight < 150) {
        screenWidth = width;
        screenHeight = height;
    }
    std::string fullScreen;
    getStringParam("fullscreen", fullScreen);
    const bool windowed = fullScreen == "false";
    int colorDepth = -1;
    getIntParam("color_depth", colorDepth);
    if (colorDepth < 0) {
        colorDepth = 0;
    }
    mGraphics.reset(new LinuxGraphics(screenWidth, screenHeight, windowed, colorDepth));
    mFullScreenToggleDisableCount = 0;
}

void LinuxEnvironment::startSound() {
    int channels = 0;
    int bufferSize = 0;
    getIntParam("sound_num_channels", channels);
    getIntParam("sound_buffer_size", bufferSize);
    if (channels < 1) {
        channels = 16;
    }
    if (bufferSize < 1) {
        bufferSize = 2048;
    }
    mSoundPlayer.reset(new LinuxSoundPlayer(channels, bufferSize));
    mRememberedVolume = 0.0f;
    std::string mute;
    if (getStringParam("sound_mute", mute) && mute == "true") {
        setMute(true);
    }
}

void LinuxEnvironment::startInput() {
    std::string manyMouse;
    mManyMouse = getStringParam("manymouse", manyMouse) && manyMouse == "true";
    for (int i = 0; i < NUM_MICE; ++i) {
        mMice[i].reset(new Mouse(i));
        mMice[i]->setConnected(false);
    }
    if (mManyMouse) {
        if (mManyMouseKit == nullptr) {
            mManyMouseKit.reset(new LinuxManyMouse());
        }
        const int found = mManyMouseKit->init();
        if (found < 1) {
            TeskLib::logLine(
                "ManyMouse didn't detect any mice; falling back to SDL mouse input.\n");
            mManyMouse = false;
            mManyMouseKit.reset();
            mMice[0]->setConnected(true);
        } else {
            const int connected = std::min(found, NUM_MICE);
            for (int i = 0; i < connected; ++i) {
                mMice[i]->setConnected(true);
            }
            TeskLib::logLine("Connected %d mouse devices.\n", connected);
        }
    } else {
        mMice[0]->setConnected(true);
    }
    mKeyboard.reset(new Keyboard());
    mKeyboard->setConnected(true);
}

void LinuxEnvironment::destroy() {
    TESK_ASSERT(mInitialized);
    if (!mInitialized) {
        return;
    }
    mInitialized = false;

    if (mQuitWatcher != nullptr) {
        mQuitWatcher->setChildToStop(-1);
    }
    mInhibitor.reset();
    if (mManyMouse) {
        mManyMouseKit->quit();
    }
    mManyMouseKit.reset();
    mManyMouse = false;
    mResourceManager.reset();
    for (std::unique_ptr<Mouse>& mouse : mMice) {
        mouse.reset();
    }
    mKeyboard.reset();
    mStorage.reset();
    mSoundPlayer.reset();
    mGraphics.reset();
    mResourceLoader.reset();
    mPersistenceLayer.reset();
    mParams.clear();

    if (mQuitWatcher != nullptr) {
        mQuitWatcher->logClosing();
    }
    setLogFile(nullptr); // closes the log file; standard streams stay open
    mLogStream = nullptr;
    if (mSdlStarted) {
        SDL_Quit();
        mSdlStarted = false;
    }
    // Last: its worker may still log while it stops (into no stream by now).
    mNetwork.reset();
    // The other threads have stopped: the quit signals go back to what they were.
    mQuitWatcher.reset();
    mSaveWriteGate.reset();
    Environment::destroy();
}

void LinuxEnvironment::setWindowIcon() {
    Image* image = mResourceManager->getImageByPath("icons/128x128");
    if (image == nullptr) {
        return;
    }
    LinuxImage* icon = dynamic_cast<LinuxImage*>(image);
    if (icon != nullptr && icon->getPixels() != nullptr) {
        // The window manager shows the icon without blending: hard edges look better.
        icon->applyAlphaThreshold(192);
        if (SDL_Surface* surface = icon->createSurface()) {
            SDL_WM_SetIcon(surface, nullptr);
            SDL_FreeSurface(surface);
        }
    }
    image->release();
}

std::string LinuxEnvironment::getHardwareId() {
    const std::string zeros(32, '0');
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        return zeros;
    }
    ifreq request;
    std::memset(&request, 0, sizeof request);
    std::strncpy(request.ifr_name, "eth0", IFNAMSIZ - 1);
    const int result = ioctl(fd, SIOCGIFHWADDR, &request);
    close(fd);
    if (result < 0) {
        return zeros;
    }
    Md5State state;
    md5Init(&state);
    md5Append(&state, reinterpret_cast<const uint8_t*>(kHardwareIdPrefix), 8);
    md5Append(&state, reinterpret_cast<const uint8_t*>(request.ifr_hwaddr.sa_data), 6);
    uint8_t digest[kMd5DigestSize];
    md5Finish(&state, digest);
    const std::string id = toHex(digest, sizeof digest);
    TeskLib::logLine("Hardware ID: %s\n", id.c_str());
    return id;
}

// ---------------------------------------------------------------------------------------------
// Services

Graphics* LinuxEnvironment::getGraphics() {
    return mGraphics.get();
}

TriStrip* LinuxEnvironment::createTriStrip(int vertexCount) {
    return new LinuxTriStrip(vertexCount);
}

Mouse* LinuxEnvironment::getMouse(int mouseId) {
    TESK_ASSERT(mouseId >= 0 && mouseId < 4);
    if (mouseId < 0 || mouseId >= NUM_MICE) {
        return nullptr;
    }
    return mMice[mouseId].get();
}

Keyboard* LinuxEnvironment::getKeyboard(int i) {
    TESK_ASSERT(i == 0);
    return i == 0 ? mKeyboard.get() : nullptr;
}

void LinuxEnvironment::setCursorVisible(bool visible) {
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

NetworkInterface* LinuxEnvironment::getNetworkInterface() {
    return mNetwork.get();
}

SoundPlayer* LinuxEnvironment::getSoundPlayer() {
    return mSoundPlayer.get();
}

Storage* LinuxEnvironment::getStorage() {
    return mStorage.get();
}

void LinuxEnvironment::setMute(bool mute) {
    if (mSoundPlayer == nullptr || mute == isMuted()) {
        return;
    }
    if (mute) {
        mRememberedVolume = mSoundPlayer->getMasterVolume();
        mSoundPlayer->setMasterVolume(0.0f);
    } else {
        mSoundPlayer->setMasterVolume(mRememberedVolume == 0.0f ? 1.0f : mRememberedVolume);
    }
}

bool LinuxEnvironment::isMuted() {
    return mSoundPlayer != nullptr && mSoundPlayer->getMasterVolume() == 0.0f;
}

bool LinuxEnvironment::isFullScreen() {
    return mGraphics != nullptr && !mGraphics->isWindowed();
}

void LinuxEnvironment::toggleFullScreen() {
    if (mFullScreenToggleDisableCount > 0 || mGraphics == nullptr) {
        return;
    }
    const bool windowed = mGraphics->isWindowed();
    TeskLib::logLine("Changing display to %s mode...\n", windowed ? "full screen" : "windowed");
    mGraphics->setWindowed(!windowed);
    if (mGame != nullptr) {
        mGame->fullScreenToggled(!windowed);
    }
}

void LinuxEnvironment::enableFullScreenToggle() {
    TESK_ASSERT(mFullScreenToggleDisableCount > 0);
    if (mFullScreenToggleDisableCount > 0) {
        --mFullScreenToggleDisableCount;
    }
}

void LinuxEnvironment::sleep(unsigned int milliseconds) {
    // A start step's pause gives way to a quit: the game must end soon after one.
    const uint32_t start = SDL_GetTicks();
    for (;;) {
        const uint32_t slept = SDL_GetTicks() - start;
        if (slept >= milliseconds || isQuitting()) {
            return;
        }
        SDL_Delay(std::min<uint32_t>(milliseconds - slept, 10));
    }
}

} // namespace Tesk
