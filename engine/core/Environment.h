#pragma once
// The one door through which every subsystem reaches the platform: clock, update rate, renderer,
// input devices, resource manager, save store, network, sound, file layer, mute and full screen,
// logging and the data key.
//
// Rules of use:
// - Exactly one environment is current per process, reached with `Environment::instance()`.
//   The platform's environment installs itself with `setInstance`; a test installs a fake the
//   same way (tests/support/FakeEnvironment.h) and restores the previous one afterwards.
// - `logv` and `getTime` may be called from the main, loader and network threads: the clock is
//   an atomic read and every log line reaches the log stream in a single write. `pauseTime` and
//   `resumeTime` may also be called from the loader thread, in pairs on that thread; only a
//   pause taken on the main thread stops the main loop. Every other operation belongs to the
//   main thread.
// - The environment drives the game through `Game` but never owns or deletes it.
// - Callers end their log formats with the newline; the environment adds the "[t=...] " prefix.
#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace Tesk {

class Game;
class Graphics;
class TriStrip;
class Controller;
class Mouse;
class Keyboard;
class ResourceManager;
class PersistenceLayer;
class NetworkInterface;
class SoundPlayer;
class Storage;
class Image;
class Sound;

class Environment {
public:
    static constexpr int NUM_MICE = 4;

    Environment();
    virtual ~Environment();
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

    // The current environment; asserts that one is installed. Code that may run without one
    // asks exists().
    static Environment* instance();
    static bool exists();
    // Makes `environment` current (null uninstalls) and returns the one it replaces.
    static Environment* setInstance(Environment* environment);

    // Base: stores the game. Implementations bring the platform up and end with Game::resize.
    // False when the platform must not come up (the implementation says why); the caller then
    // tells the player and calls destroy, which takes down what was made.
    virtual bool init(Game* game, int width, int height, const char* title,
                      const unsigned char* dataKey);
    // Base: forgets the game. Implementations tear the platform down in reverse order.
    virtual void destroy();
    virtual void run() = 0;
    virtual void quit() = 0;
    virtual bool isQuitting() = 0;
    virtual void setFreeCameraMode(bool enabled) = 0;
    virtual bool isFreeCameraMode() = 0;

    // Seconds of unpaused main-loop time since run began (safe from any thread).
    virtual float getTime();
    // Counted pause of the game clock; a resume without a pause is a failed precondition.
    virtual void pauseTime() = 0;
    virtual void resumeTime() = 0;
    virtual int getUpdatesPerSecond() = 0;
    virtual void setUpdatesPerSecond(int updatesPerSecond) = 0;
    virtual void sleep(unsigned int milliseconds) = 0;

    virtual Graphics* getGraphics() = 0;
    // A new strip of `vertexCount` zeroed vertices, owned by the caller.
    virtual TriStrip* createTriStrip(int vertexCount) = 0;
    virtual int getNumMice() { return NUM_MICE; }
    // Mouse 0 to 3; asserts the range.
    virtual Mouse* getMouse(int mouseId) = 0;
    virtual Mouse* getPrimaryMouse() = 0;
    virtual int getNumKeyboards() { return 1; }
    // Keyboard 0 only; asserts the index.
    virtual Keyboard* getKeyboard(int i) = 0;
    // Input devices beyond the mice and the keyboard: none on this platform.
    virtual int getNumExtraInputDevices() { return 0; }
    virtual Controller* getExtraInputDevice(int) { return nullptr; }
    virtual void setCursorVisible(bool visible) = 0;

    virtual ResourceManager* getResourceManager() = 0;
    virtual PersistenceLayer* getPersistenceLayer() = 0;
    virtual NetworkInterface* getNetworkInterface() = 0;
    virtual SoundPlayer* getSoundPlayer() = 0;

    // Muting remembers the master volume and sets it to 0; unmuting restores it (1.0 when the
    // remembered volume was 0). Does nothing when the state is already the requested one.
    virtual void setMute(bool mute) = 0;
    // True exactly when the sound player's master volume is 0.
    virtual bool isMuted() = 0;
    // Writes "ERROR: ", the text and a newline to standard output.
    virtual void showErrorMessage(const char* text);
    // 32 lowercase hexadecimal digits.
    virtual std::string getHardwareId() = 0;
    // The 24-byte data key given to init (null before init).
    virtual const unsigned char* getEncryptionKey() = 0;
    virtual bool isFullScreen() = 0;
    virtual void toggleFullScreen() = 0;
    virtual void enableFullScreenToggle() = 0;
    virtual void disableFullScreenToggle() = 0;

    // The log sink: writes "[t=%0.2f] " and the text to the log stream in one write and
    // flushes; nothing while no log stream is set. Every log line in the program is written with
    // TeskLib::logLine, which ends here while this environment is current; nothing else calls
    // this, so there is one path for a line whether an environment is up or not.
    void logv(const char* format, va_list args);
    virtual void saveScreenshot(const char* fileName);
    virtual void platformHook() {}
    // Closes the current stream (unless none, stdout or stderr) and uses `file` from now on.
    virtual void setLogFile(FILE* file);

    // Bounded formatting: never writes more than bufferLenChars including the terminator;
    // returns the length the whole text needs. Asserts bufferLenChars > 0.
    virtual int sprintf(char* buffer, size_t bufferLenChars, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    // ASCII case-insensitive comparison: 0 when equal, else negative or positive.
    virtual int compareIgnoreCase(const char* a, const char* b);
    virtual Storage* getStorage() = 0;
    virtual int getUiInset() = 0;

    // Look-ups through the current environment.
    static Image* getImage(const std::string& id);
    static Image* getImageOrDefault(const std::string& id, Image* fallback);
    // A null id gives null, not the fallback.
    static Image* getImageOrDefault(const char* id, Image* fallback);
    static void playSound(const std::string& id, bool loop, float volume);
    static void playSound(Sound* sound, bool loop, float volume);
    static void stopSound(const std::string& id);
    static void stopSound(Sound* sound);
    static int getScreenWidth();
    static int getScreenHeight();
    // Forward a mouse's connection change to the game, when one is set.
    static void notifyMouseConnected(int mouseId);
    static void notifyMouseDisconnected(int mouseId);
    // Routes TinyXML's reading of documents by path through the current environment's Storage.
    static void installXmlFileHooks();

protected:
    // Writes one finished log text (without prefix); overridable so a fake can record lines.
    virtual void writeLog(const char* text, size_t length);

    // The game clock behind getTime, in whole milliseconds. Written by the main loop only.
    void setElapsedMilliseconds(uint32_t milliseconds) { mElapsedMs.store(milliseconds); }
    uint32_t getElapsedMilliseconds() const { return mElapsedMs.load(); }

    Game* mGame = nullptr;

private:
    std::atomic<uint32_t> mElapsedMs{0};
    std::atomic<FILE*> mLogFile{nullptr};
};

} // namespace Tesk
