// The game model's screen scripts: the switches to the world map, the island map and a level,
// the change of chapter, the chapter-end cut-scene, the credits and the unlock effects.
#include "engine/core/Environment.h"
#include "engine/core/Mouse.h"
#include "engine/core/ResourceManager.h"
#include "engine/core/SoundPlayer.h"
#include "engine/lib/TickableQueue.h"
#include "engine/lib/TickableSet.h"
#include "engine/scene/ButtonGizmo.h"
#include "engine/scene/Scene.h"
#include "game/core/CursorHider.h"
#include "game/core/MessageSender.h"
#include "game/core/Mover.h"
#include "game/core/MusicPreparer.h"
#include "game/core/PanningEnabler.h"
#include "game/core/Pause.h"
#include "game/core/SoundLauncher.h"
#include "game/core/Story.h"
#include "game/core/TickableCanceller.h"
#include "game/effects/Effect.h"
#include "game/effects/EffectLauncher.h"
#include "game/effects/EffectsFactory.h"
#include "game/effects/EmitStopper.h"
#include "game/effects/Movie.h"
#include "game/effects/MovieFactory.h"
#include "game/effects/MoviePlayer.h"
#include "game/effects/SimpleParticleEffect.h"
#include "game/flow/LevelButtonUpdater.h"
#include "game/flow/Model.h"
#include "game/flow/Zav.h"
#include "game/levels/LevelFactory.h"
#include "game/levels/LevelLoader.h"
#include "game/levels/LevelModel.h"
#include "game/levels/LevelUnloader.h"
#include "game/meta/Island.h"
#include "game/meta/IslandFactory.h"
#include "game/meta/IslandLevelMarker.h"
#include "game/meta/IslandModel.h"
#include "game/meta/PlayerProfile.h"
#include "game/meta/PlayerProfileFactory.h"

#include <algorithm>

namespace {
// Played before a state switch when a caller asks for a way in; TRANSITION_OUT plays after the
// switch, so the change of state falls between the two movies.
const char* const TRANSITION_IN = "nolpTransition_in";
const char* const TRANSITION_OUT = "nolpTransition_out";
// Both offsets are added to a button's own depth. For a button at depth 5, the island burst gets 6
// and the level effects get 5.1.
const float UNLOCK_BURST_DEPTH_ABOVE_BUTTON = 1.0f;
const float UNLOCK_FUSE_DEPTH_ABOVE_BUTTON = 0.1f;

// Looks a string up by id and falls back to the id itself, both when there is no resource manager
// and when the id is unknown. A missing string therefore shows up on screen as its id rather than
// as blank text.
Tesk::UString text(const char* id) {
    Tesk::ResourceManager* resources =
        Tesk::Environment::exists() ? Tesk::Environment::instance()->getResourceManager() : nullptr;
    if (resources == nullptr || !resources->hasString(id)) {
        return Tesk::UString(id);
    }
    return resources->getString(id);
}

// The index of the first island that lists the level, -1 when none does.
int islandIndexOf(const std::string& levelId) {
    // An empty id stands for no level here: goToIslandMap passes "" when mLevel is null and relies
    // on getting -1 back.
    if (levelId.empty() || !IslandFactory::exists()) {
        return -1;
    }
    for (int i = 0; i < IslandFactory::ISLAND_COUNT; ++i) {
        const Island* island = IslandFactory::instance()->getIsland(i);
        if (island != nullptr && island->getLevel(levelId) != nullptr) {
            return i;
        }
    }
    return -1;
}

// Null when no effects factory exists, so callers test the result before positioning or launching
// it. An effect that is not handed to a launcher stays the caller's to delete, as
// makeLevelUnlockScript does.
Effect* makeEffect(const char* name, float depth) {
    return EffectsFactory::exists() ? EffectsFactory::instance()->createEffect("", name, depth)
                                    : nullptr;
}
} // namespace

// Null without a factory, and whatever the factory reports otherwise; callers treat null as
// playing without a profile.
PlayerProfile* Model::currentProfile() {
    return PlayerProfileFactory::exists() ? PlayerProfileFactory::instance()->getCurrentProfile()
                                          : nullptr;
}

// The layout call runs at once, while the rest is appended to the script and takes effect in that
// order later. The two CursorHider steps form a pair around the movies and the state switch, so a
// step added here belongs between them.
void Model::goToWorld(bool transitionIn, bool transitionOut) {
    layoutIslandUi();
    enqueue(new CursorHider(true));
    if (transitionIn) {
        enqueueMovie(TRANSITION_IN, nullptr, false, false, false);
    }
    enqueueState(WORLD);
    if (transitionOut) {
        enqueueMovie(TRANSITION_OUT, nullptr, false, false, false);
    }
    enqueue(new CursorHider(false));
}

void Model::goToIslandMap(bool transitions) {
    // True only when no island map is held and the run was started on a named level. In an
    // ordinary game the code falls through to the plain switch below.
    if (mIslandLevel == nullptr && Zav::exists() && Zav::instance()->getStartLevel() != nullptr) {
        // A level started on its own (from the command line) has no island map behind it: its
        // island's map is loaded as a change of chapter loads it, and a level that is on no
        // island (or a run without a profile) goes back to the world map. From here on the run is
        // an ordinary game, so a later win no longer ends it.
        Zav::instance()->setStartLevel(nullptr);
        const int island = islandIndexOf(mLevel != nullptr ? mLevel->getLevelName() : "");
        // An island map shows what a profile may play: without one it would show no level at
        // all. The world map is where a player without a profile makes one (the first island
        // clicked asks for a name), so that is the way back then.
        if (island >= 0 && currentProfile() != nullptr) {
            // The last argument is false, so this route back plays no season movie, unlike a
            // change of chapter that asks for one.
            changeChapter(island, transitions, transitions, false);
        } else {
            goToWorld(transitions, transitions);
        }
        return;
    }
    enqueue(new CursorHider(true));
    if (transitions) {
        enqueueMovie(TRANSITION_IN, nullptr, false, false, false);
    }
    enqueueState(ISLAND_MAP);
    enqueue(new PanningEnabler(false));
    if (transitions) {
        enqueueMovie(TRANSITION_OUT, nullptr, false, false, false);
    }
    enqueue(new CursorHider(false));
}

void Model::returnToIslandMap(const std::string& levelId, bool transitions) {
    // Set immediately, before any of the steps that goToIslandMap queues can run, so the value is
    // already in place when the map state is entered.
    mLevelJustLeft = levelId;
    goToIslandMap(transitions);
}

void Model::playLevel(const std::string& requested, bool restart) {
    PlayerProfile* profile = currentProfile();
    // From here on only id is used, not requested: the level shown, loaded and remembered is the
    // form that Story picks for this profile.
    std::string id = Story::playedForm(requested, profile);
    Zav* zav = Zav::exists() ? Zav::instance() : nullptr;
    if (zav != nullptr) {
        zav->setMiceEnabled(false, false);
    }
    enqueue(new CursorHider(true));

    const char* startLevel = zav != nullptr ? zav->getStartLevel() : nullptr;
    // The null test must come first, because comparing a std::string with a null char pointer is
    // undefined behaviour.
    const bool isStartLevel = startLevel != nullptr && id == startLevel;
    // One set of substitutions feeds the loading state, the loader's movie and the level state, so
    // the text stays the same through the whole transition. It is a local passed by address, and
    // the queued steps outlive this call, so they have to take their own copy during it.
    Substitutions info;
    if (isStartLevel) {
        info["LEVEL_NAME"] = Tesk::UString(id.c_str());
        info["LEVEL_TEXT"] = Tesk::UString("(testing 1 2 3)");
        info["ISLAND_ICON"] = Tesk::UString("IMAGE_GLOBAL_ISLAND_1_ICON");
    } else if (Story::isTower(id)) {
        // Chapter 1 is assumed when there is no Zav. The 3D chapter is tested before the profile,
        // so in that chapter the 3D name and icon win even if the corporation is already
        // destroyed.
        const int chapter = zav != nullptr ? zav->getChapter() : 1;
        if (chapter == Story::TOWER_3D_CHAPTER) {
            info["LEVEL_NAME"] = text("ZORVALE_CORPORATION_3D_NAME");
            info["LEVEL_TEXT"] = text("ZORVALE_CORPORATION_3D_TEXT");
            info["ISLAND_ICON"] = Tesk::UString("IMAGE_GLOBAL_TOLV_3D_ICON");
        } else if (profile != nullptr && profile->isCorporationDestroyed()) {
            info["LEVEL_NAME"] = text("ZORVALE_CORPORATION_D_NAME");
            info["LEVEL_TEXT"] = text("ZORVALE_CORPORATION_D_TEXT");
            info["ISLAND_ICON"] = Tesk::UString("IMAGE_GLOBAL_TOLV_D_ICON");
        } else {
            info["LEVEL_NAME"] = text("ZORVALE_CORPORATION_NAME");
            info["LEVEL_TEXT"] = text("ZORVALE_CORPORATION_TEXT");
            info["ISLAND_ICON"] = Tesk::UString("IMAGE_GLOBAL_TOLV_ICON");
        }
    } else if (id == Story::MOON_DESTROYED) {
        info["LEVEL_NAME"] = text("CENTER_OF_MOON_D_NAME");
        info["LEVEL_TEXT"] = text("CENTER_OF_MOON_D_TEXT");
        info["ISLAND_ICON"] = Tesk::UString("IMAGE_SCENE_ISLAND6_COTMD_ICON");
    } else {
        // A level that is not on the current island has no name or text to show.
        if (IslandLevelMarker* marker = mIslandModel->getLevel(id)) {
            info["LEVEL_NAME"] = marker->name;
            info["LEVEL_TEXT"] = marker->text;
        }
        // The moon level has its own icon; the other levels that reach this branch take the icon
        // of the island held by mIslandModel, even when no marker was found.
        const std::string icon = id == Story::MOON ? std::string("IMAGE_SCENE_ISLAND6_COTM_ICON")
                                                   : mIslandModel->getIcon();
        info["ISLAND_ICON"] = Tesk::UString(icon.c_str());
    }

    enqueueState(LOADING, "levelinfotransition_in", &info);
    // The lambda puts off taking mLevel until the unloader asks for it, so the level stays in
    // place while the earlier steps play. Queuing the unloader ahead of the loader lets the old
    // level go before the new one is brought in.
    enqueue(new LevelUnloader([this] { return std::move(mLevel); }));
    enqueue(new LevelLoader(
        id,
        [this, id](LevelModelPtr level) {
            // The null test has to precede the move on the next line, which empties level. A
            // failed load leaves its id in mFailedLevel, and a successful one clears whatever an
            // earlier failure left there.
            mFailedLevel = level == nullptr ? id : std::string();
            mNextLevel = std::move(level);
        },
        "levelinfotransition_main", &info, restart));
    // Its music decodes while the transition plays out.
    enqueue(new MusicPreparer([this]() -> const LevelServices* { return mNextLevel.get(); }));
    enqueueState(LEVEL, nullptr, nullptr, "levelinfotransition_out", &info);
    // A start level ends the script here and leaves mLastRequestedLevel as it was.
    if (isStartLevel) {
        enqueue(new MessageSender("enablemouse"));
        return;
    }
    // Recorded when the level is requested, not when it has loaded, so it also names a level whose
    // load then fails.
    mLastRequestedLevel = id;
    enqueue(new CursorHider(false));
    enqueue(new MessageSender("enablemouse"));
}

// Queues the move to an island's map, reloading the map only if a different one is held. The
// island model is switched at once, while the unload, load and state changes wait in the script.
void Model::changeChapter(int index, bool transitionIn, bool transitionOut, bool showSeason) {
    enqueue(new CursorHider(true));
    if (transitionIn) {
        enqueueMovie(TRANSITION_IN, nullptr, false, false, false);
    }
    // Islands outside the five are no islands: getIsland answers null for them.
    Island* island =
        IslandFactory::exists() ? IslandFactory::instance()->getIsland(index) : nullptr;
    if (showSeason) {
        Substitutions season;
        // The string ids count from 1: index 0 reads CHAPTER_1_SEASON and index 5 reads
        // CHAPTER_6_SEASON. Index 5 has a season text although it is no island. Outside 0 to 5 the
        // movie still plays, with no text set.
        if (index >= 0 && index <= 5) {
            const std::string id = "CHAPTER_" + std::to_string(index + 1) + "_SEASON";
            season["SEASON_TEXT"] = text(id.c_str());
        }
        enqueueMovieWith("seasonDisplay", &season, true, new Pause(1.0f), true);
    }
    bool loaded = false;
    if (island != nullptr && mIslandLevel != nullptr && LevelFactory::exists()) {
        // Compares the name of the map now held with the one wanted. On a match the unload and
        // load are skipped and the script goes straight to the map state.
        loaded = LevelFactory::instance()->getLevelName(mIslandLevel.get()) == island->getMap();
    }
    // Noted before anything is queued, and used twice below: to decide whether there is a map to
    // unload, and whether panning is switched off after the state change.
    const bool hadIslandLevel = mIslandLevel != nullptr;
    if (island != nullptr && !loaded) {
        mIslandModel->setIsland(island);
        if (IslandFactory::exists()) {
            IslandFactory::instance()->setCurrentModel(mIslandModel.get());
        }
        if (hadIslandLevel) {
            // Must stand before the loader, whose callback assigns to the same mIslandLevel; in
            // the other order the freshly loaded map would be the one unloaded.
            enqueue(new LevelUnloader([this] { return std::move(mIslandLevel); }));
        }
        enqueueState(LOADING);
        enqueue(new LevelLoader(
            island->getMap(), [this](LevelModelPtr level) { mIslandLevel = std::move(level); },
            "nolpTransition_loop", nullptr, false));
        enqueue(new MusicPreparer([this]() -> const LevelServices* { return mIslandLevel.get(); }));
    }
    // Queued in each case, including when the map was already loaded or the index has no island.
    enqueueState(ISLAND_MAP);
    if (hadIslandLevel) {
        enqueue(new PanningEnabler(false));
    }
    enqueue(new LevelButtonUpdater(true, true, true, ""));
    if (transitionOut) {
        enqueueMovie(TRANSITION_OUT, nullptr, false, false, false);
    }
    enqueue(new CursorHider(false));
}

// Builds the script in playing order: lead-in, cut-scene state, chapter end, optional credits,
// next state, lead-out. Credits queued this way do not set mCreditsPlayer, so they are separate
// from those started by playCredits.
void Model::enqueueChapterEnd(const std::string& leadIn, const std::string& chapterEnd,
                              const std::string& leadOut, int nextState, bool withCredits) {
    if (Zav::exists()) {
        Zav::instance()->setMiceEnabled(false, true);
    }
    enqueueMovie(leadIn, nullptr, true, true, false);
    enqueueState(CUTSCENE);
    // An ending counts as seen once it has been queued, not once it has been watched through. The
    // first request therefore passes false as the movie's last argument and later ones pass true,
    // except for the last chapter's ending, which gets false each time.
    const bool seen = std::find(mChapterEndsSeen.begin(), mChapterEndsSeen.end(), chapterEnd) !=
                      mChapterEndsSeen.end();
    if (!seen) {
        mChapterEndsSeen.push_back(chapterEnd);
    }
    enqueueMovie(chapterEnd, nullptr, true, true, seen && chapterEnd != Story::LAST_CHAPTER_END);
    if (withCredits) {
        enqueueMovie("credits", nullptr, true, true, false);
    }
    enqueueState(nextState);
    enqueueMovie(leadOut, nullptr, false, false, false);
    enqueue(new MessageSender("enablemouse"));
}

// Stops the sound and disables the main buttons at once, then queues the credits between two
// transitions. mCreditsPlayer doubles as the flag that credits are running, and endCredits uses it
// to decide whether there is anything to undo.
void Model::playCredits() {
    // Credits already running keep their player in the script until "creditsover".
    if (mCreditsPlayer) {
        return;
    }
    Tesk::Environment* env = Tesk::Environment::instance();
    if (Tesk::SoundPlayer* player = env->getSoundPlayer()) {
        player->stopAll();
    }
    setMainButtonsEnabled(false);
    if (Zav::exists()) {
        Zav::instance()->setMiceEnabled(false, false);
    }
    enqueueMovie(TRANSITION_IN, nullptr, false, false, false);
    mCreditsPlayer = std::make_unique<MoviePlayer>("credits", nullptr, false, false, false);
    // Queued as a raw pointer because mCreditsPlayer keeps ownership; resetting that member while
    // the step is still in the script would leave the script with a dangling pointer.
    enqueue(mCreditsPlayer.get());
    enqueueMovie(TRANSITION_OUT, nullptr, false, false, false);
    enqueue(new MessageSender("enablemouse"));
    // Made after the player it is given. The mouse gets only a raw pointer to it, so it must be
    // taken off the mouse before it is destroyed; dropCredits does that.
    mCreditsCanceller = std::make_unique<TickableCanceller>(mCreditsPlayer.get());
    if (Tesk::Mouse* mouse = env->getMouse(0)) {
        mouse->addLowLevelListener(mCreditsCanceller.get());
    }
    enqueue(new MessageSender("creditsover"));
}

void Model::dropCredits() {
    // The canceller goes before the player, because it was built on a pointer to that player. It
    // is also removed from the mouse's listeners first, or the mouse would keep a pointer to a
    // destroyed object.
    if (mCreditsCanceller) {
        if (Tesk::Environment::exists()) {
            if (Tesk::Mouse* mouse = Tesk::Environment::instance()->getMouse(0)) {
                mouse->removeLowLevelListener(mCreditsCanceller.get());
            }
        }
        mCreditsCanceller.reset();
    }
    // The script holds the player without owning it; "creditsover" follows it in the script,
    // so by then the player has left the script.
    mCreditsPlayer.reset();
}

void Model::endCredits() {
    // Guards the button and music work, so a second call, or one for credits that playCredits did
    // not start, skips it. The reference release below runs either way.
    if (mCreditsPlayer) {
        dropCredits();
        setMainButtonsEnabled(true);
        // Music is restarted only on the world map, and only if that level names some; stopping
        // all sound first keeps the credits' music from running on under it.
        if (mState == WORLD && mWorldLevel != nullptr) {
            if (Tesk::SoundPlayer* player = Tesk::Environment::instance()->getSoundPlayer()) {
                player->stopAll();
            }
            if (!mWorldLevel->getMusicId().empty()) {
                playMusic(mWorldLevel->getMusicId());
            }
        }
    }
    if (MovieFactory::exists()) {
        MovieFactory::instance()->removeRef(Story::LAST_CHAPTER_END);
    }
}

void Model::enqueueIslandUnlock(const std::string& levelId) {
    if (!IslandFactory::exists() || mWorldLevel == nullptr || mWorldLevel->getScene() == nullptr) {
        return;
    }
    int island = -1;
    // Stops at the first island that lists the level. Only indexes 0 to 3 are searched, because
    // the button lit up belongs to the next island and the fifth has none after it.
    for (int i = 0; i < 4 && island < 0; ++i) {
        const Island* candidate = IslandFactory::instance()->getIsland(i);
        if (candidate != nullptr && candidate->getLevel(levelId) != nullptr) {
            island = i;
        }
    }
    if (island < 0) {
        return;
    }
    // Button ids count from 1 and the unlocked island is the one after the match, hence the 2: a
    // level on island index 0 lights "island2", and one on index 3 lights "island5".
    const std::string buttonId = "island" + std::to_string(island + 2);
    auto* button = mWorldLevel->getScene()->findAs<Tesk::ButtonGizmo>(buttonId);
    if (button == nullptr) {
        return;
    }
    Effect* burst = makeEffect("unlockburst", button->getDepth() + UNLOCK_BURST_DEPTH_ABOVE_BUTTON);
    auto* queue = new TeskLib::TickableQueue(true);
    queue->add(new Pause(1.0f));
    queue->add(new SoundLauncher("SOUND_GLOBAL_NOLP_GEYSER"));
    // Without an effect the pause and the sound are still queued, so only the visible burst is
    // lost.
    if (burst != nullptr) {
        burst->setPosition(button->getPosition());
        burst->setRotation(button->getRotation());
        queue->add(new EffectLauncher(burst));
    }
    enqueue(queue);
}

// Collects the effects in one set: a burst on the finished level, plus one script for each
// dependency of each level it newly opens. Panning is switched off before the set and back on
// after it.
void Model::enqueueLevelUnlock(const std::string& levelId, bool noBurst, bool newOcd) {
    enqueue(new PanningEnabler(false));
    auto* set = new TeskLib::TickableSet();
    Tesk::ButtonGizmo* button = getLevelButton(levelId);
    // Without a button the depth falls back to 0.1, so the fuse scripts still get a usable value.
    const float depth =
        (button != nullptr ? button->getDepth() : 0.0f) + UNLOCK_FUSE_DEPTH_ABOVE_BUTTON;
    if (!noBurst && button != nullptr) {
        if (Effect* burst = makeEffect("unlockburst", depth)) {
            burst->setPosition(button->getPosition());
            set->add(new EffectLauncher(burst));
            set->add(new SoundLauncher("SOUND_GLOBAL_NOLP_GEYSER"));
        }
    }
    bool built = false;
    PlayerProfile* profile = currentProfile();
    if (profile != nullptr) {
        for (const std::string& unlocked : profile->getLevelsUnlockedBy(levelId)) {
            IslandLevelMarker* marker = mIslandModel->getLevel(unlocked);
            // Skips levels that are not on the current island, which have no button to animate,
            // and those the profile already reports as unlocked.
            if (marker == nullptr || profile->isLevelUnlocked(marker, nullptr)) {
                continue;
            }
            // A level with several dependencies gets a fuse from each. If one opened level has two
            // dependencies and another has one, three scripts join the set, and only the first
            // carries the sounds and the button update, so they are not tripled.
            for (int d = 0; d < marker->getDependencyCount(); ++d) {
                const std::string& from = marker->getDependency(d);
                TeskLib::TickableQueue* script =
                    makeLevelUnlockScript(from, unlocked, !built, depth);
                if (!built) {
                    script->add(new LevelButtonUpdater(false, false, true, newOcd ? from : ""));
                }
                built = true;
                set->add(script);
            }
        }
    }
    // Covers a finished level that opens nothing new: the button update that the first script
    // would have carried is queued by itself, ahead of the set.
    if (!built) {
        enqueue(new LevelButtonUpdater(false, false, true, newOcd ? levelId : ""));
    }
    enqueue(set);
    enqueue(new PanningEnabler(true));
}

// Builds one fuse running from a button to the next, followed by a burst at the far end. The
// caller owns the returned queue. Missing effects or buttons drop only the steps that need them.
TeskLib::TickableQueue* Model::makeLevelUnlockScript(const std::string& from, const std::string& to,
                                                     bool withSounds, float depth) {
    auto* script = new TeskLib::TickableQueue(true);
    Tesk::ButtonGizmo* fromButton = getLevelButton(from);
    Tesk::ButtonGizmo* toButton = getLevelButton(to);
    Effect* fuseEffect = makeEffect("unlockfuse", depth);
    Effect* burst = makeEffect("unlockburst", depth);
    auto* fuse = dynamic_cast<SimpleParticleEffect*>(fuseEffect);
    // The mover and the emit stopper below work on a SimpleParticleEffect. An effect of another
    // type is not launched, so it is deleted here to avoid a leak; deleting null does nothing.
    if (fuse == nullptr) {
        delete fuseEffect;
    }
    script->add(new Pause(1.0f));
    if (fuse != nullptr) {
        script->add(new EffectLauncher(fuse));
    }
    if (withSounds) {
        script->add(new SoundLauncher("SOUND_GLOBAL_NOLP_TRAIL"));
    }
    if (fuse != nullptr && fromButton != nullptr && toButton != nullptr) {
        const TeskLib::Vector2 a = fromButton->getPosition();
        const TeskLib::Vector2 b = toButton->getPosition();
        // Takes effect while the script is being built, not when it runs, so the fuse already sits
        // on the first button when its launcher step comes up.
        fuse->setPosition(a);
        script->add(new Mover(fuse, a.x, a.y, b.x, b.y, 1.0f));
    }
    if (fuse != nullptr) {
        // Queued after the mover, so that the fuse goes on emitting along its path and stops only
        // at the end of it.
        script->add(new EmitStopper(fuse));
    }
    // Placed between the end of the fuse and the burst, so the buttons are updated just as the
    // burst is about to go off.
    script->add(new LevelButtonUpdater(true, true, false, ""));
    if (burst != nullptr) {
        if (toButton != nullptr) {
            burst->setPosition(toButton->getPosition());
        }
        script->add(new EffectLauncher(burst));
    }
    if (withSounds) {
        script->add(new SoundLauncher("SOUND_GLOBAL_NOLP_GEYSER2"));
    }
    return script;
}
