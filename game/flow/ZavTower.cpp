// The tower screen's side of the main game object: the tower's statistics to and from the
// online service, the corner texts and connection line, and the other players' clouds.
#include "engine/core/Environment.h"
#include "engine/core/PersistenceLayer.h"
#include "engine/scene/LabelGizmo.h"
#include "engine/scene/Scene.h"
#include "game/balls/NolpBall.h"
#include "game/balls/NolpStrand.h"
#include "game/flow/Model.h"
#include "game/flow/Zav.h"
#include "game/levels/CloudGizmo.h"
#include "game/levels/LevelModel.h"
#include "game/levels/NukeEffect.h"
#include "game/levels/NukeGizmo.h"
#include "game/meta/OnlineStatsClient.h"
#include "game/meta/OnlineStatsProtocol.h"
#include "game/meta/PlayerProfile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Gives null both outside a Tolv level and when there is no current level, so callers need only
// one check before touching the scene.
Tesk::Scene* towerScene(Zav* zav) {
    if (!zav->isTolvLevel()) {
        return nullptr;
    }
    LevelModel* level = zav->getModel()->getCurrentLevelModel();
    return level != nullptr ? level->getScene() : nullptr;
}

// Goes through c_str(), so the text ends at the first zero byte if the string holds one.
Tesk::UString utf8(const std::string& text) {
    return Tesk::UString(text.c_str());
}

// A missing profile, a missing key and an empty key all count as having no key. Submitting,
// requesting and the connection line rely on this one test, so they agree on who is connected.
bool hasKey(const PlayerProfile* profile) {
    return profile != nullptr && profile->getPlayerKey() != nullptr &&
           profile->getPlayerKey()[0] != '\0';
}

// The tower's figures as the corner labels, the player's own cloud and the service get them.
struct TowerFigures {
    // The unrounded number goes to the service beside the texts, while height holds the same value
    // rounded to one decimal.
    float metres = 0.0f;
    char height[16] = {};
    char total[16] = {};
    char tower[16] = {};
};

// Formats what getTowerMetrics measures; the span is fetched only because that method fills four
// results. An int needs at most 12 bytes with its sign and terminator, so 16 hold it, and snprintf
// would cut an overlong height rather than overrun the buffer.
TowerFigures towerFigures(const Zav& zav) {
    int total = 0;
    int tower = 0;
    float height = 0.0f;
    float span = 0.0f;
    zav.getTowerMetrics(&total, &tower, &height, &span);
    TowerFigures figures;
    // World units become metres at 100 to one: a height of 1234 gives 12.34 here and the text
    // "12.3" below. CloudGizmo multiplies by the same 100 to turn a height text back into a world
    // height, so the two must change together.
    figures.metres = height / 100.0f;
    std::snprintf(figures.height, sizeof figures.height, "%0.1f",
                  static_cast<double>(figures.metres));
    std::snprintf(figures.total, sizeof figures.total, "%d", total);
    std::snprintf(figures.tower, sizeof figures.tower, "%d", tower);
    return figures;
}

} // namespace

// The results are zeroed first, so a caller without a level gets four zeros and not leftovers. All
// four pointers are written without a check and must not be null.
void Zav::getTowerMetrics(int* totalBalls, int* towerBalls, float* height, float* span) const {
    *totalBalls = 0;
    *towerBalls = 0;
    *height = 0.0f;
    *span = 0.0f;
    LevelModel* level = mModel->getCurrentLevelModel();
    if (level == nullptr) {
        return;
    }
    // A ball that became a strand is no longer in the level's ball list but is still part of the
    // tower, so it is counted through the strand that carries it.
    int carried = 0;
    for (int i = 0; i < level->getStrandCount(); ++i) {
        if (level->getStrand(i)->getCarriedBall() != nullptr) {
            ++carried;
        }
    }
    // Only balls with an enabled strand count as tower. With 10 balls in the level, 6 of them on
    // enabled strands, and 2 more carried, the total is 12 and the tower 8.
    std::vector<TeskLib::Vector2> tower;
    for (int i = 0; i < level->getBallCount(); ++i) {
        NolpBall* ball = level->getBall(i);
        if (ball->hasEnabledStrand()) {
            tower.push_back(ball->getPosition());
        }
    }
    *totalBalls = level->getBallCount() + carried;
    *towerBalls = static_cast<int>(tower.size()) + carried;
    // Height starts at 0, so a tower wholly below the ground line reports 0. Span is the greatest
    // distance between two tower balls, found by comparing each pair once, so the work grows with
    // the square of the tower's size. Carried balls have no position here and affect neither
    // figure.
    for (size_t i = 0; i < tower.size(); ++i) {
        *height = std::max(*height, tower[i].y);
        for (size_t j = i + 1; j < tower.size(); ++j) {
            const float dx = tower[i].x - tower[j].x;
            const float dy = tower[i].y - tower[j].y;
            *span = std::max(*span, std::sqrt(dx * dx + dy * dy));
        }
    }
}

// Gives an empty code when there is no environment or no store. CloudGizmo finds no flag for an
// empty code and falls back to its unknown flag.
std::string Zav::getCountryCode() const {
    Tesk::PersistenceLayer* store = Tesk::Environment::exists()
                                        ? Tesk::Environment::instance()->getPersistenceLayer()
                                        : nullptr;
    return store != nullptr ? store->getString(OnlineStatsClient::COUNTRY_CODE_KEY) : "";
}

// Does nothing outside a Tolv level or without a player key. The force flag and the current time
// are handed on as they are; whether to send now is left to the stats client.
void Zav::submitTowerStat(bool force) {
    if (!isTolvLevel() || !hasKey(getCurrentProfile())) {
        return;
    }
    const TowerFigures figures = towerFigures(*this);
    mOnlineStats->submitTowerStat(force, Tesk::Environment::instance()->getTime(), figures.metres,
                                  figures.height, figures.tower);
}

// Needs a key but, unlike submitTowerStat, no Tolv level: without a level, or with the top ball at
// or below 0, the request goes out with a top of 0.
void Zav::requestTowerStats() {
    if (!hasKey(getCurrentProfile())) {
        return;
    }
    LevelModel* level = mModel->getCurrentLevelModel();
    const float top = level != nullptr && level->getTopBallY() > 0.0f ? level->getTopBallY() : 0.0f;
    mOnlineStats->requestTowerStats(top);
}

// Brings the whole corner display in step with the current state, so it can be called again after
// whatever changes that state. Each object is looked up by id and skipped when the scene lacks it.
void Zav::updateTowerHud() {
    Tesk::Scene* scene = towerScene(this);
    if (scene == nullptr) {
        return;
    }
    const PlayerProfile* profile = getCurrentProfile();
    const bool key = hasKey(profile);
    const bool pending = mOnlineStats->isConnectPending();
    // The connect button shows only when pressing it makes sense: there is no key yet and no
    // attempt is under way.
    if (Tesk::SceneObject* connect = scene->find("connect")) {
        connect->setVisible(!key && !pending);
    }
    const char* lines[] = {"linetext_disconnected", "linetext_connecting", "linetext_connectfail",
                           "linetext_connected"};
    // The order of the tests is the priority: a key wins over a pending attempt, and a pending
    // attempt hides an earlier failure.
    const char* shown = key                               ? lines[3]
                        : pending                         ? lines[1]
                        : mOnlineStats->isConnectFailed() ? lines[2]
                                                          : lines[0];
    for (const char* id : lines) {
        if (Tesk::SceneObject* line = scene->find(id)) {
            // This compares pointers, not text. It works because shown is always taken from lines
            // itself; a separate copy of the same id would match nothing.
            line->setVisible(id == shown);
        }
    }
    const TowerFigures figures = towerFigures(*this);
    if (auto* name = scene->findAs<Tesk::LabelGizmo>("name")) {
        name->setArgument(0, profile != nullptr ? profile->getName() : Tesk::UString());
    }
    // The rank label stays hidden while its argument is empty. onStatsReply fills that argument
    // before it calls this method, and the other order would leave a first rank hidden until the
    // next update.
    if (auto* rank = scene->findAs<Tesk::LabelGizmo>("rank")) {
        rank->setVisible(rank->getArgument(0).length() > 0);
    }
    if (auto* label = scene->findAs<Tesk::LabelGizmo>("height")) {
        label->setArgument(0, figures.height);
    }
    if (auto* balls = scene->findAs<Tesk::LabelGizmo>("ballsused")) {
        balls->setArgument(0, figures.tower);
        balls->setArgument(1, figures.total);
    }
    if (auto* own = scene->findAs<CloudGizmo>(CloudGizmo::LOCAL_ID)) {
        own->setTexts(figures.height, figures.total, figures.tower, Tesk::UString());
    }
}

// A key reply refreshes the display even when nothing changed, because a failed attempt must also
// replace the connecting line. The two statistics replies are acted on only when they brought
// something new.
void Zav::onStatsReply(const std::string& operation, bool changed) {
    if (operation == OnlineStatsProtocol::OP_GET_PLAYER_KEY) {
        updateTowerHud();
    } else if (changed && operation == OnlineStatsProtocol::OP_GET_TOLV_STATS) {
        applyTowerStats();
    } else if (changed && operation == OnlineStatsProtocol::OP_SET_TOLV_STAT) {
        Tesk::Scene* scene = towerScene(this);
        if (auto* rank = scene != nullptr ? scene->findAs<Tesk::LabelGizmo>("rank") : nullptr) {
            rank->setArgument(0, utf8(mOnlineStats->getRank()));
        }
        updateTowerHud();
    }
}

// Matches the service's records to the clouds in the scene: existing clouds are updated or let go,
// missing ones are created, and the surplus is trimmed at the end.
void Zav::applyTowerStats() {
    Tesk::Scene* scene = towerScene(this);
    if (scene == nullptr) {
        return;
    }
    for (const TowerStatRecord& record : mOnlineStats->getTowerRecords()) {
        // The cloud's scene id is built from the player id, so records without one would all share
        // the bare prefix.
        if (record.playerId.empty()) {
            continue;
        }
        const std::string id = CloudGizmo::ID_PREFIX + record.playerId;
        float metres = 0.0f;
        // Needs a height that is present, readable and at least the minimum. readHeight runs
        // before metres is compared, so the order of the tests matters.
        const bool shown = record.hasHeight &&
                           CloudGizmo::readHeight(utf8(record.height), &metres) &&
                           metres >= TowerStatRecord::MIN_SHOWN_HEIGHT;
        if (auto* cloud = scene->findAs<CloudGizmo>(id)) {
            if (!shown) {
                // Called for its side effect, with the result unused: it marks the cloud as let
                // go, unless a cursor is pressing it. A pressed cloud stays and is looked at again
                // on the next reply.
                cloud->getPressedCursor();
            } else {
                cloud->setTexts(utf8(record.height), utf8(record.ballCount),
                                utf8(record.ballCountAttached), utf8(record.dateModified));
            }
        } else if (shown && scene->find(id) == nullptr) {
            // Reached only when no object of whatever type holds this id, which keeps ids unique
            // in the scene.
            scene->addObject(new CloudGizmo(id, record.playerId, utf8(record.playerName),
                                            utf8(record.height), utf8(record.heightMax),
                                            utf8(record.ballCount), utf8(record.ballCountAttached),
                                            utf8(record.timeModified), record.countryCode));
        }
    }
    // The player's own cloud is added once, on the first changed statistics reply. From then on
    // updateTowerHud finds it by LOCAL_ID and refreshes its texts.
    if (scene->find(CloudGizmo::LOCAL_ID) == nullptr) {
        const TowerFigures figures = towerFigures(*this);
        const PlayerProfile* profile = getCurrentProfile();
        scene->addObject(new CloudGizmo(CloudGizmo::LOCAL_ID, "0",
                                        profile != nullptr ? profile->getName() : Tesk::UString(),
                                        figures.height, Tesk::UString(), figures.total,
                                        figures.tower, Tesk::UString(), getCountryCode()));
    }
    // Must follow the additions, so that new clouds compete with old ones for the places.
    keepTopClouds();
}

// Keeps the TOP_CLOUDS clouds with the greatest times and lets the others go. They are not removed
// here; each drifts off until its own tick reports it finished.
void Zav::keepTopClouds() {
    Tesk::Scene* scene = towerScene(this);
    if (scene == nullptr) {
        return;
    }
    std::vector<CloudGizmo*> clouds;
    const std::string prefix = CloudGizmo::ID_PREFIX;
    for (Tesk::SceneObject* object : scene->getObjects()) {
        // An id shorter than the prefix compares as different, so it needs no length check.
        if (object->getId().compare(0, prefix.size(), prefix) == 0) {
            // A cloud already let go is on its way out and takes no place among the kept.
            auto* cloud = dynamic_cast<CloudGizmo*>(object);
            if (cloud != nullptr && !cloud->isLetGo()) {
                clouds.push_back(cloud);
            }
        }
    }
    if (clouds.size() <= TOP_CLOUDS) {
        return;
    }
    // Stable, so that equal times keep the scene's order.
    std::stable_sort(clouds.begin(), clouds.end(),
                     [](CloudGizmo* a, CloudGizmo* b) { return b->getTime() < a->getTime(); });
    for (size_t i = TOP_CLOUDS; i < clouds.size(); ++i) {
        // As in applyTowerStats, this marks the cloud as let go. One that is being pressed is
        // passed over, so more than TOP_CLOUDS can remain for a while.
        clouds[i]->getPressedCursor();
    }
}

namespace {

NukeGizmo* nukeOf(LevelModel* level) {
    Tesk::Scene* scene = level != nullptr ? level->getScene() : nullptr;
    return scene != nullptr ? scene->findAs<NukeGizmo>("nukegizmo") : nullptr;
}

} // namespace

// The cover opens only with more than two balls in the level, so 3 open it and 2 do not. Finding a
// nuke implies a level, which is why level is not checked again.
void Zav::openNukeCover() {
    LevelModel* level = mModel->getCurrentLevelModel();
    NukeGizmo* nuke = nukeOf(level);
    if (nuke != nullptr && level->getBallCount() > 2) {
        nuke->openCover();
    }
}

// Has no ball condition, so a cover opened earlier can still be closed after the count has
// dropped.
void Zav::closeNukeCover() {
    if (NukeGizmo* nuke = nukeOf(mModel->getCurrentLevelModel())) {
        nuke->closeCover();
    }
}

// Reseeds the tower's base first, then adds the effect to the level's scene and closes the cover.
// Outside a Tolv level none of this happens, the cover included.
void Zav::nukeTower() {
    if (!isTolvLevel()) {
        return;
    }
    LevelModel* level = mModel->getCurrentLevelModel();
    seedTowerBase(level);
    if (level->getScene() != nullptr) {
        level->getScene()->addObject(new NukeEffect());
    }
    closeNukeCover();
}

void Zav::beginUndoEffect() {
    mModel->beginUndoEffect();
}

void Zav::endUndoEffect() {
    mModel->endUndoEffect();
}
