/*
 * Turns encrypted XML island files into Island objects full of level markers. load decrypts a file
 * and hands the bytes to readIsland, which parses them, has readMarker judge each child element,
 * and puts the finished island in its slot. Markers take their display texts from the string
 * tables while being read, so the environment and its tables must be ready before loading;
 * otherwise every level is left out. A failed read still leaves an empty island in the slot, so
 * lookups with a valid index get an object.
 */
#include "game/meta/IslandFactory.h"

#include "engine/core/Crypto.h"
#include "engine/core/DataName.h"
#include "engine/core/Environment.h"
#include "engine/core/ResourceManager.h"
#include "engine/core/SplitString.h"
#include "engine/core/XmlText.h"
#include "engine/lib/LogLine.h"
#include "engine/lib/TeskAssert.h"
#include "game/meta/DecimalText.h"
#include "game/meta/Island.h"
#include "game/meta/IslandLevelMarker.h"

#include <tinyxml.h>

namespace {

const char* const LIST_DELIMITERS = ", ";

// A missing attribute and an empty one look the same through this helper. Where presence matters,
// as for `depends`, `cutscene` and `ocd`, readMarker asks the element directly.
std::string attribute(const TiXmlElement* element, const char* name) {
    const char* value = element->Attribute(name);
    return value == nullptr ? std::string() : std::string(value);
}

// A level id the rest of the game can use: it becomes a folder name and a field of the
// comma-separated profile record.
bool isUsableLevelId(const std::string& id) {
    return Tesk::isSafeDataName(id) && id.find(',') == std::string::npos;
}

Tesk::ResourceManager* resources() {
    return Tesk::Environment::exists() ? Tesk::Environment::instance()->getResourceManager()
                                       : nullptr;
}

// The text of a string-table id, or false when the tables lack it.
bool lookUpText(const std::string& id, Tesk::UString* text) {
    Tesk::ResourceManager* manager = resources();
    // An absent attribute arrives here as an empty id and fails like an unknown one. `text` is
    // written on success alone.
    if (id.empty() || manager == nullptr || !manager->hasString(id)) {
        return false;
    }
    *text = manager->getString(id);
    return true;
}

// One level entry; null (with a WARNING line) when it lacks what every marker must have.
IslandLevelMarker* readMarker(const TiXmlElement* element, int index, const std::string& source) {
    const std::string id = attribute(element, "id");
    if (!isUsableLevelId(id)) {
        TeskLib::logLine("WARNING: IslandFactory: level %d of %s has no usable id; left out\n",
                         index, source.c_str());
        return nullptr;
    }
    Tesk::UString name;
    Tesk::UString text;
    if (!lookUpText(attribute(element, "name"), &name) ||
        !lookUpText(attribute(element, "text"), &text)) {
        TeskLib::logLine("WARNING: IslandFactory: level '%s' of %s names a missing text; left "
                         "out\n",
                         id.c_str(), source.c_str());
        return nullptr;
    }
    std::unique_ptr<std::vector<std::string>> dependencies;
    // A `depends` that yields no ids still creates a list here; the marker's constructor then
    // stores it as none.
    if (const char* depends = element->Attribute("depends")) {
        dependencies.reset(new std::vector<std::string>());
        Tesk::splitString(depends, LIST_DELIMITERS, *dependencies);
    }
    // From here on the marker is a bare pointer, and no path below returns early, so it reaches
    // the caller, whose addLevel takes ownership. An early return added below would have to delete
    // it.
    auto* marker = new IslandLevelMarker(id, name, text, std::move(dependencies),
                                         attribute(element, "oncomplete"));
    if (const char* cutscene = element->Attribute("cutscene")) {
        std::vector<std::string> movies;
        Tesk::splitString(cutscene, LIST_DELIMITERS, movies);
        // The size test must come first, since the others index entries 0 to 2. With "a, b" there
        // are two names, so the marker is kept without movies; names after the third are ignored.
        if (movies.size() < 3 || !Tesk::isSafeDataName(movies[0]) ||
            !Tesk::isSafeDataName(movies[1]) || !Tesk::isSafeDataName(movies[2])) {
            TeskLib::logLine("WARNING: IslandFactory: level '%s' of %s: cutscene needs three "
                             "safe movie names; none used\n",
                             id.c_str(), source.c_str());
        } else {
            marker->setCutscenes(movies[0], movies[1], movies[2]);
        }
    }
    // The comparison is exact: "True" or "1" leaves the switch off.
    marker->skipEolSequence = attribute(element, "skipeolsequence") == "true";
    if (const char* ocd = element->Attribute("ocd")) {
        std::vector<std::string> tokens;
        Tesk::splitString(ocd, LIST_DELIMITERS, tokens);
        // For "balls, 40" the tokens are "balls" and "40", so ocdBalls becomes 40 and the other
        // two goals stay at NO_GOAL. A first word other than the three known ones sets no goal and
        // logs nothing.
        if (tokens.size() < 2) {
            TeskLib::logLine("WARNING: IslandFactory: level '%s' of %s: ocd has no number; no "
                             "goal\n",
                             id.c_str(), source.c_str());
        } else {
            const int goal = readDecimalInt(tokens[1]);
            if (tokens[0] == "balls") {
                marker->setOcdBalls(goal);
            } else if (tokens[0] == "time") {
                marker->setOcdTime(goal);
            } else if (tokens[0] == "moves") {
                marker->setOcdMoves(goal);
            }
        }
    }
    return marker;
}

} // namespace

IslandFactory::IslandFactory(Fill fill) {
    // Every slot gets an empty island before any loading, so getIsland has an object to return for
    // each valid index even if its file fails. The results of load are not needed for the same
    // reason: one bad file does not stop the others.
    for (auto& island : mIslands) {
        island.reset(new Island("", "", ""));
    }
    if (fill == Fill::kFromData) {
        for (int i = 0; i < ISLAND_COUNT; ++i) {
            load(i);
        }
    }
}

IslandFactory::~IslandFactory() {
    // Left to itself, the array would destroy its elements from the last to the first; the
    // explicit resets give index order.
    for (auto& island : mIslands) {
        island.reset();
    }
}

Island* IslandFactory::getIsland(int index) const {
    // No assert here, unlike in load: asking for an index that is no island is a legitimate
    // question.
    if (index < 0 || index >= ISLAND_COUNT) {
        return nullptr;
    }
    return mIslands[static_cast<size_t>(index)].get();
}

std::string IslandFactory::getFirstLevelId(int index) const {
    const Island* island = getIsland(index);
    // The count is tested first because getLevelAt asserts on an index that is out of range, as 0
    // is for an empty island.
    if (island == nullptr || island->getLevelCount() == 0) {
        return std::string();
    }
    return island->getLevelAt(0)->id;
}

std::string IslandFactory::islandPath(int index) {
    // Indices start at 0 and file numbers at 1, so index 0 gives "res/islands/island1.xml".
    return "res/islands/island" + std::to_string(index + 1) + ".xml";
}

bool IslandFactory::load(int index) {
    TESK_ASSERT(index >= 0 && index < ISLAND_COUNT);
    if (index < 0 || index >= ISLAND_COUNT) {
        return false;
    }
    const std::string file = islandPath(index) + ".bin";
    const unsigned char* key =
        Tesk::Environment::exists() ? Tesk::Environment::instance()->getEncryptionKey() : nullptr;
    char* data = nullptr;
    size_t size = 0;
    // Without an environment there is no key, and the short circuit keeps readFile from being
    // called with a null one.
    if (key == nullptr || !Tesk::readFile(key, file.c_str(), &data, &size)) {
        TeskLib::logLine("ERROR: IslandFactory: cannot read the island file %s\n", file.c_str());
        mIslands[static_cast<size_t>(index)].reset(new Island("", "", ""));
        return false;
    }
    const bool ok = readIsland(index, data, size, file);
    // The buffer can go whatever the result, because readIsland's document is local and the island
    // keeps its own string copies.
    delete[] data;
    return ok;
}

bool IslandFactory::readIsland(int index, const char* text, size_t length,
                               const std::string& source) {
    TESK_ASSERT(index >= 0 && index < ISLAND_COUNT);
    if (index < 0 || index >= ISLAND_COUNT) {
        return false;
    }
    std::unique_ptr<Island>& slot = mIslands[static_cast<size_t>(index)];
    TiXmlDocument document;
    Tesk::XmlRefusal refusal = Tesk::XmlRefusal::None;
    Tesk::parseXmlText(document, text, length, TIXML_ENCODING_UTF8, Tesk::XML_DATA_LIMITS,
                       &refusal);
    const TiXmlElement* root = document.RootElement();
    // Both tests are needed: a document can parse without an error and still have no root element.
    if (document.Error() || root == nullptr) {
        TeskLib::logLine(
            "ERROR: IslandFactory: the island file %s does not parse: %s\n", source.c_str(),
            document.Error() ? Tesk::xmlErrorText(document, refusal) : "no root element");
        slot.reset(new Island("", "", ""));
        return false;
    }
    std::string map = attribute(root, "map");
    // An empty map name is allowed and passes without a warning.
    if (!map.empty() && !Tesk::isSafeDataName(map)) {
        TeskLib::logLine("WARNING: IslandFactory: the map level of %s is not a safe name; none "
                         "used\n",
                         source.c_str());
        map.clear();
    }
    // The new island is built apart from the slot, which keeps its old island until the outcome is
    // known.
    std::unique_ptr<Island> island(
        new Island(attribute(root, "name"), map, attribute(root, "icon")));
    int entry = 0;
    // `entry` also counts elements that are left out, so the number in a warning is the zero-based
    // position among the child elements: a bad second entry is reported as level 1.
    for (const TiXmlElement* element = root->FirstChildElement(); element != nullptr;
         element = element->NextSiblingElement(), ++entry) {
        if (IslandLevelMarker* marker = readMarker(element, entry, source)) {
            island->addLevel(marker);
        }
    }
    const bool hasLevels = island->getLevelCount() > 0;
    if (!hasLevels) {
        TeskLib::logLine("ERROR: IslandFactory: the island file %s has no level\n", source.c_str());
        slot.reset(new Island("", "", ""));
        return false;
    }
    // This deletes the island that was in the slot, together with its markers. Pointers taken from
    // it earlier, such as those in an IslandModel's list, must not be used after a reload.
    slot = std::move(island);
    return true;
}
