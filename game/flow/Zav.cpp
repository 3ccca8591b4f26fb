#include "game/flow/Zav.h"

#include "engine/core/Environment.h"
#include "engine/lib/TeskAssert.h"
#include "game/flow/Model.h"
#include "game/levels/LevelModel.h"

namespace {
Zav* gInstance = nullptr;

float updatesPerSecond() {
    return static_cast<float>(Tesk::Environment::instance()->getUpdatesPerSecond());
}
} // namespace

void Zav::create() {
    TESK_ASSERT(gInstance == nullptr);
    if (gInstance == nullptr) {
        gInstance = new Zav();
    }
}

void Zav::destroy() {
    delete gInstance;
    gInstance = nullptr;
}

Zav* Zav::instance() {
    TESK_ASSERT(gInstance != nullptr);
    return gInstance;
}

bool Zav::exists() {
    return gInstance != nullptr;
}

Zav::Zav()
    : mGameClock(0.0f), mPendingTicks(0.0f), mTimeScale(1.0f), mTickCount(0), mModel(new Model()) {
    GameServices::setInstance(this);
}

Zav::~Zav() {
    // Steps still queued may reach the services while they are deleted.
    delete mModel;
    mModel = nullptr;
    GameServices::setInstance(nullptr);
}

float Zav::getGameTime() const {
    return mGameClock + mPendingTicks / updatesPerSecond() * mTimeScale;
}

float Zav::getRealTime() const {
    return Tesk::Environment::instance()->getTime();
}

bool Zav::isBallHovered(const NolpBall* ball) const {
    LevelModel* level = mModel->getCurrentLevelModel();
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

void Zav::fold() {
    mGameClock += mPendingTicks / updatesPerSecond() * mTimeScale;
    mPendingTicks = 0.0f;
}

void Zav::setTimeScale(float scale) {
    fold();
    mTimeScale = scale;
}

void Zav::pushGameTime() {
    fold();
    mSavedClocks.push_back(mGameClock);
}

void Zav::popGameTime() {
    TESK_ASSERT(!mSavedClocks.empty());
    if (mSavedClocks.empty()) {
        return;
    }
    mGameClock = mSavedClocks.back();
    mSavedClocks.pop_back();
}

void Zav::dropGameTime() {
    TESK_ASSERT(!mSavedClocks.empty());
    if (!mSavedClocks.empty()) {
        mSavedClocks.pop_back();
    }
}

void Zav::clearGameTimes() {
    mSavedClocks.clear();
}

void Zav::update() {
    mPendingTicks += 1.0f;
    ++mTickCount;
    mModel->update();
}

void Zav::draw(Tesk::Graphics*) {
}

void Zav::resize(int, int, int, int) {
}

void Zav::fullScreenToggled(bool) {
}

void Zav::mouseConnected(int mouseId) {
    const int controlling = mModel->getControllingMouse();
    if (controlling < 0 || mouseId < controlling) {
        mModel->setControllingMouse(mouseId);
    }
}

void Zav::mouseDisconnected(int) {
}

void Zav::mute() {
    Tesk::Environment::instance()->setMute(true);
}

void Zav::unmute() {
    Tesk::Environment::instance()->setMute(false);
}
