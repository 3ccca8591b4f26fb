/*
 * Exercises the table of physics materials from three sides: entries added in code, tables parsed
 * from text, and files read from disk. The factory is one shared instance that must be created
 * before use and destroyed before the next create, so the fixtures pair the two calls around each
 * test. Parsing fills the table element by element: a bad element costs only itself and a warning,
 * while a text that cannot be parsed changes nothing and logs an error. The last test holds the
 * shipped table against the names that the ball types use.
 */
#include "game/core/MaterialFactory.h"

#include "engine/core/Crypto.h"
#include "engine/core/XmlText.h"
#include "physics/Material.h"
#include "support/FakeEnvironment.h"
#include "support/TempDir.h"
#include "support/TestAssert.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <tinyxml.h>

namespace {

// Gives each test an empty table, so neither materials nor remembered misses carry over from one
// test to the next.
class MaterialFactoryTest : public ::testing::Test {
protected:
    void SetUp() override { MaterialFactory::create(); }
    void TearDown() override { MaterialFactory::destroy(); }
};

TEST_F(MaterialFactoryTest, MaterialsByIdAndUnknownIdsRememberedAsNone) {
    // The table takes ownership of what is added, so the test never deletes it.
    PhysTesk::Material* rock = new PhysTesk::Material(0.5f, 0.1f, 2.0f, 0.0f);
    MaterialFactory::instance()->addMaterial("rock", rock);
    EXPECT_EQ(MaterialFactory::instance()->getMaterial("rock"), rock);
    EXPECT_EQ(MaterialFactory::instance()->getMaterial("ice"), nullptr);
    // The count covers "rock" and the miss for "ice", so it is a count of ids known to the table,
    // not of usable materials.
    EXPECT_EQ(MaterialFactory::instance()->getEntryCount(), 2); // "ice" is remembered
    EXPECT_EQ(MaterialFactory::instance()->getMaterial("ice"), nullptr);
}

TEST_F(MaterialFactoryTest, ALaterMaterialReplacesTheEarlierOneWhichStaysAlive) {
    PhysTesk::Material* first = new PhysTesk::Material(0.5f, 0.0f, 0.0f, 0.0f);
    PhysTesk::Material* second = new PhysTesk::Material(0.9f, 0.0f, 0.0f, 0.0f);
    MaterialFactory::instance()->addMaterial("rock", first);
    MaterialFactory::instance()->addMaterial("rock", second);
    EXPECT_EQ(MaterialFactory::instance()->getMaterial("rock"), second);
    // A body may still point at the first one: it is freed with the table (ASan checks both).
    EXPECT_FLOAT_EQ(first->getFriction(), 0.5f);
}

// The table answers none outside its life; a second create while one lives is a programming
// error.
TEST(MaterialFactory, NoneBeforeCreateAndAfterDestroyAndDoubleCreateIsAProgrammingError) {
    ZV_REQUIRE_ASSERTS();
    EXPECT_FALSE(MaterialFactory::exists());
    EXPECT_EQ(MaterialFactory::instance(), nullptr);
    MaterialFactory::create();
    // The refused create leaves the first table in place, which is why a single destroy is enough
    // below.
    ZV_EXPECT_ASSERT(MaterialFactory::create());
    MaterialFactory::destroy();
    EXPECT_FALSE(MaterialFactory::exists());
    EXPECT_EQ(MaterialFactory::instance(), nullptr);
}

// The table read from text, with a fake environment that collects the log.
class MaterialsFileTest : public ::testing::Test {
protected:
    void SetUp() override { MaterialFactory::create(); }
    void TearDown() override { MaterialFactory::destroy(); }
    // Passes pointer and length, as the factory takes a byte range. The name "test table" is what
    // the log lines quote as the source.
    bool read(const std::string& text) {
        return MaterialFactory::instance()->readTable(text.data(), text.size(), "test table");
    }
    PhysTesk::Material* material(const std::string& id) {
        return MaterialFactory::instance()->getMaterial(id);
    }
    FakeEnvironment env;
};

TEST_F(MaterialsFileTest, EveryChildOfTheRootIsOneMaterialWhateverItsName) {
    struct Case {
        const char* id;
        float friction, bounce, bounceMinVel, stickiness;
    };
    // Element names vary on purpose, since only the attributes count. "rock" appears twice, and
    // its second element gives no bounce, so values left over from the first would show.
    ASSERT_TRUE(read(R"(<anything>
        <material id="rock" friction="0.7" bounce="0.1" bounceminvel="3"/>
        <surface id="bare"/>
        <m id="slime" friction=" 1.5kg" stickiness="40" bounce="much"/>
        <material id="ice" friction="0.02" bounce="0.05" bounceminvel="5" stickiness="0"/>
        <material id="rock" friction="0.2"/>
      </anything>)"));
    // In "slime", " 1.5kg" reads as 1.5 despite the leading blank and the unit, and "much" reads
    // as 0. A missing attribute also gives 0.
    const Case cases[] = {
        {"rock", 0.2f, 0.0f, 0.0f, 0.0f}, // the later element of an id replaces the earlier
        {"bare", 0.0f, 0.0f, 0.0f, 0.0f}, // slippery, unbouncy, not sticky
        {"slime", 1.5f, 0.0f, 0.0f, 40.0f}, // the number's tail is ignored; no number is 0
        {"ice", 0.02f, 0.05f, 5.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        PhysTesk::Material* m = material(c.id);
        ASSERT_NE(m, nullptr);
        EXPECT_FLOAT_EQ(m->getFriction(), c.friction);
        EXPECT_FLOAT_EQ(m->getBounce(), c.bounce);
        EXPECT_FLOAT_EQ(m->getMinBounceVelocity(), c.bounceMinVel);
        EXPECT_FLOAT_EQ(m->getStickiness(), c.stickiness);
    }
    // The ids come back sorted, not in file order, and "rock" is listed once.
    EXPECT_EQ(MaterialFactory::instance()->getMaterialIds(),
              (std::vector<std::string>{"bare", "ice", "rock", "slime"}));
    EXPECT_FALSE(env.logContains("WARNING"));
    // Asked twice because the first miss is remembered, and the second lookup must still answer
    // none.
    EXPECT_EQ(material("glass"), nullptr);
    EXPECT_EQ(material("glass"), nullptr);
}

TEST_F(MaterialsFileTest, AnElementWithoutIdOrWithAnUnusableNumberIsLeftOutWithAWarning) {
    // A missing id and an empty one are refused alike. Of the numbers, nan, infinity and a
    // negative value are unusable, and 1e39 is too large for a float, whose maximum is about
    // 3.4e38. Only "e" is left.
    ASSERT_TRUE(read(R"(<materials>
        <material friction="0.5"/>
        <material id="" friction="0.5"/>
        <material id="a" friction="nan"/>
        <material id="b" bounce="inf"/>
        <material id="c" bounceminvel="-1"/>
        <material id="d" stickiness="1e39"/>
        <material id="e" friction="0.5"/>
      </materials>)"));
    EXPECT_EQ(MaterialFactory::instance()->getMaterialIds(), std::vector<std::string>{"e"});
    int warnings = 0;
    for (const std::string& line : env.logLines()) {
        // rfind with position 0 matches only at the start of the line, so this counts lines that
        // begin with the prefix. Six refused elements must give six warnings, one each.
        warnings += line.rfind("WARNING: MaterialFactory: material ", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(warnings, 6);
    EXPECT_TRUE(env.logContains("'a' in test table: friction"));
    EXPECT_TRUE(env.logContains("'d' in test table: stickiness"));
}

TEST_F(MaterialsFileTest, ABrokenTableIsAnErrorAndKeepsWhatTheTableHeld) {
    ASSERT_TRUE(read(R"(<materials><material id="rock" friction="0.7"/></materials>)"));
    // A tag cut off midway, an empty text, a text without any element, and a closing tag that does
    // not match.
    for (const char* text : {"<materials><material id=\"x\"", "", "just text", "<a></b>"}) {
        SCOPED_TRACE(text);
        // Without this, the error logged for the previous text would satisfy the check for this
        // one.
        env.clearLog();
        EXPECT_FALSE(read(text));
        EXPECT_TRUE(env.logContains("ERROR: MaterialFactory: the materials file test table"));
        // The cut-off text already names the id "x", so this also shows that nothing from a broken
        // table gets in.
        EXPECT_EQ(MaterialFactory::instance()->getMaterialIds(), std::vector<std::string>{"rock"});
    }
}

TEST(MaterialsFile, InitReadsTheEncryptedFileAtThePathWithBin) {
    FakeEnvironment env;
    TempDir dir("materials");
    ASSERT_TRUE(dir.made());
    const std::string text = R"(<materials><material id="rock" friction="0.7"/></materials>)";
    unsigned char* out = nullptr;
    size_t size = 0;
    // Encrypts with the environment's own key, the one the factory needs to read the file back.
    // The call allocates the output buffer, which the test frees with delete[] once the bytes are
    // written.
    Tesk::aesEncrypt(env.getEncryptionKey(), reinterpret_cast<const unsigned char*>(text.data()),
                     text.size(), &out, &size);
    writeFile(dir.file("materials.xml.bin"), std::string(reinterpret_cast<char*>(out), size));
    delete[] out;

    // The path is given without ".bin", though the file on disk has it: the factory appends the
    // suffix itself.
    MaterialFactory::create(dir.file("materials.xml"));
    ASSERT_TRUE(MaterialFactory::exists());
    ASSERT_NE(MaterialFactory::instance()->getMaterial("rock"), nullptr);
    EXPECT_FLOAT_EQ(MaterialFactory::instance()->getMaterial("rock")->getFriction(), 0.7f);
    EXPECT_FALSE(env.logContains("ERROR"));
    // Needed before the next create, which would assert while this table lives.
    MaterialFactory::destroy();

    // A missing file: an empty table and an ERROR line naming the file read.
    MaterialFactory::create(dir.file("none.xml"));
    ASSERT_TRUE(MaterialFactory::exists());
    EXPECT_TRUE(MaterialFactory::instance()->getMaterialIds().empty());
    EXPECT_TRUE(env.logContains("ERROR: MaterialFactory: cannot read the materials file " +
                                dir.file("none.xml.bin")));
    MaterialFactory::destroy();
}

// The game's own table: every material the game names (scene geometry's default "rock",
// strands' "strand", each ball type's `material`) is there, and none is refused.
TEST(MaterialsFile, TheGameTableHoldsEveryMaterialTheGameNames) {
    FakeEnvironment env;
    MaterialFactory::create();
    const std::string text =
        readBytes(std::string(ZV_SOURCE_DIR) + "/data/properties/materials.xml");
    ASSERT_FALSE(text.empty());
    ASSERT_TRUE(MaterialFactory::instance()->readTable(text.data(), text.size(), "materials.xml"));
    EXPECT_FALSE(env.logContains("WARNING"));

    // These two names come from code, so no ball type has to mention them. The loop adds the rest,
    // and the set drops repeats.
    std::set<std::string> named = {"rock", "strand"};
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(ZV_SOURCE_DIR) + "/data/res/balls")) {
        const std::string type = readBytes(entry.path().string() + "/balls.xml");
        TiXmlDocument document;
        // Each entry of the directory must hold a parseable balls.xml, so a stray file in there
        // fails the test too.
        ASSERT_TRUE(Tesk::parseXmlText(document, type.data(), type.size())) << entry.path();
        const char* material = document.RootElement()->Attribute("material");
        // The attribute is optional, and a type without it adds no name.
        if (material != nullptr) {
            named.insert(material);
        }
    }
    // Guards against a loop that found nothing: at least one ball type must name a material
    // besides the two above.
    EXPECT_GE(named.size(), 3u);
    for (const std::string& id : named) {
        EXPECT_NE(MaterialFactory::instance()->getMaterial(id), nullptr) << id;
    }
    // Strands and the default ground never stick: a sticky one would catch every ball.
    EXPECT_EQ(MaterialFactory::instance()->getMaterial("rock")->getStickiness(), 0.0f);
    EXPECT_EQ(MaterialFactory::instance()->getMaterial("strand")->getStickiness(), 0.0f);
    MaterialFactory::destroy();
}

} // namespace
