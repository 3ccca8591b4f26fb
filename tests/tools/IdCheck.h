#pragma once
// Checks that every resource the code asks for by name is in the built game directory.
//
// Names found in the code (C++ sources; comments are skipped):
// - resource ids: every string literal that is a whole "IMAGE_...", "SOUND_..." or "FONT_..."
//   id; a literal with a printf conversion ("SOUND_GLOBAL_FLING%d") must match at least one id,
//   and one that ends in "_" ("IMAGE_GLOBAL_PIPE_CAP_OPEN_") must begin at least one;
// - texts: the literal argument of getString that has the form of a text id (upper case,
//   digits and "_"; a lower-case name reads a data file's attribute);
// - effects: the name argument of createEffect (in the effects table "properties/fx.xml");
// - animations: loadAnimation / getAnimation ("res/anim/NAME.anim" + the build's suffix);
// - cut-scenes: getMovie ("res/movie/NAME/NAME.movie" + suffix, and its manifest);
// - ball types: createBall / getBallTemplate ("res/balls/NAME/balls.xml");
// - scenes: getScene ("res/scenes/NAME.scene" or a level's "res/levels/NAME/NAME.scene");
//   levels: loadLevel (see below).
// A resource id must be in a group that is loaded before the code runs: "bootstrap", "init"
// or "common" (the game loads them at start-up); ids of scenes and levels ("..._SCENE_",
// "..._LEVEL_") may be in a "scene_" group, of balls in a "ball_" group, of cut-scenes in a
// "movie_" group, whose owners load them; code that runs before "common" is loaded (the
// loading screen) must find its ids in "bootstrap" or "init". The effects table's particle
// images are checked the same way, and so are the ball type files: their resource ids must be
// in the type's own group "ball_<Type>" or a global one, their effect names (popparticles,
// explosionparticles, fireparticles, particles id) in the effects table. Each resource's files
// must exist too.
//
// Names found in the data sources (scanData: levels, scenes, island files, cut-scenes and
// animations under data/res, each named by its source file and line):
// - resource ids in any attribute, in the groups loaded with the file: a level or scene folder
//   "res/levels/N" brings "scene_N", a scene "res/scenes/N.scene" "scene_N", a cut-scene
//   "res/movie/N" brings "movie_N", the rest only the global groups; a cut-scene's "$NAME" stands
//   for its caller's substitution and is not a name;
// - texts: the "text", "tooltip" and "name" attributes with the form of a text id;
// - ball types (BallInstance "type"), effects (particles "effect"), cut-scenes (an island
//   level's "cutscene" list) and levels (an island's "map", its levels' "id" and "depends"):
//   a level is its folder's "N.level" and "N.scene" in "res/levels/N".
#include <map>
#include <set>
#include <string>
#include <vector>

class IdCheck {
public:
    struct Use {
        // "resource", "text", "effect", "animation", "movie", "ball type", "level", "scene"
        std::string kind;
        std::string name;
        std::string place; // file:line
        // For names from data files: the groups loaded when the data is used (empty: the
        // rules for code).
        std::vector<std::string> groups;
    };

    // Reads the manifests, string tables, effects table and folders of the game directory.
    explicit IdCheck(const std::string& gameDir);

    // Every name the C++ sources under `root` (its folders `folders`) use, in file order.
    static std::vector<Use> scanSources(const std::string& root,
                                        const std::vector<std::string>& folders);
    static std::vector<Use> scanText(const std::string& text, const std::string& file);
    // Every name the data sources under `dataRoot` ("data", holding "res") use; a source that
    // is not XML is a use of kind "unreadable" and fails the check.
    static std::vector<Use> scanData(const std::string& dataRoot);
    static std::vector<Use> scanDataText(const std::string& xml, const std::string& file);

    // One line per problem: "IMAGE_X (game/a.cpp:12): ...". Empty when all is well.
    std::vector<std::string> check(const std::vector<Use>& uses) const;
    // The same for the names the data files use (effects table, ball types), and for what
    // could not be read.
    std::vector<std::string> checkData() const;

    // What the game directory holds, for tests.
    bool hasResource(const std::string& id) const { return mResources.count(id) != 0; }

private:
    struct Resource {
        std::string group;
        std::string kind;
        std::string path;
    };
    void readManifest(const std::string& file, const std::string& relative);
    void readBallType(const std::string& file, const std::string& type);
    void checkResource(const Use& use, std::vector<std::string>& problems) const;
    bool fileExists(const std::string& relative) const;

    std::string mGameDir;
    std::multimap<std::string, Resource> mResources; // id -> where
    std::set<std::string> mTexts;
    std::set<std::string> mEffects;
    std::vector<Use> mDataUses; // names the data files use
    std::vector<std::string> mReadProblems;
};
