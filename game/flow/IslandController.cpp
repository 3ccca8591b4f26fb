/*
 * Answers the island map's buttons by starting the next step on Model or queueing it there.
 * messageReceived runs one chain of tests, in which some messages are whole words and others carry
 * a level id or movie name behind a three-letter prefix. A "pl_" message goes through playLevel,
 * where Story may close the level, and then a popup appears in place of the level. That popup's
 * button message comes back here and restores the interface that playLevel hid.
 */
#include "game/flow/IslandController.h"

#include "engine/core/Environment.h"
#include "engine/core/Mouse.h"
#include "engine/scene/ButtonGizmo.h"
#include "engine/scene/Scene.h"
#include "game/core/MessageSender.h"
#include "game/core/MusicFader.h"
#include "game/core/Story.h"
#include "game/flow/Model.h"
#include "game/flow/ScreenDialogs.h"
#include "game/flow/Zav.h"
#include "game/levels/LevelModel.h"
#include "game/meta/PlayerProfile.h"
#include "game/meta/PopupGizmo.h"

namespace {
const float MUSIC_FADE_SECONDS = 1.0f;
// Every prefix tested in messageReceived has to be this long, since the rest is cut off by count:
// "pl_abc" gives "abc".
const size_t PREFIX_LENGTH = 3;

// The message begins with the prefix (its first occurrence is at position 0).
bool hasPrefix(const std::string& message, const char* prefix) {
    return message.find(prefix) == 0;
}

bool anyMouseActive() {
    Tesk::Environment* env = Tesk::Environment::instance();
    for (int i = 0; i < Tesk::Environment::NUM_MICE; ++i) {
        Tesk::Mouse* mouse = env->getMouse(i);
        if (mouse != nullptr && mouse->isActive()) {
            return true;
        }
    }
    return false;
}

void fadeMusicOut(Model* model) {
    model->enqueue(new MusicFader(false, true, MUSIC_FADE_SECONDS));
}
} // namespace

const char* IslandController::towerLevel() {
    Zav* zav = Zav::instance();
    return Story::towerFor(zav->getChapter(), zav->getCurrentProfile());
}

void IslandController::messageReceived(const std::string& message, TeskLib::MessageSource* source,
                                       void*) {
    Zav* zav = Zav::instance();
    Model* model = zav->getModel();
    if (message == "zoomout") {
        const int index = model->getControllingMouse();
        // A negative index means that no mouse is in control. The request is then dropped, as it
        // is when that mouse is inactive.
        Tesk::Mouse* mouse = index >= 0 ? Tesk::Environment::instance()->getMouse(index) : nullptr;
        if (mouse == nullptr || !mouse->isActive()) {
            return;
        }
        if (auto* button = dynamic_cast<Tesk::ButtonGizmo*>(source)) {
            // Switched off before the journey begins, so a second click on the same button cannot
            // start it again.
            button->setEnabled(false);
        }
        fadeMusicOut(model);
        model->goToWorld(true, true);
    } else if (hasPrefix(message, "pl_")) {
        // Any active mouse will do here, whereas "zoomout" asks for the controlling one.
        if (anyMouseActive()) {
            playLevel(message.substr(PREFIX_LENGTH));
        }
    } else if (hasPrefix(message, "ss_")) {
        model->getDialogs()->showLevelInfo(message.substr(PREFIX_LENGTH));
    } else if (hasPrefix(message, "hs_")) {
        model->getDialogs()->hideLevelInfo(message.substr(PREFIX_LENGTH));
    } else if (message == "zavcorp_from_island") {
        model->hideIslandUi();
        fadeMusicOut(model);
        PlayerProfile* profile = zav->getCurrentProfile();
        // The online connection is made only for a profile that submits its statistics. Without a
        // profile the tower level starts offline.
        if (profile != nullptr && profile->isSubmitStatsOnline()) {
            zav->connectOnline();
        }
        // Set before playLevel, so that the mark is already there when the level starts.
        model->setEnteredFromIsland(true);
        model->playLevel(towerLevel());
    } else if (hasPrefix(message, "pm_")) {
        zav->setMiceEnabled(false, false);
        model->enqueueMovie(message.substr(PREFIX_LENGTH), nullptr, false, false, false);
        // Queued behind the movie, so the mice switched off above are asked back only when the
        // movie's turn is over.
        model->enqueue(new MessageSender("enablemouse"));
    } else if (message == "hidedeliverancepopup") {
        LevelModel* level = model->getCurrentLevelModel();
        PopupGizmo::removeFrom(level != nullptr ? level->getScene() : nullptr, "deliverancepopup");
        // Undoes the hideIslandUi with which playLevel began before it showed the popup.
        model->showIslandUi();
    }
}

void IslandController::playLevel(const std::string& levelId) {
    Zav* zav = Zav::instance();
    Model* model = zav->getModel();
    model->hideIslandUi();
    PlayerProfile* profile = zav->getCurrentProfile();
    // A closed level shows the popup and leaves the music and the mice alone. Only an open level
    // fades the one, disables the others and starts.
    if (Story::isClosedByTerms(levelId, profile)) {
        model->getDialogs()->showDeliverancePopup();
    } else {
        for (int i = 0; i < Tesk::Environment::NUM_MICE; ++i) {
            if (Tesk::Mouse* mouse = Tesk::Environment::instance()->getMouse(i)) {
                mouse->setEnabled(false);
            }
        }
        fadeMusicOut(model);
        model->playLevel(levelId);
        model->getDialogs()->hideAllLevelInfo();
    }
    // Queued on both paths, after whatever the level start has put in the queue.
    model->enqueue(new MessageSender("enablemouse"));
}
