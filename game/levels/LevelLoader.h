#pragma once
// LevelLoader: the script step that loads a level and hands it to its new owner (a level slot of
// the game model). It is a cut-scene player holding a copy of the middle movie of the
// surrounding transition from the building of the script until it runs (it never draws it); its
// first and only tick loads the level with the game clock paused, delivers it (empty when the
// load failed) and, for the tower levels and the middle of the moon ("tolv", "tolvd", "tolv3d",
// "cotm", "cotmd", exact), restores the player's tower, adds the tower nuke ("nukegizmo") and
// lays out the tower screen's corner objects. It finishes at that tick.
//
// Rules of use: made with new and run by a script, which deletes it (delete-when-finished). The
// receiver outlives the loader and owns what it is given (LevelModelPtr): a level it replaces
// goes through the registry like any other. Cancelled before its tick, it loads nothing and
// delivers nothing. The tower nuke is made by the maker installed with setNukeMaker (none: no
// nuke). Main thread only.
#include "game/effects/Actor.h"
#include "game/effects/MoviePlayer.h"
#include "game/levels/LevelModelDeleter.h"

#include <functional>
#include <string>

namespace Tesk {
class Scene;
class SceneObject;
} // namespace Tesk
class LevelModel;

class LevelLoader : public MoviePlayer {
public:
    // Where the tower nuke stands in the tower scene.
    static constexpr float NUKE_X = 68.0f;
    static constexpr float NUKE_Y = -60.0f;
    // How far in from the screen's right edge (and the inset) the tower's corner texts end, and
    // how far their column is lowered from the top.
    static constexpr float TOWER_TEXT_MARGIN = 12.0f;
    static constexpr float TOWER_TEXT_DROP = 6.0f;

    // The movie copy comes from the movie factory (none without one); restart drops the camera
    // flights of the level's introduction.
    // Takes the loaded level (empty when the load failed); what it replaced is the receiver's to
    // let go.
    using Deliver = std::function<void(LevelModelPtr level)>;

    LevelLoader(const std::string& levelName, Deliver deliver, const std::string& movieName,
                const MovieSubstitutions* substitutions, bool restart);

    bool tick() override;

    const std::string& getLevelName() const { return mLevelName; }
    bool isRestart() const { return mRestart; }

    // What the loader does with a level it loaded under that name: for a tower or moon level
    // (Story::isTowerOrMoon), restores the tower (GameServices), adds the nuke to the
    // level's scene and lays out the corners.
    static void setUpLoadedLevel(const std::string& name, LevelModel* level, int inset);
    // Places "zoomout" and, with `towerStats`, the tower's statistics "metershigh", "height",
    // "ballsused", "rank" and "name" in the corners of a W x H screen with the interface inset;
    // a missing object is skipped with a WARNING line. The moon shows the way back alone: its
    // scenes hold no statistics, and without `towerStats` none is looked for.
    static void layoutTowerCorners(Tesk::Scene* scene, int width, int height, int inset,
                                   bool towerStats);
    // The maker of the tower nuke (id "nukegizmo"), owned by the caller of the maker; null
    // uninstalls.
    using NukeMaker = Tesk::SceneObject* (*)();
    static void setNukeMaker(NukeMaker maker);

private:
    std::string mLevelName;
    Deliver mDeliver;
    bool mRestart;
};
