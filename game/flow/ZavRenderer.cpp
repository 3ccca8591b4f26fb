#include "game/flow/ZavRenderer.h"

#include "engine/core/Environment.h"
#include "engine/core/Graphics.h"
#include "engine/scene/Scene.h"
#include "game/effects/MoviePlayer.h"
#include "game/flow/Model.h"
#include "game/flow/Zav.h"
#include "game/levels/LevelModel.h"
#include "game/levels/LoadingScreenRenderer.h"

ZavRenderer::ZavRenderer() : mLoadingScreen(new LoadingScreenRenderer()) {
}

ZavRenderer::~ZavRenderer() = default;

void ZavRenderer::draw(Tesk::Graphics* graphics) {
    graphics->setZEnabled(false);
    if (!Zav::exists() || Zav::instance()->getModel() == nullptr) {
        return;
    }
    Model* model = Zav::instance()->getModel();
    LevelModel* level = model->getCurrentLevelModel();
    if (model->getState() == Model::INIT) {
        mLoadingScreen->draw(graphics);
    } else if (level != nullptr && level->getScene() != nullptr) {
        Tesk::Scene* scene = level->getScene();
        graphics->setClearColor(scene->getBackgroundColor());
        scene->draw(graphics, false, -1000000000.0f, 1000000000.0f);
        scene->drawTopLayer(graphics);
        scene->drawSecondTopLayer(graphics);
    }
    drawOverlay(graphics);
}

void ZavRenderer::drawOverlay(Tesk::Graphics* graphics) {
    Zav* zav = Zav::instance();
    const std::vector<MoviePlayer*>& players = zav->getModel()->getMoviePlayers();
    if (players.empty()) {
        return;
    }
    float scale = 1.0f;
    float xOffset = 0.0f;
    float yOffset = 0.0f;
    zav->getScreenMapping(&scale, &xOffset, &yOffset);
    for (MoviePlayer* player : players) {
        const float time = player->usesRealClock() ? zav->getRealTime() : zav->getGameTime();
        player->draw(graphics, time, scale, xOffset, yOffset);
    }
}

void ZavRenderer::updateLoadingScreen() {
    mLoadingScreen->update();
    mLoadingScreen->update();
}

void ZavRenderer::endLoading() {
    mLoadingScreen->setAdding(false);
}

bool ZavRenderer::isLoadingScreenEmpty() const {
    return mLoadingScreen->isEmpty();
}
