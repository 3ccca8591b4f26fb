#pragma once
// LevelFactory: the process-wide registry of loaded levels, by the name under which each was
// loaded. Loading level files arrives with the level loader; until then levels are registered
// through code.
//
// Rules of use: create once, destroy once (instance() outside that is a programming error).
// The registry does not own the levels registered here; a level is unregistered before it is
// deleted. getLevelName of a level the registry does not hold is a programming error (an empty
// name with assertions off).
#include <map>
#include <string>

class LevelModel;

class LevelFactory {
public:
    static void create();
    static void destroy();
    static LevelFactory* instance();
    static bool exists();

    virtual ~LevelFactory();

    // A name already registered is given the new level.
    void registerLevel(const std::string& name, LevelModel* level);
    void unregisterLevel(const std::string& name);
    LevelModel* getLevel(const std::string& name) const;
    std::string getLevelName(const LevelModel* level) const;

private:
    LevelFactory() = default;

    std::map<std::string, LevelModel*> mLevels;
};
