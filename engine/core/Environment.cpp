/*
 * Holds the process-wide pointer to the current environment and the parts of it that need no
 * platform: logging, reading the clock, and static look-ups that forward to its services. A line
 * from TeskLib::logLine enters through logToEnvironment, which setInstance installs as the writer,
 * then passes through logv, which formats it, to writeLog, which stamps and writes it. The static
 * look-ups need a current environment, so setInstance must come before them. The pointer, the
 * clock and the log stream are atomics because several threads log.
 */
#include "engine/core/Environment.h"

#include "engine/core/Game.h"
#include "engine/core/Graphics.h"
#include "engine/core/ResourceManager.h"
#include "engine/core/SoundPlayer.h"
#include "engine/lib/LogLine.h"
#include "engine/lib/TeskAssert.h"

#include <cstdlib>
#include <strings.h>
#include <vector>

namespace Tesk {

namespace {
// Not owned: setInstance and the destructor change this pointer, but nothing here deletes the
// environment.
std::atomic<Environment*> gInstance{nullptr};

// The writer of TeskLib::logLine while an environment is current.
void logToEnvironment(const char* format, va_list args) {
    // The pointer is null for a moment while setInstance puts in a first environment, since it
    // sets the writer before the pointer. A line logged in that gap goes to stderr instead of
    // being lost.
    Environment* environment = gInstance.load();
    if (environment != nullptr) {
        environment->logv(format, args);
    } else {
        std::vfprintf(stderr, format, args);
    }
}

// The services behind the static look-ups; the current environment must have them.
ResourceManager* resources() {
    ResourceManager* resources = Environment::instance()->getResourceManager();
    TESK_ASSERT(resources != nullptr);
    return resources;
}

Graphics* graphics() {
    Graphics* graphics = Environment::instance()->getGraphics();
    TESK_ASSERT(graphics != nullptr);
    return graphics;
}
} // namespace

Environment::Environment() = default;

Environment::~Environment() {
    // Whoever installed us must uninstall us; a dangling current environment would be reached
    // by the next log call.
    Environment* self = this;
    // The exchange succeeds only when this object is the current one, so destroying an environment
    // that was already replaced leaves its successor and the log writer in place.
    if (gInstance.compare_exchange_strong(self, nullptr)) {
        TeskLib::setLogWriter(nullptr);
    }
    // Inside a destructor the virtual call runs this class's own version, whatever a subclass
    // overrides.
    setLogFile(nullptr);
}

Environment* Environment::instance() {
    Environment* environment = gInstance.load();
    TESK_ASSERT(environment != nullptr);
    return environment;
}

bool Environment::exists() {
    return gInstance.load() != nullptr;
}

Environment* Environment::setInstance(Environment* environment) {
    TeskLib::setLogWriter(environment != nullptr ? &logToEnvironment : nullptr);
    return gInstance.exchange(environment);
}

bool Environment::init(Game* game, int, int, const char*, const unsigned char*) {
    mGame = game;
    return true;
}

void Environment::destroy() {
    mGame = nullptr;
}

float Environment::getTime() {
    return static_cast<float>(mElapsedMs.load()) * 0.001f;
}

void Environment::showErrorMessage(const char* text) {
    TESK_ASSERT(text != nullptr);
    std::printf("ERROR: %s\n", text);
}

void Environment::logv(const char* format, va_list args) {
    char small[512];
    // Formatting may take two passes and vsnprintf uses up its va_list, so the first pass works on
    // a copy and leaves `args` for the second.
    va_list copy;
    va_copy(copy, args);
    int needed = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (needed < 0) {
        return;
    }
    // `needed` leaves out the terminator, hence the strict comparison: 511 characters fit the
    // 512-byte buffer, while 512 take the heap path with 513 bytes.
    if (static_cast<size_t>(needed) < sizeof small) {
        writeLog(small, static_cast<size_t>(needed));
        return;
    }
    std::vector<char> big(static_cast<size_t>(needed) + 1);
    std::vsnprintf(big.data(), big.size(), format, args);
    writeLog(big.data(), static_cast<size_t>(needed));
}

void Environment::writeLog(const char* text, size_t length) {
    FILE* file = mLogFile.load();
    if (file == nullptr) {
        return;
    }
    // Prefix and text go out in one fwrite: stdio locks the stream per call, so lines written
    // by the loader and network threads at the same moment cannot interleave.
    char prefix[64];
    // With 1500 ms on the clock the prefix is "[t=1.50] ". If it can't be formatted or doesn't
    // fit, the text goes out without one.
    int prefixLength = std::snprintf(prefix, sizeof prefix, "[t=%0.2f] ", getTime());
    if (prefixLength < 0 || static_cast<size_t>(prefixLength) >= sizeof prefix) {
        prefixLength = 0;
    }
    std::string line;
    line.reserve(static_cast<size_t>(prefixLength) + length);
    line.append(prefix, static_cast<size_t>(prefixLength));
    line.append(text, length);
    std::fwrite(line.data(), 1, line.size(), file);
    std::fflush(file);
}

void Environment::saveScreenshot(const char* fileName) {
    TeskLib::logLine("Saving screenshot to file \"%s\" -- NOT IMPLEMENTED\n",
                     fileName ? fileName : "");
}

void Environment::setLogFile(FILE* file) {
    FILE* previous = mLogFile.exchange(file);
    // Passing the stream already in use keeps it open, because the last comparison catches that
    // case.
    if (previous != nullptr && previous != stdout && previous != stderr && previous != file) {
        std::fclose(previous);
    }
}

int Environment::sprintf(char* buffer, size_t bufferLenChars, const char* format, ...) {
    TESK_ASSERT(bufferLenChars > 0);
    va_list args;
    va_start(args, format);
    int needed = std::vsnprintf(buffer, bufferLenChars, format, args);
    va_end(args);
    return needed;
}

int Environment::compareIgnoreCase(const char* a, const char* b) {
    return strcasecmp(a, b);
}

Image* Environment::getImage(const std::string& id) {
    return resources()->getImage(id);
}

Image* Environment::getImageOrDefault(const std::string& id, Image* fallback) {
    Image* image = getImage(id);
    return image != nullptr ? image : fallback;
}

Image* Environment::getImageOrDefault(const char* id, Image* fallback) {
    if (id == nullptr) {
        return nullptr;
    }
    return getImageOrDefault(std::string(id), fallback);
}

void Environment::playSound(const std::string& id, bool loop, float volume) {
    // Looking up by id needs a resource manager, which resources() asserts, but a missing sound
    // player just means silence.
    playSound(resources()->getSound(id), loop, volume);
}

void Environment::playSound(Sound* sound, bool loop, float volume) {
    // A null sound (an id the resources lack) goes on to the player, which warns about it.
    SoundPlayer* player = instance()->getSoundPlayer();
    if (player != nullptr) {
        player->play(sound, loop, volume);
    }
}

void Environment::stopSound(const std::string& id) {
    stopSound(resources()->getSound(id));
}

void Environment::stopSound(Sound* sound) {
    SoundPlayer* player = instance()->getSoundPlayer();
    if (player != nullptr) {
        player->stop(sound);
    }
}

int Environment::getScreenWidth() {
    return graphics()->getWidth();
}

int Environment::getScreenHeight() {
    return graphics()->getHeight();
}

void Environment::notifyMouseConnected(int mouseId) {
    // The game is null before init and after destroy; a connection change at such a time is
    // dropped.
    Game* game = instance()->mGame;
    if (game != nullptr) {
        game->mouseConnected(mouseId);
    }
}

void Environment::notifyMouseDisconnected(int mouseId) {
    Game* game = instance()->mGame;
    if (game != nullptr) {
        game->mouseDisconnected(mouseId);
    }
}

} // namespace Tesk
