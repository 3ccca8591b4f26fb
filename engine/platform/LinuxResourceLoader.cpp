/*
 * Finds the file behind a resource path and hands its content to the image or sound object that
 * asked for it. Both load methods walk the list from candidates and end in notLoaded when nothing
 * fits, while warnBadFile reports damaged files on the way. Between beginGroup and endGroup,
 * images come from a shared PngPrefetch, looked up by the index stored in mPrefetched. Sounds are
 * decoded in place only when no decoder can take them over; otherwise the object just receives the
 * file name. The two group calls must be paired, as a depth counter decides when the prefetch is
 * dropped.
 */
#include "engine/platform/LinuxResourceLoader.h"

#include "engine/core/Environment.h"
#include "engine/core/PngDecoder.h"
#include "engine/lib/LogLine.h"
#include "engine/lib/TeskAssert.h"
#include "engine/platform/LinuxImage.h"
#include "engine/platform/LinuxSound.h"
#include "engine/platform/LinuxSoundPlayer.h"
#include "engine/platform/MusicDecoder.h"
#include "engine/platform/PngPrefetch.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <cstring>
#include <vector>

namespace Tesk {

LinuxResourceLoader::LinuxResourceLoader(const std::string& primaryLanguage,
                                         const std::string& secondaryLanguage)
    : ResourceLoader(primaryLanguage, secondaryLanguage) {
}

// Defaulted here and not in the header, because destroying the unique_ptr needs the complete
// PngPrefetch type, which the header only declares.
LinuxResourceLoader::~LinuxResourceLoader() = default;

// For path "res/a" with languages "de" and "en" and extension ".png" this gives res/a.de.png,
// res/a.en.png, res/a.png. With both languages empty only res/a.png is left, so the list always
// has at least one entry.
std::vector<std::string> LinuxResourceLoader::candidates(const std::string& path,
                                                         const std::string& extension) const {
    std::vector<std::string> files;
    if (!mPrimaryLanguage.empty()) {
        files.push_back(path + "." + mPrimaryLanguage + extension);
    }
    if (!mSecondaryLanguage.empty()) {
        files.push_back(path + "." + mSecondaryLanguage + extension);
    }
    files.push_back(path + extension);
    return files;
}

Image* LinuxResourceLoader::createImage(const std::string& path) {
    return new LinuxImage(this, path);
}

Sound* LinuxResourceLoader::createSound(const std::string& path) {
    // The sound calls back into this loader from init(true), so the loader must outlive it.
    return new LinuxSound(this, path);
}

void LinuxResourceLoader::warnBadFile(const char* kind, const std::string& file,
                                      const char* reason) {
    // insert reports true only for a name not yet in the set, which limits the warning to one per
    // file. Images and sounds share the set.
    if (mBadFiles.insert(file).second) {
        TeskLib::logLine("WARNING: bad %s file \"%s\": %s\n", kind, file.c_str(), reason);
    }
}

bool LinuxResourceLoader::notLoaded(std::set<std::string>& failedPaths, const char* kind,
                                    const std::string& path) {
    if (failedPaths.insert(path).second) {
        TeskLib::logLine("could not load %s \"%s\"\n", kind, path.c_str());
    }
    // The constant result lets the load methods log and fail in one return statement.
    return false;
}

bool LinuxResourceLoader::loadImage(Image* image) {
    LinuxImage* linuxImage = dynamic_cast<LinuxImage*>(image);
    TESK_ASSERT(linuxImage != nullptr);
    // Also covers a null argument, since dynamic_cast of a null pointer gives null.
    if (linuxImage == nullptr) {
        return false;
    }
    auto prefetched = mPrefetched.find(image);
    if (prefetched != mPrefetched.end()) {
        // An outcome can be taken once. The entry is erased with it, so loading the same image
        // again within the group decodes its file directly.
        PngPrefetch::Outcome outcome = mPrefetch->take(prefetched->second);
        mPrefetched.erase(prefetched);
        // Damage found during the prefetch is logged only here, on the loading thread, so
        // mBadFiles needs no lock.
        for (const auto& bad : outcome.badFiles) {
            warnBadFile("image", bad.first, bad.second.c_str());
        }
        if (outcome.decoded) {
            const PngDecoder::Picture& picture = outcome.picture;
            linuxImage->setImage(picture.width, picture.height, picture.texWidth, picture.texHeight,
                                 picture.pixels);
            return true;
        }
        // The candidates are not tried again: the prefetch was given the same list.
        return notLoaded(mFailedImagePaths, "image", image->getPath());
    }
    for (const std::string& file : candidates(image->getPath(), ".png")) {
        PngDecoder::Picture picture;
        std::string error;
        PngDecoder::Result result = PngDecoder::decodeFile(file.c_str(), picture, error);
        if (result == PngDecoder::PNG_OK) {
            linuxImage->setImage(picture.width, picture.height, picture.texWidth, picture.texHeight,
                                 picture.pixels);
            return true;
        }
        // Any other failure, such as a file that is not there, moves on to the next candidate
        // without a warning.
        if (result == PngDecoder::PNG_BAD_FILE) {
            warnBadFile("image", file, error.c_str());
        }
    }
    return notLoaded(mFailedImagePaths, "image", image->getPath());
}

void LinuxResourceLoader::beginGroup(const std::vector<Image*>& images) {
    // An inner group only raises the depth. Its images are decoded directly unless the outermost
    // group already listed them.
    if (mGroupDepth++ > 0) {
        return;
    }
    std::vector<std::vector<std::string>> lists;
    for (Image* image : images) {
        // The stored index is the position the image's list is about to get. An image named twice
        // fails the emplace and adds no second list, so indices and lists stay in step: A, B, A
        // gives A=0, B=1.
        if (dynamic_cast<LinuxImage*>(image) != nullptr &&
            mPrefetched.emplace(image, lists.size()).second) {
            lists.push_back(candidates(image->getPath(), ".png"));
        }
    }
    // Clearing the map sends loadImage down its direct path, as mPrefetch is not set here. The
    // depth stays raised, so endGroup is still due.
    if (lists.size() < 2) {
        mPrefetched.clear();
        return;
    }
    mPrefetch =
        std::make_unique<PngPrefetch>(std::move(lists), PngPrefetch::workersForThisMachine());
}

void LinuxResourceLoader::endGroup() {
    TESK_ASSERT(mGroupDepth > 0);
    // The first test keeps an unmatched call from driving the depth below zero, which would make
    // the next beginGroup start a prefetch at the wrong level.
    if (mGroupDepth > 0 && --mGroupDepth == 0) {
        mPrefetched.clear();
        mPrefetch.reset(); // frees what was decoded but never taken
    }
}

bool LinuxResourceLoader::isMusicPath(const std::string& path) {
    // Matches anywhere in the path, so a leading folder does not matter.
    return path.find("res/music/") != std::string::npos;
}

namespace {

// Reads the first bytes of the file and closes the reader: whether it is an Ogg stream.
bool readsAsOgg(SDL_RWops* reader) {
    char magic[4] = {};
    // A file shorter than four bytes gives a short read and counts as not Ogg.
    const bool ogg = SDL_RWread(reader, magic, 1, sizeof magic) == sizeof magic &&
                     std::memcmp(magic, "OggS", sizeof magic) == 0;
    SDL_RWclose(reader);
    return ogg;
}

// The reader's whole file, up to the decoders' size cap; closes the reader.
bool readWhole(SDL_RWops* reader, std::vector<Uint8>& bytes) {
    const int size = SDL_RWseek(reader, 0, RW_SEEK_END);
    // The tests run in order: an empty file or a failed seek (-1) stops at the first, and the cap
    // is checked before any memory is reserved. The seek back is needed because the size was taken
    // at the end of the file.
    bool read = size > 0 && static_cast<size_t>(size) <= MusicDecoder::MAX_FILE_BYTES &&
                SDL_RWseek(reader, 0, RW_SEEK_SET) == 0;
    if (read) {
        bytes.resize(static_cast<size_t>(size));
        read = SDL_RWread(reader, bytes.data(), 1, size) == size;
    }
    SDL_RWclose(reader);
    return read;
}

} // namespace

bool LinuxResourceLoader::loadSound(Sound* sound) {
    LinuxSound* linuxSound = dynamic_cast<LinuxSound*>(sound);
    TESK_ASSERT(linuxSound != nullptr);
    if (linuxSound == nullptr) {
        return false;
    }
    // Chunks are converted to the open device's format: without an open mixer none can be made.
    if (Mix_QuerySpec(nullptr, nullptr, nullptr) != 0) {
        const bool music = isMusicPath(sound->getPath());
        LinuxSoundPlayer* player = LinuxSoundPlayer::instance();
        // Without a player or its effects decoder this is null, and effects are then decoded in
        // place below. Music is deferred either way.
        MusicDecoder* effects = player != nullptr ? player->getEffectsDecoder() : nullptr;
        for (const std::string& file : candidates(sound->getPath(), ".ogg")) {
            // A file that cannot be opened is a normal miss; only one that does not decode is
            // worth a line.
            SDL_RWops* reader = SDL_RWFromFile(file.c_str(), "rb");
            if (reader == nullptr) {
                continue;
            }
            if (music || effects != nullptr) {
                // Here only the file is found and its container checked. Music is decoded when
                // it first plays (LinuxSound::startDecoding), an effect on the effects decoder's
                // worker from now on: Vorbis set-up and decoding of a hundred small files would
                // otherwise be most of a start-up's loading.
                if (!readsAsOgg(reader)) {
                    warnBadFile("sound", file, "not an Ogg stream");
                    continue;
                }
                if (music) {
                    linuxSound->deferDecoding(file);
                } else {
                    linuxSound->decodeInBackground(file, effects);
                }
                // Success here means only that a file with an Ogg header was found. If its content
                // fails to decode later, no further candidate is tried.
                return true;
            }
            // SDL_mixer decodes the file itself here, with the same library the decoders use:
            // the same one-stream check first.
            std::vector<Uint8> bytes;
            if (!readWhole(reader, bytes) ||
                !MusicDecoder::isSingleStream(bytes.data(), bytes.size())) {
                warnBadFile("sound", file, "not one Ogg stream");
                continue;
            }
            // SDL_RWFromConstMem reads from bytes without copying, so the vector must live until
            // the load returns. The final 1 makes SDL_mixer close that reader itself.
            Mix_Chunk* chunk =
                Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
            if (chunk != nullptr) {
                linuxSound->setChunk(chunk);
                return true;
            }
            warnBadFile("sound", file, Mix_GetError());
        }
    }
    // Also reached with the mixer closed, when no file was looked at. The path then counts as
    // reported, and a later failure of it is not logged.
    return notLoaded(mFailedSoundPaths, "sound", sound->getPath());
}

} // namespace Tesk
