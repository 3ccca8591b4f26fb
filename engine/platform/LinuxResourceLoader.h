#pragma once
// The platform's resource loader: LinuxImage and LinuxSound objects, PNG files decoded into
// RGBA buffers and Ogg files loaded as SDL_mixer chunks. With a sound player whose mixer is
// open, sounds are not decoded here: effects go to the player's effects decoder at once, music
// waits for its first use (LinuxSound); a file whose content then fails to decode warns when its
// decode ends and stays silent.
//
// For a resource path p the files p.<primary>.ext, p.<secondary>.ext and p.ext are tried in
// that order (a language code is skipped when empty), the first that loads winning. A missing
// file is silent; when no candidate loads, "could not load image/sound" is logged once per path
// for the loader's life. A file that exists but is damaged is logged once as a warning and the
// next candidate is tried. No locks: loads must not run on two threads at once.
#include "engine/core/ResourceLoader.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Tesk {

class PngPrefetch;

class LinuxResourceLoader : public ResourceLoader {
public:
    LinuxResourceLoader(const std::string& primaryLanguage, const std::string& secondaryLanguage);
    ~LinuxResourceLoader() override;

    // `image` must be a LinuxImage and `sound` a LinuxSound (asserted).
    bool loadImage(Image* image) override;
    bool loadSound(Sound* sound) override;
    Image* createImage(const std::string& path) override;
    Sound* createSound(const std::string& path) override;
    // The outermost group's images are decoded ahead on a few workers (PngPrefetch); loadImage
    // takes each one's outcome and reports it exactly as a direct decode. A group of one image
    // is decoded directly.
    void beginGroup(const std::vector<Image*>& images) override;
    void endGroup() override;

    // Whether the resource path names a music loop (our data keeps them under res/music/): such
    // a sound is only found and checked by loadSound, and decoded when it first plays.
    static bool isMusicPath(const std::string& path);

    // The files tried for `path` with `extension` (".png", ".ogg"), in order.
    std::vector<std::string> candidates(const std::string& path,
                                        const std::string& extension) const;

private:
    // Logs a file that exists but does not decode, once per file.
    void warnBadFile(const char* kind, const std::string& file, const char* reason);
    // Logs that no candidate of the path loaded, once per path and kind; always false.
    bool notLoaded(std::set<std::string>& failedPaths, const char* kind, const std::string& path);

    std::set<std::string> mFailedImagePaths;
    std::set<std::string> mFailedSoundPaths;
    std::set<std::string> mBadFiles;
    int mGroupDepth = 0;
    std::unique_ptr<PngPrefetch> mPrefetch;
    std::map<const Image*, size_t> mPrefetched; // entries of mPrefetch not yet taken
};

} // namespace Tesk
