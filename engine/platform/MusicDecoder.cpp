#include "engine/platform/MusicDecoder.h"

#include "engine/platform/ThreadName.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

namespace Tesk {

namespace {

// The decoded samples before conversion: what SDL_mixer's own Ogg loader produces, so a loop
// decoded here is byte for byte the chunk the mixer would have made of the file.
const Uint16 SOURCE_FORMAT = AUDIO_S16LSB;
const int SOURCE_BYTES_PER_SAMPLE = 2;
const long MAX_SOURCE_RATE = 384000;

// libvorbisfile reads the stream through these, from memory.
struct MemoryStream {
    const Uint8* data;
    size_t size;
    size_t at;
};

size_t readStream(void* out, size_t size, size_t count, void* source) {
    MemoryStream* stream = static_cast<MemoryStream*>(source);
    if (size == 0) {
        return 0;
    }
    const size_t items = std::min(count, (stream->size - stream->at) / size);
    if (items == 0) {
        return 0; // an empty stream has no data pointer to copy from
    }
    std::memcpy(out, stream->data + stream->at, items * size);
    stream->at += items * size;
    return items;
}

int seekStream(void* source, ogg_int64_t offset, int whence) {
    MemoryStream* stream = static_cast<MemoryStream*>(source);
    ogg_int64_t base = 0;
    if (whence == SEEK_CUR) {
        base = static_cast<ogg_int64_t>(stream->at);
    } else if (whence == SEEK_END) {
        base = static_cast<ogg_int64_t>(stream->size);
    } else if (whence != SEEK_SET) {
        return -1;
    }
    const ogg_int64_t target = base + offset;
    if (target < 0 || target > static_cast<ogg_int64_t>(stream->size)) {
        return -1;
    }
    stream->at = static_cast<size_t>(target);
    return 0;
}

long tellStream(void* source) {
    return static_cast<long>(static_cast<MemoryStream*>(source)->at);
}

// Closes the stream on every way out.
class VorbisFile {
public:
    VorbisFile() { std::memset(&mFile, 0, sizeof mFile); }
    ~VorbisFile() {
        if (mOpen) {
            ov_clear(&mFile);
        }
    }
    VorbisFile(const VorbisFile&) = delete;
    VorbisFile& operator=(const VorbisFile&) = delete;

    bool open(MemoryStream& stream) {
        const ov_callbacks callbacks = {readStream, seekStream, nullptr, tellStream};
        mOpen = ov_open_callbacks(&stream, &mFile, nullptr, 0, callbacks) == 0;
        return mOpen;
    }
    OggVorbis_File* get() { return &mFile; }

private:
    OggVorbis_File mFile;
    bool mOpen = false;
};

// The longest page Ogg allows: its header with a full segment table and 255 segments of 255.
const size_t MAX_OGG_PAGE_BYTES = 27 + 255 + 255 * 255;
// Capture patterns that start no page of the stream: random audio data holds one in about
// four gigabytes, so more than a few is no file of ours (and each costs a checksum).
const size_t MAX_STRAY_CAPTURES = 16;

// Whether a page with a valid checksum starts at `data`, by libogg's own test.
bool startsPage(const Uint8* data, size_t size) {
    const long length = static_cast<long>(std::min(size, MAX_OGG_PAGE_BYTES));
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, length);
    bool page = false;
    if (buffer != nullptr) {
        std::memcpy(buffer, data, static_cast<size_t>(length));
        ogg_sync_wrote(&sync, length);
        ogg_page found;
        page = ogg_sync_pageseek(&sync, &found) > 0;
    }
    ogg_sync_clear(&sync);
    return page;
}

bool fail(std::string& error, const std::string& why) {
    error = why;
    return false;
}

} // namespace

// Whether the data holds one logical stream and nothing libvorbisfile could take for a second.
// Our loops are one Vorbis stream each. libvorbisfile 1.3.7 loses memory (in
// _bisect_forward_serialno) when a later link of a chained stream has no Vorbis headers, and it
// looks for links by seeking (from the end, then by bisection): wherever it lands it takes the
// next capture pattern that starts a page with a valid checksum, also one hidden inside another
// page's body or in bytes a reader from the start skips. So the pages are walked from the start
// by their declared lengths, as libogg reads them, and all must carry the first page's serial
// with at most one start of stream; and no capture pattern anywhere else may start a page.
bool MusicDecoder::isSingleStream(const Uint8* data, size_t size) {
    if (data == nullptr || size == 0 || size > static_cast<size_t>(LONG_MAX)) {
        return false;
    }
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(size));
    bool single = buffer != nullptr;
    std::vector<size_t> pageStarts; // ascending
    if (single) {
        std::memcpy(buffer, data, size);
        ogg_sync_wrote(&sync, static_cast<long>(size));
        size_t at = 0;
        int starts = 0;
        int serial = 0;
        ogg_page page;
        for (long got; single && (got = ogg_sync_pageseek(&sync, &page)) != 0;) {
            if (got < 0) {
                at += static_cast<size_t>(-got); // skipped up to the next capture pattern
                continue;
            }
            if (pageStarts.empty()) {
                serial = ogg_page_serialno(&page);
            } else if (ogg_page_serialno(&page) != serial) {
                single = false;
            }
            if (ogg_page_bos(&page) != 0) {
                single = single && ++starts <= 1;
            }
            pageStarts.push_back(at);
            at += static_cast<size_t>(got);
        }
    }
    ogg_sync_clear(&sync);
    const Uint8* const end = data + size;
    size_t next = 0;
    size_t strays = 0;
    for (const Uint8* p = data; single && end - p >= 4; ++p) {
        p = static_cast<const Uint8*>(memmem(p, static_cast<size_t>(end - p), "OggS", 4));
        if (p == nullptr) {
            break;
        }
        const size_t offset = static_cast<size_t>(p - data);
        while (next < pageStarts.size() && pageStarts[next] < offset) {
            ++next;
        }
        if (next < pageStarts.size() && pageStarts[next] == offset) {
            continue;
        }
        single = ++strays <= MAX_STRAY_CAPTURES && !startsPage(p, static_cast<size_t>(end - p));
    }
    return single;
}

const size_t MusicDecoder::MAX_PCM_BYTES;
const size_t MusicDecoder::MAX_FILE_BYTES;

MusicDecoder::~MusicDecoder() {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mStopping = true;
        for (const std::shared_ptr<Job>& job : mQueue) {
            job->error = "the decoder closed first";
            job->state.store(Job::FAILED, std::memory_order_release);
        }
        mQueue.clear();
    }
    mWake.notify_all();
    if (mWorker.joinable()) {
        mWorker.join();
    }
    mFinished.notify_all();
}

std::shared_ptr<MusicDecoder::Job> MusicDecoder::submit(const std::string& file,
                                                        const Format& format) {
    auto job = std::make_shared<Job>(file, format);
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mQueue.push_back(job);
        if (!mWorker.joinable()) {
            mWorker = std::thread(&MusicDecoder::run, this);
        }
    }
    mWake.notify_one();
    return job;
}

void MusicDecoder::wait(const Job& job) {
    std::unique_lock<std::mutex> lock(mMutex);
    mFinished.wait(lock,
                   [&job] { return job.state.load(std::memory_order_acquire) != Job::QUEUED; });
}

void MusicDecoder::run() {
    nameThisThread(SOUND_THREAD_NAME);
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;) {
        mWake.wait(lock, [this] { return mStopping || !mQueue.empty(); });
        if (mStopping) {
            return;
        }
        std::shared_ptr<Job> job = mQueue.front();
        mQueue.pop_front();
        lock.unlock();
        if (job->abandoned.load(std::memory_order_acquire)) {
            job->error = "no longer wanted";
            job->state.store(Job::FAILED, std::memory_order_release);
        } else {
            decodeFile(*job);
        }
        job.reset();
        lock.lock();
        mFinished.notify_all();
    }
}

void MusicDecoder::decodeFile(Job& job) {
    std::vector<Uint8> encoded;
    std::string error;
    bool ok = false;
    if (std::FILE* in = std::fopen(job.file.c_str(), "rb")) {
        long size = -1;
        if (std::fseek(in, 0, SEEK_END) == 0) {
            size = std::ftell(in);
        }
        if (size < 0 || std::fseek(in, 0, SEEK_SET) != 0) {
            error = "cannot measure the file";
        } else if (static_cast<unsigned long>(size) > MAX_FILE_BYTES) {
            error = "the file is too large";
        } else if (size == 0) {
            // The load found an Ogg header, but the file may have changed since.
            error = "the file is empty";
        } else {
            encoded.resize(static_cast<size_t>(size));
            if (std::fread(encoded.data(), 1, encoded.size(), in) != encoded.size()) {
                error = "cannot read the file";
            } else {
                ok = true;
            }
        }
        std::fclose(in);
    } else {
        error = "cannot open the file";
    }
    if (ok) {
        ok = decode(encoded.data(), encoded.size(), job.format, job.pcm, error);
    }
    if (!ok) {
        job.pcm.clear();
        job.pcm.shrink_to_fit();
        job.error = error;
    }
    job.state.store(ok ? Job::DONE : Job::FAILED, std::memory_order_release);
}

bool MusicDecoder::decode(const Uint8* data, size_t size, const Format& format,
                          std::vector<Uint8>& pcm, std::string& error) {
    pcm.clear();
    if (data == nullptr || size == 0) {
        return fail(error, "the file is empty");
    }
    if (!isSingleStream(data, size)) {
        return fail(error, "more than one stream in the file");
    }
    MemoryStream stream = {data, size, 0};
    VorbisFile file;
    if (!file.open(stream)) {
        return fail(error, "not an Ogg Vorbis stream");
    }
    const vorbis_info* info = ov_info(file.get(), -1);
    if (info == nullptr || info->channels < 1 || info->channels > 2 || info->rate < 1 ||
        info->rate > MAX_SOURCE_RATE) {
        return fail(error, "a sound must be mono or stereo at a usable rate");
    }
    const int channels = info->channels;
    const long rate = info->rate;

    SDL_AudioCVT convert;
    const int needed = SDL_BuildAudioCVT(&convert, SOURCE_FORMAT, static_cast<Uint8>(channels),
                                         static_cast<int>(rate), format.format,
                                         static_cast<Uint8>(format.channels), format.frequency);
    if (needed < 0) {
        return fail(error, "cannot convert it to the mixer's format");
    }
    const size_t growth = needed > 0 && convert.len_mult > 1 ? size_t(convert.len_mult) : 1;
    const size_t limit = std::min(MAX_PCM_BYTES, size_t(INT_MAX)) / growth;

    const ogg_int64_t frames = ov_pcm_total(file.get(), -1);
    const size_t frameBytes = size_t(channels) * SOURCE_BYTES_PER_SAMPLE;
    if (frames > 0 && static_cast<unsigned long long>(frames) <= limit / frameBytes) {
        pcm.reserve(static_cast<size_t>(frames) * frameBytes * growth);
    }
    Uint8 buffer[8192];
    for (;;) {
        int link = 0;
        const long got =
            ov_read(file.get(), reinterpret_cast<char*>(buffer), sizeof buffer,
                    0 /* little-endian */, SOURCE_BYTES_PER_SAMPLE, 1 /* signed */, &link);
        if (got == 0) {
            break;
        }
        if (got == OV_HOLE) {
            continue; // a gap in the data: the decoder resynchronises, as SDL_mixer lets it
        }
        if (got < 0 || static_cast<size_t>(got) > sizeof buffer) {
            pcm.clear();
            return fail(error, "the stream is damaged");
        }
        const vorbis_info* linkInfo = ov_info(file.get(), link);
        if (linkInfo == nullptr || linkInfo->channels != channels || linkInfo->rate != rate) {
            pcm.clear();
            return fail(error, "the stream changes its format");
        }
        if (pcm.size() + size_t(got) > limit) {
            pcm.clear();
            return fail(error, "the sound is too long");
        }
        pcm.insert(pcm.end(), buffer, buffer + got);
    }
    pcm.resize(pcm.size() - pcm.size() % frameBytes);
    if (pcm.empty()) {
        return fail(error, "the stream holds no sound");
    }
    if (needed > 0) {
        const size_t length = pcm.size();
        pcm.resize(length * growth);
        convert.buf = pcm.data();
        convert.len = static_cast<int>(length);
        if (SDL_ConvertAudio(&convert) != 0 || convert.len_cvt < 0 ||
            static_cast<size_t>(convert.len_cvt) > pcm.size()) {
            pcm.clear();
            return fail(error, "cannot convert it to the mixer's format");
        }
        pcm.resize(static_cast<size_t>(convert.len_cvt));
    }
    const size_t outFrame = size_t(format.channels) * ((format.format & 0xFF) / 8);
    if (outFrame > 0) {
        pcm.resize(pcm.size() - pcm.size() % outFrame);
    }
    pcm.shrink_to_fit();
    return true;
}

} // namespace Tesk
