#include "game/balls/NolpBall.h"

#include "engine/core/Environment.h"
#include "engine/lib/LogLine.h"
#include "engine/lib/TeskAssert.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "game/balls/BallTemplate.h"
#include "game/core/GameServices.h"
#include "game/core/LevelServices.h"
#include "game/effects/ParticleRandom.h"

#include <algorithm>
#include <cstdlib>

// The sounds of a ball: one random sound of an event, throttled on the real clock and fainter
// with the distance from the camera.

namespace {

// A throttled sound waits this long (real seconds) after the ball's last sound.
constexpr float SOUND_THROTTLE = 0.25f;
// At this distance from the camera and beyond, distant sounds are silent.
constexpr float SILENT_DISTANCE = 5000.0f;

} // namespace

void NolpBall::playSound(int event, bool throttle, float volume) {
    TESK_ASSERT(event >= 0 && event < NUM_SOUND_EVENTS);
    if (event < 0 || event >= NUM_SOUND_EVENTS) {
        return;
    }
    const float now = GameServices::instance()->getRealTime();
    if (throttle && now - mLastSoundTime < SOUND_THROTTLE) {
        return;
    }
    const std::vector<std::string>& ids = mType->getSoundIds(event);
    if (ids.empty()) {
        return;
    }
    // The table holds at most MAX_SOUNDS_PER_EVENT places; a type never lists more ids.
    const size_t count = std::min(ids.size(), static_cast<size_t>(MAX_SOUNDS_PER_EVENT));
    Tesk::Sound* sound =
        getSound(event, static_cast<int>(static_cast<size_t>(ParticleRandom::next()) % count));
    if (sound == nullptr) {
        TeskLib::logLine("sound not found for event id %d\n", event);
        return;
    }
    if (mType->distantsounds) {
        // Without a scene or camera (a ball outside any level) there is nothing to be far from.
        Tesk::Scene* scene = mLevelScene;
        if (scene == nullptr) {
            LevelServices* level = GameServices::instance()->getCurrentLevelModel();
            scene = level != nullptr ? level->getScene() : nullptr;
        }
        Tesk::Camera* camera = scene != nullptr ? scene->getCamera() : nullptr;
        if (camera != nullptr) {
            const float distance = (getPosition() - camera->getPosition()).length();
            volume *= std::max(0.0f, 1.0f - distance / SILENT_DISTANCE);
        }
    }
    if (Tesk::Environment::exists()) {
        Tesk::Environment::playSound(sound, false, volume);
    }
    mLastSoundTime = now;
}
