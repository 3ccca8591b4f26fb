#include "engine/platform/LinuxEnvironment.h"

#include "engine/core/Game.h"
#include "engine/core/Image.h"
#include "engine/core/Md5.h"
#include "engine/core/ResourceManager.h"
#include "engine/core/SplitString.h"
#include "engine/core/Storage.h"
#include "engine/core/XmlText.h"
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
#include "engine/platform/MakeDirectories.h"
#include "engine/platform/ToHex.h"
#include "engine/scene/Keyboard.h"
#include "engine/scene/KeyboardListener.h"
#include "engine/scene/Mouse.h"

#include <SDL.h>
#include <SDL_thread.h>
#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <net/if.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace Tesk {

namespace {

const char* const kSupportedLanguages[] = {"en", "de", "es", "fr", "it", "nl"};
// The fixed text in front of the hardware address in the hardware id's digest.
const char kHardwareIdPrefix[] = "ZvHwKey1";
const char kNoLocale[] = "(none)";

long gPageSize = 0;

// SDL 1.2's own handler for these signals pushes a quit event under the event queue's lock,
// which deadlocks when the signal lands while the main thread holds that lock. Ours only sets
// a flag that the main loop reads once per pass.
volatile std::sig_atomic_t gQuitSignal = 0;
struct sigaction gPreviousTerm;
struct sigaction gPreviousInt;

void onQuitSignal(int) {
    gQuitSignal = 1;
}

// The quit signals go to the main thread only: every thread made during start-up (SDL's audio
// thread, the renderer's helper threads, the network worker) and the loader thread is born with
// them blocked. A signal taken by a thread that is waiting inside a system call has been seen to
// leave that thread spinning at exit on the emulated i386 build.
void blockQuitSignals(sigset_t* previous) {
    sigset_t quitSignals;
    sigemptyset(&quitSignals);
    sigaddset(&quitSignals, SIGTERM);
    sigaddset(&quitSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &quitSignals, previous);
}

} // namespace

LinuxEnvironment::LinuxEnvironment() {
    setInstance(this);
    if (gPageSize == 0) {
        gPageSize = sysconf(_SC_PAGESIZE);
    }
}

LinuxEnvironment::~LinuxEnvironment() {
    if (mInitialized) {
        destroy();
    }
    delete mManyMouseKit;
}

void LinuxEnvironment::setManyMouseKit(LinuxManyMouse* kit) {
    if (kit != mManyMouseKit) {
        delete mManyMouseKit;
        mManyMouseKit = kit;
    }
}

// ---------------------------------------------------------------------------------------------
// Start-up and shutdown

void LinuxEnvironment::init(Game* game, int width, int height, const char* title,
                            const unsigned char* dataKey) {
    if (mInitialized) {
        destroy();
    }
    std::srand(static_cast<unsigned int>(getpid()));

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

    sigset_t previousMask;
    blockQuitSignals(&previousMask);

    mStorage = new LinuxStorage();
    loadConfig();
    mInhibitor = new InhibitGnomeScreensaver("Zorvale", "running");

    const char* audioDriver = std::getenv("SDL_AUDIODRIVER");
    if (audioDriver != nullptr && compareIgnoreCase(audioDriver, "auto") == 0) {
        unsetenv("SDL_AUDIODRIVER");
    }
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_AUDIO | SDL_INIT_VIDEO) < 0) {
        log("SDL_Init() failed: %s\n", SDL_GetError());
        std::abort();
    }
    mSdlStarted = true;
    gQuitSignal = 0;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = &onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, &gPreviousTerm);
    sigaction(SIGINT, &action, &gPreviousInt);
    SDL_EnableKeyRepeat(500, 30);
    SDL_EnableUNICODE(1);

    Environment::init(game, width, height, title, dataKey);
    installXmlFileHooks();
    mDataKey = dataKey;

    mPersistenceLayer = new LinuxPersistenceLayer(mSaveFolder, mDataKey);

    std::string languages;
    if (!getStringParam("language", languages) || languages.empty()) {
        languages = "auto";
    }
    // Only the message category follows the user's locale: numbers keep reading and writing
    // with "." everywhere (data files, tower text, HTTP forms).
    const char* localeName = std::setlocale(LC_MESSAGES, "");
    chooseLanguages(languages, localeName, mPrimaryLanguage, mSecondaryLanguage);
    if (!mPrimaryLanguage.empty()) {
        log("Primary language: %s\n", mPrimaryLanguage.c_str());
    }
    if (!mSecondaryLanguage.empty()) {
        log("Secondary language: %s\n", mSecondaryLanguage.c_str());
    }

    mResourceLoader = new LinuxResourceLoader(mPrimaryLanguage, mSecondaryLanguage);
    mResourceManager =
        new ResourceManager(mResourceLoader, mDataKey, mPrimaryLanguage, mSecondaryLanguage);
    mNetwork = new LinuxNetworkInterface();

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
    mGraphics = new LinuxGraphics(screenWidth, screenHeight, windowed, colorDepth);
    mFullScreenToggleDisableCount = 0;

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
    mSoundPlayer = new LinuxSoundPlayer(channels, bufferSize);
    mRememberedVolume = 0.0f;
    std::string mute;
    if (getStringParam("sound_mute", mute) && mute == "true") {
        setMute(true);
    }

    std::string manyMouse;
    mManyMouse = getStringParam("manymouse", manyMouse) && manyMouse == "true";
    for (int i = 0; i < NUM_MICE; ++i) {
        mMice[i] = new Mouse(i);
        mMice[i]->setConnected(false);
    }
    if (mManyMouse) {
        if (mManyMouseKit == nullptr) {
            mManyMouseKit = new LinuxManyMouse();
        }
        const int found = mManyMouseKit->init();
        if (found < 1) {
            log("ManyMouse didn't detect any mice; falling back to SDL mouse input.\n");
            mManyMouse = false;
            delete mManyMouseKit;
            mManyMouseKit = nullptr;
            mMice[0]->setConnected(true);
        } else {
            const int connected = std::min(found, NUM_MICE);
            for (int i = 0; i < connected; ++i) {
                mMice[i]->setConnected(true);
            }
            log("Connected %d mouse devices.\n", connected);
        }
    } else {
        mMice[0]->setConnected(true);
    }
    mKeyboard = new Keyboard();
    mKeyboard->setConnected(true);

    setUpdatesPerSecond(50);
    // A quit signal that came during start-up is taken now, by our handler.
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    if (mGame != nullptr) {
        mGame->resize(width, height, mGraphics->getWidth(), mGraphics->getHeight());
    }
}

void LinuxEnvironment::destroy() {
    TESK_ASSERT(mInitialized);
    if (!mInitialized) {
        return;
    }
    mInitialized = false;

    delete mInhibitor;
    mInhibitor = nullptr;
    if (mManyMouse) {
        mManyMouseKit->quit();
    }
    delete mManyMouseKit;
    mManyMouseKit = nullptr;
    mManyMouse = false;
    delete mResourceManager;
    mResourceManager = nullptr;
    for (Mouse*& mouse : mMice) {
        delete mouse;
        mouse = nullptr;
    }
    delete mKeyboard;
    mKeyboard = nullptr;
    delete mStorage;
    mStorage = nullptr;
    delete mSoundPlayer;
    mSoundPlayer = nullptr;
    delete mGraphics;
    mGraphics = nullptr;
    delete mResourceLoader;
    mResourceLoader = nullptr;
    delete mPersistenceLayer;
    mPersistenceLayer = nullptr;
    mParams.clear();

    setLogFile(nullptr); // closes the log file; standard streams stay open
    mLogStream = nullptr;
    if (mSdlStarted) {
        sigaction(SIGTERM, &gPreviousTerm, nullptr);
        sigaction(SIGINT, &gPreviousInt, nullptr);
        SDL_Quit();
        mSdlStarted = false;
    }
    // Last: its worker may still log while it stops (into no stream by now).
    delete mNetwork;
    mNetwork = nullptr;
    Environment::destroy();
}

void LinuxEnvironment::loadConfig() {
    const char* home = std::getenv("HOME");
    mSaveFolder = std::string(home != nullptr && home[0] != '\0' ? home : ".") + "/.Zorvale";
    if (!makeDirectories(mSaveFolder, 0700)) {
        log("Couldn't create directory \"%s\"!", mSaveFolder.c_str());
    }

    FILE* logFile = std::fopen((mSaveFolder + "/Zorvale.log").c_str(), "w");
    if (logFile != nullptr) {
        setLogFile(logFile);
        mLogStream = logFile;
    }

    if (FILE* lastRun = std::fopen((mSaveFolder + "/LastRun.txt").c_str(), "w")) {
        char directory[1024];
        if (getcwd(directory, sizeof directory) != nullptr) {
            std::fprintf(lastRun, "gamedir=%s\n", directory);
        }
        std::fclose(lastRun);
    }

    std::string text;
    const std::string userConfig = mSaveFolder + "/config.txt";
    if (FILE* config = std::fopen(userConfig.c_str(), "rb")) {
        char chunk[1024];
        size_t got;
        while ((got = std::fread(chunk, 1, sizeof chunk, config)) > 0) {
            if (text.size() + got > MAX_CONFIG_BYTES) {
                log("WARNING: \"%s\" is larger than %u bytes; ignored\n", userConfig.c_str(),
                    static_cast<unsigned>(MAX_CONFIG_BYTES));
                text.clear();
                break;
            }
            text.append(chunk, got);
        }
        std::fclose(config);
    }
    if (text.empty()) {
        const char* builtIn = "properties/config.txt";
        int32_t handle = Storage::NO_HANDLE;
        if (mStorage->FileOpen(builtIn, Storage::STORAGE_READ | Storage::STORAGE_EXISTING,
                               &handle) == Storage::STORAGE_OK) {
            const int32_t size = mStorage->FileGetSize(handle);
            if (size > 0 && static_cast<size_t>(size) > MAX_CONFIG_BYTES) {
                log("ERROR: \"%s\" is larger than %u bytes; no configuration\n", builtIn,
                    static_cast<unsigned>(MAX_CONFIG_BYTES));
            } else if (size > 0) {
                std::vector<char> buffer(static_cast<size_t>(size));
                // A data file that cannot be read whole is bad content, not a programming
                // error: no configuration then.
                if (mStorage->FileRead(handle, buffer.data(), size) == Storage::STORAGE_OK) {
                    text.assign(buffer.data(), buffer.size());
                } else {
                    log("ERROR: could not read \"%s\"; no configuration\n", builtIn);
                }
            }
            mStorage->FileClose(handle);
        }
    }
    if (!text.empty()) {
        parseConfig(text);
    }
}

void LinuxEnvironment::parseConfig(const std::string& text) {
    TiXmlDocument document;
    if (!parseXmlText(document, text.data(), text.size())) {
        return;
    }
    const TiXmlElement* root = document.FirstChildElement();
    if (root == nullptr || std::strcmp(root->Value(), "config") != 0) {
        return;
    }
    for (const TiXmlElement* element = root->FirstChildElement(); element != nullptr;
         element = element->NextSiblingElement()) {
        const char* tag = element->Value();
        if (std::strcmp(tag, "param") == 0) {
            const char* name = element->Attribute("name");
            const char* value = element->Attribute("value");
            if (name != nullptr && value != nullptr) {
                mParams[name] = value;
            }
        } else if (std::strcmp(tag, "env") == 0) {
            const char* name = element->Attribute("name");
            const char* value = element->Attribute("value");
            const char* overwrite = element->Attribute("overwrite");
            if (name != nullptr && value != nullptr) {
                const bool replace = overwrite != nullptr && std::strcmp(overwrite, "0") != 0 &&
                                     std::strcmp(overwrite, "false") != 0;
                setenv(name, value, replace ? 1 : 0);
            }
        } else {
            log("Unrecognized tag (%s) in configuration ignored!\n", tag);
        }
    }
}

void LinuxEnvironment::chooseLanguages(const std::string& list, const char* localeName,
                                       std::string& primary, std::string& secondary) {
    std::vector<std::string> entries;
    splitString(list, ", ", entries);
    for (std::string& entry : entries) {
        if (entry != "auto") {
            continue;
        }
        const char* matched = nullptr;
        if (localeName != nullptr) {
            for (const char* code : kSupportedLanguages) {
                if (std::strncmp(localeName, code, 2) == 0) {
                    matched = code;
                    break;
                }
            }
        }
        if (matched != nullptr) {
            TeskLib::logLine("Locale %s matched to language %s.\n", localeName, matched);
            entry = matched;
        } else {
            TeskLib::logLine("No supported language found for locale %s.\n",
                             localeName != nullptr ? localeName : kNoLocale);
            entry = "en";
        }
    }
    primary = entries.size() > 0 ? entries[0] : std::string();
    secondary = entries.size() > 1 ? entries[1] : std::string();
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

bool LinuxEnvironment::getStringParam(const char* name, std::string& value) const {
    auto it = mParams.find(name);
    if (it == mParams.end()) {
        return false;
    }
    value = it->second;
    return true;
}

bool LinuxEnvironment::getIntParam(const char* name, int& value) const {
    auto it = mParams.find(name);
    if (it == mParams.end()) {
        return false;
    }
    const char* p = it->second.c_str();
    while (std::isspace(static_cast<unsigned char>(*p))) {
        ++p;
    }
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    long long number = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        if (number <= static_cast<long long>(INT_MAX) + 1) {
            number = number * 10 + (*p - '0');
        }
    }
    if (negative) {
        number = -number;
    }
    value = static_cast<int>(std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, number)));
    return true;
}

int LinuxEnvironment::getUiInset() {
    int inset = 0;
    getIntParam("ui_inset", inset);
    return inset;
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
    log("Hardware ID: %s\n", id.c_str());
    return id;
}

// ---------------------------------------------------------------------------------------------
// Services

Graphics* LinuxEnvironment::getGraphics() {
    return mGraphics;
}

TriStrip* LinuxEnvironment::createTriStrip(int vertexCount) {
    return new LinuxTriStrip(vertexCount);
}

Mouse* LinuxEnvironment::getMouse(int mouseId) {
    TESK_ASSERT(mouseId >= 0 && mouseId < 4);
    if (mouseId < 0 || mouseId >= NUM_MICE) {
        return nullptr;
    }
    return mMice[mouseId];
}

Keyboard* LinuxEnvironment::getKeyboard(int i) {
    TESK_ASSERT(i == 0);
    return i == 0 ? mKeyboard : nullptr;
}

void LinuxEnvironment::setCursorVisible(bool visible) {
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

NetworkInterface* LinuxEnvironment::getNetworkInterface() {
    return mNetwork;
}

SoundPlayer* LinuxEnvironment::getSoundPlayer() {
    return mSoundPlayer;
}

Storage* LinuxEnvironment::getStorage() {
    return mStorage;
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
    log("Changing display to %s mode...\n", windowed ? "full screen" : "windowed");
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
    SDL_Delay(milliseconds);
}

// ---------------------------------------------------------------------------------------------
// Clock

void LinuxEnvironment::setUpdatesPerSecond(int updatesPerSecond) {
    TESK_ASSERT(updatesPerSecond > 0);
    if (updatesPerSecond <= 0) {
        return;
    }
    mUpdatesPerSecond = updatesPerSecond;
    mTickLength = static_cast<int>(1000.0f / static_cast<float>(updatesPerSecond));
    if (mTickLength < 1) {
        mTickLength = 1;
    }
}

namespace {
// Pauses taken by the loader thread (level loading brackets itself with a pause wherever it
// runs). They must pair up on that thread but never stop the main loop: it has to keep ticking
// and drawing the loading screen, and the loader waits for that screen.
thread_local int tLoaderPauseCount = 0;
} // namespace

bool LinuxEnvironment::onMainThread() const {
    return std::this_thread::get_id() == mMainThread;
}

void LinuxEnvironment::pauseTime() {
    if (!onMainThread()) {
        ++tLoaderPauseCount;
        return;
    }
    if (mPauseCount == 0) {
        log("Game paused...\n");
        mPauseStart = SDL_GetTicks();
    }
    ++mPauseCount;
}

void LinuxEnvironment::resumeTime() {
    if (!onMainThread()) {
        TESK_ASSERT(tLoaderPauseCount > 0);
        if (tLoaderPauseCount > 0) {
            --tLoaderPauseCount;
        }
        return;
    }
    TESK_ASSERT(mPauseCount > 0);
    if (mPauseCount <= 0) {
        return;
    }
    --mPauseCount;
    if (mPauseCount == 0) {
        const uint32_t now = SDL_GetTicks();
        log("Game resumed after %.3f seconds\n", static_cast<double>(now - mPauseStart) / 1000.0);
        mPauseStart = now;
    }
}

// ---------------------------------------------------------------------------------------------
// Main loop

int LinuxEnvironment::loaderThread(void* self) {
    LinuxEnvironment* environment = static_cast<LinuxEnvironment*>(self);
    if (environment->mGame != nullptr) {
        environment->mGame->load();
    }
    SDL_SemPost(environment->mLoaderSem);
    return 0;
}

void LinuxEnvironment::run() {
    TESK_ASSERT(mInitialized);
    if (!mInitialized || mGame == nullptr) {
        return;
    }
    mGame->init();
    mGraphics->beginFrame();
    mGame->drawSplash(mGraphics);
    mGraphics->endFrame();
    mGame->initSystems();

    mLoaderSem = SDL_CreateSemaphore(0);
    sigset_t previousMask;
    blockQuitSignals(&previousMask);
    mLoaderThread = SDL_CreateThread(&LinuxEnvironment::loaderThread, this);
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    if (mLoaderThread == nullptr) {
        // Without a thread the loading runs here; the loop then completes it at once.
        log("ERROR: could not start the loader thread: %s\n", SDL_GetError());
        loaderThread(this);
    }

    setElapsedMilliseconds(0);
    uint32_t previous = SDL_GetTicks();
    mStatPeriodStart = previous;
    while (!mQuitting.load()) {
        if (mLoaderSem != nullptr && SDL_SemTryWait(mLoaderSem) == 0) {
            SDL_DestroySemaphore(mLoaderSem);
            mLoaderSem = nullptr;
            mGame->loadComplete();
        }
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            handleEvent(event);
        }
        if (gQuitSignal != 0) {
            gQuitSignal = 0;
            log("Quit requested.\n");
            mQuitting.store(true);
        }
        if (mManyMouse) {
            pollManyMouse();
        }
        if (mPauseCount == 0 && update()) {
            draw();
        }
        mNetwork->processResponses(true);
        SDL_Delay(1);
        const uint32_t now = SDL_GetTicks();
        if (mPauseCount == 0) {
            const uint32_t since = std::max(previous, mPauseStart);
            if (now > since) {
                setElapsedMilliseconds(getElapsedMilliseconds() + (now - since));
            }
        }
        previous = now;
        updateStats();
    }
    if (mLoaderSem != nullptr) {
        SDL_SemWait(mLoaderSem);
        SDL_DestroySemaphore(mLoaderSem);
        mLoaderSem = nullptr;
    }
    if (mLoaderThread != nullptr) {
        SDL_WaitThread(mLoaderThread, nullptr);
        mLoaderThread = nullptr;
    }
    mGame->quit();
}

bool LinuxEnvironment::update() {
    bool ticked = false;
    for (;;) {
        mSoundPlayer->update();
        const uint64_t due = static_cast<uint64_t>(mTickLength) * (mTicksRun + 1ull);
        if (getElapsedMilliseconds() < due) {
            break;
        }
        mGame->update();
        ++mTicksRun;
        ++mStatTicks;
        ticked = true;
        if (mTicksRun >= mTicksAtLastFrame + MAX_TICKS_PER_FRAME) {
            const uint32_t wholeTicks =
                getElapsedMilliseconds() / static_cast<uint32_t>(mTickLength);
            log("WARNING: skipping %d simulation frames!\n",
                static_cast<int>(wholeTicks - mTicksRun));
            mTicksRun = wholeTicks;
            break;
        }
    }
    if (!ticked) {
        return false;
    }
    const uint32_t now = SDL_GetTicks();
    if (mLastFrameUpdateTime != -1) {
        mGame->frameUpdate(2.0f *
                           static_cast<float>(static_cast<int64_t>(now) - mLastFrameUpdateTime) /
                           static_cast<float>(mTickLength));
    }
    mLastFrameUpdateTime = now;
    return true;
}

void LinuxEnvironment::draw() {
    mGraphics->beginFrame();
    const int s0 = mGraphics->getTransformDepth();
    mGame->draw(mGraphics);
    const int s1 = mGraphics->getTransformDepth();
    TESK_ASSERT(s0 == s1);
    (void)s0;
    (void)s1;
    mGraphics->endFrame();
    mTicksAtLastFrame = mTicksRun;
    ++mStatFrames;
}

void LinuxEnvironment::updateStats() {
    const uint32_t now = SDL_GetTicks();
    const uint32_t period = now - mStatPeriodStart;
    if (period < 1000) {
        return;
    }
    const float fps = static_cast<float>(mStatFrames) * 1000.0f / static_cast<float>(period);
    const float ups = static_cast<float>(mStatTicks) * 1000.0f / static_cast<float>(period);
    double megabytes = 0.0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        unsigned long pages = 0;
        if (std::fscanf(statm, "%lu", &pages) == 1) {
            megabytes = static_cast<double>(pages) * static_cast<double>(gPageSize) / 1048576.0;
        }
        std::fclose(statm);
    }
    const long cpu = static_cast<long>(std::clock());
    double percent = 0.0;
    if (mLastCpuTime != 0 && mLastCpuTime < cpu) {
        percent = static_cast<double>(cpu - mLastCpuTime) * 100.0 / 1000000.0;
    }
    mLastCpuTime = cpu;
    const int behind = static_cast<int>(static_cast<int64_t>(getElapsedMilliseconds()) -
                                        static_cast<int64_t>(mTickLength) * mTicksRun);
    log("fps=%6.2f ups=%6.2f (%4dms behind) VmSize=%6.2fMB %6.2f%% CPU\n", fps, ups, behind,
        megabytes, percent);
    mStatFrames = 0;
    mStatTicks = 0;
    mStatPeriodStart = now;
}

// ---------------------------------------------------------------------------------------------
// Events

void LinuxEnvironment::handleEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_ACTIVEEVENT: {
        const bool gain = event.active.gain != 0;
        const Uint8 state = event.active.state;
        if (state & SDL_APPACTIVE) {
            if (gain && !mWindowActive) {
                mSoundPlayer->resume();
                resumeTime();
                mWindowActive = true;
            } else if (!gain && mWindowActive) {
                pauseTime();
                mSoundPlayer->pause();
                mWindowActive = false;
            }
        }
        if (state & SDL_APPINPUTFOCUS) {
            mInputFocus = gain;
        }
        if (state & SDL_APPMOUSEFOCUS) {
            if (gain && !mMouseFocus && !mManyMouse) {
                mMice[0]->enter();
            } else if (!gain && mMouseFocus && !mManyMouse) {
                mMice[0]->leave();
            }
            mMouseFocus = gain;
        }
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        handleKeyEvent(event);
        break;
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (!mManyMouse) {
            handleMouseEvent(event);
        }
        break;
    case SDL_QUIT:
        log("Quit requested.\n");
        mQuitting.store(true);
        break;
    default:
        break;
    }
}

namespace {

int engineKeyCode(SDLKey key) {
    switch (key) {
    case SDLK_BACKSPACE:
        return KeyboardListener::KEY_BACKSPACE;
    case SDLK_TAB:
        return KeyboardListener::KEY_TAB;
    case SDLK_RETURN:
        return KeyboardListener::KEY_RETURN;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return KeyboardListener::KEY_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
        return KeyboardListener::KEY_CTRL;
    case SDLK_PAUSE:
        return KeyboardListener::KEY_PAUSE;
    case SDLK_ESCAPE:
        return KeyboardListener::KEY_ESCAPE;
    case SDLK_END:
        return KeyboardListener::KEY_END;
    case SDLK_HOME:
        return KeyboardListener::KEY_HOME;
    case SDLK_LEFT:
        return KeyboardListener::KEY_LEFT;
    case SDLK_UP:
        return KeyboardListener::KEY_UP;
    case SDLK_RIGHT:
        return KeyboardListener::KEY_RIGHT;
    case SDLK_DOWN:
        return KeyboardListener::KEY_DOWN;
    case SDLK_INSERT:
        return KeyboardListener::KEY_INSERT;
    case SDLK_DELETE:
        return KeyboardListener::KEY_DELETE;
    default:
        if (key >= SDLK_F1 && key <= SDLK_F12) {
            return KeyboardListener::KEY_F1 + (key - SDLK_F1);
        }
        return KeyboardListener::KEY_OTHER;
    }
}

int engineModifiers(SDLMod mod) {
    int bits = 0;
    if (mod & KMOD_ALT) {
        bits |= KeyboardListener::MOD_ALT;
    }
    if (mod & KMOD_SHIFT) {
        bits |= KeyboardListener::MOD_SHIFT;
    }
    if (mod & KMOD_CTRL) {
        bits |= KeyboardListener::MOD_CTRL;
    }
    if (mod & KMOD_META) {
        bits |= KeyboardListener::MOD_META;
    }
    if (mod & KMOD_NUM) {
        bits |= KeyboardListener::MOD_NUMLOCK;
    }
    if (mod & KMOD_CAPS) {
        bits |= KeyboardListener::MOD_CAPSLOCK;
    }
    return bits;
}

} // namespace

void LinuxEnvironment::handleKeyEvent(const SDL_Event& event) {
    const int keyCode = engineKeyCode(event.key.keysym.sym);
    const unsigned int character =
        keyCode == KeyboardListener::KEY_OTHER ? event.key.keysym.unicode : 0u;
    const int modifiers = engineModifiers(event.key.keysym.mod);
    if (event.type == SDL_KEYDOWN) {
        const int chordMask = KeyboardListener::MOD_ALT | KeyboardListener::MOD_SHIFT |
                              KeyboardListener::MOD_CTRL | KeyboardListener::MOD_META;
        if ((modifiers & chordMask) == KeyboardListener::MOD_ALT) {
            if (keyCode == KeyboardListener::KEY_RETURN) {
                toggleFullScreen();
            } else if (keyCode == KeyboardListener::KEY_F4) {
                quit();
            } else if (character == 'm' || character == 'M') {
                setMute(!isMuted());
            } else if (character == 'd' || character == 'D') {
                mFreeCamera = !mFreeCamera;
            }
        }
        mKeyboard->keyDown(character, keyCode, modifiers);
    } else {
        mKeyboard->keyUp(character, keyCode, modifiers);
    }
}

void LinuxEnvironment::handleMouseEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_MOUSEMOTION:
        handleMouseMotion(event);
        break;
    case SDL_MOUSEBUTTONDOWN:
        handleMouseButtonDown(event);
        break;
    case SDL_MOUSEBUTTONUP:
        handleMouseButtonUp(event);
        break;
    default:
        break;
    }
}

void LinuxEnvironment::handleMouseMotion(const SDL_Event& event) {
    Mouse* mouse = mMice[0];
    if (!mouse->isInWindow()) {
        mouse->enter();
    }
    const int surfaceWidth = mGraphics->getSurfaceWidth();
    const int surfaceHeight = mGraphics->getSurfaceHeight();
    if (surfaceWidth <= 0 || surfaceHeight <= 0) {
        return;
    }
    const int x = mGraphics->getWidth() * event.motion.x / surfaceWidth;
    const int y = mGraphics->getHeight() * event.motion.y / surfaceHeight;
    mouse->move(x, y);
}

void LinuxEnvironment::handleMouseButtonDown(const SDL_Event& event) {
    Mouse* mouse = mMice[0];
    switch (event.button.button) {
    case SDL_BUTTON_LEFT:
        mouse->buttonDown(Mouse::BUTTON_LEFT, 1);
        break;
    case SDL_BUTTON_MIDDLE:
        mouse->buttonDown(Mouse::BUTTON_MIDDLE, 1);
        break;
    case SDL_BUTTON_RIGHT:
        mouse->buttonDown(Mouse::BUTTON_RIGHT, 1);
        break;
    case SDL_BUTTON_WHEELUP:
        mouse->wheel(1);
        break;
    case SDL_BUTTON_WHEELDOWN:
        mouse->wheel(-1);
        break;
    default:
        mouse->buttonDown(Mouse::BUTTON_OTHER, 1);
        break;
    }
}

void LinuxEnvironment::handleMouseButtonUp(const SDL_Event& event) {
    Mouse* mouse = mMice[0];
    switch (event.button.button) {
    case SDL_BUTTON_LEFT:
        mouse->buttonUp(Mouse::BUTTON_LEFT);
        break;
    case SDL_BUTTON_MIDDLE:
        mouse->buttonUp(Mouse::BUTTON_MIDDLE);
        break;
    case SDL_BUTTON_RIGHT:
        mouse->buttonUp(Mouse::BUTTON_RIGHT);
        break;
    case SDL_BUTTON_WHEELUP:
    case SDL_BUTTON_WHEELDOWN:
        break;
    default:
        mouse->buttonUp(Mouse::BUTTON_OTHER);
        break;
    }
}

void LinuxEnvironment::pollManyMouse() {
    if (mManyMouseKit == nullptr) {
        return;
    }
    const int width = mGraphics->getWidth();
    const int height = mGraphics->getHeight();
    ManyMouseEvent event;
    while (mManyMouseKit->pollEvent(event)) {
        if (event.device > 3) {
            continue;
        }
        Mouse* mouse = mMice[event.device];
        if (!mouse->isConnected()) {
            continue;
        }
        switch (event.type) {
        case ManyMouseEvent::BUTTON: {
            int button = Mouse::BUTTON_OTHER;
            if (event.item == 0) {
                button = Mouse::BUTTON_LEFT;
            } else if (event.item == 1) {
                button = Mouse::BUTTON_RIGHT;
            } else if (event.item == 2) {
                button = Mouse::BUTTON_MIDDLE;
            }
            if (event.value == 0) {
                mouse->buttonUp(button);
            } else if (event.value == 1) {
                mouse->buttonDown(button, 1);
            }
            break;
        }
        case ManyMouseEvent::RELATIVE_MOTION:
        case ManyMouseEvent::ABSOLUTE_MOTION: {
            const int oldX = static_cast<int>(mouse->getPosition().x);
            const int oldY = static_cast<int>(mouse->getPosition().y);
            int x = oldX;
            int y = oldY;
            if (event.type == ManyMouseEvent::RELATIVE_MOTION) {
                // Saturating: a device may report any value.
                const long long dx = event.item == 0 ? event.value : 0;
                const long long dy = event.item == 1 ? event.value : 0;
                x = static_cast<int>(std::max(0LL, std::min<long long>(width, oldX + dx)));
                y = static_cast<int>(std::max(0LL, std::min<long long>(height, oldY + dy)));
            } else {
                if (event.maxValue <= event.minValue) {
                    break; // a device without a usable range
                }
                const double t = (static_cast<double>(event.value) - event.minValue) /
                                 (static_cast<double>(event.maxValue) - event.minValue);
                const double limit = 1.0e6; // keeps the conversion to int defined
                if (event.item == 0) {
                    x = static_cast<int>(std::max(-limit, std::min(limit, width * t)));
                } else if (event.item == 1) {
                    y = static_cast<int>(std::max(-limit, std::min(limit, height * t)));
                }
            }
            if (x != oldX || y != oldY) {
                mouse->move(x, y);
            }
            break;
        }
        case ManyMouseEvent::SCROLL:
            if (event.item == 0) {
                mouse->wheel(event.value);
            }
            break;
        default:
            break;
        }
    }
}

} // namespace Tesk
