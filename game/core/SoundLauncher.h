#pragma once
// SoundLauncher: a script step that plays a sound once at full volume, not looping, on its first
// tick, and finishes in that tick. The sound is looked up when the step is made. Cancelled
// before its first tick it plays nothing: a skipped script stays silent. Flagged
// delete-when-finished.
#include "engine/lib/Tickable.h"

#include <string>

namespace Tesk {
class Sound;
}

class SoundLauncher : public TeskLib::Tickable {
public:
    explicit SoundLauncher(const std::string& soundId);

    bool tick() override;

private:
    Tesk::Sound* mSound; // a resource of the resource manager; null when unknown
};
