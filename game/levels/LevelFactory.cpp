#include "game/levels/LevelFactory.h"

#include "engine/core/Crypto.h"
#include "engine/core/DataName.h"
#include "engine/core/Environment.h"
#include "engine/core/Graphics.h"
#include "engine/core/ResourceManager.h"
#include "engine/core/SplitString.h"
#include "engine/core/XmlText.h"
#include "engine/lib/LogLine.h"
#include "engine/lib/TeskAssert.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "game/balls/BallFactory.h"
#include "game/balls/BallTemplate.h"
#include "game/balls/NolpBall.h"
#include "game/balls/NolpStrand.h"
#include "game/core/GameServices.h"
#include "game/core/LevelExit.h"
#include "game/core/Pipe.h"
#include "game/core/Story.h"
#include "game/effects/Effect.h"
#include "game/effects/EffectsFactory.h"
#include "game/effects/Fire.h"
#include "game/levels/EndCriteriaCollision.h"
#include "game/levels/EndCriteriaHeight.h"
#include "game/levels/EndCriteriaMessage.h"
#include "game/levels/EndCriteriaNoGeom.h"
#include "game/levels/LevelFileReader.h"
#include "game/levels/LevelModel.h"
#include "game/levels/SceneFactory.h"
#include "physics/World.h"

#include <cfloat>
#include <cstring>
#include <memory>
#include <tinyxml.h>

namespace {} // namespace

LevelFactory::~LevelFactory() = default;

// --- registry ---

void LevelFactory::registerLevel(const std::string& name, LevelModel* level) {
    TESK_ASSERT(level != nullptr);
    if (level != nullptr) {
        mLevels[level] = name;
    }
}

void LevelFactory::unregisterLevel(const LevelModel* level) {
    mLevels.erase(level);
}

bool LevelFactory::isRegistered(const LevelModel* level) const {
    return mLevels.count(level) != 0;
}

LevelModel* LevelFactory::getLevel(const std::string& name) const {
    for (const auto& entry : mLevels) {
        if (entry.second == name) {
            return const_cast<LevelModel*>(entry.first);
        }
    }
    return nullptr;
}

std::string LevelFactory::getLevelName(const LevelModel* level) const {
    auto it = mLevels.find(level);
    TESK_ASSERT(it != mLevels.end());
    return it == mLevels.end() ? std::string() : it->second;
}

LevelModelPtr LevelFactory::cloneLevel(LevelModel* level) {
    auto it = mLevels.find(level);
    TESK_ASSERT(it != mLevels.end());
    if (it == mLevels.end()) {
        return nullptr;
    }
    const std::string name = it->second;
    LevelModelPtr copy(new LevelModel(*level));
    mLevels[copy.get()] = name;
    return copy;
}

void LevelFactory::destroyLevel(LevelModel* level) {
    TESK_ASSERT(isRegistered(level));
    // Out of the registry first: the teardown may ask for names of levels still registered.
    mLevels.erase(level);
    delete level;
}

// --- names and paths ---

std::string LevelFactory::levelFolder(const std::string& name) {
    return "res/levels/" + name;
}

std::string LevelFactory::levelFilePath(const std::string& name) {
    return levelFolder(name) + "/" + name + ".level";
}

bool LevelFactory::wantsMenuButton(const std::string& name) {
    return !Story::isTowerOrMoon(name) && name != Story::WORLD_MAP;
}

bool LevelFactory::isWideScreen(float width, float height) {
    return height > 0.0f && width / height > WIDE_SCREEN_RATIO;
}

// --- loading ---

LevelModelPtr LevelFactory::loadLevel(const std::string& name, bool restarting) {
    Tesk::Environment* env = Tesk::Environment::instance();
    if (!Tesk::isSafeDataName(name)) {
        TeskLib::logLine("WARNING: load level: refused level name \"%s\"\n", name.c_str());
        return nullptr;
    }
    Tesk::Scene* scene = borrowSceneFromCache(name, levelFolder(name));
    if (scene == nullptr) {
        TeskLib::logLine("WARNING: load level \"%s\": no scene\n", name.c_str());
        return nullptr;
    }
    env->pauseTime();
    // Registered only once its file is read: a level whose file fails is dropped unregistered.
    LevelModelPtr level(new LevelModel());
    level->setSceneFromCache(true);
    level->setReachesInput(false);
    prepareScene(scene);
    level->setScene(scene, wantsMenuButton(name));
    const std::string path = levelFilePath(name);
    const std::string file = path + ".bin";
    char* text = nullptr;
    size_t size = 0;
    bool read = false;
    if (Tesk::readFile(env->getEncryptionKey(), file.c_str(), &text, &size)) {
        read = parseLevelText(name, path, text, size, level.get(), restarting);
        delete[] text;
    } else {
        TeskLib::logLine("ERROR: load level \"%s\": cannot read \"%s\"\n", name.c_str(),
                         file.c_str());
    }
    env->resumeTime();
    if (!read) {
        // A level without its file would open as its bare scene, an empty field the player
        // cannot win: no level at all (its scene goes back to the cache), so the caller can
        // take the player back.
        return nullptr;
    }
    level->setReachesInput(true);
    mLevels[level.get()] = name;
    return level;
}

LevelModelPtr LevelFactory::loadLevelFromText(const std::string& name, Tesk::Scene* scene,
                                              const std::string& text, bool restarting,
                                              const std::string& fileName) {
    TESK_ASSERT(scene != nullptr);
    if (scene == nullptr) {
        return nullptr;
    }
    LevelModelPtr level(new LevelModel());
    prepareScene(scene);
    level->setScene(scene, wantsMenuButton(name));
    parseLevelText(name, fileName, text.data(), text.size(), level.get(), restarting);
    mLevels[level.get()] = name;
    return level;
}

bool LevelFactory::parseLevelText(const std::string& name, const std::string& fileName,
                                  const char* text, size_t length, LevelModel* level,
                                  bool restarting) {
    // Every level starts its gameplay draws from the same seed, its balls' sizes and speeds
    // included: what ran before it in the process cannot change how it plays.
    if (GameServices::exists()) {
        GameServices::instance()->getRandom().seed(GameRandom::LEVEL_SEED);
    }
    PhysTesk::World::seedSolver(GameRandom::LEVEL_SEED);
    TiXmlDocument document;
    Tesk::XmlRefusal refusal = Tesk::XmlRefusal::None;
    Tesk::parseXmlText(document, text, length, TIXML_ENCODING_UTF8, Tesk::XML_DATA_LIMITS,
                       &refusal);
    const TiXmlElement* root = document.RootElement();
    LevelFileReader reader(name, fileName, level, restarting);
    if (document.Error() || root == nullptr || std::strcmp(root->Value(), "level") != 0) {
        TeskLib::logLine("ERROR: level file \"%s\": %s\n", fileName.c_str(),
                         document.Error()  ? Tesk::xmlErrorText(document, refusal)
                         : root == nullptr ? "no root element"
                                           : "the root element is not <level>");
        reader.readRootAttributes(nullptr);
        return false;
    }
    reader.readRootAttributes(root);
    reader.readChildren(root);
    return true;
}

Tesk::Scene* LevelFactory::borrowSceneFromCache(const std::string& name,
                                                const std::string& folder) {
    SceneFactory* scenes = SceneFactory::instance();
    return scenes != nullptr ? scenes->getScene(name, folder.c_str()) : nullptr;
}

void LevelFactory::prepareScene(Tesk::Scene* scene) {
    if (scene->getCamera() == nullptr || !Tesk::Environment::exists() ||
        Tesk::Environment::instance()->getGraphics() == nullptr) {
        return;
    }
    const float baseZoom =
        float(Tesk::Environment::getScreenHeight()) / float(Tesk::Graphics::VIRTUAL_HEIGHT);
    scene->getCamera()->setBaseZoom(baseZoom);
    // A level made for one 800-wide screen has bounds of that width. Kept, they would make the
    // camera zoom in on a wider screen until the view fits between them, cutting off the top and
    // bottom of the level (its pipe, the balls under the counter). Widened to the screen, the
    // level is shown whole and unzoomed, and the view has no room to pan across: no wider, so a
    // 4:3 screen does not pan off the level either. The screen's width is fixed for the run.
    const float view = float(Tesk::Environment::getScreenWidth()) / baseZoom;
    // A fresh scene has no extents yet: these are its plain bounds.
    const float left = scene->getMinX();
    const float right = scene->getMaxX();
    if (right > left && right - left < view) {
        const float middle = 0.5f * (left + right);
        scene->setMinX(middle - 0.5f * view);
        scene->setMaxX(middle + 0.5f * view);
    }
}

void LevelFactory::releaseSceneToCache(Tesk::Scene* scene) {
    SceneFactory* scenes = SceneFactory::instance();
    TESK_ASSERT(scenes != nullptr);
    if (scenes != nullptr) {
        scenes->releaseScene(scene);
    } else {
        delete scene;
    }
}

Tesk::Scene* LevelFactory::cloneSceneInCache(Tesk::Scene* scene, bool fromCache,
                                             TeskLib::CloneMap* map) {
    SceneFactory* scenes = SceneFactory::instance();
    if (fromCache && scenes != nullptr) {
        return scenes->cloneScene(scene, map);
    }
    Tesk::Scene* copy = scene->clone(map);
    copy->remap(*map);
    return copy;
}
