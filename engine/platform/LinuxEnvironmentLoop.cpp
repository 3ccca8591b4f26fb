// LinuxEnvironment: the game clock, the loader thread and the fixed-step main loop with its
// statistics.
#include "engine/lib/LogLine.h"
#include "engine/platform/LinuxEnvironment.h"

#include "engine/core/Game.h"
#include "engine/lib/TeskAssert.h"
#include "engine/platform/LinuxGraphics.h"
#include "engine/platform/LinuxNetworkInterface.h"
#include "engine/platform/LinuxSoundPlayer.h"
#include "engine/platform/ProcessMemory.h"
#include "engine/platform/QuitSignalWatcher.h"
#include "engine/platform/ThreadName.h"

#include <SDL.h>
#include <SDL_thread.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <thread>
#include <unistd.h>

namespace Tesk {

namespace {

// The memory page size, for the statistics line; read once.
long pageSize() {
    static const long size = sysconf(_SC_PAGESIZE);
    return size;
}

// How long after loading completes freed memory is given back once more. In the first scene's
// first seconds the software renderer compiles its drawing states and the music decoder decodes
// the scene's loop; what they needed for that and freed (a few megabytes, none of it counted)
// would otherwise stay in the heaps until pictures' pixels next reach the return's threshold.
const uint32_t SETTLED_RETURN_MS = 2000;

} // namespace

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
        TeskLib::logLine("Game paused...\n");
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
        TeskLib::logLine("Game resumed after %.3f seconds\n",
                         static_cast<double>(now - mPauseStart) / 1000.0);
        mPauseStart = now;
    }
}

int LinuxEnvironment::loaderThread(void* self) {
    nameThisThread(LOADER_THREAD_NAME);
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
    mGame->drawSplash(mGraphics.get());
    mGraphics->endFrame();
    mGame->initSystems();

    mLoaderSem = SDL_CreateSemaphore(0);
    mLoaderThread = SDL_CreateThread(&LinuxEnvironment::loaderThread, this);
    if (mLoaderThread == nullptr) {
        // Without a thread the loading runs here; the loop then completes it at once.
        TeskLib::logLine("ERROR: could not start the loader thread: %s\n", SDL_GetError());
        loaderThread(this);
    }

    setElapsedMilliseconds(0);
    uint32_t previous = SDL_GetTicks();
    mStatPeriodStart = previous;
    // When loading completed, until the return SETTLED_RETURN_MS later has been made.
    bool settledReturnDue = false;
    uint32_t loadedAt = 0;
    while (!mQuitting.load()) {
        if (mLoaderSem != nullptr && SDL_SemTryWait(mLoaderSem) == 0) {
            SDL_DestroySemaphore(mLoaderSem);
            mLoaderSem = nullptr;
            mGame->loadComplete();
            mQuitWatcher->gameRunning();
            // The loading step's freed files, documents and pictures are not needed again.
            returnFreedMemory();
            settledReturnDue = true;
            loadedAt = SDL_GetTicks();
        }
        if (settledReturnDue && SDL_GetTicks() - loadedAt >= SETTLED_RETURN_MS) {
            settledReturnDue = false;
            returnFreedMemory();
        }
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            handleEvent(event);
        }
        if (mQuitWatcher->takeQuitSignal()) {
            TeskLib::logLine("Quit requested.\n");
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
            TeskLib::logLine("WARNING: skipping %d simulation frames!\n",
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
    mGame->draw(mGraphics.get());
    const int s1 = mGraphics->getTransformDepth();
    TESK_ASSERT(s0 == s1);
    (void)s0;
    (void)s1;
    mGraphics->endFrame();
    mTicksAtLastFrame = mTicksRun;
    ++mStatFrames;
    // The frame's first draws of pictures freed their pixels.
    returnFreedMemoryWhenMuch();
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
            megabytes = static_cast<double>(pages) * static_cast<double>(pageSize()) / 1048576.0;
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
    TeskLib::logLine("fps=%6.2f ups=%6.2f (%4dms behind) VmSize=%6.2fMB %6.2f%% CPU\n", fps, ups,
                     behind, megabytes, percent);
    mStatFrames = 0;
    mStatTicks = 0;
    mStatPeriodStart = now;
}

} // namespace Tesk
