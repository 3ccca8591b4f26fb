#pragma once
// Decodes the PNG files of a group's images on a few worker threads while the loading thread
// works through the group in order, so that loading a group costs the loading thread little
// more than waiting for pictures that are already decoded.
//
// Each entry is a list of candidate files; a worker tries them in order exactly as a load does
// (the first that decodes wins, a missing file is skipped, a damaged one is noted) and keeps the
// outcome for `take`, which the loading thread calls once per entry, in any order. Nothing is
// logged here: the taker reports the damaged files as a load would, in the same order, so the
// log cannot tell a prefetched load from a direct one.
//
// Rules of use: one thread constructs, takes and destroys; the workers only run the PNG decoder.
// Destruction stops the workers after their current file and frees every picture not taken.
#include "engine/core/PngDecoder.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Tesk {

class PngPrefetch {
public:
    struct Outcome {
        bool decoded = false;
        PngDecoder::Picture picture; // owned by the taker when decoded
        // The candidates that exist but do not decode, with the reason, in the order tried.
        std::vector<std::pair<std::string, std::string>> badFiles;
    };

    // At most this many workers, whatever the machine has: the loading screen and the mixer
    // keep their processors.
    static const int MAX_WORKERS = 3;

    PngPrefetch(std::vector<std::vector<std::string>> candidateLists, int workers);
    ~PngPrefetch();
    PngPrefetch(const PngPrefetch&) = delete;
    PngPrefetch& operator=(const PngPrefetch&) = delete;

    size_t size() const { return mCandidates.size(); }
    // Blocks until entry `index` is decoded and hands its outcome over; an entry taken before
    // (or out of range, a programming error) gives an outcome with nothing decoded.
    Outcome take(size_t index);

    // The number of workers for this machine: one processor is left to the loading thread and
    // one to the main thread, at least one worker, at most MAX_WORKERS.
    static int workersForThisMachine();

private:
    void run();

    const std::vector<std::vector<std::string>> mCandidates;
    std::vector<Outcome> mOutcomes; // entry i belongs to its worker until mState[i] is DONE
    std::vector<int> mState;        // guarded by mMutex
    std::atomic<size_t> mNext{0};   // the next entry a worker takes up
    std::atomic<bool> mStopping{false};
    std::mutex mMutex;
    std::condition_variable mDecoded;
    std::vector<std::thread> mWorkers;
};

} // namespace Tesk
