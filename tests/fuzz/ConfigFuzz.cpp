// The configuration file (config.txt): parameters and environment variables, read by the
// platform environment. Environment variables the input sets are taken back after each input.
#include "FuzzSupport.h"

#include "engine/platform/LinuxEnvironment.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <tinyxml.h>
#include <vector>

// Hands the input bytes, as configuration text, to a fresh LinuxEnvironment, then reads a fixed
// list of parameters both as text and as number and splits the language value into a primary and a
// secondary one. A snapshot of the process environment, taken on the first call before anything is
// parsed, is the baseline each restore compares against.
extern char** environ;

namespace {

std::map<std::string, std::string> snapshotEnvironment() {
    std::map<std::string, std::string> values;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        // Splits at the first '=' only, so "A=b=c" gives the name "A" and the value "b=c"; an
        // entry without '=' is skipped.
        const char* equals = std::strchr(*entry, '=');
        if (equals != nullptr) {
            values[std::string(*entry, static_cast<size_t>(equals - *entry))] = equals + 1;
        }
    }
    return values;
}

void restoreEnvironment(const std::map<std::string, std::string>& before) {
    // Works on a copy, because unsetenv and setenv may change environ while the loops run.
    const std::map<std::string, std::string> now = snapshotEnvironment();
    for (const auto& entry : now) {
        if (before.count(entry.first) == 0) {
            unsetenv(entry.first.c_str());
        }
    }
    for (const auto& entry : before) {
        auto found = now.find(entry.first);
        if (found == now.end() || found->second != entry.second) {
            setenv(entry.first.c_str(), entry.second.c_str(), 1);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::map<std::string, std::string> gEnvironment = snapshotEnvironment();
    {
        // The block destroys env before the environment variables are restored.
        Tesk::LinuxEnvironment env;
        env.parseConfig(std::string(reinterpret_cast<const char*>(data), size));
        // What start-up asks of the parameters.
        for (const char* name : {"language", "screen_width", "screen_height", "fullscreen",
                                 "ui_inset", "sound_mute", "manymouse", "sound_channels"}) {
            std::string text;
            int number = 0;
            env.getStringParam(name, text);
            env.getIntParam(name, number);
        }
        std::string languages;
        if (env.getStringParam("language", languages)) {
            std::string primary;
            std::string secondary;
            Tesk::LinuxEnvironment::chooseLanguages(languages, "de_DE.UTF-8", primary, secondary);
        }
    }
    restoreEnvironment(gEnvironment);
    return 0;
}
