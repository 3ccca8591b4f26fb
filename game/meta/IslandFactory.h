#pragma once
// IslandFactory: the five chapters (islands 0 to 4), each read once at start-up from its
// encrypted island file "res/islands/island<i+1>.xml" (".bin" appended) and kept for the run.
//
// Rules of use:
// - create once (after the string tables are loaded), destroy once; instance() outside that is
//   a programming error; callers that may run without the factory ask exists().
// - Exactly five islands always exist. An index outside 0 to 4 (the world map's sixth island
//   button, say) is not an island: getIsland answers null and getFirstLevelId the empty text.
// - The island file is outside input. Its root element (any name) carries `name`, `map` and
//   `icon`; each child element (any name) is one level: `id`, `name` and `text` (text ids of the
//   string tables) are required, `depends` (level ids), `oncomplete`, `cutscene` (three movie
//   names), `skipeolsequence` ("true" only) and `ocd` ("balls", "time" or "moves", then a
//   number) are optional; lists split at commas and blanks. A file that cannot be read or has
//   no root, and a file without any usable level, leaves the island empty with an "ERROR: "
//   line; an entry without a safe id (Tesk::isSafeDataName, no comma) or without both texts
//   is left out, and a short or unsafe `cutscene`, a `map` that is not a safe name and an `ocd`
//   without its number are dropped, each with a "WARNING: " line. So every marker has an id,
//   both texts and either no movies or all three.
// - The current island model: the game model registers the IslandModel it shows, so that
//   progress questions about "the current island" can be answered below the game flow; an
//   IslandModel that goes away unregisters itself.
#include "engine/lib/Singleton.h"

#include <array>
#include <cstddef>
#include <memory>
#include <string>

class Island;
class IslandModel;

class IslandFactory : public TeskLib::Singleton<IslandFactory> {
public:
    static constexpr int ISLAND_COUNT = 5;

    // What create(fill) puts in the factory: islands 1 to 5 loaded in order from the game data,
    // or five empty islands (tests and tools fill them with readIsland).
    enum class Fill { kFromData, kEmpty };

    // Deletes the islands in index order.
    virtual ~IslandFactory();

    // Island 0 to 4; null for any other index.
    Island* getIsland(int index) const;
    // The id of the island's first level; empty for an island without levels or another index.
    std::string getFirstLevelId(int index) const;

    // Reads the encrypted island file of index 0 to 4 into that island; false (island left
    // empty, ERROR line) when it cannot be read or holds no level.
    bool load(int index);
    // Replaces island 0 to 4 by the one read from the XML text (`length` bytes, need not be
    // zero-terminated); `source` names it in log lines. False as for load.
    bool readIsland(int index, const char* text, size_t length, const std::string& source);

    void setCurrentModel(IslandModel* model) { mCurrentModel = model; }
    IslandModel* getCurrentModel() const { return mCurrentModel; }

    // "res/islands/island<index+1>.xml", without the ".bin" the file carries.
    static std::string islandPath(int index);

private:
    friend class TeskLib::Singleton<IslandFactory>;
    explicit IslandFactory(Fill fill = Fill::kFromData);

    std::array<std::unique_ptr<Island>, ISLAND_COUNT> mIslands;
    IslandModel* mCurrentModel = nullptr;
};
