/*
 * Stands in for the engine's environment so that logic tests can drive it by hand. Log lines go
 * into a list guarded by one mutex, which the query methods read under the same lock. Pauses and
 * full-screen locks are plain counters, so they nest, and each release must follow its matching
 * request.
 */
#include "FakeEnvironment.h"

#include "engine/core/DataKey.h"
#include "engine/core/Game.h"
#include "engine/lib/TeskAssert.h"

FakeEnvironment::FakeEnvironment()
    : mPrevious(Tesk::Environment::setInstance(this)), mKey(Tesk::getBuildDataKey()) {
}

// If another environment has been installed since, it stays current.
FakeEnvironment::~FakeEnvironment() {
    if (Tesk::Environment::exists() && Tesk::Environment::instance() == this) {
        Tesk::Environment::setInstance(mPrevious);
    }
}

void FakeEnvironment::writeLog(const char* text, size_t length) {
    {
        std::lock_guard<std::mutex> lock(mLogMutex);
        mLogLines.emplace_back(text, length);
    }
    // Called after the lock's scope ends, so the base class never runs with the mutex held.
    Tesk::Environment::writeLog(text, length);
}

std::vector<std::string> FakeEnvironment::logLines() const {
    std::lock_guard<std::mutex> lock(mLogMutex);
    return mLogLines;
}

std::string FakeEnvironment::logText() const {
    std::lock_guard<std::mutex> lock(mLogMutex);
    std::string all;
    for (const std::string& line : mLogLines) {
        all += line;
    }
    return all;
}

// Takes no lock itself: countLogLines does, and std::mutex cannot be locked twice by one thread.
bool FakeEnvironment::logContains(const std::string& needle) const {
    return countLogLines(needle) > 0;
}

int FakeEnvironment::countLogLines(const std::string& needle) const {
    std::lock_guard<std::mutex> lock(mLogMutex);
    int count = 0;
    for (const std::string& line : mLogLines) {
        // A line counts once however often it holds the needle; an empty needle matches every
        // line.
        if (line.find(needle) != std::string::npos) {
            ++count;
        }
    }
    return count;
}

void FakeEnvironment::clearLog() {
    std::lock_guard<std::mutex> lock(mLogMutex);
    mLogLines.clear();
}

void FakeEnvironment::advanceTimeMs(uint32_t milliseconds) {
    setElapsedMilliseconds(getElapsedMilliseconds() + milliseconds);
}

// Only counts: advanceTimeMs still moves the clock while paused.
void FakeEnvironment::pauseTime() {
    ++mPauseCount;
}

void FakeEnvironment::resumeTime() {
    TESK_ASSERT(mPauseCount > 0);
    --mPauseCount;
}

void FakeEnvironment::setUpdatesPerSecond(int updatesPerSecond) {
    TESK_ASSERT(updatesPerSecond > 0);
    mUpdatesPerSecond = updatesPerSecond;
}

Tesk::TriStrip* FakeEnvironment::createTriStrip(int vertexCount) {
    return mTriStripFactory ? mTriStripFactory(vertexCount) : nullptr;
}

void FakeEnvironment::setMouse(int mouseId, Tesk::Mouse* mouse) {
    TESK_ASSERT(mouseId >= 0 && mouseId < NUM_MICE);
    mMice[static_cast<size_t>(mouseId)] = mouse;
}

Tesk::Mouse* FakeEnvironment::getMouse(int mouseId) {
    TESK_ASSERT(mouseId >= 0 && mouseId < NUM_MICE);
    return mMice[static_cast<size_t>(mouseId)];
}

Tesk::Keyboard* FakeEnvironment::getKeyboard(int i) {
    TESK_ASSERT(i == 0);
    return mKeyboard;
}

// Ignored until every disable has been matched by an enable. The flag flips before the game is
// told, so the first toggle sets mFullScreen to true and passes false.
void FakeEnvironment::toggleFullScreen() {
    if (mToggleDisableCount > 0) {
        return;
    }
    mFullScreen = !mFullScreen;
    if (mGame != nullptr) {
        // Same notice the platform gives: true when the window is now windowed.
        mGame->fullScreenToggled(!mFullScreen);
    }
}

void FakeEnvironment::enableFullScreenToggle() {
    TESK_ASSERT(mToggleDisableCount > 0);
    --mToggleDisableCount;
}
