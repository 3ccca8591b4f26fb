// Program entry: checks the command line, builds the main game object, brings the environment
// up around it, runs the game and tears everything down in order. An environment that refuses to
// come up (the save folder may be another copy's) is reported here and torn down the same way,
// with status 1.
//
// The optional argument names a level folder under "res/levels/": it is outside input and
// becomes part of a path, so it must pass the data-name check before that path is built. Its
// files are read once before any window opens: a level that cannot be loaded would otherwise be
// entered as an empty screen with no way on but to quit.
#include "engine/core/Crypto.h"
#include "engine/core/DataKey.h"
#include "engine/core/DataName.h"
#include "engine/core/SoundPlayer.h"
#include "engine/core/XmlText.h"
#include "engine/lib/LogLine.h"
#include "engine/lib/ProgramEnd.h"
#include "engine/platform/LinuxEnvironment.h"
#include "engine/platform/LinuxNetworkInterface.h"
#include "game/flow/Zav.h"
#include "game/meta/OnlineStatsClient.h"

#include <ode/ode.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace {

const char* baseName(const char* path) {
    if (path == nullptr) {
        return "zorvale";
    }
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

// "statshost" (host[:port]) and "statscafile" (an extra authority to trust) from the
// configuration: outside input, so a host with anything but letters, digits, '.', '-' and ':'
// (before the port) is refused with a WARNING and the built-in host stays.
void configureOnlineStats(Tesk::LinuxEnvironment& environment) {
    std::string host;
    if (environment.getStringParam("statshost", host)) {
        bool usable = !host.empty() && host.size() <= 253 && host[0] != ':';
        for (const char c : host) {
            const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                 (c >= '0' && c <= '9') || c == '.' || c == '-' || c == ':';
            usable = usable && allowed;
        }
        if (usable) {
            Zav::instance()->getOnlineStats()->setHost(host);
        } else {
            TeskLib::logLine("WARNING: configuration: statshost \"%s\" refused\n",
                             Tesk::nameForLog(host).c_str());
        }
    }
    std::string caFile;
    if (environment.getStringParam("statscafile", caFile)) {
        if (auto* network =
                dynamic_cast<Tesk::LinuxNetworkInterface*>(environment.getNetworkInterface())) {
            network->setCaFile(caFile);
        }
    }
}

// Why the level `name` cannot be played; empty when each of its files reads, decrypts and
// parses as an XML document of the kind its loader takes. What the documents say is left to the
// loaders.
std::string levelProblem(const std::string& name) {
    struct File {
        const char* suffix;
        const char* root;
    };
    const File files[] = {
        {".level.bin", "level"}, {".scene.bin", "scene"}, {".resrc.bin", "ResourceManifest"}};
    for (const File& kind : files) {
        const std::string path = "res/levels/" + name + "/" + name + kind.suffix;
        struct stat info;
        if (stat(path.c_str(), &info) != 0) {
            return "\"" + path + "\": " + std::strerror(errno);
        }
        if (!S_ISREG(info.st_mode)) {
            return "\"" + path + "\" is not a file";
        }
        char* text = nullptr;
        size_t size = 0;
        if (!Tesk::readFile(Tesk::getBuildDataKey(), path.c_str(), &text, &size)) {
            return "\"" + path + "\" cannot be read";
        }
        std::unique_ptr<char[]> owner(text);
        TiXmlDocument document;
        Tesk::XmlRefusal refusal = Tesk::XmlRefusal::None;
        if (!Tesk::parseXmlText(document, text, size, TIXML_DEFAULT_ENCODING, Tesk::XML_DATA_LIMITS,
                                &refusal)) {
            return "\"" + path + "\" does not parse (" + Tesk::xmlErrorText(document, refusal) +
                   ")";
        }
        const TiXmlElement* root = document.RootElement();
        if (root == nullptr || std::strcmp(root->Value(), kind.root) != 0) {
            return "\"" + path + "\" has no <" + kind.root + "> element";
        }
    }
    return std::string();
}

// Everything between the command line's checks and the program's end: the game object and the
// environment around it, up and down again. The exit status.
int playGame(const char* startLevel, const char* programPath, time_t start) {
    // Made before the environment, which drives it; its constructor does not reach the platform.
    Zav::create();
    if (startLevel != nullptr) {
        Zav::instance()->setStartLevel(startLevel);
    }

    // The physics library's global state, and its per-thread data for the main thread (the
    // loader thread takes its own while it loads).
    dInitODE2(0);
    dAllocateODEDataForThread(dAllocateMaskAll);
    Tesk::LinuxEnvironment environment;
    int status = 1;
    if (environment.init(Zav::instance(), 800, 600, "Zorvale", Tesk::getBuildDataKey())) {
        configureOnlineStats(environment);
        environment.run();
        if (Tesk::SoundPlayer* sounds = environment.getSoundPlayer()) {
            sounds->stopAll();
        }
        TeskLib::logLine("TotalRunningTime = %d seconds\n",
                         static_cast<int>(std::time(nullptr) - start));
        status = Zav::instance()->startFailed() ? 1 : 0;
    } else {
        // Refused (the save folder held by another copy, whose log this is not; or no window
        // to open): the player at the terminal reads why.
        std::fprintf(stderr, "%s: %s\n", baseName(programPath),
                     environment.getStartProblem().c_str());
    }
    Zav::destroy();
    environment.destroy();
    dCloseODE();
    return status;
}

} // namespace

int main(int argc, char** argv) {
    const time_t start = std::time(nullptr);

    if (argc > 2 || (argc == 2 && (argv[1][0] == '-' || !Tesk::isSafeDataName(argv[1])))) {
        std::printf("Usage: %s [<levelname>]\n", baseName(argc > 0 ? argv[0] : nullptr));
        return 1;
    }
    if (argc == 2) {
        const std::string path = std::string("res/levels/") + argv[1];
        struct stat info;
        if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            std::printf("\"%s\" is not a directory!\n", path.c_str());
            return 1;
        }
        const std::string problem = levelProblem(argv[1]);
        if (!problem.empty()) {
            std::printf("level \"%s\" cannot be loaded: %s\n", argv[1], problem.c_str());
            return 1;
        }
    }
    // Everything of ours is torn down by now.
    TeskLib::endProgram(
        playGame(argc == 2 ? argv[1] : nullptr, argc > 0 ? argv[0] : nullptr, start));
}
