// The platform's resource loader with the resource manager over an encrypted game folder that
// the data tool builds at test time: groups, shared files, language variants of images, sounds
// and string tables, and the loader's failure lines.
#include "engine/platform/LinuxResourceLoader.h"
#include "engine/core/DataKey.h"
#include "engine/core/Font.h"
#include "engine/core/PngDecoder.h"
#include "engine/core/ResourceManager.h"
#include "engine/platform/LinuxImage.h"
#include "engine/platform/LinuxSound.h"
#include "engine/platform/LinuxSoundPlayer.h"
#include "engine/platform/LinuxStorage.h"

#include "tests/support/FakeEnvironment.h"
#include "tests/support/PngWriter.h"
#include "tests/support/TempDir.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Tesk::LinuxImage;
using Tesk::LinuxResourceLoader;
using Tesk::LinuxSound;
using Tesk::ResourceManager;

namespace {

// The tests copy these recordings into the game data and also decode them directly from here, so a
// sound that went through the loader can be compared with its source.
const fs::path kSounds = fs::path(ZV_TEST_DATA_DIR) / "sounds";

// Missing parent folders are created first, because the stream would not. The stream is a
// temporary, so the file is flushed and closed by the end of the statement and a following copy or
// build step sees all of its bytes.
void writeText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// An opaque picture whose colours vary with the position; the size tells the variants apart.
void writePng(const fs::path& path, int width, int height) {
    fs::create_directories(path.parent_path());
    std::vector<uint32_t> rgba;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Packs one pixel with alpha 0xff in the low byte. The pixel at x = 7, y = 2 gets 259
            // % 256 = 3, then 22, then 9, which makes 0x031609ff.
            rgba.push_back(uint32_t(x * 37 % 256) << 24 | uint32_t(y * 11 % 256) << 16 |
                           uint32_t((x + y) % 256) << 8 | 0xffu);
        }
    }
    // A fatal assertion returns only from this helper. The failure is recorded, but the caller
    // goes on with its next statement.
    ASSERT_TRUE(PngWriter::writeRgba(path.string(), width, height, rgba));
}

// An id is asked for with its group's prefix in front, so LOGO becomes IMAGE_LOGO. Paths carry no
// language code and no extension, as the loader adds both. "common" writes its image folder as
// "./res/images" and "level" as "res/images", yet the sharing test expects one image object for
// both, so the leading "./" must not make two paths differ. No file is written for "missing" or
// "gone"; they are there to fail.
const char* const kResources = R"(<?xml version="1.0" encoding="UTF-8"?>
<ResourceManifest>
  <Resources id="common">
    <SetDefaults path="./res/images" idprefix="IMAGE_"/>
    <Image id="LOGO" path="logo"/>
    <Image id="FLAG" path="flag"/>
    <Image id="PLAIN" path="plain"/>
    <Image id="SHARED" path="shared"/>
    <Image id="DAMAGED_VARIANT" path="damaged"/>
    <SetDefaults path="res/sounds" idprefix="SOUND_"/>
    <Sound id="CLICK" path="click"/>
  </Resources>
  <Resources id="level">
    <SetDefaults path="res/images" idprefix="IMAGE_"/>
    <Image id="SHARED_TOO" path="shared"/>
    <Image id="MISSING" path="missing"/>
    <SetDefaults path="res/sounds" idprefix="SOUND_"/>
    <Sound id="GONE" path="gone"/>
  </Resources>
  <Resources id="fonts">
    <SetDefaults path="res/fonts" idprefix="FONT_"/>
    <Font id="SMALL" path="small"/>
  </Resources>
  <Resources id="music">
    <SetDefaults path="res/music" idprefix="SOUND_MUSIC_"/>
    <Sound id="THEME" path="theme"/>
    <Sound id="BROKEN" path="broken"/>
  </Resources>
  <Resources id="effects">
    <SetDefaults path="res/sounds" idprefix="SOUND_"/>
    <Sound id="CLACK" path="clack"/>
    <Sound id="BROKEN" path="broken"/>
  </Resources>
  <Resources id="brokenfonts">
    <SetDefaults path="res/fonts" idprefix="FONT_"/>
    <Font id="NO_DESCRIPTOR" path="nodescriptor"/>
  </Resources>
</ResourceManifest>
)";

// Each test gets a freshly built and encrypted game folder, with the process standing inside it,
// since the resource paths are relative. The languages are left to makeManager, so a test can go
// through several language pairs over the same folder.
class LinuxResourceLoaderTest : public ::testing::Test {
protected:
    // The order matters: the data is written before the tool reads it, the tool's result is
    // checked before the directory changes, and audio is up before the player is made. A fatal
    // failure here skips the test body, but TearDown still runs.
    void SetUp() override {
#ifndef ZVDATA_PATH
        FAIL() << "the data tool is not part of this build";
#else
        ASSERT_TRUE(mTemp.made());
        root = mTemp.path();
        fs::path plain = root / "data";
        game = root / "game";
        makePlainData(plain);
        std::string command = std::string(ZVDATA_PATH) + " build " + plain.string() + " " +
                              game.string() + " >/dev/null";
        // Zero means that the shell ran and the tool reported success; on any other result the
        // command line is printed, so that it can be repeated by hand.
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        // Both checks together prove that the manifest exists in its encrypted form alone, so a
        // later successful parse cannot have come from a plain copy.
        ASSERT_TRUE(fs::exists(game / "properties" / "resources.xml.bin"));
        ASSERT_FALSE(fs::exists(game / "properties" / "resources.xml"));
        // Stored before the change of directory, because TearDown takes a non-empty value as the
        // sign that there is a directory to go back to.
        previousDir = fs::current_path();
        fs::current_path(game);

        env.setStorage(&storage);
        Tesk::Environment::installXmlFileHooks();
        // SDL reads the driver name when the audio subsystem starts, so this has to come before
        // the next line. The dummy driver lets the tests run on machines without sound hardware.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0);
        player = std::make_unique<Tesk::LinuxSoundPlayer>(8, 512);
        env.setSoundPlayer(player.get());
#endif
    }

    // Takes things down in the reverse order of their making: the manager was given a raw pointer
    // to the loader, so it goes first, and the audio subsystem outlasts the player.
    void TearDown() override {
        manager.reset();
        loader.reset();
        player.reset();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        // Empty when SetUp stopped early. Otherwise the process must leave the game folder here,
        // before the fixture's members, the temporary folder among them, are destroyed.
        if (!previousDir.empty()) {
            fs::current_path(previousDir);
        }
    }

    // Lays out the unencrypted input of the data tool. The variants of a resource differ in
    // something a test can measure, such as a width, a sample length or a text, so the result
    // shows which file won.
    static void makePlainData(const fs::path& plain) {
        writeText(plain / "properties" / "resources.xml", kResources);
        // HELLO has both "de" and "en", BYE has no "de", and ONLY_TEXT has no language attribute
        // at all. Under "de" then "en" they therefore give "hallo", "bye!" from the second
        // language, and the plain "just text".
        writeText(plain / "properties" / "text.xml",
                  R"(<?xml version="1.0" encoding="UTF-8"?>
<strings>
  <string id="HELLO" text="hello" en="hello!" de="hallo"/>
  <string id="BYE" text="bye" fr="salut" en="bye!"/>
  <string id="ONLY_TEXT" text="just text"/>
  <string id="NAME" text="common name"/>
</strings>
)");
        // A second table whose string is looked up through the same getString. RUDE has neither
        // "fr" nor "en", so that language pair has to end at "darn".
        writeText(plain / "properties" / "profanity.xml",
                  R"(<strings><string id="RUDE" text="darn" de="Mist"/></strings>)");
        // Here the language is in the file name and not in an attribute. NAME is also in text.xml,
        // so this entry must win over "common name" when the language is "de".
        writeText(plain / "properties" / "text.de.xml",
                  R"(<strings><string id="NAME" text="deutscher Name"/></strings>)");
        writeText(plain / "properties" / "text.fr.xml",
                  R"(<strings><string id="NAME" text="nom"/></strings>)");

        fs::path images = plain / "res" / "images";
        // The width names the winner: 20 for "de", 30 for "en" and 10 for the file without a
        // language.
        writePng(images / "logo.de.png", 20, 10);
        writePng(images / "logo.en.png", 30, 10);
        writePng(images / "logo.png", 10, 10);
        // There is no "de" flag, so "de" with "en" as second choice must give width 30, while "fr"
        // alone must give 10.
        writePng(images / "flag.en.png", 30, 12);
        writePng(images / "flag.png", 10, 12);
        writePng(images / "plain.png", 100, 30);
        writePng(images / "shared.png", 8, 8);
        // The first eight bytes are a correct PNG signature, so a look at the signature is not
        // enough to refuse the file; it takes an attempt to decode it.
        writeText(images / "damaged.de.png", "\x89PNG\r\n\x1a\nnot really a png");
        writePng(images / "damaged.png", 5, 5);

        fs::path sounds = plain / "res" / "sounds";
        fs::create_directories(sounds);
        // The two click files come from different recordings, so the length of the decoded samples
        // tells which one was loaded. There is no "de" click.
        fs::copy_file(kSounds / "short.ogg", sounds / "click.en.ogg");
        fs::copy_file(kSounds / "begin.ogg", sounds / "click.ogg");
        // Lacks the "OggS" mark at the start, so it can be refused while the group loads, and
        // clack.ogg is the next candidate.
        writeText(sounds / "clack.de.ogg", "RIFF, not an Ogg stream");
        fs::copy_file(kSounds / "short.ogg", sounds / "clack.ogg");
        // Has the mark that clack.de.ogg lacks, so it gets through loading and fails only when it
        // is decoded.
        writeText(sounds / "broken.ogg", std::string("OggS") + std::string(200, 'x'));
        fs::create_directories(plain / "res" / "music");
        fs::copy_file(kSounds / "loop.ogg", plain / "res" / "music" / "theme.ogg");
        // An Ogg container header in front of nothing that decodes.
        writeText(plain / "res" / "music" / "broken.ogg",
                  std::string("OggS") + std::string(200, 'x'));

        fs::path fonts = plain / "res" / "fonts";
        writePng(fonts / "small.png", 22, 20);
        // Two characters, 10 and 12 wide and 20 high, lie side by side and fill the 22 by 20
        // picture exactly. The font test relies on these numbers.
        writeText(fonts / "small.txt", "Define CharList ('A', 'B')\n"
                                       "Define WidthList (10, 12)\n"
                                       "Define RectList ((0,0,10,20), (10,0,12,20))\n"
                                       "Define OffsetList ((0,0), (0,0))\n");
        // Has no .txt file beside it, which is what makes the group "brokenfonts" fail.
        writePng(fonts / "nodescriptor.png", 8, 8);
    }

    // May be called again within a test to change the languages. The old manager is destroyed
    // first, because it was built on the loader that the next assignment replaces. Image and sound
    // pointers taken from the old manager should not be used afterwards.
    void makeManager(const std::string& primary, const std::string& secondary) {
        manager.reset();
        loader = std::make_unique<LinuxResourceLoader>(primary, secondary);
        // The manager gets the same language pair as the loader. The loader picks file variants by
        // it, and the string tables have to follow the same preference.
        manager = std::make_unique<ResourceManager>(loader.get(), Tesk::getBuildDataKey(), primary,
                                                    secondary);
        env.setResourceManager(manager.get());
        // The plain name is passed although the folder holds only resources.xml.bin, so this also
        // checks that the encrypted file is found and opened with the key.
        ASSERT_TRUE(
            manager->parseResourceFile("properties/resources.xml", Tesk::getBuildDataKey()));
    }

    // Gives -1 for an unknown id. An unloaded image reports -1 as its own width too, so the two
    // cases look the same here.
    int widthOf(const std::string& id) {
        Tesk::Image* image = manager->getImage(id);
        return image == nullptr ? -1 : image->getWidth();
    }

    // Runs the main thread's player update until the condition holds; the limit only ends a
    // test that has gone wrong.
    bool updateUntil(const std::function<bool()>& condition) {
        // Counts only the sleeps, 30000 of 2 ms each, which is one minute at the least; the time
        // spent in update and in the condition comes on top.
        for (int waited = 0; waited < 60000; waited += 2) {
            player->update();
            if (condition()) {
                return true;
            }
            SDL_Delay(2);
        }
        // One last look after the final sleep, so that a condition which came true during it still
        // counts.
        return condition();
    }

    // Decodes a file directly with SDL_mixer and returns its size in bytes. SDL_mixer converts to
    // the format of the open device, so the mixer must be open already, and lengths compare only
    // within the same setup. The check for null does not end the test, as a fatal assertion cannot
    // be used in a function that returns a value; a failed load gives 0, and Mix_FreeChunk accepts
    // null.
    static Uint32 chunkLength(const fs::path& ogg) {
        Mix_Chunk* chunk = Mix_LoadWAV(ogg.c_str());
        EXPECT_NE(chunk, nullptr);
        Uint32 length = chunk != nullptr ? chunk->alen : 0;
        Mix_FreeChunk(chunk);
        return length;
    }

    FakeEnvironment env;
    Tesk::LinuxStorage storage;
    TempDir mTemp{"resources"};
    fs::path root;
    fs::path game;
    fs::path previousDir;
    std::unique_ptr<Tesk::LinuxSoundPlayer> player;
    // Declared before the manager, so that destruction in reverse order would also free the
    // manager before the loader it points to.
    std::unique_ptr<LinuxResourceLoader> loader;
    std::unique_ptr<ResourceManager> manager;
};

TEST_F(LinuxResourceLoaderTest, GroupsOfTheEncryptedFolderLoadAndUnloadAsWholes) {
    makeManager("de", "en");
    EXPECT_TRUE(manager->loadResourceGroup("common"));
    EXPECT_EQ(widthOf("IMAGE_PLAIN"), 100);
    auto* plain = dynamic_cast<LinuxImage*>(manager->getImage("IMAGE_PLAIN"));
    ASSERT_NE(plain, nullptr);
    // The texture is larger than the 100 by 30 picture: 128 wide, and 64 high although 32 would
    // hold the 30 rows.
    EXPECT_EQ(plain->getTextureWidth(), 128);
    EXPECT_EQ(plain->getTextureHeight(), 64);
    Tesk::Sound* click = manager->getSound("SOUND_CLICK");
    ASSERT_NE(click, nullptr);
    // The start comes before the check, because an effect may have no chunk until it is first
    // played.
    player->play(click, false, 1.0f);
    EXPECT_NE(static_cast<LinuxSound*>(click)->getChunk(), nullptr);

    manager->unloadResourceGroup("common");
    // Unloading empties the image and the sound but leaves the objects alive, which is why the
    // pointers taken earlier may still be used while the manager exists.
    EXPECT_FALSE(plain->isLoaded());
    EXPECT_EQ(plain->getWidth(), -1);
    EXPECT_EQ(static_cast<LinuxSound*>(click)->getChunk(), nullptr);
}

// Music is not decoded while its group loads. The first start hands it to the decoder's
// worker; the start waits (and counts as playing) until the main thread's update finds the
// samples, which are the very chunk SDL_mixer would have made of the file.
TEST_F(LinuxResourceLoaderTest, MusicIsDecodedInTheBackgroundAndStartsWhenItArrives) {
    makeManager("de", "en");
    ASSERT_TRUE(manager->loadResourceGroup("music"));
    auto* theme = dynamic_cast<LinuxSound*>(manager->getSound("SOUND_MUSIC_THEME"));
    ASSERT_NE(theme, nullptr);
    EXPECT_EQ(theme->getChunk(), nullptr);
    EXPECT_TRUE(theme->isDecodingDeferred());

    player->fadeIn(theme, true, 0.5f);
    EXPECT_TRUE(player->isPlaying(theme));
    EXPECT_TRUE(player->isWaitingToStart(theme));
    // Waiting counts as playing but holds no mixer channel yet, so code that needs a channel must
    // be ready for -1 here.
    EXPECT_EQ(player->getChannel(theme), -1);
    ASSERT_TRUE(updateUntil([&] { return !player->isWaitingToStart(theme); }));
    ASSERT_NE(theme->getChunk(), nullptr);
    EXPECT_GE(player->getChannel(theme), 0);
    EXPECT_TRUE(player->isPlaying(theme));
    Mix_Chunk* reference = Mix_LoadWAV((kSounds / "loop.ogg").c_str());
    ASSERT_NE(reference, nullptr);
    // The lengths have to match before the bytes are compared, or memcmp could read past the end
    // of the shorter buffer.
    ASSERT_EQ(theme->getChunk()->alen, reference->alen);
    EXPECT_EQ(std::memcmp(theme->getChunk()->abuf, reference->abuf, reference->alen), 0);
    Mix_FreeChunk(reference);

    manager->unloadResourceGroup("music");
    EXPECT_FALSE(player->isPlaying(theme));
    EXPECT_EQ(theme->getChunk(), nullptr);
    // Unloading also clears the deferred state, so the sound does not claim a decode that is still
    // to come.
    EXPECT_FALSE(theme->isDecodingDeferred());
}

// What is asked of a start that still waits acts on it: a stop, a fade-out or unloading the sound
// means it never sounds, a volume is the one it starts with; a prepared loop starts at once.
TEST_F(LinuxResourceLoaderTest, AWaitingMusicStartObeysStopFadeAndVolume) {
    makeManager("de", "en");
    ASSERT_TRUE(manager->loadResourceGroup("music"));
    auto* theme = dynamic_cast<LinuxSound*>(manager->getSound("SOUND_MUSIC_THEME"));
    ASSERT_NE(theme, nullptr);
    // "sounds" tells whether the start must survive the action. "unloads" marks the case after
    // which no samples can be collected, so it is checked apart from the others.
    struct Case {
        const char* name;
        std::function<void()> act;
        bool sounds;
        bool unloads = false;
    };
    const std::vector<Case> cases = {
        {"stop", [&] { player->stop(theme); }, false},
        {"fade-out", [&] { player->fadeOut(theme, 1.0f); }, false},
        {"stop all", [&] { player->stopAll(); }, false},
        {"unload", [&] { manager->unloadResourceGroup("music"); }, false, true},
        {"volume", [&] { player->setVolume(theme, 0.25f); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Throws away the samples of the previous case. With them still there, play would start at
        // once and there would be no waiting start to act on.
        manager->unloadResourceGroup("music");
        ASSERT_TRUE(manager->loadResourceGroup("music"));
        player->play(theme, true, 1.0f);
        ASSERT_TRUE(player->isWaitingToStart(theme));
        c.act();
        EXPECT_EQ(player->isPlaying(theme), c.sounds);
        if (c.unloads) {
            // The abandoned decode leaves no start behind that would fire without samples.
            player->update();
            EXPECT_FALSE(player->isPlaying(theme));
            EXPECT_FALSE(env.logContains("which is not loaded")) << env.logText();
            continue;
        }
        // Runs for cancelled starts as well: only when the samples are there does a silent channel
        // prove that the start was dropped and not merely late.
        ASSERT_TRUE(updateUntil([&] {
            player->prepare(theme); // collects the samples also when no start waits for them
            return theme->getChunk() != nullptr;
        }));
        // One more update with the samples at hand gives a start that was left over its chance to
        // take a channel. After a stop or a fade-out the channel must still be -1.
        player->update();
        EXPECT_EQ(player->getChannel(theme) >= 0, c.sounds);
        if (c.sounds) {
            // The start asked for 1.0, so 0.25 shows that the volume set during the wait replaced
            // it.
            EXPECT_FLOAT_EQ(player->getChannelVolume(player->getChannel(theme)), 0.25f);
        }
        player->stopAll();
    }

    manager->unloadResourceGroup("music");
    ASSERT_TRUE(manager->loadResourceGroup("music"));
    // No start is pending here: the first call asks for the decode, and the calls in the loop
    // collect its result. The play that follows must have its channel on return, without an
    // update.
    player->prepare(theme);
    ASSERT_TRUE(updateUntil([&] {
        player->prepare(theme);
        return theme->getChunk() != nullptr;
    }));
    player->play(theme, true, 1.0f);
    EXPECT_FALSE(player->isWaitingToStart(theme));
    EXPECT_GE(player->getChannel(theme), 0);
}

// A music file that has an Ogg header but does not decode: one warning when its decode ends,
// and the sound stays silent; nothing plays and nothing waits.
TEST_F(LinuxResourceLoaderTest, MusicThatDoesNotDecodeWarnsOnceAndStaysSilent) {
    makeManager("de", "en");
    ASSERT_TRUE(manager->loadResourceGroup("music"));
    auto* broken = dynamic_cast<LinuxSound*>(manager->getSound("SOUND_MUSIC_BROKEN"));
    ASSERT_NE(broken, nullptr);
    // Loading accepted the file by its header, so the damage is still unknown at this point.
    EXPECT_TRUE(broken->isDecodingDeferred());
    player->play(broken, true, 1.0f);
    // A failed decode must end the wait as well, or the sound would count as playing for ever.
    ASSERT_TRUE(updateUntil([&] { return !player->isWaitingToStart(broken); }));
    EXPECT_FALSE(player->isPlaying(broken));
    EXPECT_EQ(broken->getChunk(), nullptr);
    EXPECT_EQ(env.countLogLines("WARNING: decoding the sound file"), 1);
    // The second start must neither decode again nor warn again, hence the unchanged count of 1
    // below.
    player->play(broken, true, 1.0f);
    player->update();
    EXPECT_FALSE(player->isPlaying(broken));
    EXPECT_EQ(env.countLogLines("WARNING: decoding the sound file"), 1);
}

// A music file emptied after its load found the Ogg header handed the decoder no data at all
// (UBSan: a null pointer to memcpy): it now warns once like any file that does not decode.
TEST_F(LinuxResourceLoaderTest, RegressionMusicEmptiedBeforeItsFirstPlayFailsCleanly) {
    makeManager("de", "en");
    ASSERT_TRUE(manager->loadResourceGroup("music"));
    auto* theme = dynamic_cast<LinuxSound*>(manager->getSound("SOUND_MUSIC_THEME"));
    ASSERT_NE(theme, nullptr);
    ASSERT_TRUE(theme->isDecodingDeferred());
    // Emptied between loading, which has already accepted the header, and the first play, which
    // hands the file to the decoder. The order of these steps is the whole point of the test.
    fs::resize_file(game / "res" / "music" / "theme.ogg", 0);
    player->play(theme, true, 1.0f);
    ASSERT_TRUE(updateUntil([&] { return !player->isWaitingToStart(theme); }));
    EXPECT_FALSE(player->isPlaying(theme));
    EXPECT_EQ(theme->getChunk(), nullptr);
    EXPECT_EQ(env.countLogLines("WARNING: decoding the sound file"), 1);
    EXPECT_TRUE(env.logContains("theme.ogg failed: the file is empty")) << env.logText();
}

// Effects load on the game's loading thread, which only finds their files: the effects decoder
// decodes them. A start right after loading sounds at once, with the very samples SDL_mixer
// makes of the file; a variant that is no Ogg stream gives way to the next one; a file that
// does not decode warns once and stays silent, and no start is left waiting for it.
TEST_F(LinuxResourceLoaderTest, EffectsAreDecodedOffTheLoadingThreadAndStartAtOnce) {
    makeManager("de", "en");
    bool loaded = false;
    // The result is kept in a variable and checked after the join, so the fatal assertion runs on
    // the test's own thread, where it can end the test.
    std::thread loading([&] { loaded = manager->loadResourceGroup("effects"); });
    loading.join();
    ASSERT_TRUE(loaded);
    // The warning is already there before any play, since the refused variant was found out while
    // the group loaded.
    EXPECT_EQ(env.countLogLines("WARNING: bad sound file \"res/sounds/clack.de.ogg\""), 1);
    auto* clack = dynamic_cast<LinuxSound*>(manager->getSound("SOUND_CLACK"));
    auto* broken = dynamic_cast<LinuxSound*>(manager->getSound("SOUND_BROKEN"));
    ASSERT_NE(clack, nullptr);
    ASSERT_NE(broken, nullptr);
    EXPECT_TRUE(clack->isBackgroundEffect());
    EXPECT_EQ(clack->getChunk(), nullptr);

    player->play(clack, false, 0.5f);
    // No update has run since play, so the call itself must have obtained the samples and a
    // channel.
    EXPECT_FALSE(player->isWaitingToStart(clack));
    ASSERT_GE(player->getChannel(clack), 0);
    EXPECT_FLOAT_EQ(player->getChannelVolume(player->getChannel(clack)), 0.5f);
    Mix_Chunk* reference = Mix_LoadWAV((kSounds / "short.ogg").c_str());
    ASSERT_NE(reference, nullptr);
    ASSERT_NE(clack->getChunk(), nullptr);
    ASSERT_EQ(clack->getChunk()->alen, reference->alen);
    EXPECT_EQ(std::memcmp(clack->getChunk()->abuf, reference->abuf, reference->alen), 0);
    Mix_FreeChunk(reference);

    // The second attempt checks that the failure is remembered: it stays silent, and the count
    // below remains 1.
    for (int attempt = 0; attempt < 2; ++attempt) {
        player->play(broken, false, 1.0f);
        player->update();
        EXPECT_FALSE(player->isPlaying(broken));
        EXPECT_FALSE(player->isWaitingToStart(broken));
        EXPECT_EQ(broken->getChunk(), nullptr);
    }
    EXPECT_EQ(env.countLogLines("WARNING: decoding the sound file res/sounds/broken.ogg"), 1);

    manager->unloadResourceGroup("effects");
    EXPECT_FALSE(player->isPlaying(clack));
    EXPECT_EQ(clack->getChunk(), nullptr);
    EXPECT_FALSE(clack->isBackgroundEffect());
}

// A group's pictures are decoded ahead on workers: each image gets the very pixels a direct
// decode of its winning file gives, and a group loaded inside another's load (here from an
// image's load, as a font's or a scene's would) still loads.
TEST_F(LinuxResourceLoaderTest, PicturesDecodedAheadEqualDirectDecodes) {
    makeManager("de", "en");
    ASSERT_TRUE(manager->loadResourceGroup("common"));
    // The files expected to win under "de" then "en": logo has a German variant, flag has only an
    // English one, plain has none, and the German variant of damaged does not decode.
    const struct {
        const char* id;
        const char* file;
    } cases[] = {{"IMAGE_LOGO", "res/images/logo.de.png"},
                 {"IMAGE_FLAG", "res/images/flag.en.png"},
                 {"IMAGE_PLAIN", "res/images/plain.png"},
                 {"IMAGE_DAMAGED_VARIANT", "res/images/damaged.png"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        auto* image = dynamic_cast<LinuxImage*>(manager->getImage(c.id));
        ASSERT_NE(image, nullptr);
        Tesk::PngDecoder::Picture direct;
        std::string error;
        ASSERT_EQ(Tesk::PngDecoder::decodeFile(c.file, direct, error), Tesk::PngDecoder::PNG_OK);
        EXPECT_EQ(image->getWidth(), direct.width);
        ASSERT_EQ(image->getTextureWidth(), direct.texWidth);
        ASSERT_EQ(image->getTextureHeight(), direct.texHeight);
        // The image fills its margin from the picture's edge; the picture's own rows compare.
        for (int y = 0; y < direct.height; ++y) {
            // Rows lie a texture width apart, with 4 bytes a pixel. For the plain picture, 100
            // wide in a texture of 128, row y starts at byte y * 512 and its first 400 bytes are
            // compared.
            const size_t row = size_t(y) * size_t(direct.texWidth) * 4;
            const size_t bytes = size_t(direct.width) * 4;
            EXPECT_EQ(std::memcmp(image->getPixels() + row, direct.pixels + row, bytes), 0);
        }
        // The direct decode leaves its pixel buffer to the caller, who frees it with std::free.
        std::free(direct.pixels);
    }
}

TEST_F(LinuxResourceLoaderTest, FileSharedByTwoGroupsIsLoadedOnceAndFreedWithTheLast) {
    makeManager("de", "en");
    manager->loadResourceGroup("common");
    // The result is not checked, because this group also names files that do not exist; the shared
    // image loads all the same.
    manager->loadResourceGroup("level");
    Tesk::Image* shared = manager->getImage("IMAGE_SHARED");
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(manager->getImage("IMAGE_SHARED_TOO"), shared);
    // One reference for each group. The count must follow the groups, or unloading the first would
    // take the image away from the second.
    EXPECT_EQ(shared->getRefCount(), 2);

    manager->unloadResourceGroup("common");
    EXPECT_TRUE(shared->isLoaded());
    EXPECT_EQ(shared->getWidth(), 8);
    manager->unloadResourceGroup("level");
    EXPECT_FALSE(shared->isLoaded());
}

TEST_F(LinuxResourceLoaderTest, LanguageVariantsArePreferredInOrder) {
    // The expected values follow from the files present. For "fr" then "en" nothing French exists,
    // so the English files win; with "fr" alone the files without a language are left. For the
    // click, short.ogg stands for the English variant and begin.ogg for the common one.
    struct Case {
        const char* primary;
        const char* secondary;
        int logoWidth;
        int flagWidth;
        Uint32 clickLength;
    } cases[] = {
        {"de", "en", 20, 30, chunkLength(kSounds / "short.ogg")},
        {"en", "de", 30, 30, chunkLength(kSounds / "short.ogg")},
        {"fr", "en", 30, 30, chunkLength(kSounds / "short.ogg")},
        {"fr", "", 10, 10, chunkLength(kSounds / "begin.ogg")},
        {"", "", 10, 10, chunkLength(kSounds / "begin.ogg")},
    };
    for (const Case& c : cases) {
        makeManager(c.primary, c.secondary);
        manager->loadResourceGroup("common");
        EXPECT_EQ(widthOf("IMAGE_LOGO"), c.logoWidth) << c.primary << "," << c.secondary;
        EXPECT_EQ(widthOf("IMAGE_FLAG"), c.flagWidth) << c.primary << "," << c.secondary;
        auto* click = static_cast<LinuxSound*>(manager->getSound("SOUND_CLICK"));
        player->play(click, false, 1.0f);
        ASSERT_NE(click->getChunk(), nullptr);
        EXPECT_EQ(click->getChunk()->alen, c.clickLength) << c.primary << "," << c.secondary;
        manager->unloadResourceGroup("common");
    }
}

TEST_F(LinuxResourceLoaderTest, DamagedVariantIsWarnedAboutOnceAndTheNextCandidateLoads) {
    makeManager("de", "en");
    EXPECT_TRUE(manager->loadResourceGroup("common"));
    // Width 5 belongs to damaged.png, so the load went on past the broken German file and the
    // group still counts as loaded.
    EXPECT_EQ(widthOf("IMAGE_DAMAGED_VARIANT"), 5);
    manager->unloadResourceGroup("common");
    // The second load meets the same broken file again, and the count of 1 shows that its warning
    // is not repeated.
    manager->loadResourceGroup("common");
    EXPECT_EQ(env.countLogLines("WARNING: bad image file \"res/images/damaged.de.png\""), 1);
    manager->unloadResourceGroup("common");
}

TEST_F(LinuxResourceLoaderTest, StringTablesApplyTheirLanguageAttributes) {
    // No group is loaded in this test: the strings are there as soon as makeManager has parsed the
    // manifest. An attribute of the first language wins, then one of the second, then "text". So
    // HELLO under "fr" then "en" gives "hello!".
    struct Case {
        const char* primary;
        const char* secondary;
        std::vector<std::pair<const char*, const char*>> texts;
    } cases[] = {
        {"de",
         "en",
         {{"HELLO", "hallo"},
          {"BYE", "bye!"},
          {"ONLY_TEXT", "just text"},
          {"NAME", "deutscher Name"},
          {"RUDE", "Mist"}}},
        {"fr", "en", {{"HELLO", "hello!"}, {"BYE", "salut"}, {"NAME", "nom"}, {"RUDE", "darn"}}},
        {"", "", {{"HELLO", "hello"}, {"BYE", "bye"}, {"NAME", "common name"}}},
    };
    for (const Case& c : cases) {
        makeManager(c.primary, c.secondary);
        for (const auto& text : c.texts) {
            ASSERT_TRUE(manager->hasString(text.first)) << c.primary << " " << text.first;
            EXPECT_STREQ(manager->getString(text.first).toUtf8(), text.second)
                << c.primary << " " << text.first;
        }
    }
}

TEST_F(LinuxResourceLoaderTest, CouldNotLoadIsLoggedOncePerPath) {
    makeManager("de", "en");
    EXPECT_FALSE(manager->loadResourceGroup("level"));
    // The group's other resources still load and count.
    EXPECT_NE(manager->getImage("IMAGE_SHARED_TOO"), nullptr);
    manager->unloadResourceGroup("level");
    EXPECT_FALSE(manager->loadResourceGroup("level"));
    manager->unloadResourceGroup("level");
    // The line names the path as the manifest gives it, without language or extension, however
    // many candidates were tried. The closing quote and line break in the pattern keep longer
    // paths from matching.
    EXPECT_EQ(env.countLogLines("could not load image \"res/images/missing\"\n"), 1);
    EXPECT_EQ(env.countLogLines("could not load sound \"res/sounds/gone\"\n"), 1);
    // Counts every such line, so the two above are the only ones that the two loads produced.
    EXPECT_EQ(env.countLogLines("could not load"), 2);
}

TEST_F(LinuxResourceLoaderTest, UnknownImageIdLogsTheWarning) {
    makeManager("de", "en");
    EXPECT_EQ(manager->getImage("IMAGE_NOT_THERE"), nullptr);
    EXPECT_EQ(env.countLogLines(
                  "[WARNING: ResourceManager::getImage] image with id IMAGE_NOT_THERE not found\n"),
              1);
}

TEST_F(LinuxResourceLoaderTest, FontsLoadWithTheirGroupAndAMissingDescriptorFailsCleanly) {
    makeManager("de", "en");
    EXPECT_TRUE(manager->loadResourceGroup("fonts"));
    Tesk::Font* font = manager->getFont("FONT_SMALL");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->getHeight(), 20);
    // The widths of the two characters add up, 10 + 12 = 22.
    EXPECT_EQ(font->getStringWidth("AB"), 22);
    manager->unloadResourceGroup("fonts");

    EXPECT_FALSE(manager->loadResourceGroup("brokenfonts"));
    EXPECT_TRUE(env.logContains("ERROR: "));
    // A group whose load failed is unloaded like any other.
    manager->unloadResourceGroup("brokenfonts");
}

TEST_F(LinuxResourceLoaderTest, ImageByPathServesTheWindowIcon) {
    makeManager("", "");
    Tesk::Image* icon = manager->getImageByPath("res/images/plain");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->getWidth(), 100);
    // getImageByPath goes without a resource id and its group, so the reference is given back here
    // by hand and not by unloading a group.
    icon->release();
    EXPECT_EQ(manager->getImageByPath("res/images/nothing"), nullptr);
}

TEST(LinuxResourceLoaderCandidatesTest, LanguageCodedFilesComeFirst) {
    // The last case shows that a language is used only in an accepted form: "../../etc" must not
    // get into a file path, and "EN" is not taken for "en". Both are dropped, which leaves the
    // common file.
    struct Case {
        const char* primary;
        const char* secondary;
        std::vector<std::string> files;
    } cases[] = {
        {"de", "en", {"p/x.de.png", "p/x.en.png", "p/x.png"}},
        {"de", "", {"p/x.de.png", "p/x.png"}},
        {"", "en", {"p/x.en.png", "p/x.png"}},
        {"", "", {"p/x.png"}},
        {"../../etc", "EN", {"p/x.png"}},
    };
    for (const Case& c : cases) {
        LinuxResourceLoader loader(c.primary, c.secondary);
        EXPECT_EQ(loader.candidates("p/x", ".png"), c.files) << c.primary << "," << c.secondary;
    }
}

TEST(LinuxResourceLoaderCandidatesTest, CreatesPlatformObjectsWithoutTouchingFiles) {
    LinuxResourceLoader loader("de", "en");
    // The create calls return raw pointers that the caller owns. They succeed for a path without
    // files, since nothing is read before the object is loaded.
    std::unique_ptr<Tesk::Image> image(loader.createImage("no/such/file"));
    std::unique_ptr<Tesk::Sound> sound(loader.createSound("no/such/file"));
    EXPECT_NE(dynamic_cast<LinuxImage*>(image.get()), nullptr);
    EXPECT_NE(dynamic_cast<LinuxSound*>(sound.get()), nullptr);
    EXPECT_EQ(image->getPath(), "no/such/file");
    EXPECT_FALSE(image->isLoaded());
}

// With the mixer open but no sound player (so no decoders), SDL_mixer decodes a sound file
// itself with libvorbisfile, which loses memory on a second stream it finds by seeking: the
// file gets the decoders' one-stream check first.
TEST(LinuxResourceLoaderMixerTest, RegressionWithoutThePlayerOnlyOneStreamReachesTheMixer) {
    FakeEnvironment env;
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    // Opened by hand, because no sound player is made in this test and SDL_mixer needs an open
    // device to decode into.
    ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 512), 0) << Mix_GetError();
    TempDir dir("mixer-sounds");
    const fs::path sounds = fs::path(dir.path()) / "res/sounds";
    fs::create_directories(sounds);
    fs::copy_file(kSounds / "short.ogg", sounds / "plain.ogg");
    // Copied under a name ending in .ogg, as the loader appends that extension to the path it is
    // given.
    fs::copy_file(fs::path(ZV_TEST_DATA_DIR) / "../fuzz/regressions/sound" /
                      "second_stream_hidden_in_a_page_body_leaks_in_libvorbisfile",
                  sounds / "hidden.ogg");
    // Without languages there is one candidate for each sound, so a refused file has no other
    // variant to fall back on.
    LinuxResourceLoader loader("", "");
    for (const char* name : {"plain", "hidden"}) {
        SCOPED_TRACE(name);
        std::unique_ptr<Tesk::Sound> sound(loader.createSound((sounds / name).string()));
        const bool plain = std::string(name) == "plain";
        // The plain file is the control: it must load in the same setup, which shows that the
        // other one is refused for its content.
        EXPECT_EQ(sound->init(true), plain);
        EXPECT_EQ(dynamic_cast<LinuxSound*>(sound.get())->getChunk() != nullptr, plain);
        // Destroyed inside the loop, so no chunk outlives the mixer that is closed at the end.
        sound->destroy(true);
    }
    EXPECT_EQ(env.countLogLines("WARNING: bad sound file \"" + (sounds / "hidden.ogg").string() +
                                "\": not one Ogg stream"),
              1)
        << env.logText();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

} // namespace
