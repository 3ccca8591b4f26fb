#pragma once
// Story: the game's story, in one place: the levels it names and the rules it keys on them (the
// world map, the corporation's tower in its three forms, the centre of the moon and its broken
// form, MOM's mail and terms, the vault they open, the first two levels, the finale and its
// credits). Every rule that treats a level apart by its id asks here, so a renamed level or a new
// rule is one edit.
//
// Rules of use: stateless; any thread. Level ids are folder names under res/levels, compared
// exactly (case-sensitive: "Tolv" is an ordinary level). The progress may be null (no player
// yet): nothing has been done then.
#include <string>

class StoryProgress;

class Story {
public:
    // The levels the story names. Each is a folder of the built game data, and those on an
    // island are among that island's levels.
    static constexpr const char* FIRST_LEVEL = "HelloWorld";
    static constexpr const char* SECOND_LEVEL = "BulletinBoardSystem";
    // MOM's yard: won, her mail (the terms) waits on the tower screen of chapter 4.
    static constexpr const char* MOM = "MOM";
    // The corporation's vault: closed until the terms are accepted.
    static constexpr const char* VAULT = "Deliverance";
    // The last level: its chapter end rolls the credits.
    static constexpr const char* FINALE = "ObservatoryObservationStation";
    // The corporation's tower: standing, destroyed, and the chapter 4 view that holds the mail.
    static constexpr const char* TOWER = "tolv";
    static constexpr const char* TOWER_DESTROYED = "tolvd";
    static constexpr const char* TOWER_3D = "tolv3d";
    static constexpr int TOWER_3D_CHAPTER = 4;
    // The centre of the moon and the form it is played in once destroyed.
    static constexpr const char* MOON = "cotm";
    static constexpr const char* MOON_DESTROYED = "cotmd";
    // The world map: the level the game starts on and returns to between islands.
    static constexpr const char* WORLD_MAP = "MapWorldView";
    // The last chapter's end (a movie): the credits follow it, so it keeps them loaded, and it
    // plays unskippable every time.
    static constexpr const char* LAST_CHAPTER_END = "Chapter5End";

    // One of the tower's three forms (the tower statistics, its key and menu screens, the model's
    // tower entry in place of a retry button, the level's own tower rules).
    static bool isTower(const std::string& id);
    // The tower or the moon in either form, which the level loader (tower restore, nuke) and the
    // menu button treat alike; the moon then plays as an ordinary level.
    static bool isTowerOrMoon(const std::string& id);
    // The tower form the corporation's button plays in the chapter.
    static const char* towerFor(int chapter, const StoryProgress* progress);
    // The ball type a tower's base is seeded with.
    static const char* towerBaseBallType(const std::string& id);

    // The form of the level that a request for `id` plays: the moon, once destroyed, is played
    // broken; every other level is itself.
    static std::string playedForm(const std::string& id, const StoryProgress* progress);

    // MOM's mail waits to be read: her yard is won and the terms are not accepted yet.
    static bool isMailWaiting(const StoryProgress* progress);
    // The screen on which the mail is read (its "newmail" button).
    static bool holdsTheMail(const std::string& id);
    // Which terms the tower's mail button shows.
    enum class Terms { BEFORE_MOM, OFFERED, ACCEPTED };
    static Terms termsOffered(const StoryProgress* progress);
    // A level whose start the terms refuse (the vault before they are accepted).
    static bool isClosedByTerms(const std::string& id, const StoryProgress* progress);

    // The finale: its chapter end rolls the credits, and its information shows no result.
    static bool isFinale(const std::string& id);
    // Between the first level won and the second (neither won nor skipped) the island map's
    // camera stays where the player left it.
    static bool keepsIslandCameraStill(const StoryProgress* progress);
    // Sign posts: chapter 4's tower always takes the alternate style, the destroyed tower and the
    // moon never; other levels by their island.
    enum class SignStyle { ALTERNATE, PLAIN, BY_ISLAND };
    static SignStyle signStyle(const std::string& id);
};
