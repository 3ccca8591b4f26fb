// zvsound: synthesises the game's own sounds and music loops from sound descriptions (".snd")
// and writes them as Ogg Vorbis for SDL_mixer.
//
//   zvsound <description.snd> <output.ogg>
//
// The file is written under a temporary name and renamed into place only when whole. A bad
// description stops with "file:line: message" and status 1, leaving the old output untouched.
#include "AtomicFile.h"
#include "DescriptionError.h"
#include "OggEncoder.h"
#include "Synth.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: zvsound <description.snd> <output.ogg>\n");
        return 2;
    }
    try {
        const Synth::Rendered sound = Synth::render(argv[1]);
        std::vector<uint8_t> ogg;
        if (!OggEncoder::encode(sound.samples, sound.channels, sound.rate, sound.quality, ogg)) {
            std::fprintf(stderr, "zvsound: %s: the Vorbis encoder refused the sound\n", argv[1]);
            return 1;
        }
        std::string error;
        if (!writeFileAtomically(argv[2], ogg.data(), ogg.size(), error)) {
            std::fprintf(stderr, "zvsound: %s\n", error.c_str());
            return 1;
        }
    } catch (const DescriptionError& e) {
        std::fprintf(stderr, "zvsound: %s\n", e.what());
        return 1;
    }
    return 0;
}
