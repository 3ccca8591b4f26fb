#pragma once
// Turns resource paths into platform images and sounds and decodes their files.
//
// The resource manager knows resources only by path; the loader creates the platform object for
// a path (owned by the caller, the file is not touched) and, when the resource is initialised,
// decodes the file into it. A file is looked for with the primary and then the secondary
// language code inserted before its extension, then plain. Language codes become parts of file
// paths, so only two or three lowercase ASCII letters are kept; anything else counts as no code.
// The loader takes no locks: resource loads must not run on two threads at once.
#include <string>
#include <vector>

namespace Tesk {

class Image;
class Sound;

class ResourceLoader {
public:
    ResourceLoader(const std::string& primaryLanguage, const std::string& secondaryLanguage)
        : mPrimaryLanguage(isValidLanguageCode(primaryLanguage) ? primaryLanguage : ""),
          mSecondaryLanguage(isValidLanguageCode(secondaryLanguage) ? secondaryLanguage : "") {}
    virtual ~ResourceLoader() = default;
    ResourceLoader(const ResourceLoader&) = delete;
    ResourceLoader& operator=(const ResourceLoader&) = delete;

    // Decode the image's or sound's file into it (called from its init).
    virtual bool loadImage(Image* image) = 0;
    virtual bool loadSound(Sound* sound) = 0;
    virtual Image* createImage(const std::string& path) = 0;
    virtual Sound* createSound(const std::string& path) = 0;

    // A group is about to load these images (not loaded yet), in this order: a loader may start
    // decoding their files ahead of the loads. Every beginGroup is followed by one endGroup once
    // the group's loads are done; a group loaded inside another's load nests inside its pair.
    virtual void beginGroup(const std::vector<Image*>& images) { (void)images; }
    virtual void endGroup() {}

    // Two or three lowercase ASCII letters.
    static bool isValidLanguageCode(const std::string& code) {
        if (code.size() < 2 || code.size() > 3) {
            return false;
        }
        for (char c : code) {
            if (c < 'a' || c > 'z') {
                return false;
            }
        }
        return true;
    }

    const std::string& getPrimaryLanguage() const { return mPrimaryLanguage; }
    const std::string& getSecondaryLanguage() const { return mSecondaryLanguage; }

protected:
    std::string mPrimaryLanguage;
    std::string mSecondaryLanguage;
};

} // namespace Tesk
