#include "game/core/MusicPreparer.h"

#include "engine/core/Environment.h"
#include "engine/core/ResourceManager.h"
#include "engine/core/SoundPlayer.h"
#include "game/core/LevelServices.h"
#include "game/core/MusicFader.h"

#include <string>
#include <utility>

MusicPreparer::MusicPreparer(std::function<const LevelServices*()> level)
    : mLevel(std::move(level)) {
}

void MusicPreparer::prepare(const LevelServices* level) {
    if (level == nullptr || !Tesk::Environment::exists()) {
        return;
    }
    Tesk::Environment* env = Tesk::Environment::instance();
    Tesk::ResourceManager* resources = env->getResourceManager();
    Tesk::SoundPlayer* player = env->getSoundPlayer();
    if (resources == nullptr || player == nullptr) {
        return;
    }
    const std::string musicId = level->getMusicId();
    for (const std::string& id : {musicId, MusicFader::alternateOf(musicId)}) {
        if (!id.empty()) {
            if (Tesk::Sound* sound = resources->getSound(id)) {
                player->prepare(sound);
            }
        }
    }
    if (Tesk::Sound* loop = level->getLoopSound()) {
        player->prepare(loop);
    }
}

void MusicPreparer::apply() {
    if (mLevel) {
        prepare(mLevel());
    }
}
