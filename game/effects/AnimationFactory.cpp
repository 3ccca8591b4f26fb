/*
 * Loads animation files into named master players and hands out copies. loadAnimation() checks the
 * name and picks the path, and loadFile() reads, parses and stores. One mutex guards the map,
 * which both loading and lookups use.
 */
#include "game/effects/AnimationFactory.h"

#include "engine/core/DataName.h"
#include "engine/core/Environment.h"
#include "engine/lib/LogLine.h"
#include "engine/lib/TeskAssert.h"
#include "game/effects/BinaryFile.h"

AnimationFactory::AnimationFactory() = default;

bool AnimationFactory::loadFile(const std::string& name, const std::string& path, bool* opened) {
    std::shared_ptr<const AnimationRecord::Bytes> bytes;
    if (!readBinaryFile(path, "AnimationFactory", MAX_FILE_BYTES, &bytes, opened)) {
        return false;
    }
    std::string error;
    std::shared_ptr<const AnimationRecord> record =
        AnimationRecord::parse(bytes, 0, AnimationRecord::nativeOffsetWidth(), &error);
    if (!record) {
        TeskLib::logLine("ERROR: AnimationFactory: bad animation %s: %s\n", path.c_str(),
                         error.c_str());
        return false;
    }
    // Taken only after reading and parsing, so slow file work does not hold up lookups. A failed
    // load has returned by now, leaving any earlier entry as it was.
    std::lock_guard<std::mutex> lock(mMutex);
    mAnimations[name].reset(new ImageAnimation(record));
    return true;
}

bool AnimationFactory::loadAnimation(const std::string& name, const char* folder, bool tryResAnim) {
    if (!Tesk::isSafeDataName(name)) {
        TeskLib::logLine("ERROR: AnimationFactory: refused animation name \"%s\"\n", name.c_str());
        return false;
    }
    const std::string file = name + ".anim" + AnimationRecord::nativeSuffix();
    bool opened = false;
    if (folder != nullptr) {
        if (loadFile(name, std::string(folder) + "/" + file, &opened)) {
            return true;
        }
        // Tells a broken file from a missing one; only a missing one goes on to res/anim.
        if (opened) {
            return false; // there, but broken: the shared folder is no stand-in for it
        }
    }
    if (tryResAnim) {
        return loadFile(name, "res/anim/" + file, &opened);
    }
    return false;
}

ImageAnimation* AnimationFactory::getAnimation(const std::string& name) {
    std::lock_guard<std::mutex> lock(mMutex);
    auto found = mAnimations.find(name);
    // Copied while the lock is held, since a reload on another thread could delete this master.
    return found == mAnimations.end() ? nullptr : new ImageAnimation(*found->second);
}

bool AnimationFactory::isLoaded(const std::string& name) {
    std::lock_guard<std::mutex> lock(mMutex);
    return mAnimations.count(name) != 0;
}
