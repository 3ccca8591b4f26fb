/*
 * Reads islands into the factory from short XML texts, and once from an encrypted file on disk,
 * then checks the entries kept, their values and the log lines. Cases about a single entry go
 * through marker(), which wraps the attributes in a one-level island in slot 0; the other tests
 * call readIsland themselves and look the island up by its index. The fixture creates the shared
 * factory empty for each test and destroys it afterwards, and a later read of an index replaces
 * what stood there. Loops that judge log lines clear the log for every case, so that no line
 * carries over.
 */
#include "game/meta/IslandFactory.h"

#include "engine/core/Crypto.h"
#include "game/meta/Island.h"
#include "game/meta/IslandLevelMarker.h"
#include "game/meta/IslandModel.h"
#include "support/TempDir.h"

#include "game/meta/MetaTestKit.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <vector>

namespace {

using metatest::MetaFixture;

class IslandFactoryTest : public MetaFixture {
protected:
    // The island of one level entry with the given extra attributes.
    const IslandLevelMarker* marker(const std::string& attributes) {
        // The extra attributes follow id, name and text, so a case must not repeat one of those
        // three: XML forbids the same attribute twice in a tag.
        const std::string xml =
            "<island><level id='a' name='T1' text='T2' " + attributes + "/></island>";
        // Callers assert on the null pointer first, so a failed read ends the test instead of
        // being dereferenced.
        if (!readIsland(0, xml)) {
            return nullptr;
        }
        // The marker belongs to the island in slot 0, which the next call fills again, so each
        // case is done with its marker before that.
        return IslandFactory::instance()->getIsland(0)->getLevel("a");
    }
};

// Neither tag name matters: the root is "anyroot" and the second entry "other", yet both are read
// like the usual ones.
TEST_F(IslandFactoryTest, RootAndEntriesAreReadInFileOrder) {
    ASSERT_TRUE(readIsland(2, "<anyroot name='Hills' map='MapHills' icon='IMAGE_ICON'>"
                              "<level id='one' name='T1' text='T2'/>"
                              "<other id='two' name='T3' text='T4' oncomplete='unlockwhistle'/>"
                              "<level id='one' name='T5' text='T6'/></anyroot>"));
    const Island* island = IslandFactory::instance()->getIsland(2);
    EXPECT_EQ(island->getName(), "Hills");
    EXPECT_EQ(island->getMap(), "MapHills");
    EXPECT_EQ(island->getIcon(), "IMAGE_ICON");
    // The repeated id stays in the list, so it counts here; only the lookup by id has to choose
    // between the two.
    ASSERT_EQ(island->getLevelCount(), 3);
    EXPECT_EQ(island->getLevelAt(1)->id, "two");
    EXPECT_EQ(island->getLevelAt(1)->oncomplete, "unlockwhistle");
    EXPECT_EQ(island->getLevelAt(0)->oncomplete, "");
    // Looked up in the string tables; the first of two equal ids wins.
    EXPECT_TRUE(island->getLevel("one")->name == Tesk::UString("Text 1"));
    // Had the later entry won, the two lookups would give "Text 5" and "Text 6".
    EXPECT_TRUE(island->getLevel("one")->text == Tesk::UString("Text 2"));
    EXPECT_EQ(island->getLevel("missing"), nullptr);
    EXPECT_EQ(IslandFactory::instance()->getFirstLevelId(2), "one");
}

TEST_F(IslandFactoryTest, AttributesOfAnEntry) {
    struct Case {
        const char* attributes;
        std::vector<std::string> depends;
        bool listPresent;
        // -1 stands for a limit that the entry doesn't set.
        int balls, time, moves;
        bool skipEol;
    };
    // The ocd text is a kind and a number, parted by a comma or a blank. "balls 12abc" gives 12,
    // as the digits end at the letter; "moves,99999999999" is too large for an int and stops at
    // 2147483647; "Time,120" sets nothing because the kind is case-sensitive. Of the flag's
    // spellings only the exact "true" counts.
    const Case cases[] = {
        {"", {}, false, -1, -1, -1, false},
        {"depends='x, y'", {"x", "y"}, true, -1, -1, -1, false},
        {"depends=' , ,,'", {}, false, -1, -1, -1, false},
        {"ocd='time,120'", {}, false, -1, 120, -1, false},
        {"ocd='balls 12abc'", {}, false, 12, -1, -1, false},
        {"ocd='moves,10'", {}, false, -1, -1, 10, false},
        {"ocd='Time,120'", {}, false, -1, -1, -1, false},
        {"ocd='time'", {}, false, -1, -1, -1, false},
        {"ocd='moves,99999999999'", {}, false, -1, -1, 2147483647, false},
        {"skipeolsequence='true'", {}, false, -1, -1, -1, true},
        {"skipeolsequence='True'", {}, false, -1, -1, -1, false},
        {"skipeolsequence='1'", {}, false, -1, -1, -1, false},
    };
    for (const Case& c : cases) {
        const IslandLevelMarker* m = marker(c.attributes);
        ASSERT_NE(m, nullptr) << c.attributes;
        // Names are trimmed and empty pieces dropped: "x, y" gives "x" and "y", while " , ,,"
        // gives none.
        EXPECT_EQ(m->getDependencyCount(), static_cast<int>(c.depends.size())) << c.attributes;
        for (size_t i = 0; i < c.depends.size(); ++i) {
            EXPECT_EQ(m->getDependency(static_cast<int>(i)), c.depends[i]);
            EXPECT_TRUE(m->dependsOn(c.depends[i]));
        }
        // "a" is the marker's own id, which no case lists, so this must be false even where there
        // are no dependencies.
        EXPECT_FALSE(m->dependsOn("a")) << c.attributes;
        EXPECT_EQ(m->ocdBalls, c.balls) << c.attributes;
        EXPECT_EQ(m->ocdTime, c.time) << c.attributes;
        EXPECT_EQ(m->ocdMoves, c.moves) << c.attributes;
        EXPECT_EQ(m->skipEolSequence, c.skipEol) << c.attributes;
    }
}

TEST_F(IslandFactoryTest, CutscenesComeInThreesOfSafeNames) {
    struct Case {
        const char* cutscene;
        bool set;
        const char* warning;
    };
    // Three usable names are needed and a fourth is ignored. "in end" isn't split into enough
    // names, and one name with a path in it rejects the whole list. A missing attribute is normal
    // and must stay silent.
    const Case cases[] = {
        {"cutscene='in,end,out,extra'", true, nullptr},
        {"cutscene='in end'", false, "cutscene needs three"},
        {"cutscene='in,../end,out'", false, "cutscene needs three"},
        {"", false, nullptr},
    };
    for (const Case& c : cases) {
        // The last case expects no warning, and would fail on the line left by the case before it.
        env.clearLog();
        const IslandLevelMarker* m = marker(c.cutscene);
        ASSERT_NE(m, nullptr) << c.cutscene;
        EXPECT_EQ(m->hasCutscene(), c.set) << c.cutscene;
        if (c.set) {
            EXPECT_EQ(m->getCutsceneLeadIn(), "in");
            EXPECT_EQ(m->getCutsceneChapterEnd(), "end");
            EXPECT_EQ(m->getCutsceneLeadOut(), "out");
        } else {
            // Nothing is kept of a rejected list: "in" is a good name in "in,../end,out", yet the
            // lead-in stays empty.
            EXPECT_EQ(m->getCutsceneLeadIn(), "");
        }
        EXPECT_EQ(env.logContains("WARNING: IslandFactory:"), c.warning != nullptr) << c.cutscene;
    }
}

// Six entries fall out, one for each reason: no id, an empty id, a path as id, a comma in the id,
// no text, and a text id that the table lacks. A comma can't be allowed because depends lists are
// split at commas.
TEST_F(IslandFactoryTest, EntriesWithoutWhatEveryMarkerNeedsAreLeftOut) {
    ASSERT_TRUE(readIsland(0, "<i><level name='T1' text='T2'/>"
                              "<level id='' name='T1' text='T2'/>"
                              "<level id='../up' name='T1' text='T2'/>"
                              "<level id='a,b' name='T1' text='T2'/>"
                              "<level id='notext' name='T1'/>"
                              "<level id='unknowntext' name='T1' text='NOPE'/>"
                              "<level id='kept' name='T1' text='T2'/></i>"));
    const Island* island = IslandFactory::instance()->getIsland(0);
    ASSERT_EQ(island->getLevelCount(), 1);
    EXPECT_EQ(island->getLevelAt(0)->id, "kept");
    // One line for each entry dropped, and none for the one kept.
    EXPECT_EQ(env.countLogLines("WARNING: IslandFactory:"), 6);
}

TEST_F(IslandFactoryTest, BadIslandsAreEmptyWithAnError) {
    const char* bad[] = {"", "<island", "<!-- none -->", "<island map='M'/>",
                         "<island><level id='x' name='NOPE' text='T1'/></island>"};
    for (const char* xml : bad) {
        // A good island goes into the same slot first, so the zero count below proves that a
        // failed read empties the slot and doesn't just leave it untouched.
        ASSERT_TRUE(readIsland(1, "<i><level id='before' name='T1' text='T2'/></i>"));
        env.clearLog();
        EXPECT_FALSE(readIsland(1, xml)) << xml;
        const Island* island = IslandFactory::instance()->getIsland(1);
        ASSERT_NE(island, nullptr);
        EXPECT_EQ(island->getLevelCount(), 0) << xml;
        EXPECT_EQ(IslandFactory::instance()->getFirstLevelId(1), "") << xml;
        EXPECT_TRUE(env.logContains("ERROR: IslandFactory:")) << xml;
    }
}

TEST_F(IslandFactoryTest, AnUnsafeMapLevelIsDropped) {
    // The read still succeeds: a bad map name costs the island its map, not its levels.
    ASSERT_TRUE(readIsland(0, "<i map='../x'><level id='a' name='T1' text='T2'/></i>"));
    EXPECT_EQ(IslandFactory::instance()->getIsland(0)->getMap(), "");
    EXPECT_TRUE(env.logContains("WARNING: IslandFactory:"));
}

TEST_F(IslandFactoryTest, OnlyIndexesZeroToFourAreIslands) {
    for (int index : {-1, 5, 6, 1000}) {
        EXPECT_EQ(IslandFactory::instance()->getIsland(index), nullptr) << index;
        EXPECT_EQ(IslandFactory::instance()->getFirstLevelId(index), "") << index;
    }
    // Nothing has been read here, yet each slot already holds an island object, so callers need a
    // null check only for an index out of range.
    for (int index = 0; index < IslandFactory::ISLAND_COUNT; ++index) {
        EXPECT_NE(IslandFactory::instance()->getIsland(index), nullptr);
    }
}

TEST_F(IslandFactoryTest, EncryptedFilesOfTheGameFolderAreRead) {
    TempDir dir("islands");
    ASSERT_TRUE(dir.made());
    std::filesystem::create_directories(dir.file("res/islands"));
    const std::string xml = "<i><level id='first' name='T1' text='T2'/></i>";
    unsigned char* encrypted = nullptr;
    size_t size = 0;
    // The call allocates the output buffer and the caller owns it, hence the delete[] once the
    // bytes are copied into the file.
    Tesk::aesEncrypt(env.getEncryptionKey(), reinterpret_cast<const unsigned char*>(xml.data()),
                     xml.size(), &encrypted, &size);
    // File numbers start at 1 and indexes at 0, so island3 becomes index 2.
    writeFile(dir.file("res/islands/island3.xml.bin"),
              std::string(reinterpret_cast<char*>(encrypted), size));
    delete[] encrypted;
    // The factory opens its files by relative path, so the working directory must be the temporary
    // folder while it is created.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    // The fixture has already made an empty factory; it has to go before create() can build one
    // that fills itself from the files.
    IslandFactory::destroy();
    IslandFactory::create();
    // Restored before the checks, so that later tests start in the usual folder whatever the
    // outcome here.
    std::filesystem::current_path(previous);
    EXPECT_EQ(IslandFactory::instance()->getFirstLevelId(2), "first");
    // The four missing files leave their islands empty, each with its line.
    EXPECT_EQ(env.countLogLines("ERROR: IslandFactory: cannot read the island file"), 4);
    EXPECT_TRUE(env.logContains("res/islands/island1.xml.bin"));
}

TEST_F(IslandFactoryTest, IslandModelSharesTheMarkersAndUnregistersItself) {
    ASSERT_TRUE(readIsland(3, "<i icon='IMAGE_I'><level id='a' name='T1' text='T2'/>"
                              "<level id='b' name='T1' text='T2'/></i>"));
    const Island* island = IslandFactory::instance()->getIsland(3);
    {
        // The inner scope ends the model's life while the factory still points to it, which is
        // what the last check needs.
        IslandModel model;
        EXPECT_EQ(model.getLevel("a"), nullptr);
        model.setIsland(island);
        EXPECT_EQ(model.getIcon(), "IMAGE_I");
        ASSERT_EQ(model.getLevels().size(), 2u);
        // The same pointer, not an equal copy: the model lists the island's own markers, so the
        // island must outlive its use there.
        EXPECT_EQ(model.getLevel("b"), island->getLevelAt(1));
        IslandFactory::instance()->setCurrentModel(&model);
        model.setIsland(nullptr);
        EXPECT_EQ(model.getLevel("b"), nullptr);
    }
    EXPECT_EQ(IslandFactory::instance()->getCurrentModel(), nullptr);
}

} // namespace
