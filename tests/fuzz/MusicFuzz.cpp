// Music loops: the background decoder turns an Ogg Vorbis stream held in memory into PCM in the
// mixer's format (44.1 kHz 16-bit stereo, as the game opens it; also 22.05 kHz mono, which
// makes SDL's converter resample and mix down).
#include "FuzzSupport.h"

#include "engine/platform/MusicDecoder.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Tesk::MusicDecoder::Format formats[] = {{44100, AUDIO_S16SYS, 2},
                                                  {22050, AUDIO_S16SYS, 1}};
    for (const Tesk::MusicDecoder::Format& format : formats) {
        std::vector<Uint8> pcm;
        std::string error;
        if (Tesk::MusicDecoder::decode(data, size, format, pcm, error)) {
            FUZZ_CHECK(!pcm.empty());
            FUZZ_CHECK(pcm.size() % (size_t(format.channels) * 2) == 0);
            FUZZ_CHECK(pcm.size() <= Tesk::MusicDecoder::MAX_PCM_BYTES);
        } else {
            FUZZ_CHECK(pcm.empty());
            FUZZ_CHECK(!error.empty());
        }
    }
    return 0;
}
