#pragma once
// LevelFactory: the process-wide registry of the levels in memory and the reader of level files.
// Loading a level by name makes a LevelModel, borrows the level's scene from the scene cache,
// reads "res/levels/<name>/<name>.level" (encrypted, ".bin" appended) into it and registers it
// under the name. Undo copies are registered under the name of the level they copy.
//
// Rules of use:
// - create once, destroy once; instance() is null before create and after destroy
//   (TeskLib::Singleton, kNoneOutsideLife).
//   Destroying the registry deletes no level still registered.
// - Main thread (or the loader thread while the main thread only shows the loading screen).
// - A level name becomes a path: a name that Tesk::isSafeDataName refuses loads nothing (null,
//   with a WARNING line).
// - Level files are outside input: an unreadable, undecryptable or malformed file gives a level
//   with the defaults of its root attributes (and an ERROR line); a malformed element is skipped
//   with a WARNING line naming the file and the element; missing numbers read as their default.
// - cloneLevel, destroyLevel and getLevelName take registered levels only (programming error).
#include "engine/lib/Singleton.h"
#include "game/levels/LevelModelDeleter.h"

#include <cstddef>
#include <map>
#include <string>

class LevelModel;
namespace TeskLib {
class CloneMap;
}
namespace Tesk {
class Scene;
}

class LevelFactory
    : public TeskLib::Singleton<LevelFactory, TeskLib::SingletonAccess::kNoneOutsideLife> {
public:
    virtual ~LevelFactory();

    // The level's scene from the scene cache, the level file read into a new level model,
    // registered under the name. Null for a name that cannot be a path, a level whose scene the
    // cache cannot supply, and a level file that is missing or damaged (logged as an ERROR).
    // restarting drops the camera flights of the introduction.
    LevelModelPtr loadLevel(const std::string& name, bool restarting);
    // The same from the text of a level file and a scene the caller keeps (the level does not
    // give it to the scene cache); `fileName` names the text in log lines.
    LevelModelPtr loadLevelFromText(const std::string& name, Tesk::Scene* scene,
                                    const std::string& text, bool restarting,
                                    const std::string& fileName = "<text>");
    // An undo copy of a registered level, registered under the same name.
    LevelModelPtr cloneLevel(LevelModel* level);
    // Unregisters the level, then deletes it (what dropping its LevelModelPtr does).
    void destroyLevel(LevelModel* level);
    std::string getLevelName(const LevelModel* level) const;

    // A level made elsewhere (tests, tools) registered under a name; an entry for the same level
    // gets the new name.
    void registerLevel(const std::string& name, LevelModel* level);
    void unregisterLevel(const LevelModel* level);
    bool isRegistered(const LevelModel* level) const;
    // The first registered level of that name, or null.
    LevelModel* getLevel(const std::string& name) const;
    int getLevelCount() const { return static_cast<int>(mLevels.size()); }

    // The level's own folder and file paths ("res/levels/N", ".../N.level").
    static std::string levelFolder(const std::string& name);
    static std::string levelFilePath(const std::string& name);
    // Whether a level of that name shows the in-game menu button (not the tower levels, the
    // world map and the "cotm" levels; exact, case-sensitive).
    static bool wantsMenuButton(const std::string& name);
    // The screen counts as wide above this width / height ratio (821 by 600 is wide, 820 not).
    static constexpr float WIDE_SCREEN_RATIO = 1.3666667f;
    static bool isWideScreen(float width, float height);

    // A copy of a level's scene (clone and remap through the map), counted by the scene cache when
    // the source came from it.
    static Tesk::Scene* cloneSceneInCache(Tesk::Scene* scene, bool fromCache,
                                          TeskLib::CloneMap* map);
    // Gives a scene the level borrowed back to the scene cache (the level's destructor).
    static void releaseSceneToCache(Tesk::Scene* scene);

private:
    friend class TeskLib::Singleton<LevelFactory, TeskLib::SingletonAccess::kNoneOutsideLife>;
    LevelFactory() = default;

    // Reads the text into the level (already bound to its scene); false (logged) when the text
    // is no level file.
    bool parseLevelText(const std::string& name, const std::string& fileName, const char* text,
                        size_t length, LevelModel* level, bool restarting);
    // A fresh copy of the level's scene template from the scene cache, or null.
    static Tesk::Scene* borrowSceneFromCache(const std::string& name, const std::string& folder);
    // The camera's base zoom follows the display (screen height / 600), and a scene narrower
    // than the screen at zoom 1 is widened about its middle to the screen's width.
    static void prepareScene(Tesk::Scene* scene);

    std::map<const LevelModel*, std::string> mLevels;
};
