#pragma once
// A fake environment for logic tests: no window, no SDL, no files of its own.
//
// Constructing one installs it as Tesk::Environment::instance(); destroying it puts back the
// environment that was current before. Every service starts null; a test hands in the fakes it
// needs with the setters (the fake never owns or deletes them). The clock is settable, log lines
// are recorded (text only, without the "[t=...] " prefix), and the main-loop operations only
// record what was asked of them (sleep does not block). The data key defaults to the build's.
//
//   FakeEnvironment env;
//   env.setStorage(&storage);
//   env.setTimeMs(1500);
//   codeUnderTest();
//   EXPECT_TRUE(env.logContains("WARNING: "));
#include "engine/core/Environment.h"

#include <array>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class FakeEnvironment : public Tesk::Environment {
public:
    FakeEnvironment();
    ~FakeEnvironment() override;

    // --- log ---
    std::vector<std::string> logLines() const;
    std::string logText() const;                        // all lines joined
    bool logContains(const std::string& needle) const;  // in any line
    int countLogLines(const std::string& needle) const; // lines containing it
    void clearLog();

    // --- clock ---
    void setTimeMs(uint32_t milliseconds) { setElapsedMilliseconds(milliseconds); }
    void advanceTimeMs(uint32_t milliseconds);
    int pauseCount() const { return mPauseCount; }

    // --- services (all null until set; not owned) ---
    void setGraphics(Tesk::Graphics* graphics) { mGraphics = graphics; }
    void setMouse(int mouseId, Tesk::Mouse* mouse);
    void setKeyboard(Tesk::Keyboard* keyboard) { mKeyboard = keyboard; }
    void setResourceManager(Tesk::ResourceManager* manager) { mResourceManager = manager; }
    void setPersistenceLayer(Tesk::PersistenceLayer* layer) { mPersistenceLayer = layer; }
    void setNetworkInterface(Tesk::NetworkInterface* network) { mNetworkInterface = network; }
    void setSoundPlayer(Tesk::SoundPlayer* player) { mSoundPlayer = player; }
    void setStorage(Tesk::Storage* storage) { mStorage = storage; }
    // createTriStrip calls this; without one it returns null.
    void setTriStripFactory(std::function<Tesk::TriStrip*(int)> factory) {
        mTriStripFactory = std::move(factory);
    }
    void setGame(Tesk::Game* game) { mGame = game; }

    // --- settings ---
    void setEncryptionKey(const unsigned char* key) { mKey = key; }
    void setHardwareId(const std::string& id) { mHardwareId = id; }
    void setUiInset(int inset) { mUiInset = inset; }

    // --- what was asked of it ---
    int fullScreenToggleDisableCount() const { return mToggleDisableCount; }

    // --- Tesk::Environment ---
    void run() override {}
    void quit() override { mQuitting = true; }
    bool isQuitting() override { return mQuitting; }
    void setFreeCameraMode(bool enabled) override { mFreeCamera = enabled; }
    bool isFreeCameraMode() override { return mFreeCamera; }
    void pauseTime() override;
    void resumeTime() override;
    int getUpdatesPerSecond() override { return mUpdatesPerSecond; }
    void setUpdatesPerSecond(int updatesPerSecond) override;
    void sleep(unsigned int) override {}
    Tesk::Graphics* getGraphics() override { return mGraphics; }
    Tesk::TriStrip* createTriStrip(int vertexCount) override;
    Tesk::Mouse* getMouse(int mouseId) override;
    Tesk::Mouse* getPrimaryMouse() override { return mMice[0]; }
    Tesk::Keyboard* getKeyboard(int i) override;
    void setCursorVisible(bool) override {}
    Tesk::ResourceManager* getResourceManager() override { return mResourceManager; }
    Tesk::PersistenceLayer* getPersistenceLayer() override { return mPersistenceLayer; }
    Tesk::NetworkInterface* getNetworkInterface() override { return mNetworkInterface; }
    Tesk::SoundPlayer* getSoundPlayer() override { return mSoundPlayer; }
    // Mute is a plain flag here: the fake does not reach a sound player's master volume.
    void setMute(bool mute) override { mMuted = mute; }
    bool isMuted() override { return mMuted; }
    std::string getHardwareId() override { return mHardwareId; }
    const unsigned char* getEncryptionKey() override { return mKey; }
    bool isFullScreen() override { return mFullScreen; }
    void toggleFullScreen() override;
    void enableFullScreenToggle() override;
    void disableFullScreenToggle() override { ++mToggleDisableCount; }
    Tesk::Storage* getStorage() override { return mStorage; }
    int getUiInset() override { return mUiInset; }

protected:
    void writeLog(const char* text, size_t length) override;

private:
    Tesk::Environment* mPrevious;
    mutable std::mutex mLogMutex;
    std::vector<std::string> mLogLines;

    Tesk::Graphics* mGraphics = nullptr;
    std::array<Tesk::Mouse*, NUM_MICE> mMice{};
    Tesk::Keyboard* mKeyboard = nullptr;
    Tesk::ResourceManager* mResourceManager = nullptr;
    Tesk::PersistenceLayer* mPersistenceLayer = nullptr;
    Tesk::NetworkInterface* mNetworkInterface = nullptr;
    Tesk::SoundPlayer* mSoundPlayer = nullptr;
    Tesk::Storage* mStorage = nullptr;
    std::function<Tesk::TriStrip*(int)> mTriStripFactory;

    const unsigned char* mKey;
    std::string mHardwareId = "00000000000000000000000000000000";
    int mUiInset = 0;
    bool mQuitting = false;
    bool mFreeCamera = false;
    bool mMuted = false;
    bool mFullScreen = false;
    int mPauseCount = 0;
    int mUpdatesPerSecond = 50;
    int mToggleDisableCount = 0;
};
