/*
 * Worker threads claim entry indices from a shared atomic counter and decode without holding the
 * lock, each writing only to the outcome slot of the entry it claimed. Setting the entry's state
 * under the mutex then publishes the slot to take, which sleeps until that happens and moves the
 * outcome out.
 */
#include "engine/platform/PngPrefetch.h"

#include "engine/lib/TeskAssert.h"
#include "engine/platform/ThreadName.h"

#include <algorithm>
#include <cstdlib>

namespace Tesk {

namespace {

// An entry only moves forward: a worker sets DONE, take sets TAKEN, and the destructor frees
// pixels only for DONE.
enum EntryState { PENDING, DONE, TAKEN };

} // namespace

const int PngPrefetch::MAX_WORKERS;

PngPrefetch::PngPrefetch(std::vector<std::vector<std::string>> candidateLists, int workers)
    : mCandidates(std::move(candidateLists)), mOutcomes(mCandidates.size()),
      mState(mCandidates.size(), PENDING) {
    workers = std::max(1, std::min(workers, MAX_WORKERS));
    // No more workers than entries: 3 wanted for 2 entries starts 2, and an empty list starts
    // none.
    workers = static_cast<int>(std::min<size_t>(static_cast<size_t>(workers), mCandidates.size()));
    for (int i = 0; i < workers; ++i) {
        mWorkers.emplace_back(&PngPrefetch::run, this);
    }
}

PngPrefetch::~PngPrefetch() {
    mStopping.store(true, std::memory_order_relaxed);
    for (std::thread& worker : mWorkers) {
        worker.join();
    }
    // With the workers joined, the states can be read without the lock.
    for (size_t i = 0; i < mOutcomes.size(); ++i) {
        if (mState[i] == DONE && mOutcomes[i].decoded) {
            std::free(mOutcomes[i].picture.pixels);
        }
    }
}

int PngPrefetch::workersForThisMachine() {
    // The count is 0 when unknown, which ends as 1 worker; 4 processors give 2, and 8 give 3.
    const int processors = static_cast<int>(std::thread::hardware_concurrency());
    return std::max(1, std::min(processors - 2, MAX_WORKERS));
}

void PngPrefetch::run() {
    nameThisThread(PICTURE_THREAD_NAME);
    for (;;) {
        if (mStopping.load(std::memory_order_relaxed)) {
            return;
        }
        const size_t index = mNext.fetch_add(1);
        if (index >= mCandidates.size()) {
            return;
        }
        Outcome& outcome = mOutcomes[index];
        for (const std::string& file : mCandidates[index]) {
            std::string error;
            const PngDecoder::Result result =
                PngDecoder::decodeFile(file.c_str(), outcome.picture, error);
            if (result == PngDecoder::PNG_OK) {
                outcome.decoded = true;
                break;
            }
            if (result == PngDecoder::PNG_BAD_FILE) {
                outcome.badFiles.emplace_back(file, error);
            }
        }
        {
            // Reached even when no candidate decoded, otherwise take would wait forever.
            std::lock_guard<std::mutex> lock(mMutex);
            mState[index] = DONE;
        }
        mDecoded.notify_all();
    }
}

PngPrefetch::Outcome PngPrefetch::take(size_t index) {
    TESK_ASSERT(index < mCandidates.size());
    if (index >= mCandidates.size()) {
        return Outcome();
    }
    std::unique_lock<std::mutex> lock(mMutex);
    // Workers take entries in order and never stop while one is awaited, so this ends.
    mDecoded.wait(lock, [&] { return mState[index] != PENDING; });
    if (mState[index] == TAKEN) {
        return Outcome();
    }
    mState[index] = TAKEN;
    return std::move(mOutcomes[index]);
}

} // namespace Tesk
