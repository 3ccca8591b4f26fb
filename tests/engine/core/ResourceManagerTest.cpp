// The resource manager against a fake loader and in-memory files: manifests, groups and their
// load counts, shared files, language variants, string tables and the lookups.
#include "engine/core/ResourceManager.h"
#include "engine/core/BlankFont.h"
#include "engine/core/Crypto.h"
#include "engine/core/DataKey.h"
#include "engine/core/Font.h"
#include "engine/core/Image.h"
#include "engine/core/ResourceGroup.h"
#include "engine/core/ResourceLoader.h"
#include "engine/core/Sound.h"

#include "tests/support/FakeEnvironment.h"
#include "tests/support/FakeStorage.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestAssert.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

using Tesk::Image;
using Tesk::Resource;
using Tesk::ResourceManager;
using Tesk::Sound;

namespace {

// Counts every init and destroy per path, across resources, so "loaded once" can be checked.
struct LoadLog {
    // Reading with operator[] adds a zero entry for an unknown path, so a check on the map's size
    // has to come before such reads.
    std::map<std::string, int> inits;
    std::map<std::string, int> destroys;
};

// An image without a file behind it. A broken one still counts its init before refusing, so the
// log shows attempts and not successes.
class FakeImage : public Image {
public:
    FakeImage(Tesk::ResourceLoader* loader, const std::string& path, LoadLog& log, bool ok)
        : Image(loader, path), mLog(log), mOk(ok) {}
    bool init(bool) override {
        ++mLog.inits[mPath];
        return mOk;
    }
    void destroy(bool) override { ++mLog.destroys[mPath]; }
    int getWidth() const override { return 1; }
    int getHeight() const override { return 1; }

private:
    // A reference to the fixture's log, which therefore has to outlive every image made with it.
    LoadLog& mLog;
    bool mOk;
};

// Counts like FakeImage, but its init always succeeds; there is no way to break a sound.
class FakeSound : public Sound {
public:
    FakeSound(Tesk::ResourceLoader* loader, const std::string& path, LoadLog& log)
        : Sound(loader, path), mLog(log) {}
    bool init(bool) override {
        ++mLog.inits[mPath];
        return true;
    }
    void destroy(bool) override { ++mLog.destroys[mPath]; }

private:
    LoadLog& mLog;
};

// Hands out counting fakes instead of reading picture or sound files. It keeps no pointer to the
// objects it creates.
class FakeLoader : public Tesk::ResourceLoader {
public:
    FakeLoader(const std::string& primary, const std::string& secondary, LoadLog& log)
        : ResourceLoader(primary, secondary), mLog(log) {}
    // Neither load function is used by the fakes, whose init answers by itself; they are here
    // because the loader has to provide them.
    bool loadImage(Image*) override { return true; }
    bool loadSound(Sound*) override { return true; }
    Image* createImage(const std::string& path) override {
        // Whether an image is broken is settled when it is created. Calling breakPath later has no
        // effect on an image that already exists.
        return new FakeImage(this, path, mLog, mBroken.count(path) == 0);
    }
    Sound* createSound(const std::string& path) override { return new FakeSound(this, path, mLog); }
    // Call it before the manifest is parsed or the image is asked for by path.
    void breakPath(const std::string& path) { mBroken.insert(path); }

private:
    LoadLog& mLog;
    std::set<std::string> mBroken;
};

// Three images and a sound in two groups. "button" stands in both groups under different ids, and
// the folders are written in different ways: "./res/sounds" and "res/images/" lead to the same
// kind of path as "res/images", so both button entries mean res/images/button.
const char* const kManifest = R"(<ResourceManifest>
  <Resources id="menu">
    <SetDefaults path="res/images" idprefix="IMAGE_"/>
    <Image id="LOGO" path="logo"/>
    <Image id="BUTTON" path="button"/>
    <SetDefaults path="./res/sounds" idprefix="SOUND_"/>
    <Sound id="CLICK" path="click"/>
  </Resources>
  <Resources id="level">
    <SetDefaults path="res/images/" idprefix="IMAGE_"/>
    <Image id="BUTTON_AGAIN" path="button"/>
    <Image id="GROUND" path="ground"/>
  </Resources>
</ResourceManifest>
)";

// Gives each test in-memory files, a recorded log and a counting loader. The manager is a local
// variable of the test and so goes away before these members, which it uses; among them the loader
// goes first and the load log after it.
class ResourceManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // From here on the manifests and string tables come from the in-memory files that a test
        // adds.
        env.setStorage(&storage);
        Tesk::Environment::installXmlFileHooks();
    }

    // Builds a new loader and a manager that holds a plain pointer to it. A manager made earlier
    // has to be gone by then, because the assignment deletes the loader it points to; the tests
    // that loop keep the manager inside the loop body for that reason. String tables have to be
    // added before the call.
    std::unique_ptr<ResourceManager> makeManager(const std::string& primary = "",
                                                 const std::string& secondary = "") {
        loader = std::make_unique<FakeLoader>(primary, secondary, loads);
        return std::make_unique<ResourceManager>(loader.get(), nullptr, primary, secondary);
    }

    // Also false for a path that was never registered, so a mistyped path would pass an
    // EXPECT_FALSE.
    bool loaded(ResourceManager& manager, const std::string& path) {
        Resource* resource = manager.findByPath(path);
        return resource != nullptr && resource->isLoaded();
    }

    FakeEnvironment env;
    FakeStorage storage;
    LoadLog loads;
    std::unique_ptr<FakeLoader> loader;
};

TEST_F(ResourceManagerTest, GroupsLoadAndUnloadAsWholes) {
    storage.addFile("m.xml", kManifest);
    auto manager = makeManager();
    ASSERT_TRUE(manager->parseResourceFile("m.xml", nullptr));

    EXPECT_TRUE(manager->loadResourceGroup("menu"));
    EXPECT_TRUE(loaded(*manager, "res/images/logo"));
    EXPECT_TRUE(loaded(*manager, "res/images/button"));
    EXPECT_TRUE(loaded(*manager, "res/sounds/click"));
    // Parsing registers the resources of both groups, but loading one leaves the other's alone.
    EXPECT_FALSE(loaded(*manager, "res/images/ground"));
    EXPECT_NE(manager->getSound("SOUND_CLICK"), nullptr);
    // If loading disabled the full-screen toggle, it has enabled it again by the time it returns.
    EXPECT_EQ(env.fullScreenToggleDisableCount(), 0);

    manager->unloadResourceGroup("menu");
    EXPECT_FALSE(loaded(*manager, "res/images/logo"));
    EXPECT_FALSE(loaded(*manager, "res/sounds/click"));
    EXPECT_EQ(loads.destroys["res/sounds/click"], 1);
    EXPECT_EQ(env.fullScreenToggleDisableCount(), 0);
}

TEST_F(ResourceManagerTest, DestroyAndInitAllReachEveryResourceAndKeepTheCounts) {
    storage.addFile("m.xml", kManifest);
    auto manager = makeManager();
    ASSERT_TRUE(manager->parseResourceFile("m.xml", nullptr));
    ASSERT_TRUE(manager->loadResourceGroup("level"));
    // Acts on the resources directly, past the groups and their counts, so the init that follows
    // has to bring the loaded ones back without a new group load.
    manager->destroyAll(true);
    manager->initAll(true);
    // Loaded or not, every resource once more each way; the group's loads stand.
    const struct {
        const char* path;
        int inits;
        // The reference count afterwards: 1 for files of the loaded group, 0 for the others, as
        // neither call takes or gives up a reference.
        int refs;
    } cases[] = {{"res/images/button", 2, 1},
                 {"res/images/ground", 2, 1},
                 {"res/images/logo", 1, 0},
                 {"res/sounds/click", 1, 0}};
    // The button is initialised once by the group and once by initAll, which makes 2. The logo was
    // never loaded, so initAll alone gives it 1. Each is destroyed once, the unloaded ones
    // included.
    for (const auto& c : cases) {
        EXPECT_EQ(loads.inits[c.path], c.inits) << c.path;
        EXPECT_EQ(loads.destroys[c.path], 1) << c.path;
        EXPECT_EQ(manager->findByPath(c.path)->getRefCount(), c.refs) << c.path;
    }
    EXPECT_EQ(env.fullScreenToggleDisableCount(), 0);
}

TEST_F(ResourceManagerTest, FileSharedByTwoGroupsIsLoadedOnceAndFreedWithTheLast) {
    storage.addFile("m.xml", kManifest);
    auto manager = makeManager();
    ASSERT_TRUE(manager->parseResourceFile("m.xml", nullptr));
    // Both ids name the one resource of the shared path.
    EXPECT_EQ(manager->findById("IMAGE_BUTTON"), manager->findById("IMAGE_BUTTON_AGAIN"));

    manager->loadResourceGroup("menu");
    manager->loadResourceGroup("level");
    // The second group finds the button already loaded and just adds a reference.
    EXPECT_EQ(loads.inits["res/images/button"], 1);
    manager->unloadResourceGroup("menu");
    // The button goes from two references to one and stays; the logo goes from one to none and is
    // destroyed.
    EXPECT_TRUE(loaded(*manager, "res/images/button"));
    EXPECT_FALSE(loaded(*manager, "res/images/logo"));
    manager->unloadResourceGroup("level");
    EXPECT_FALSE(loaded(*manager, "res/images/button"));
    EXPECT_EQ(loads.destroys["res/images/button"], 1);
}

// The diagnostic listing nothing in the game prints: every manifest, group and id, and an id
// that shares its resource names the first id, in id order, registered for it.
TEST_F(ResourceManagerTest, DumpListsManifestsGroupsAndEachIdWithItsResourcesFirstId) {
    storage.addFile("m.xml", kManifest);
    auto manager = makeManager();
    ASSERT_TRUE(manager->parseResourceFile("m.xml", nullptr));
    // The listing goes to standard output, so the capture has to enclose the call; nothing may be
    // printed between the two capture calls.
    testing::internal::CaptureStdout();
    manager->dump();
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string rule(63, '=');
    // The listing has to open with a full line of 63 equals signs; the last check wants the same
    // line at its very end.
    EXPECT_EQ(out.compare(0, rule.size() + 1, rule + "\n"), 0) << out;
    EXPECT_NE(out.find("------------------- ResourceManager: files --------------------\nfile: "
                       "m.xml\n"),
              std::string::npos)
        << out;
    // Just the end of a group's line is compared, so whatever stands before the closing bracket is
    // left open.
    EXPECT_NE(out.find("): menu\n"), std::string::npos) << out;
    EXPECT_NE(out.find("): level\n"), std::string::npos) << out;
    EXPECT_NE(out.find(": IMAGE_BUTTON=IMAGE_BUTTON\n"), std::string::npos) << out;
    // IMAGE_BUTTON sorts before IMAGE_BUTTON_AGAIN, so both ids are listed with the first of them.
    EXPECT_NE(out.find(": IMAGE_BUTTON_AGAIN=IMAGE_BUTTON\n"), std::string::npos) << out;
    EXPECT_EQ(out.compare(out.size() - rule.size() - 1, std::string::npos, rule + "\n"), 0) << out;
}

TEST_F(ResourceManagerTest, RegressionGroupLoadsAreCountedPerGroup) {
    storage.addFile("m.xml", kManifest);
    auto manager = makeManager();
    ASSERT_TRUE(manager->parseResourceFile("m.xml", nullptr));

    manager->loadResourceGroup("menu");
    manager->loadResourceGroup("menu");
    // Two loads need two unloads: after the first the logo is still there, and the second frees
    // it.
    EXPECT_EQ(manager->getGroupLoadCount("menu"), 2);
    manager->unloadResourceGroup("menu");
    EXPECT_TRUE(loaded(*manager, "res/images/logo"));
    manager->unloadResourceGroup("menu");
    EXPECT_FALSE(loaded(*manager, "res/images/logo"));

    // Unloading a group that is not loaded must not take another group's reference away.
    manager->loadResourceGroup("level");
    // Both groups hold the button. If this surplus unload released its reference, the count would
    // fall from 1 to 0 and the level would lose its picture.
    manager->unloadResourceGroup("menu");
    // The count stops at 0, so the next load of the group starts from a correct value.
    EXPECT_EQ(manager->getGroupLoadCount("menu"), 0);
    EXPECT_TRUE(loaded(*manager, "res/images/button"));
    manager->unloadResourceGroup("level");
}

TEST_F(ResourceManagerTest, DestructionUnloadsGroupsStillLoaded) {
    storage.addFile("m.xml", kManifest);
    {
        // The inner scope ends the manager's life with three group loads outstanding, so the
        // checks below see what its destructor did.
        auto manager = makeManager();
        ASSERT_TRUE(manager->parseResourceFile("m.xml", nullptr));
        manager->loadResourceGroup("menu");
        manager->loadResourceGroup("menu");
        manager->loadResourceGroup("level");
    }
    // The menu was loaded twice and the level once, yet each file is destroyed a single time, when
    // its last reference goes.
    EXPECT_EQ(loads.destroys["res/images/button"], 1);
    EXPECT_EQ(loads.destroys["res/images/logo"], 1);
}

TEST_F(ResourceManagerTest, RegressionReplacedGroupDoesNotLeakAndKeepsItsLoads) {
    storage.addFile("a.xml", R"(<r><Resources id="g"><Image id="OLD" path="old"/>
        <Image id="BOTH" path="both"/></Resources></r>)");
    storage.addFile("b.xml", R"(<r><Resources id="g"><Image id="NEW" path="new"/>
        <Image id="BOTH" path="both"/></Resources></r>)");
    auto manager = makeManager();
    ASSERT_TRUE(manager->parseResourceFile("a.xml", nullptr));
    manager->loadResourceGroup("g");
    // Declares the group again while it is loaded; the new list takes over along with the load
    // count.
    ASSERT_TRUE(manager->parseResourceFile("b.xml", nullptr));

    EXPECT_EQ(manager->getGroupLoadCount("g"), 1);
    EXPECT_TRUE(loaded(*manager, "new"));
    EXPECT_FALSE(loaded(*manager, "old"));
    // The file in both versions of the group stayed loaded throughout.
    EXPECT_EQ(loads.inits["both"], 1);
    // This depends on order: the new group has to take its references before the old one gives its
    // up. The other way round the shared file would drop to zero, be destroyed and be initialised
    // a second time.
    EXPECT_EQ(loads.destroys["both"], 0);
    // The earlier group's resources stay registered.
    EXPECT_NE(manager->findById("OLD"), nullptr);

    // One unload is enough, because the count of 1 was carried over and not added to.
    manager->unloadResourceGroup("g");
    EXPECT_FALSE(loaded(*manager, "new"));
    EXPECT_FALSE(loaded(*manager, "both"));
    // Leaks of the old group object would show under the sanitizer at exit.
}

TEST_F(ResourceManagerTest, FailedResourceFailsTheGroupButTheRestLoadAndAreCounted) {
    storage.addFile("m.xml", kManifest);
    auto manager = makeManager();
    // Has to come before the parse, since the image's fate is fixed at its creation.
    loader->breakPath("res/images/logo");
    ASSERT_TRUE(manager->parseResourceFile("m.xml", nullptr));
    // The answer is false although the other two files did load, so false does not mean that the
    // group is empty or may be left without an unload.
    EXPECT_FALSE(manager->loadResourceGroup("menu"));
    EXPECT_TRUE(loaded(*manager, "res/images/button"));
    EXPECT_TRUE(loaded(*manager, "res/sounds/click"));
    manager->unloadResourceGroup("menu");
    EXPECT_FALSE(loaded(*manager, "res/images/logo"));
    EXPECT_FALSE(loaded(*manager, "res/images/button"));
    // The logo's init refused, yet it kept its reference like the others, so the unload releases
    // and destroys it once.
    EXPECT_EQ(loads.destroys["res/images/logo"], 1);
}

TEST_F(ResourceManagerTest, UnknownGroupIsWarnedAboutAndChangesNothing) {
    auto manager = makeManager();
    EXPECT_FALSE(manager->loadResourceGroup("nothing"));
    // unloadResourceGroup gives no answer to check, so the second of the two log lines is the
    // evidence that it noticed.
    manager->unloadResourceGroup("nothing");
    EXPECT_EQ(env.countLogLines("WARNING: ResourceManager: no resource group \"nothing\"\n"), 2);
    EXPECT_EQ(env.fullScreenToggleDisableCount(), 0);
}

TEST_F(ResourceManagerTest, DefaultFoldersAndIdPrefixes) {
    // A slash is added unless the folder already ends in a slash or a backslash. A leading "./" or
    // ".\" is dropped, "." and "" mean no folder at all, and backslashes inside a folder stay as
    // written.
    struct Case {
        const char* folder;
        const char* expectedPath;
    } cases[] = {
        {"res/images", "res/images/x"},
        {"res/images/", "res/images/x"},
        {"./res", "res/x"},
        {".", "x"},
        {"res\\win\\", "res\\win\\x"},
        {".\\res", "res/x"},
        {"", "x"},
    };
    for (const Case& c : cases) {
        // Adding the file under the same name replaces the one of the previous round.
        storage.addFile("m.xml", std::string("<r><Resources id=\"g\"><SetDefaults path=\"") +
                                     c.folder +
                                     "\" idprefix=\"P_\"/><Image id=\"X\" path=\"x\"/>"
                                     "</Resources></r>");
        auto manager = makeManager();
        ASSERT_TRUE(manager->parseResourceFile("m.xml", nullptr));
        Resource* resource = manager->findById("P_X");
        // Fatal, because the next line uses the pointer.
        ASSERT_NE(resource, nullptr) << c.folder;
        EXPECT_EQ(resource->getPath(), c.expectedPath) << c.folder;
    }
}

TEST_F(ResourceManagerTest, LanguageAttributesChooseTheResourcePath) {
    storage.addFile("m.xml", R"(<r><Resources id="g">
        <Image id="BOTH" path="p" de="p_de" en="p_en"/>
        <Image id="SECONDARY" path="q" en="q_en"/>
        <Image id="PLAIN" path="r"/>
        <Image id="PRIMARY_ONLY" de="s_de"/>
      </Resources></r>)");
    // The attribute of the primary language wins, then that of the secondary, then the plain path.
    // With "de" and "en", SECONDARY has no de attribute and falls to q_en; with "fr" and "en",
    // BOTH gives p_en; without languages the plain paths are left. PRIMARY_ONLY is missing from
    // the later cases because nothing there gives it a path.
    struct Case {
        const char* primary;
        const char* secondary;
        std::map<std::string, std::string> paths;
    } cases[] = {
        {"de",
         "en",
         {{"BOTH", "p_de"}, {"SECONDARY", "q_en"}, {"PLAIN", "r"}, {"PRIMARY_ONLY", "s_de"}}},
        {"fr", "en", {{"BOTH", "p_en"}, {"SECONDARY", "q_en"}, {"PLAIN", "r"}}},
        {"", "", {{"BOTH", "p"}, {"SECONDARY", "q"}, {"PLAIN", "r"}}},
    };
    for (const Case& c : cases) {
        auto manager = makeManager(c.primary, c.secondary);
        ASSERT_TRUE(manager->parseResourceFile("m.xml", nullptr));
        for (const auto& expected : c.paths) {
            Resource* resource = manager->findById(expected.first);
            ASSERT_NE(resource, nullptr) << c.primary << " " << expected.first;
            EXPECT_EQ(resource->getPath(), expected.second) << c.primary;
        }
    }
    // Without a path for the player's languages the element is skipped with a line.
    auto manager = makeManager("fr", "");
    ASSERT_TRUE(manager->parseResourceFile("m.xml", nullptr));
    EXPECT_EQ(manager->findById("PRIMARY_ONLY"), nullptr);
    EXPECT_TRUE(env.logContains("WARNING: ResourceManager: skipping a <Image> without id or path"));
}

TEST_F(ResourceManagerTest, StringTablesChooseTheLanguageAttribute) {
    storage.addFile("properties/text.xml", R"(<strings>
        <string id="PLAIN" text="plain"/>
        <string id="SECONDARY_THEN_PRIMARY" text="t" en="english" de="deutsch"/>
        <string id="CODES_COMPARE_EXACTLY" text="t" en="english" EN="upper" en2="x"/>
        <string id="ONLY_SECONDARY" text="t" en="english"/>
        <string id="OVERRIDDEN" text="common"/>
        <string id="UNICODE" text="grün ☃"/>
      </strings>)");
    storage.addFile("properties/profanity.xml",
                    R"(<strings><string id="BAD" text="darn"/></strings>)");
    storage.addFile("properties/text.de.xml",
                    R"(<strings><string id="OVERRIDDEN" text="besonders"/></strings>)");
    // No manifest is parsed in this test: the manager finds the tables under properties/ by
    // itself. The table with the primary language in its name overrides the common one.
    auto manager = makeManager("de", "en");
    // In SECONDARY_THEN_PRIMARY the en attribute stands first and de still wins, so attribute
    // order does not decide. "EN" and "en2" are not taken for "en". The last text is compared byte
    // by byte as UTF-8, where ü is C3 BC and the snowman E2 98 83.
    struct Case {
        const char* id;
        const char* text;
    } cases[] = {
        {"PLAIN", "plain"},
        {"SECONDARY_THEN_PRIMARY", "deutsch"},
        {"CODES_COMPARE_EXACTLY", "english"},
        {"ONLY_SECONDARY", "english"},
        {"OVERRIDDEN", "besonders"},
        {"BAD", "darn"},
        {"UNICODE", "gr\xC3\xBCn \xE2\x98\x83"},
    };
    for (const Case& c : cases) {
        // Checked first because getString answers an unknown id with the id itself, which would
        // hide that the entry is missing.
        ASSERT_TRUE(manager->hasString(c.id)) << c.id;
        EXPECT_STREQ(manager->getString(c.id).toUtf8(), c.text) << c.id;
    }
    EXPECT_FALSE(manager->hasString("MISSING"));
}

TEST_F(ResourceManagerTest, LaterStringOfTheSameIdReplacesTheEarlier) {
    // The later entry replaces the earlier as a whole. The English text of the first does not
    // survive, even though the second has no en attribute and just its plain text is left.
    storage.addFile("properties/text.xml",
                    R"(<s><string id="A" text="t" en="one"/><string id="A" text="two"/></s>)");
    auto manager = makeManager("fr", "en");
    EXPECT_STREQ(manager->getString("A").toUtf8(), "two");
}

TEST_F(ResourceManagerTest, BadStringEntriesAreSkippedWithALine) {
    // Three entries are unusable: an element that is not a string, a string without text and one
    // without id. E comes after them and shows that reading goes on.
    storage.addFile("properties/text.xml", R"(<s><string id="A" text="a"/><other id="B" text="b"/>
        <string id="C"/><string text="d"/><string id="E" text="e"/></s>)");
    auto manager = makeManager();
    EXPECT_TRUE(manager->hasString("A"));
    EXPECT_FALSE(manager->hasString("B"));
    EXPECT_FALSE(manager->hasString("C"));
    EXPECT_TRUE(manager->hasString("E"));
    EXPECT_EQ(env.countLogLines("WARNING: ResourceManager: skipping a <"), 3);
}

TEST_F(ResourceManagerTest, RegressionLanguageCodesAreOnlyShortLowercaseLetters) {
    storage.addFile("properties/text.xml", R"(<s><string id="A" text="plain"/></s>)");
    // This is the name that "../x" would produce if it were put unchecked between "text." and
    // ".xml"; getting "escaped" back would show that it was.
    storage.addFile("properties/text.../x.xml", R"(<s><string id="A" text="escaped"/></s>)");
    // Two or three lowercase letters are accepted: "d" is too short and "deutsch" too long, while
    // "nds" passes below.
    for (const char* bad : {"../x", "DE", "d", "deutsch", "d/e", "de\n", "d.e"}) {
        env.clearLog();
        auto manager = makeManager(bad, bad);
        EXPECT_EQ(manager->getPrimaryLanguage(), "") << bad;
        EXPECT_EQ(manager->getSecondaryLanguage(), "") << bad;
        // The loader was given the same code in makeManager and must not keep it either.
        EXPECT_EQ(loader->getPrimaryLanguage(), "") << bad;
        EXPECT_EQ(loader->getSecondaryLanguage(), "") << bad;
        EXPECT_STREQ(manager->getString("A").toUtf8(), "plain") << bad;
        // One line for the primary and one for the secondary language; the log is cleared in each
        // round so that the count starts at 0.
        EXPECT_EQ(env.countLogLines("WARNING: ResourceManager: ignoring language code"), 2);
    }
    for (const char* good : {"de", "en", "nds"}) {
        auto manager = makeManager(good, "en");
        EXPECT_EQ(manager->getPrimaryLanguage(), good);
        EXPECT_EQ(loader->getPrimaryLanguage(), good);
    }
}

TEST_F(ResourceManagerTest, GetImageOfAnUnknownIdWarnsOnEveryCall) {
    storage.addFile("m.xml", kManifest);
    auto manager = makeManager();
    ASSERT_TRUE(manager->parseResourceFile("m.xml", nullptr));
    manager->loadResourceGroup("menu");
    EXPECT_NE(manager->getImage("IMAGE_LOGO"), nullptr);
    EXPECT_EQ(manager->getImage("IMAGE_NOPE"), nullptr);
    EXPECT_EQ(manager->getImage("IMAGE_NOPE"), nullptr);
    EXPECT_EQ(manager->getImage("SOUND_CLICK"), nullptr); // another kind
    // The same miss is reported each time and not just once. Asking for the sound's id also gives
    // null but does not count towards this message.
    EXPECT_EQ(env.countLogLines(
                  "[WARNING: ResourceManager::getImage] image with id IMAGE_NOPE not found\n"),
              2);
    env.clearLog();
    EXPECT_EQ(manager->getSound("SOUND_NOPE"), nullptr);
    EXPECT_EQ(manager->getSound("IMAGE_LOGO"), nullptr);
    // getSound stays quiet for an unknown id and for an id of another kind, unlike getImage.
    EXPECT_TRUE(env.logLines().empty());

    std::vector<Sound*> sounds;
    // Collects by kind, so the manifest's three images are left out.
    manager->getAllSounds(sounds);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0], manager->getSound("SOUND_CLICK"));
    manager->unloadResourceGroup("menu");
}

// Levels and scenes name images and sounds of groups that are not loaded, and the game asks
// for texts and fonts the tables may lack: each lookup aborted on an assertion. Each now warns
// and answers what the caller can live with.
TEST_F(ResourceManagerTest, RegressionLookupsOfUnloadedOrMissingResourcesWarnAndFallBack) {
    // There is no idle.txt among the files, so this font has no descriptor to load from.
    storage.addFile("m.xml", R"(<r><Resources id="g"><Font id="FONT_IDLE" path="idle"/></Resources>
      </r>)");
    storage.addFile("m2.xml", kManifest);
    auto manager = makeManager();
    ASSERT_TRUE(manager->parseResourceFile("m.xml", nullptr));
    ASSERT_TRUE(manager->parseResourceFile("m2.xml", nullptr));
    // The id is known, but its group was never loaded. That has a message of its own, different
    // from the one for an unknown id.
    EXPECT_EQ(manager->getImage("IMAGE_LOGO"), nullptr);
    EXPECT_TRUE(
        env.logContains("WARNING: ResourceManager::getImage: image IMAGE_LOGO is not loaded"));
    EXPECT_EQ(manager->getSound("SOUND_CLICK"), nullptr);
    EXPECT_TRUE(
        env.logContains("WARNING: ResourceManager::getSound: sound SOUND_CLICK is not loaded"));
    // getFont does not answer null here: callers get the shared blank font and can go on measuring
    // and drawing.
    EXPECT_EQ(manager->getFont("FONT_NOPE"), Tesk::BlankFont::get());
    EXPECT_TRUE(env.logContains("WARNING: ResourceManager::getFont: no font FONT_NOPE"));
    EXPECT_EQ(manager->getFont("FONT_IDLE"), Tesk::BlankFont::get());
    EXPECT_TRUE(env.logContains("ERROR: ResourceManager::getFont: font FONT_IDLE did not load"));
    // A missing text is shown as its own id.
    EXPECT_STREQ(manager->getString("NOPE").toUtf8(), "NOPE");
    EXPECT_TRUE(env.logContains("WARNING: ResourceManager::getString: no string NOPE"));
    // The blank font measures and draws nothing, and stays usable.
    EXPECT_TRUE(Tesk::BlankFont::get()->isUsable());
    EXPECT_EQ(Tesk::BlankFont::get()->getStringWidth(Tesk::UString("text")), 0);
}

// A manifest that declared a font's id as an image made getFont assert: the kind comes from
// data, so it is an ERROR line and the blank font, as is a font whose descriptor was refused.
TEST_F(ResourceManagerTest, RegressionFontIdOfAnotherKindOrAFailedFontIsAnErrorAndTheBlankFont) {
    storage.addFile("m.xml", R"(<r><Resources id="g">
        <Image id="FONT_MAIN" path="main"/>
        <Font id="FONT_FLAT" path="flat"/>
        <Font id="FONT_GOOD" path="good"/>
      </Resources></r>)");
    // Has none of the Define lines that good.txt has, so there are no glyphs to build a font from.
    storage.addFile("flat.txt", "LayerSetCharWidths Main (' ') (5);\n");
    storage.addFile("good.txt", "Define CharList ('A')\nDefine WidthList (10)\n"
                                "Define RectList ((0,0,10,20))\nDefine OffsetList ((0,0))\n");
    auto manager = makeManager();
    ASSERT_TRUE(manager->parseResourceFile("m.xml", nullptr));
    // The flat font alone makes the group's load fail; the good font and the image are loaded all
    // the same.
    EXPECT_FALSE(manager->loadResourceGroup("g"));
    // The image was loaded without trouble, so it is the kind and not the load state that is
    // refused here.
    EXPECT_EQ(manager->getFont("FONT_MAIN"), Tesk::BlankFont::get());
    EXPECT_TRUE(env.logContains("ERROR: ResourceManager::getFont: FONT_MAIN is not a font"));
    EXPECT_EQ(manager->getFont("FONT_FLAT"), Tesk::BlankFont::get());
    EXPECT_TRUE(env.logContains("ERROR: ResourceManager::getFont: font FONT_FLAT did not load"));
    ASSERT_NE(manager->getFont("FONT_GOOD"), nullptr);
    // 20 is the height of the one glyph's rectangle, (0,0,10,20).
    EXPECT_EQ(manager->getFont("FONT_GOOD")->getHeight(), 20);
    manager->unloadResourceGroup("g");
}

// Ids from data files may name anything: the data lookups answer null for all of these, where
// getImage, getSound and getFont assert or log.
TEST_F(ResourceManagerTest, DataLookupsAskInsteadOfAsserting) {
    storage.addFile("m.xml", R"(<r><Resources id="g">
        <Image id="IMAGE_A" path="a"/>
        <Sound id="SOUND_A" path="s"/>
        <Font id="FONT_GOOD" path="good"/>
        <Font id="FONT_FLAT" path="flat"/>
        <Font id="FONT_NO_PICTURE" path="nopicture"/>
      </Resources><Resources id="other">
        <Image id="IMAGE_OTHER" path="o"/>
        <Sound id="SOUND_OTHER" path="so"/>
        <Font id="FONT_OTHER" path="othergood"/>
      </Resources></r>)");
    // A minimal font: the one character A, 10 wide, taken from a 10 by 20 rectangle.
    const char* const glyphs = "Define CharList ('A')\nDefine WidthList (10)\n"
                               "Define RectList ((0,0,10,20))\nDefine OffsetList ((0,0))\n";
    storage.addFile("good.txt", glyphs);
    storage.addFile("nopicture.txt", glyphs);
    storage.addFile("othergood.txt", glyphs);
    storage.addFile("flat.txt", "LayerSetCharWidths Main (' ') (5);\n");
    auto manager = makeManager();
    // Breaks the picture that belongs to the font and not its descriptor, which is as good as the
    // others. A font without its picture has to count as unusable.
    loader->breakPath("nopicture");
    ASSERT_TRUE(manager->parseResourceFile("m.xml", nullptr));
    // Not loaded yet: nothing is found.
    EXPECT_EQ(manager->findLoadedImage("IMAGE_A"), nullptr);
    EXPECT_EQ(manager->findLoadedSound("SOUND_A"), nullptr);
    EXPECT_EQ(manager->findUsableFont("FONT_GOOD"), nullptr);
    // The answer is not checked: two of the fonts cannot load, and what matters is the state of
    // each single resource afterwards.
    manager->loadResourceGroup("g");
    EXPECT_NE(manager->findLoadedImage("IMAGE_A"), nullptr);
    EXPECT_NE(manager->findLoadedSound("SOUND_A"), nullptr);
    EXPECT_NE(manager->findUsableFont("FONT_GOOD"), nullptr);
    // In turn: an image whose group is not loaded, two ids of another kind, an unknown id and an
    // empty one. The lists for sounds and fonts follow the same plan.
    for (const char* id : {"IMAGE_OTHER", "SOUND_A", "FONT_GOOD", "NOPE", ""}) {
        EXPECT_EQ(manager->findLoadedImage(id), nullptr) << id;
    }
    for (const char* id : {"SOUND_OTHER", "IMAGE_A", "FONT_GOOD", "NOPE", ""}) {
        EXPECT_EQ(manager->findLoadedSound(id), nullptr) << id;
    }
    for (const char* id :
         {"FONT_OTHER", "FONT_FLAT", "FONT_NO_PICTURE", "IMAGE_A", "SOUND_A", "NOPE", ""}) {
        EXPECT_EQ(manager->findUsableFont(id), nullptr) << id;
    }
    // The find functions leave no message of the get functions in the log. This has to be checked
    // before the getFont call below, which writes one.
    EXPECT_FALSE(env.logContains("ResourceManager::get"));
    // getFont refuses by the same rule.
    EXPECT_EQ(manager->getFont("FONT_NO_PICTURE"), Tesk::BlankFont::get());
    EXPECT_TRUE(env.logContains("ERROR: ResourceManager::getFont: font FONT_NO_PICTURE did not"));
    manager->unloadResourceGroup("g");
    // Unloading makes the image unfindable again, though its id stays registered.
    EXPECT_EQ(manager->findLoadedImage("IMAGE_A"), nullptr);
}

// A level folder's manifest could name files anywhere ("../", absolute paths, a folder default
// that climbs out): each such resource is refused with a WARNING, the rest of the group stays.
TEST_F(ResourceManagerTest, RegressionManifestPathsOutsideTheGameFolderAreRefused) {
    // The first three go up, go up halfway along and start at the root; the next begin with a
    // backslash and a drive letter. "ok..png" has its two dots inside a name and is fine. The last
    // two look harmless alone and leave the folder through their defaults: "../res" with "s", and
    // "/" with "tmp/f".
    storage.addFile("m.xml", R"(<r><Resources id="g">
        <Image id="IMAGE_UP" path="../../etc/passwd"/>
        <Image id="IMAGE_MID" path="res/../../x"/>
        <Image id="IMAGE_ABS" path="/etc/passwd"/>
        <Image id="IMAGE_BACK" path="\\share\\x"/>
        <Image id="IMAGE_DRIVE" path="c:x"/>
        <Image id="IMAGE_OK" path="res/images/ok..png"/>
        <SetDefaults path="../res" idprefix="DEF_"/>
        <Sound id="SOUND" path="s"/>
        <SetDefaults path="/" idprefix="ROOT_"/>
        <Font id="FONT" path="tmp/f"/>
      </Resources></r>)");
    auto manager = makeManager();
    ASSERT_TRUE(manager->parseResourceFile("m.xml", nullptr));
    // The ids are looked up with their prefixes, and the warning names them in that form too.
    for (const char* id : {"IMAGE_UP", "IMAGE_MID", "IMAGE_ABS", "IMAGE_BACK", "IMAGE_DRIVE",
                           "DEF_SOUND", "ROOT_FONT"}) {
        EXPECT_EQ(manager->findById(id), nullptr) << id;
        EXPECT_TRUE(env.logContains(std::string("WARNING: ResourceManager: skipping ") + id +
                                    " in group g"))
            << id;
    }
    EXPECT_NE(manager->findById("IMAGE_OK"), nullptr);
    // Refused entries never became part of the group, so they do not make its load fail.
    EXPECT_TRUE(manager->loadResourceGroup("g"));
    // Just one path was ever initialised, the one of IMAGE_OK.
    EXPECT_EQ(loads.inits.size(), 1u);
    manager->unloadResourceGroup("g");
}

// A level's picture and its loop sound were both named "river": the sound's id answered with
// the picture, so the level's loop was silently never heard.
TEST_F(ResourceManagerTest, RegressionOnePathIsOneKindOfResource) {
    storage.addFile("m.xml", R"(<r><Resources id="g">
        <Image id="IMAGE_RIVER" path="res/river"/>
        <Sound id="SOUND_RIVER" path="res/river"/>
        <Image id="IMAGE_RIVER_AGAIN" path="res/river"/>
      </Resources></r>)");
    auto manager = makeManager();
    ASSERT_TRUE(manager->parseResourceFile("m.xml", nullptr));
    // The first entry settles the kind of a path. The sound comes second, so its id is not
    // registered at all and cannot lead to the picture.
    EXPECT_EQ(manager->findById("SOUND_RIVER"), nullptr);
    EXPECT_TRUE(env.logContains("WARNING: ResourceManager: skipping SOUND_RIVER in group g"));
    EXPECT_EQ(manager->findById("IMAGE_RIVER_AGAIN"), manager->findById("IMAGE_RIVER"));
    // The third entry repeats path and kind, which is ordinary sharing and gives no warning.
    EXPECT_EQ(env.countLogLines("WARNING"), 1);
}

TEST_F(ResourceManagerTest, ImageByPathIsRegisteredAndCountedPerCall) {
    auto manager = makeManager();
    // Works without a manifest: the path is registered on first use and the image is loaded at
    // once.
    Image* image = manager->getImageByPath("res/icon");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(manager->getImageByPath("res/icon"), image);
    // Each call takes a reference of its own, so the caller owes one release per call, as the two
    // below show.
    EXPECT_EQ(image->getRefCount(), 2);
    // The image can be found by path but gets no id.
    EXPECT_EQ(manager->findById("res/icon"), nullptr);
    image->release();
    image->release();

    loader->breakPath("res/broken");
    // After a failed init nothing stays registered, so the broken image cannot be met again
    // through findByPath.
    EXPECT_EQ(manager->getImageByPath("res/broken"), nullptr);
    EXPECT_EQ(manager->findByPath("res/broken"), nullptr);
}

TEST_F(ResourceManagerTest, ManifestElementsThatAreNotUnderstoodAreSkipped) {
    // Element names match in any case: "resources", "RESOURCES" and "image" are all understood.
    // What is not understood is skipped by itself, and the entries after it are still read.
    storage.addFile("m.xml", R"(<r>
        <Junk id="x"/>
        <resources><Image id="NO_GROUP_ID" path="a"/></resources>
        <RESOURCES id="g">
          <Image path="no_id"/>
          <Movie id="M" path="m"/>
          <image id="LOWER" path="lower"/>
        </RESOURCES>
      </r>)");
    auto manager = makeManager();
    ASSERT_TRUE(manager->parseResourceFile("m.xml", nullptr));
    EXPECT_TRUE(manager->hasGroup("g"));
    EXPECT_NE(manager->findById("LOWER"), nullptr);
    EXPECT_EQ(manager->findById("M"), nullptr);
    // A group without an id is dropped along with everything inside it.
    EXPECT_EQ(manager->findById("NO_GROUP_ID"), nullptr);
    EXPECT_TRUE(env.logContains("WARNING: ResourceManager: skipping <Junk>"));
    EXPECT_TRUE(env.logContains("WARNING: ResourceManager: skipping a resource group without id"));
    EXPECT_TRUE(env.logContains("WARNING: ResourceManager: unknown resource kind <Movie>"));
    // The skipped entries are not counted as failures; LOWER is the one resource left to load.
    EXPECT_TRUE(manager->loadResourceGroup("g"));
    manager->unloadResourceGroup("g");
}

// Encrypted manifests are read from disk by path with ".bin" appended.
class ResourceManagerEncryptedTest : public ResourceManagerTest {
protected:
    void SetUp() override {
        // The base has to go first, as it installs the in-memory files that the plain manifests
        // come from.
        ResourceManagerTest::SetUp();
        ASSERT_TRUE(mTemp.made());
        dir = mTemp.path();
    }
    // Encrypts with the build's data key and returns the path without ".bin", the form in which
    // parseResourceFile expects it. Writing under a name that is already in use replaces the file.
    std::string writeEncrypted(const std::string& name, const std::string& text) {
        unsigned char* cipher = nullptr;
        size_t size = 0;
        // Allocates the cipher text and stores its size; the buffer belongs to the caller, hence
        // the delete[] below.
        Tesk::aesEncrypt(Tesk::getBuildDataKey(),
                         reinterpret_cast<const unsigned char*>(text.data()), text.size(), &cipher,
                         &size);
        std::string path = dir + "/" + name;
        // The unnamed stream is closed at the end of the statement, so the file is complete when
        // the function returns.
        std::ofstream(path + ".bin", std::ios::binary)
            .write(reinterpret_cast<const char*>(cipher), static_cast<std::streamsize>(size));
        delete[] cipher;
        return path;
    }

    TempDir mTemp{"resmgr"};
    std::string dir;
};

TEST_F(ResourceManagerEncryptedTest, SameManifestIsReadOnlyOnce) {
    std::string path = writeEncrypted("m.xml", kManifest);
    auto manager = makeManager();
    ASSERT_TRUE(manager->parseResourceFile(path, Tesk::getBuildDataKey()));
    manager->loadResourceGroup("menu");
    // With the file gone, the true below can only come from the manager remembering the path.
    std::remove((path + ".bin").c_str());
    // A second read would replace the group; the answer comes without reading.
    EXPECT_TRUE(manager->parseResourceFile(path, Tesk::getBuildDataKey()));
    // The group and its load are untouched by the second request.
    EXPECT_EQ(manager->getGroupLoadCount("menu"), 1);
    manager->unloadResourceGroup("menu");
}

TEST_F(ResourceManagerEncryptedTest, RegressionManifestThatFailsToParseIsNotRecorded) {
    // The text stops inside the Image element, so it decrypts properly but is not complete XML.
    std::string path = writeEncrypted("m.xml", "<r><Resources id=\"g\"><Image id=\"A\"");
    auto manager = makeManager();
    EXPECT_FALSE(manager->parseResourceFile(path, Tesk::getBuildDataKey()));
    EXPECT_TRUE(env.logContains("ERROR: could not parse"));
    // Nothing from the broken text is kept, not even the group whose opening tag was complete.
    EXPECT_FALSE(manager->hasGroup("g"));

    writeEncrypted("m.xml", kManifest);
    // The same path as before. Had the failed attempt been remembered as read, this would answer
    // true without parsing, and the group would be missing.
    EXPECT_TRUE(manager->parseResourceFile(path, Tesk::getBuildDataKey()));
    EXPECT_TRUE(manager->hasGroup("menu"));
}

// A decrypted text fills whole blocks; one whose last byte is a UTF-8 lead byte made TinyXML
// read past the buffer. The plain manifest through the file layer had the same fault.
TEST_F(ResourceManagerEncryptedTest, RegressionUtf8LeadByteAtTheEndOfAManifest) {
    // 3 bytes of byte order mark, 12 of text and the lead byte 0xE5 make 16. That lead byte
    // announces two more bytes, which are not there.
    const std::string cut = "\xEF\xBB\xBF<a b='xxxxxx\xE5"; // exactly one block
    // Guards the premise: with any other length the lead byte would not be the last byte of a full
    // block.
    ASSERT_EQ(cut.size(), Tesk::AES_BLOCK_BYTES);
    std::string path = writeEncrypted("cut.xml", cut);
    storage.addFile("cut.xml", cut);
    auto manager = makeManager();
    EXPECT_FALSE(manager->parseResourceFile(path, Tesk::getBuildDataKey()));
    // No key means the plain file of that name from the in-memory storage, so both ways of reading
    // meet the same text.
    EXPECT_FALSE(manager->parseResourceFile("cut.xml", nullptr));
    // One line for each way of reading; both have to end in a reported parse error.
    EXPECT_EQ(env.countLogLines("ERROR: could not parse"), 2) << env.logText();
}

TEST_F(ResourceManagerEncryptedTest, MissingOrWrongKeyManifestAnswersFalse) {
    auto manager = makeManager();
    EXPECT_FALSE(manager->parseResourceFile(dir + "/missing.xml", Tesk::getBuildDataKey()));
    std::string path = writeEncrypted("m.xml", kManifest);
    const unsigned char wrongKey[24] = {1, 2, 3};
    // A wrong key does not stop the file from being read, but what comes out is not a manifest,
    // and the answer is false.
    EXPECT_FALSE(manager->parseResourceFile(path, wrongKey));
    // The failed attempt leaves no trace, so the same path works with the right key.
    EXPECT_TRUE(manager->parseResourceFile(path, Tesk::getBuildDataKey()));
}

} // namespace
