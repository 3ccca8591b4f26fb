// zvsound: synthesises the game's own sounds and music loops from sound descriptions (".snd")
// and writes them as Ogg Vorbis for SDL_mixer.
//
//   zvsound [--loudness TABLE] <description.snd> <output.ogg>
//   zvsound --measure <description.snd>     prints peak and momentary RMS, writes nothing
//
// With a loudness table (data/sounds.loudness) the sound's level comes from its role there:
// the gain brings its momentary RMS to the role's target without its peak passing the role's
// ceiling, and a sound that cannot come within the role's tolerance stops the build. The
// description's path under the table's folder names the sound in the table. Without a table
// the sound is scaled to its "normalize" peak.
//
// The file is written under a temporary name and renamed into place only when whole. A bad
// description stops with "file:line: message" and status 1, leaving the old output untouched.
#include "AtomicFile.h"
#include "DescriptionError.h"
#include "LoudnessTable.h"
#include "OggEncoder.h"
#include "SoundLevel.h"
#include "Synth.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// The sound's name in the table: its path under the table's folder, without ".snd".
std::string nameInTable(const std::string& table, const std::string& description) {
    namespace fs = std::filesystem;
    const fs::path base = fs::weakly_canonical(fs::path(table)).parent_path();
    fs::path relative = fs::weakly_canonical(fs::path(description)).lexically_relative(base);
    relative.replace_extension();
    return relative.generic_string();
}

void level(Synth::Rendered& sound, const LoudnessTable::Role& role, const std::string& path) {
    const SoundLevel::Level before =
        SoundLevel::measure(sound.samples.data(), sound.samples.size(), sound.channels, sound.rate);
    double gain = SoundLevel::fromDb(role.rms) / before.rms;
    const double ceiling = SoundLevel::fromDb(role.peak);
    if (before.peak * gain > ceiling)
        gain = ceiling / before.peak;
    const double reached = SoundLevel::toDb(before.rms * gain);
    if (reached < role.rms - role.tolerance) {
        char message[256];
        std::snprintf(message, sizeof(message),
                      ": the role \"%s\" wants a momentary RMS of %.1f dBFS (within %.1f dB), "
                      "but under its peak ceiling of %.1f dBFS the sound reaches %.1f dBFS: "
                      "make it denser or give it another role",
                      role.name.c_str(), role.rms, role.tolerance, role.peak, reached);
        throw DescriptionError(path + message);
    }
    for (float& s : sound.samples)
        s = static_cast<float>(s * gain);
}

} // namespace

int main(int argc, char** argv) {
    std::string table;
    int first = 1;
    if (argc == 3 && std::string(argv[1]) == "--measure") {
        try {
            const Synth::Rendered sound = Synth::render(argv[2]);
            const SoundLevel::Level l = SoundLevel::measure(
                sound.samples.data(), sound.samples.size(), sound.channels, sound.rate);
            std::printf("%s: peak %.1f dBFS, momentary RMS %.1f dBFS, crest %.1f dB\n", argv[2],
                        l.peakDb(), l.rmsDb(), l.peakDb() - l.rmsDb());
            return 0;
        } catch (const DescriptionError& e) {
            std::fprintf(stderr, "zvsound: %s\n", e.what());
            return 1;
        }
    }
    if (argc == 5 && std::string(argv[1]) == "--loudness") {
        table = argv[2];
        first = 3;
    } else if (argc != 3) {
        std::fprintf(stderr, "usage: zvsound [--loudness TABLE] <description.snd> <output.ogg>\n"
                             "       zvsound --measure <description.snd>\n");
        return 2;
    }
    const std::string source = argv[first], output = argv[first + 1];
    try {
        Synth::Rendered sound = Synth::render(source);
        if (!table.empty()) {
            if (sound.normalizeLine != 0)
                throw DescriptionError(source + ":" + std::to_string(sound.normalizeLine) +
                                       ": normalize: the loudness table sets this sound's level");
            const LoudnessTable loudness = LoudnessTable::read(table);
            std::string error;
            const LoudnessTable::Role* role = loudness.roleOf(nameInTable(table, source), error);
            if (role == nullptr)
                throw DescriptionError(error);
            level(sound, *role, source);
        }
        std::vector<uint8_t> ogg;
        if (!OggEncoder::encode(sound.samples, sound.channels, sound.rate, sound.quality, ogg)) {
            std::fprintf(stderr, "zvsound: %s: the Vorbis encoder refused the sound\n",
                         source.c_str());
            return 1;
        }
        std::string error;
        if (!writeFileAtomically(output, ogg.data(), ogg.size(), error)) {
            std::fprintf(stderr, "zvsound: %s\n", error.c_str());
            return 1;
        }
    } catch (const DescriptionError& e) {
        std::fprintf(stderr, "zvsound: %s\n", e.what());
        return 1;
    }
    return 0;
}
