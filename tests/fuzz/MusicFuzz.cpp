// Music loops: the background decoder turns an Ogg Vorbis stream into PCM in the mixer's format
// (44.1 kHz 16-bit stereo, as the game opens it; also 22.05 kHz mono, which makes SDL's
// converter resample and mix down). The game hands the decoder a file, which its worker reads
// (with its size cap) and decodes; the stream held in memory is decoded directly as well.
#include "FuzzSupport.h"

#include "engine/platform/MusicDecoder.h"

#include <vector>

namespace {

void checkResult(bool decoded, const std::vector<Uint8>& pcm, const std::string& error,
                 const Tesk::MusicDecoder::Format& format) {
    if (decoded) {
        FUZZ_CHECK(!pcm.empty());
        FUZZ_CHECK(pcm.size() % (size_t(format.channels) * 2) == 0);
        FUZZ_CHECK(pcm.size() <= Tesk::MusicDecoder::MAX_PCM_BYTES);
    } else {
        FUZZ_CHECK(pcm.empty());
        FUZZ_CHECK(!error.empty());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Tesk::MusicDecoder::Format formats[] = {{44100, AUDIO_S16SYS, 2},
                                                  {22050, AUDIO_S16SYS, 1}};
    for (const Tesk::MusicDecoder::Format& format : formats) {
        std::vector<Uint8> pcm;
        std::string error;
        checkResult(Tesk::MusicDecoder::decode(data, size, format, pcm, error), pcm, error, format);
    }
    // The way the game decodes: a file read by the decoder's worker thread.
    clearScratch();
    const std::string file = writeScratchFile("music.ogg", data, size);
    static Tesk::MusicDecoder decoder; // one worker for the whole run, as in the game
    const std::shared_ptr<Tesk::MusicDecoder::Job> job = decoder.submit(file, formats[0]);
    decoder.wait(*job);
    const int state = job->state.load(std::memory_order_acquire);
    FUZZ_CHECK(state == Tesk::MusicDecoder::Job::DONE || state == Tesk::MusicDecoder::Job::FAILED);
    checkResult(state == Tesk::MusicDecoder::Job::DONE, job->pcm, job->error, formats[0]);
    return 0;
}
