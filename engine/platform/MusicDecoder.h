#pragma once
// Decodes Ogg Vorbis files (music loops, or sound effects on a second decoder) into PCM in the
// mixer's format on one worker thread, so that no decoding runs on the main or loading thread
// and the mixer keeps playing meanwhile.
//
// Rules of use:
// - submit and wait may be called from any thread (the loading thread submits effects), the
//   destructor once no other thread uses the decoder; the worker only reads files and runs
//   libvorbis and SDL's format conversion, never SDL_mixer.
// - A job's pcm and error belong to the worker until its state leaves QUEUED (stored with release
//   order after the worker's last write); from then on only to the job's holder. A job whose holder
//   no longer wants it is marked abandoned and is skipped or its result dropped.
// - The worker thread starts with the first job and ends with the decoder; jobs still queued then
//   are marked FAILED.
#include <SDL.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Tesk {

class MusicDecoder {
public:
    // The sample format of the decoded PCM (the open mixer's).
    struct Format {
        int frequency;
        Uint16 format;
        int channels;
    };

    struct Job {
        enum State { QUEUED, DONE, FAILED };
        Job(const std::string& path, const Format& wanted) : file(path), format(wanted) {}
        const std::string file;
        const Format format;
        std::atomic<int> state{QUEUED};
        std::atomic<bool> abandoned{false};
        std::vector<Uint8> pcm;
        std::string error;
    };

    // More decoded PCM than this is refused: the mixer keeps chunk lengths in 32 bits and SDL's
    // converter in an int, and a loop this long is no loop of ours.
    static const size_t MAX_PCM_BYTES = size_t(256) << 20;
    // Encoded files larger than this are refused before they are read.
    static const size_t MAX_FILE_BYTES = size_t(64) << 20;

    MusicDecoder() = default;
    ~MusicDecoder();
    MusicDecoder(const MusicDecoder&) = delete;
    MusicDecoder& operator=(const MusicDecoder&) = delete;

    std::shared_ptr<Job> submit(const std::string& file, const Format& format);
    // Blocks the caller until the worker has finished the job.
    void wait(const Job& job);

    // Decodes a whole Ogg Vorbis stream held in memory into `pcm` in `format`; on failure says
    // why in `error`. Any thread; what the worker runs for each job.
    static bool decode(const Uint8* data, size_t size, const Format& format,
                       std::vector<Uint8>& pcm, std::string& error);

    // Whether the file holds one logical stream and no page libvorbisfile could find by seeking
    // that a reader from the start does not (a second stream hidden inside a page's body, say):
    // libvorbisfile loses memory on a second stream without Vorbis headers. decode checks it;
    // whoever hands a file to the library otherwise (SDL_mixer's loader) checks it first.
    static bool isSingleStream(const Uint8* data, size_t size);

private:
    void run();
    static void decodeFile(Job& job);

    std::mutex mMutex;
    std::condition_variable mWake;     // the worker waits for jobs or the end
    std::condition_variable mFinished; // wait() waits for a job's end
    std::deque<std::shared_ptr<Job>> mQueue;
    bool mStopping = false;
    std::thread mWorker;
};

} // namespace Tesk
