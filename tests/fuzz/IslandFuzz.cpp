// The island file (res/islands/island<n>.xml): the input is the file's XML text, read by the
// factory's text entry into island 0. The island is then used as the game uses it: shown by an
// island model, asked for its first level, and walked by a profile's unlock and goal questions;
// a profile that completes every level must still write a record that reads back the same.
#include "FuzzSupport.h"

#include "engine/core/DataName.h"
#include "engine/core/ResourceManager.h"
#include "game/meta/Island.h"
#include "game/meta/IslandFactory.h"
#include "game/meta/IslandLevelMarker.h"
#include "game/meta/IslandModel.h"
#include "game/meta/PlayerProfile.h"
#include "support/FakeEnvironment.h"

#include <string>

namespace {

// Every id "T" followed by at most two more characters is a text.
class FuzzTexts : public Tesk::ResourceManager {
public:
    FuzzTexts() : Tesk::ResourceManager(nullptr, nullptr, "", "") {}
    bool hasString(const std::string& id) override {
        return !id.empty() && id[0] == 'T' && id.size() <= 3;
    }
    Tesk::UString getString(const std::string& id) override { return Tesk::UString(id.c_str()); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FakeEnvironment env;
    FuzzTexts texts;
    env.setResourceManager(&texts);
    IslandFactory::create(IslandFactory::Fill::kEmpty);
    IslandFactory* factory = IslandFactory::instance();
    const bool ok = factory->readIsland(0, reinterpret_cast<const char*>(data), size, "fuzz");
    const Island* island = factory->getIsland(0);
    FUZZ_CHECK(island != nullptr);
    FUZZ_CHECK(ok == (island->getLevelCount() > 0));
    FUZZ_CHECK(island->getMap().empty() || Tesk::isSafeDataName(island->getMap()));
    IslandModel model;
    model.setIsland(island);
    factory->setCurrentModel(&model);
    FUZZ_CHECK(static_cast<int>(model.getLevels().size()) == island->getLevelCount());
    if (island->getLevelCount() > 0) {
        FUZZ_CHECK(factory->getFirstLevelId(0) == island->getLevelAt(0)->id);
    }
    PlayerProfile profile(0, "Fuzz");
    for (int i = 0; i < island->getLevelCount(); ++i) {
        const IslandLevelMarker* marker = island->getLevelAt(i);
        FUZZ_CHECK(PlayerProfile::isValidLevelId(marker->id));
        FUZZ_CHECK(model.getLevel(marker->id) == island->getLevel(marker->id));
        FUZZ_CHECK(marker->hasCutscene() == !marker->getCutsceneLeadIn().empty());
        FUZZ_CHECK(marker->hasCutscene() == !marker->getCutsceneLeadOut().empty());
        for (int d = 0; d < marker->getDependencyCount(); ++d) {
            FUZZ_CHECK(!marker->getDependency(d).empty());
            FUZZ_CHECK(marker->dependsOn(marker->getDependency(d)));
        }
        profile.isLevelUnlocked(marker, nullptr);
        profile.getLevelsUnlockedBy(marker->id);
        profile.checkOcd(-1, marker->id, 10, 10, 10);
        profile.checkOcd(0, marker->id, 10, 10, 10);
        profile.updateLevelStats(marker->id, marker->ocdBalls, marker->ocdMoves, marker->ocdTime);
        profile.completeLevel(marker->id);
        FUZZ_CHECK(profile.isLevelUnlocked(marker, nullptr));
        profile.hasOcd(0, marker->id);
    }
    const std::string record = profile.toString();
    PlayerProfile reread(0, "");
    FUZZ_CHECK(reread.fromString(record));
    FUZZ_CHECK(reread.toString() == record);
    IslandFactory::destroy();
    return 0;
}
