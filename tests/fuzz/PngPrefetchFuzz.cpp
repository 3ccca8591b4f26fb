// Pictures decoded ahead (PngPrefetch): a resource group's load hands its images to the
// platform's resource loader (beginGroup), whose workers read and decode their files while the
// images ask for them one by one, in any order; the group's end frees what no image took. The
// prefetch must not be told from a direct load: each image loads the same pixels as the same
// loader loads it without a group, with the same log lines in the same order.
//
// The input: its first byte chooses the order in which the images ask (bits 0-1: the first
// image, bit 2: backwards) and whether the last of them never asks (bit 3: the group ends
// with its picture decoded and untaken; the image then loads after the group, directly). The
// rest is cut at each SEPARATOR into the files of IMAGES images, two candidates each: part 2k
// is image k's language variant ("img<k>.en.png"), part 2k+1 its plain file ("img<k>.png"); an
// empty or absent part is a missing file, and whatever follows the last part goes with it.
#include "FuzzSupport.h"

#include "engine/platform/LinuxImage.h"
#include "engine/platform/LinuxResourceLoader.h"
#include "support/FakeEnvironment.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

const int IMAGES = 3;
const char SEPARATOR[] = "--next-file--";

// What one image loaded, and the log lines the load wrote.
struct Load {
    bool loaded = false;
    int width = 0, height = 0, texWidth = 0, texHeight = 0;
    std::string pixels;
    std::vector<std::string> log;

    bool operator==(const Load& other) const {
        return loaded == other.loaded && width == other.width && height == other.height &&
               texWidth == other.texWidth && texHeight == other.texHeight &&
               pixels == other.pixels && log == other.log;
    }
};

std::vector<std::string> splitFiles(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t separator = std::strlen(SEPARATOR);
    std::vector<std::string> parts;
    size_t start = 0;
    while (int(parts.size()) < 2 * IMAGES - 1) {
        const size_t end = text.find(SEPARATOR, start);
        if (end == std::string::npos) {
            break;
        }
        parts.push_back(text.substr(start, end - start));
        start = end + separator;
    }
    parts.push_back(text.substr(start));
    parts.resize(2 * IMAGES);
    return parts;
}

// Asks the image to load as a group's load does, and notes what it got and what was logged.
Load load(FakeEnvironment& env, Tesk::Image* image) {
    env.clearLog();
    Load result;
    auto* linuxImage = dynamic_cast<Tesk::LinuxImage*>(image);
    FUZZ_CHECK(linuxImage != nullptr);
    result.loaded = image->init(true);
    FUZZ_CHECK(result.loaded == linuxImage->isImageLoaded());
    result.log = env.logLines();
    if (!result.loaded) {
        return result;
    }
    result.width = linuxImage->getWidth();
    result.height = linuxImage->getHeight();
    result.texWidth = linuxImage->getTextureWidth();
    result.texHeight = linuxImage->getTextureHeight();
    FUZZ_CHECK(result.width >= 1 && result.width <= result.texWidth);
    FUZZ_CHECK(result.height >= 1 && result.height <= result.texHeight);
    FUZZ_CHECK(linuxImage->getPixels() != nullptr);
    // The whole texture-sized buffer (AddressSanitizer reports a short one).
    result.pixels.assign(reinterpret_cast<const char*>(linuxImage->getPixels()),
                         static_cast<size_t>(result.texWidth) * result.texHeight * 4);
    image->destroy(true);
    return result;
}

// A fresh loader's images of the scratch folder's files.
std::vector<std::unique_ptr<Tesk::Image>> imagesOf(Tesk::LinuxResourceLoader& loader) {
    std::vector<std::unique_ptr<Tesk::Image>> images;
    for (int k = 0; k < IMAGES; ++k) {
        images.emplace_back(loader.createImage(scratchFolder() + "/img" + std::to_string(k)));
    }
    return images;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    clearScratch();
    const uint8_t flags = size > 0 ? data[0] : 0;
    const std::vector<std::string> parts =
        size > 0 ? splitFiles(data + 1, size - 1) : std::vector<std::string>(2 * IMAGES);
    for (int k = 0; k < IMAGES; ++k) {
        const std::string& variant = parts[static_cast<size_t>(2 * k)];
        const std::string& plain = parts[static_cast<size_t>(2 * k + 1)];
        if (!variant.empty()) {
            writeScratchFile("img" + std::to_string(k) + ".en.png", variant.data(),
                             variant.size());
        }
        if (!plain.empty()) {
            writeScratchFile("img" + std::to_string(k) + ".png", plain.data(), plain.size());
        }
    }
    std::vector<int> order;
    for (int i = 0; i < IMAGES; ++i) {
        const int step = (flags & 4) != 0 ? IMAGES - i : i;
        order.push_back(((flags & 3) + step) % IMAGES);
    }
    const bool lastUntaken = (flags & 8) != 0;

    FakeEnvironment env;
    // Each image loaded on its own, in the same order, by a loader without a group.
    std::vector<Load> direct(IMAGES);
    {
        Tesk::LinuxResourceLoader loader("en", "");
        std::vector<std::unique_ptr<Tesk::Image>> images = imagesOf(loader);
        for (int k : order) {
            direct[static_cast<size_t>(k)] = load(env, images[static_cast<size_t>(k)].get());
        }
    }
    // The same through a group's prefetch.
    Tesk::LinuxResourceLoader loader("en", "");
    std::vector<std::unique_ptr<Tesk::Image>> images = imagesOf(loader);
    std::vector<Tesk::Image*> group;
    for (const std::unique_ptr<Tesk::Image>& image : images) {
        group.push_back(image.get());
    }
    loader.beginGroup(group);
    for (size_t i = 0; i < order.size(); ++i) {
        if (lastUntaken && i + 1 == order.size()) {
            break;
        }
        const size_t k = static_cast<size_t>(order[i]);
        FUZZ_CHECK(load(env, images[k].get()) == direct[k]);
    }
    loader.endGroup();
    if (lastUntaken) {
        const size_t k = static_cast<size_t>(order.back());
        FUZZ_CHECK(load(env, images[k].get()) == direct[k]);
    }
    return 0;
}
