#include "game/levels/LevelLoader.h"

#include "engine/core/Environment.h"
#include "engine/lib/LogLine.h"
#include "engine/scene/ButtonGizmo.h"
#include "engine/scene/LabelGizmo.h"
#include "engine/scene/Scene.h"
#include "game/core/GameServices.h"
#include "game/core/Story.h"
#include "game/effects/Movie.h"
#include "game/effects/MovieFactory.h"
#include "game/levels/LevelFactory.h"
#include "game/levels/LevelModel.h"

#include <memory>
#include <utility>

namespace {

LevelLoader::NukeMaker gNukeMaker = nullptr;

// Holds the game clock paused for its scope, however the scope is left.
class ClockPause {
public:
    ClockPause() { Tesk::Environment::instance()->pauseTime(); }
    ~ClockPause() { Tesk::Environment::instance()->resumeTime(); }
    ClockPause(const ClockPause&) = delete;
    ClockPause& operator=(const ClockPause&) = delete;
};

std::unique_ptr<Movie> movieCopy(const std::string& name, const MovieSubstitutions* substitutions) {
    if (!MovieFactory::exists()) {
        return nullptr;
    }
    return MovieFactory::instance()->getMovie(name, substitutions);
}

Tesk::SceneObject* cornerObject(Tesk::Scene* scene, const char* id) {
    Tesk::SceneObject* object = scene->find(id);
    if (object == nullptr) {
        TeskLib::logLine("WARNING: LevelLoader: the tower scene has no object '%s' to lay out\n",
                         id);
    }
    return object;
}

} // namespace

LevelLoader::LevelLoader(const std::string& levelName, Deliver deliver,
                         const std::string& movieName, const MovieSubstitutions* substitutions,
                         bool restart)
    : MoviePlayer(movieName, movieCopy(movieName, substitutions), false, true, false),
      mLevelName(levelName), mDeliver(std::move(deliver)), mRestart(restart) {
    TESK_ASSERT(mDeliver != nullptr);
    setLoop(true);
}

void LevelLoader::setNukeMaker(NukeMaker maker) {
    gNukeMaker = maker;
}

bool LevelLoader::tick() {
    const int inset = Tesk::Environment::instance()->getUiInset();
    if (isFirstTick() && !isCancelled()) {
        LevelModelPtr loaded;
        {
            ClockPause pause;
            loaded = LevelFactory::instance()->loadLevel(mLevelName, mRestart);
        }
        LevelModel* level = loaded.get();
        // Delivered first: the tower's set-up reads the level back from its new owner.
        mDeliver(std::move(loaded));
        setUpLoadedLevel(mLevelName, level, inset);
    }
    // A player without its movie would try to load it by name: it has none to show anyway.
    if (getMovie() != nullptr) {
        MoviePlayer::tick();
    }
    // Off the game model's list of playing movies: this player is never drawn.
    cancel();
    return true;
}

void LevelLoader::setUpLoadedLevel(const std::string& name, LevelModel* level, int inset) {
    if (level == nullptr || !Story::isTowerOrMoon(name)) {
        return;
    }
    GameServices::instance()->restoreTower(level);
    Tesk::Scene* scene = level->getScene();
    if (scene == nullptr) {
        return;
    }
    if (gNukeMaker != nullptr) {
        if (Tesk::SceneObject* nuke = gNukeMaker()) {
            nuke->setPosition(NUKE_X, NUKE_Y);
            scene->addObject(nuke);
        }
    }
    layoutTowerCorners(scene, Tesk::Environment::getScreenWidth(),
                       Tesk::Environment::getScreenHeight(), inset, Story::isTower(name));
}

void LevelLoader::layoutTowerCorners(Tesk::Scene* scene, int width, int height, int inset,
                                     bool towerStats) {
    if (auto* zoom = dynamic_cast<Tesk::ButtonGizmo*>(cornerObject(scene, "zoomout"))) {
        zoom->setPosition(float(width - inset - zoom->getWidth() / 2),
                          float(height - inset - zoom->getHeight() / 2));
    }
    if (!towerStats) {
        return;
    }
    // The texts are aligned right on one column a margin in from the right edge and down from
    // the top: set on the edge itself, their outlines touched it. The player's name, once stood
    // beyond the edge and never seen, has its own line under the balls.
    const float right = float(width - inset) - TOWER_TEXT_MARGIN;
    const float i = float(inset) + TOWER_TEXT_DROP;
    auto* meters = dynamic_cast<Tesk::LabelGizmo*>(cornerObject(scene, "metershigh"));
    if (meters != nullptr) {
        meters->setPosition(right, i + 15);
    }
    if (Tesk::SceneObject* height = cornerObject(scene, "height")) {
        // Left of the "metershigh" label.
        const float end = meters != nullptr ? right - float(meters->getWidth()) : right;
        height->setPosition(end - 15, i + 12);
    }
    if (Tesk::SceneObject* balls = cornerObject(scene, "ballsused")) {
        balls->setPosition(right, i + 38);
    }
    if (Tesk::SceneObject* name = cornerObject(scene, "name")) {
        name->setPosition(right, i + 58);
    }
    if (Tesk::SceneObject* rank = cornerObject(scene, "rank")) {
        rank->setPosition(right, i + 78);
    }
}
