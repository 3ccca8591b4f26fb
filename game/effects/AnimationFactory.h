#pragma once
// AnimationFactory: the process-wide library of keyframe animations by name. Each loaded file
// becomes one checked AnimationRecord held by a master player; callers get copies of the master.
//
// Rules of use:
// - create() once (the game's system start-up), destroy() at shutdown; instance() in between.
// - loadAnimation reads folder + "/" + name + ".anim" and the build's suffix (".binltl64", or
//   ".binltl" in the 32-bit build), else, when asked, the same under "res/anim/". A missing
//   file answers false without a log line; a file that fails its checks answers false with an
//   "ERROR: " line and leaves whatever was loaded under the name before. The name becomes part
//   of a path: an unsafe one (Tesk::isSafeDataName) answers false with an "ERROR: " line before
//   any path is built.
// - Loading a loaded name again replaces the master; players made from the earlier one keep
//   their record.
// - Safe to call from the loader thread and the main thread at once (one lock).
#include "engine/lib/Singleton.h"
#include "game/effects/ImageAnimation.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

class AnimationFactory : public TeskLib::Singleton<AnimationFactory> {
public:
    // Larger than any animation; a bigger file is refused unread.
    static constexpr int32_t MAX_FILE_BYTES = 16 * 1024 * 1024;

    virtual ~AnimationFactory() = default;

    bool loadAnimation(const std::string& name, const char* folder, bool tryResAnim);
    // A new player copied from the master, owned by the caller; null for a name not loaded.
    ImageAnimation* getAnimation(const std::string& name);
    bool isLoaded(const std::string& name);

private:
    friend class TeskLib::Singleton<AnimationFactory>;
    AnimationFactory();
    bool loadFile(const std::string& name, const std::string& path, bool* opened);

    std::mutex mMutex;
    std::map<std::string, std::unique_ptr<ImageAnimation>> mAnimations;
};
