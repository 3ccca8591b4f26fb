#include "game/levels/LevelFactory.h"

#include "engine/lib/TeskAssert.h"

namespace {
LevelFactory* gInstance = nullptr;
}

void LevelFactory::create() {
    TESK_ASSERT(gInstance == nullptr);
    if (gInstance == nullptr) {
        gInstance = new LevelFactory();
    }
}

void LevelFactory::destroy() {
    delete gInstance;
    gInstance = nullptr;
}

LevelFactory* LevelFactory::instance() {
    TESK_ASSERT(gInstance != nullptr);
    return gInstance;
}

bool LevelFactory::exists() {
    return gInstance != nullptr;
}

LevelFactory::~LevelFactory() = default;

void LevelFactory::registerLevel(const std::string& name, LevelModel* level) {
    TESK_ASSERT(level != nullptr);
    mLevels[name] = level;
}

void LevelFactory::unregisterLevel(const std::string& name) {
    mLevels.erase(name);
}

LevelModel* LevelFactory::getLevel(const std::string& name) const {
    auto it = mLevels.find(name);
    return it == mLevels.end() ? nullptr : it->second;
}

std::string LevelFactory::getLevelName(const LevelModel* level) const {
    for (const auto& entry : mLevels) {
        if (entry.second == level) {
            return entry.first;
        }
    }
    TESK_ASSERT(!"the level is not one of the registry's");
    return std::string();
}
