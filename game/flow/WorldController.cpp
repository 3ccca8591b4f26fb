/*
 * Turns the messages of the map's buttons and the profile dialogs into calls on the model, the
 * dialogs and the profile factory, one branch per message. The dialogs answer by message too, so
 * making or deleting a profile runs over several calls, with the slot number travelling in the
 * button's parameters. goToIsland serves both the click on an island and its continuation once a
 * profile has been made. leaveWorld runs before the model is asked for another screen.
 */
#include "game/flow/WorldController.h"

#include "engine/core/Environment.h"
#include "engine/core/PersistenceLayer.h"
#include "engine/lib/Messenger.h"
#include "engine/scene/ButtonGizmo.h"
#include "engine/scene/Scene.h"
#include "game/core/MusicFader.h"
#include "game/flow/Controller.h"
#include "game/flow/IslandController.h"
#include "game/flow/Model.h"
#include "game/flow/MomGizmo.h"
#include "game/flow/ScreenDialogs.h"
#include "game/flow/Zav.h"
#include "game/levels/LevelModel.h"
#include "game/meta/IslandFactory.h"
#include "game/meta/PlayerProfile.h"
#include "game/meta/PlayerProfileFactory.h"

#include <cctype>
#include <cstring>

namespace {
const char* const SHOW_TEXT_SUFFIX = "showtext";

// "island1" .. "island6" (and the same with a suffix) give 0 .. 5; anything else -1.
int islandIndex(const std::string& message, const char* suffix) {
    const std::string prefix = "island";
    const size_t suffixLength = std::strlen(suffix);
    // The exact size keeps the digit read below in bounds and turns longer messages away:
    // "island3showtext" has 6 + 1 + 8 characters and gives 2, while "island12" gives -1.
    if (message.size() != prefix.size() + 1 + suffixLength ||
        message.compare(0, prefix.size(), prefix) != 0 ||
        message.compare(prefix.size() + 1, suffixLength, suffix) != 0) {
        return -1;
    }
    const char digit = message[prefix.size()];
    return digit >= '1' && digit <= '6' ? digit - '1' : -1;
}

std::string trim(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    // The name is UTF-8, whose bytes above 127 can be negative as plain char; isspace is undefined
    // for those without the cast.
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) {
        ++begin;
    }
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) {
        --end;
    }
    return text.substr(begin, end - begin);
}
} // namespace

// The data must be null or point to a button's parameter map, as the cast cannot check it. Only an
// id of one character is read, so "0" gives 0, while "10" and an empty id give -1.
int WorldController::slotOf(const void* data) {
    if (data == nullptr) {
        return -1;
    }
    const auto* params = static_cast<const Tesk::ButtonGizmo::Params*>(data);
    auto found = params->find("id");
    if (found == params->end() || found->second.size() != 1) {
        return -1;
    }
    const int slot = found->second[0] - '0';
    return slot >= 0 && slot < PlayerProfileFactory::SLOT_COUNT ? slot : -1;
}

// Shared by the two ways off the map, an island and the tower level. The buttons go off first,
// before the fade is queued, so that the map takes no further click while it is being left.
void WorldController::leaveWorld() {
    Model* model = Zav::instance()->getModel();
    model->disableWorldButtons();
    model->endIslandNameLoop();
    model->enqueue(new MusicFader(false, true, MUSIC_FADE_SECONDS));
}

// Brings what the map shows of the current profile up to date; needed after each change of that
// profile, whether chosen, newly made or read again from the save.
void WorldController::refreshWorld() {
    Model* model = Zav::instance()->getModel();
    model->getDialogs()->updateProfileGizmo();
    model->updateWorldButtons(true);
    model->updateWorldBadges();
    model->updateIslandUiBadges();
}

void WorldController::goToIsland(int island, bool transitionIn, bool transitionOut) {
    // "island6" and any other index outside the five islands is no island: ignored, so that no
    // profile dialog opens for it and no chapter change runs without an island to load.
    if (island < 0 || island >= IslandFactory::ISLAND_COUNT) {
        return;
    }
    Zav* zav = Zav::instance();
    if (zav->getCurrentProfile() == nullptr) {
        // The "newplayerprofile" branch picks this index up again. leaveWorld has not run yet, so
        // the map keeps its buttons and music while the dialog is open.
        mPendingIsland = island;
        zav->getModel()->getDialogs()->showNewProfileDialog(0);
        return;
    }
    leaveWorld();
    zav->getModel()->changeChapter(island, transitionIn, transitionOut, true);
}

void WorldController::messageReceived(const std::string& message, TeskLib::MessageSource* source,
                                      void* data) {
    Zav* zav = Zav::instance();
    Model* model = zav->getModel();
    Tesk::Environment* env = Tesk::Environment::instance();
    PlayerProfileFactory* profiles =
        PlayerProfileFactory::exists() ? PlayerProfileFactory::instance() : nullptr;

    // "island6" parses to 5 and takes this branch as well; goToIsland turns it away.
    const int island = islandIndex(message, "");
    if (island >= 0) {
        goToIsland(island, true, true);
    } else if (message == "zavcorp") {
        // Without a profile the click does nothing, unlike a click on an island, which opens the
        // new-profile dialog.
        if (PlayerProfile* profile = zav->getCurrentProfile()) {
            leaveWorld();
            if (profile->isSubmitStatsOnline()) {
                zav->connectOnline();
            }
            model->playLevel(IslandController::towerLevel(), false);
        }
    } else if (message == "quit") {
        env->quit();
    } else if (message == "credits") {
        // The mouse is still over the button when the credits start, so its tooltip and its hover
        // state are ended by hand.
        TeskLib::Messenger::instance()->send("hidetooltip", source);
        LevelModel* world = model->getWorldLevel();
        Tesk::Scene* scene = world != nullptr ? world->getScene() : nullptr;
        if (auto* button =
                scene != nullptr ? scene->findAs<Tesk::ButtonGizmo>("credits") : nullptr) {
            button->mouseLeave(env->getMouse(0));
        }
        model->playCredits();
    } else if (message == "creditsover") {
        model->endCredits();
    } else if (message == "showselectprofile") {
        model->getDialogs()->showProfileSelection();
    } else if (message == "selectprofile") {
        const int slot = slotOf(data);
        model->getDialogs()->closeProfileSelection();
        if (profiles == nullptr || slot < 0) {
            return;
        }
        // An empty slot is not made current; it only opens the dialog, and the slot comes back
        // with "newplayerprofile".
        if (profiles->getProfile(slot) == nullptr) {
            model->getDialogs()->showNewProfileDialog(slot);
            return;
        }
        profiles->setCurrentProfile(slot);
        refreshWorld();
        // Every profile starts MOM's conversations afresh.
        if (zav->hasMom()) {
            zav->getMom()->reset(false);
        }
        if (Tesk::PersistenceLayer* store = env->getPersistenceLayer()) {
            store->save();
        }
    } else if (message == Controller::USE_SAVE_AS_FOUND) {
        // The player put a save back by hand and chose it over what its digests proved: every
        // profile is read again from it.
        model->getDialogs()->removePopup(Controller::SAVE_PROBLEM_POPUP);
        Tesk::PersistenceLayer* store = env->getPersistenceLayer();
        if (store == nullptr || !store->useFileAsFound() || profiles == nullptr) {
            return;
        }
        // The store has to take the file over first, since the factory reads its profiles from it.
        // If the store refuses, the profiles stay as they are.
        profiles->load();
        model->getDialogs()->updateProfileSlots();
        refreshWorld();
        if (zav->hasMom()) {
            zav->getMom()->reset(false);
        }
    } else if (message == Controller::DECLINE_SAVE_AS_FOUND) {
        model->getDialogs()->removePopup(Controller::SAVE_PROBLEM_POPUP);
        if (Tesk::PersistenceLayer* store = env->getPersistenceLayer()) {
            store->declineFileAsFound();
        }
    } else if (message == "deleteprofile") {
        model->getDialogs()->closeProfileSelection();
        TeskLib::Messenger::instance()->send("hidetooltip", source);
        // The parameters of the delete button are passed on, so the slot's "id" arrives again with
        // "deleteprofileyes".
        model->getDialogs()->showSkipLevelDialog("", "ARE_YOU_SURE", "deleteprofileyes",
                                                 "deleteprofileno", "", data);
    } else if (message == "deleteprofileyes") {
        const int slot = slotOf(data);
        if (profiles != nullptr && slot >= 0) {
            profiles->deleteProfile(slot);
        }
        // The slots are updated before the selection opens again, so that it does not offer the
        // deleted player.
        model->getDialogs()->updateProfileSlots();
        model->getDialogs()->closeSkipLevelDialog();
        model->getDialogs()->showProfileSelection();
    } else if (message == "deleteprofileno") {
        model->getDialogs()->closeSkipLevelDialog();
        model->getDialogs()->showProfileSelection();
    } else if (message == "cancelplayerprofile") {
        model->getDialogs()->closeNewProfileDialog();
        // With no profile left there is nothing to select, so only the map remains.
        if (profiles != nullptr && profiles->getProfileCount() >= 1) {
            model->getDialogs()->showProfileSelection();
        }
    } else if (message == "newplayerprofile") {
        const std::string name = trim(model->getDialogs()->getNewProfileName());
        const int slot = slotOf(data);
        // A name of blanks alone trims to nothing; the dialog then stays open for another try.
        if (name.empty() || slot < 0 || profiles == nullptr) {
            return;
        }
        if (profiles->createProfile(slot, name) == nullptr) {
            return;
        }
        Tesk::Environment::playSound("SOUND_GLOBAL_CHEER", false, 1.0f);
        if (mPendingIsland != NO_ISLAND) {
            // The field is reset before the call because goToIsland writes to it itself when no
            // profile is current.
            const int pending = mPendingIsland;
            mPendingIsland = NO_ISLAND;
            goToIsland(pending, false, true);
        }
        model->getDialogs()->closeNewProfileDialog();
        refreshWorld();
    } else if (message == "islandhidetext") {
        model->endIslandNameLoop();
    } else if (islandIndex(message, SHOW_TEXT_SUFFIX) >= 0) {
        model->showChapterName(islandIndex(message, SHOW_TEXT_SUFFIX));
    } else if (message == "zavcorpshowtext") {
        model->showIslandName("ZAV_CORP_NAME", "ZAV_CORP_DESCRIPTION");
    } else if (message == "zavcorpdshowtext") {
        model->showIslandName("ZAV_CORP_D_NAME", "ZAV_CORP_D_DESCRIPTION");
    }
}
