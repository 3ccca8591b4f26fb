// Cut-scene files and the movie factory: counting, substitutions, unloading, damaged files.
#include "game/effects/MovieFactory.h"
#include "MovieTestKit.h"
#include "engine/core/Image.h"
#include "game/effects/ImageAnimation.h"
#include "game/effects/LabelGizmo.h"
#include "game/effects/Movie.h"

#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

namespace {

using namespace animtest;

class MovieFactoryTest : public ::testing::Test {
protected:
    void SetUp() override { MovieFactory::init(); }
    void TearDown() override {
        if (MovieFactory::exists()) {
            MovieFactory::destroy();
        }
    }
    MovieFactory* factory() { return MovieFactory::instance(); }
    int groupLoads(const std::string& name) {
        return world.resources->getGroupLoadCount("movie_" + name);
    }

    AnimTestWorld world;
};

TEST_F(MovieFactoryTest, CopiesAreCountedAndTheLastOneUnloads) {
    installMovie(world, "Intro", twoActorMovie("Intro", "HELLO"));
    std::unique_ptr<Movie> a(factory()->getMovie("Intro", nullptr));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(groupLoads("Intro"), 1);
    const int opens = world.storage.openCount();
    std::unique_ptr<Movie> b(factory()->getMovie("Intro", nullptr));
    EXPECT_EQ(factory()->getRefCount("Intro"), 2);
    EXPECT_EQ(a->getFile(), b->getFile()); // copies share the file, read once
    EXPECT_EQ(world.storage.openCount(), opens);
    a.reset();
    EXPECT_TRUE(factory()->isLoaded("Intro"));
    EXPECT_EQ(groupLoads("Intro"), 1);
    b.reset();
    EXPECT_FALSE(factory()->isLoaded("Intro"));
    EXPECT_EQ(groupLoads("Intro"), 0);
    // Asked again, it is loaded again.
    std::unique_ptr<Movie> c(factory()->getMovie("Intro", nullptr));
    EXPECT_EQ(groupLoads("Intro"), 1);
    EXPECT_GT(world.storage.openCount(), opens);
}

TEST_F(MovieFactoryTest, AReferenceKeepsTheMovieLoaded) {
    installMovie(world, "Intro", twoActorMovie("Intro", "HELLO"));
    std::unique_ptr<Movie> a(factory()->getMovie("Intro", nullptr));
    factory()->addRef("Intro");
    a.reset();
    EXPECT_TRUE(factory()->isLoaded("Intro"));
    factory()->removeRef("Intro");
    EXPECT_FALSE(factory()->isLoaded("Intro"));
    EXPECT_EQ(groupLoads("Intro"), 0);
    factory()->removeRef("Intro"); // no count: ignored
    factory()->removeRef("Unknown");
}

TEST_F(MovieFactoryTest, Chapter5EndAlsoLoadsTheCredits) {
    installMovie(world, "Chapter5End", twoActorMovie("Chapter5End", "END"));
    installMovie(world, "credits", twoActorMovie("credits", "THANKS"));
    std::unique_ptr<Movie> end(factory()->getMovie("Chapter5End", nullptr));
    ASSERT_NE(end, nullptr);
    EXPECT_TRUE(factory()->isLoaded("credits"));
    EXPECT_EQ(factory()->getRefCount("credits"), 1);
    EXPECT_EQ(factory()->getLiveCopyCount(), 2);
    end.reset();
    EXPECT_TRUE(factory()->isLoaded("credits"));
    world.env.clearLog();
    MovieFactory::destroy();
    EXPECT_TRUE(world.env.logContains("----- destroying movie factory: -----"));
    EXPECT_TRUE(world.env.logContains("       releasing movie 'credits' refcount=1"));
    EXPECT_EQ(groupLoads("credits"), 0);
}

TEST_F(MovieFactoryTest, LengthIsTheLongestActor) {
    installMovie(world, "Intro", twoActorMovie("Intro", "HELLO"));
    installMovie(world, "Empty", "<movie/>");
    std::unique_ptr<Movie> intro(factory()->getMovie("Intro", nullptr));
    EXPECT_FLOAT_EQ(intro->getLength(), 4.0f);
    std::unique_ptr<Movie> empty(factory()->getMovie("Empty", nullptr));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getLength(), -1.0f);
    EXPECT_EQ(empty->getActorCount(), 0);
}

TEST_F(MovieFactoryTest, TextVariablesComeFromTheCallerElseTheStringTables) {
    world.storage.addFile("properties/text.xml",
                          "<strings><string id='SEASON_TEXT' text='WINTER'/></strings>");
    world.reloadResources();
    installMovie(world, "Sub", twoActorMovie("Sub", "$LEVEL_NAME"));
    installMovie(world, "Table", twoActorMovie("Table", "$SEASON_TEXT"));
    MovieSubstitutions subs{{"LEVEL_NAME", "HILL"}};
    auto text = [](Movie* m) {
        return std::string(m->getActor(1)->getLabel()->getText().toUtf8());
    };
    std::unique_ptr<Movie> given(factory()->getMovie("Sub", &subs));
    EXPECT_EQ(text(given.get()), "HILL");
    std::unique_ptr<Movie> unsubstituted(factory()->getMovie("Sub", nullptr));
    EXPECT_EQ(text(unsubstituted.get()), "$LEVEL_NAME");
    std::unique_ptr<Movie> table(factory()->getMovie("Table", &subs));
    EXPECT_EQ(text(table.get()), "WINTER");
}

TEST_F(MovieFactoryTest, ImageVariablesNeedASubstitution) {
    installMovie(world, "Icon",
                 "<movie><actor type='image' image='$ISLAND_ICON'>"
                 "<track type='scale'><key time='0'/></track></actor></movie>");
    MovieSubstitutions subs{{"ISLAND_ICON", "IMAGE_Icon_A"}};
    std::unique_ptr<Movie> given(factory()->getMovie("Icon", &subs));
    ASSERT_NE(given->getActor(0)->getImage(), nullptr);
    EXPECT_EQ(given->getActor(0)->getImage()->getPath(), "res/movie/Icon/a");
    given->getActor(0)->draw(&world.graphics, 0.0f, 1.0f, 0.0f, 0.0f);
    EXPECT_EQ(world.graphics.count("drawImage"), 1);

    world.graphics.clear();
    const MovieSubstitutions other{{"LEVEL_NAME", "X"}};
    for (const MovieSubstitutions* s : {static_cast<const MovieSubstitutions*>(nullptr), &other}) {
        std::unique_ptr<Movie> missing(factory()->getMovie("Icon", s));
        EXPECT_EQ(missing->getActor(0)->getImage(), nullptr);
        missing->getActor(0)->draw(&world.graphics, 0.0f, 1.0f, 0.0f, 0.0f);
        missing->getActor(0)->draw(&world.graphics, 0.1f, 1.0f, 0.0f, 0.0f);
    }
    EXPECT_EQ(world.graphics.calls().size(), 0u);
    EXPECT_EQ(world.env.countLogLines("WARNING: Actor: image \"$ISLAND_ICON\" missing"), 2);
}

TEST_F(MovieFactoryTest, WideActorsAreFittedBeforeTheirAnimation) {
    installMovie(world, "Fit",
                 "<movie>"
                 "<actor type='image' image='IMAGE_Fit_WIDE' maxwidth='200'>"
                 "<track type='translate'><key time='0' x='10' y='0'/></track></actor>"
                 "<actor type='image' image='IMAGE_Fit_NARROW' maxwidth='200'>"
                 "<track type='translate'><key time='0' x='10' y='0'/></track></actor>"
                 "</movie>");
    std::unique_ptr<Movie> movie(factory()->getMovie("Fit", nullptr));
    for (int i = 0; i < 2; ++i) {
        world.graphics.clear();
        movie->getActor(i)->draw(&world.graphics, 0.0f, 2.0f, 100.0f, 50.0f);
        ASSERT_EQ(world.graphics.count("drawImage"), 1);
        std::vector<std::string> expected;
        if (i == 0) {
            expected.push_back("preScale(0.5, 0.5)");
        }
        expected.insert(expected.end(),
                        {"preTranslate(10, 0)", "preScale(2, 2)", "preTranslate(100, 50)"});
        std::vector<std::string> pre;
        for (const std::string& t : world.graphics.texts()) {
            if (t.compare(0, 3, "pre") == 0) {
                pre.push_back(t);
            }
        }
        EXPECT_EQ(pre, expected) << "actor " << i;
    }
}

TEST_F(MovieFactoryTest, AnActorFadedOutDrawsNothing) {
    installMovie(world, "Intro", twoActorMovie("Intro", "HELLO"));
    std::unique_ptr<Movie> movie(factory()->getMovie("Intro", nullptr));
    movie->getActor(0)->draw(&world.graphics, 0.0f, 1.0f, 0.0f, 0.0f);
    EXPECT_EQ(world.graphics.calls().size(), 0u);
    movie->getActor(0)->draw(&world.graphics, 1.25f, 1.0f, 0.0f, 0.0f);
    ASSERT_EQ(world.graphics.count("drawImage"), 1);
    EXPECT_EQ(world.graphics.named("drawImage")[0]->color, 0x7FFFFFFFu);
    EXPECT_FALSE(world.graphics.isColorizationEnabled());
}

TEST_F(MovieFactoryTest, MissingAndDamagedMoviesUnloadOnlyWhatTheyLoaded) {
    // No file, but a manifest: the group loaded for it is unloaded again.
    world.storage.addFile("res/movie/Ghost/Ghost.resrc", movieManifest("Ghost"));
    world.addFont("res/movie/Ghost/font");
    EXPECT_EQ(factory()->getMovie("Ghost", nullptr), nullptr);
    EXPECT_EQ(groupLoads("Ghost"), 0);
    EXPECT_FALSE(world.env.logContains("ERROR"));

    // Neither file nor manifest: nothing to unload, no warning about a group never loaded.
    EXPECT_EQ(factory()->getMovie("Nothing", nullptr), nullptr);
    EXPECT_FALSE(world.env.logContains("no resource group"));

    installMovie(world, "Broken", twoActorMovie("Broken", "X"));
    std::string bytes = world.storage.fileBytes("res/movie/Broken/Broken.movie" +
                                                std::string(AnimationRecord::nativeSuffix()));
    bytes[4] = 9; // more actors than there are
    world.storage.addFile(
        "res/movie/Broken/Broken.movie" + std::string(AnimationRecord::nativeSuffix()), bytes);
    EXPECT_EQ(factory()->getMovie("Broken", nullptr), nullptr);
    EXPECT_TRUE(world.env.logContains("ERROR: MovieFactory: bad movie res/movie/Broken/"));
    EXPECT_EQ(groupLoads("Broken"), 0);

    // Without its manifest the movie still plays, its image and font missing.
    installMovie(world, "Bare", twoActorMovie("Bare", "X"), false);
    std::unique_ptr<Movie> bare(factory()->getMovie("Bare", nullptr));
    ASSERT_NE(bare, nullptr);
    for (int i = 0; i < 2; ++i) {
        bare->getActor(i)->draw(&world.graphics, 3.0f, 1.0f, 0.0f, 0.0f);
    }
    EXPECT_EQ(world.graphics.calls().size(), 0u);
    EXPECT_TRUE(world.env.logContains("WARNING: Actor: no font \"FONT_Bare\""));
    bare.reset();
    EXPECT_FALSE(world.env.logContains("no resource group \"movie_Bare\""));
}

// --- damaged files, both forms ---

const char* const kMovieSource =
    "<movie><actor type='image' image='IMAGE_A' maxwidth='20'><track type='alpha'>"
    "<key time='0' alpha='0'/><key time='1' alpha='255'/></track></actor>"
    "<actor type='text' font='FONT_A' text='$NAME' wrap='100' align='2'><track type='translate'>"
    "<key time='0' x='1' y='2'/><key time='2' x='3' y='4'/></track>"
    "<track type='sound'><key time='1' sound='SOUND_A'/></track></actor></movie>";

std::shared_ptr<const MovieFile> parseMovie(const Bytes& b, int w, std::string* error = nullptr) {
    return MovieFile::parse(std::make_shared<const Bytes>(b), w, error);
}

struct MovieDamage {
    const char* name;
    std::function<void(Bytes&, int)> damage;
    const char* reason;
};

size_t movieField(int k, int w) { // 0 actors, 1 animation table, 2 strings
    return 8 + size_t(k) * w;
}

const MovieDamage kMovieDamage[] = {
    {"short header", [](Bytes& b, int w) { b.resize(MovieFile::headerSize(w) - 1); }, "shorter"},
    {"negative actor count", [](Bytes& b, int) { poke(b, 4, 0xffffffff, 4); }, "actor count"},
    {"huge actor count", [](Bytes& b, int) { poke(b, 4, 0x00ffffff, 4); }, "actor count"},
    {"more actors than the file holds", [](Bytes& b, int) { poke(b, 4, 200, 4); }, ""},
    {"actor records past the end",
     [](Bytes& b, int w) { poke(b, movieField(0, w), b.size() - 8, w); }, "outside the file"},
    {"animation table wraps around",
     [](Bytes& b, int w) { poke(b, movieField(1, w), ~uint64_t(3), w); }, "outside the file"},
    {"actor records inside the header", [](Bytes& b, int w) { poke(b, movieField(0, w), 4, w); },
     "inside the header"},
    {"animation table misaligned",
     [](Bytes& b, int w) { poke(b, movieField(1, w), peek(b, movieField(1, w), w) + 2, w); },
     "misaligned"},
    {"overlapping tables",
     [](Bytes& b, int w) { poke(b, movieField(1, w), peek(b, movieField(0, w), w), w); },
     "overlap"},
    {"string table missing", [](Bytes& b, int w) { poke(b, movieField(2, w), 0, w); }, "missing"},
    {"actor type 2", [](Bytes& b, int w) { poke(b, peek(b, movieField(0, w), w), 2, 4); },
     "neither image nor text"},
    {"image id outside the strings",
     [](Bytes& b, int w) { poke(b, peek(b, movieField(0, w), w) + 4, b.size(), 4); },
     "string outside"},
    {"negative text offset",
     [](Bytes& b, int w) { poke(b, peek(b, movieField(0, w), w) + 32 + 8, 0xfffffffe, 4); },
     "string outside"},
    {"unterminated string",
     [](Bytes& b, int w) {
         poke(b, movieField(2, w), b.size(), w);
         b.push_back('X');
     },
     "string outside"},
    {"wrap width not a number",
     [](Bytes& b, int w) {
         pokeFloat(b, peek(b, movieField(0, w), w) + 32 + 20,
                   std::numeric_limits<float>::quiet_NaN());
     },
     "width"},
    {"huge max width",
     [](Bytes& b, int w) { pokeFloat(b, peek(b, movieField(0, w), w) + 16, 3e38f); }, "width"},
    {"no animation", [](Bytes& b, int w) { poke(b, peek(b, movieField(1, w), w), 0, w); },
     "no animation"},
    {"animation past the end",
     [](Bytes& b, int w) { poke(b, peek(b, movieField(1, w), w), b.size() + 64, w); },
     "animation outside"},
    {"damaged animation record",
     [](Bytes& b, int w) { poke(b, peek(b, peek(b, movieField(1, w), w) + w, w) + 20, 0, 4); },
     "frame count"},
};

TEST(MovieFile, CompiledMoviesLoadInBothForms) {
    const CompiledForms& forms = compileSource(kMovieSource);
    ASSERT_TRUE(forms.ok);
    for (int w : {8, 4}) {
        std::string error;
        auto movie = parseMovie(forms.form(w), w, &error);
        ASSERT_TRUE(movie) << error;
        ASSERT_EQ(movie->getActorCount(), 2);
        const MovieFile::ActorRecord& image = movie->getActorRecord(0);
        const MovieFile::ActorRecord& text = movie->getActorRecord(1);
        EXPECT_EQ(image.type, 0);
        EXPECT_EQ(image.imageId, "IMAGE_A");
        EXPECT_EQ(image.maxWidth, 20.0f);
        EXPECT_EQ(text.type, 1);
        EXPECT_EQ(text.text, "$NAME");
        EXPECT_EQ(text.fontId, "FONT_A");
        EXPECT_EQ(text.wrapWidth, 100.0f);
        EXPECT_EQ(text.alignment, 2);
        EXPECT_TRUE(movie->getAnimation(0)->hasAlphaKeys());
        EXPECT_EQ(movie->getAnimation(1)->getTransformCount(), 1);
        AnimationRecord::Keyframe key;
        ASSERT_TRUE(movie->getAnimation(1)->getKey(AnimationRecord::TRACK_SOUND, 1, &key));
        EXPECT_STREQ(movie->getAnimation(1)->getSoundName(key), "SOUND_A");
        // The string table starts with the empty string.
        EXPECT_EQ(forms.form(w)[peek(forms.form(w), movieField(2, w), w)], 0);
    }
}

TEST(MovieFile, DamagedMoviesAreRefused) {
    const CompiledForms& forms = compileSource(kMovieSource);
    ASSERT_TRUE(forms.ok);
    for (int w : {8, 4}) {
        for (const MovieDamage& d : kMovieDamage) {
            SCOPED_TRACE(std::string(d.name) + (w == 8 ? " (64-bit form)" : " (i386 form)"));
            Bytes b = forms.form(w);
            d.damage(b, w);
            std::string error;
            EXPECT_FALSE(parseMovie(b, w, &error));
            EXPECT_NE(error.find(d.reason), std::string::npos) << error;
        }
        const Bytes& whole = forms.form(w);
        for (size_t size = 0; size < whole.size(); ++size) {
            EXPECT_FALSE(parseMovie(Bytes(whole.begin(), whole.begin() + size), w))
                << size << " of " << whole.size();
        }
    }
}

TEST_F(MovieFactoryTest, DamagedBytesNeverLeadPlayingAstray) {
    const CompiledForms& forms = compileSource(kMovieSource);
    ASSERT_TRUE(forms.ok);
    const int w = AnimationRecord::nativeOffsetWidth();
    const Bytes& whole = forms.form(w);
    const std::string path = "res/movie/M/M.movie" + std::string(AnimationRecord::nativeSuffix());
    int played = 0;
    for (size_t at = 0; at < whole.size(); ++at) {
        for (uint8_t value : {0x00, 0x80, 0xff}) {
            Bytes b = whole;
            b[at] = value;
            world.storage.addFile(path, std::string(b.begin(), b.end()));
            std::unique_ptr<Movie> movie(factory()->getMovie("M", nullptr));
            if (!movie) {
                continue;
            }
            ++played;
            for (int i = 0; i < movie->getActorCount(); ++i) {
                for (float t : {0.0f, 0.5f, 1.5f, 9.0f}) {
                    movie->getActor(i)->draw(&world.graphics, t, 1.0f, 0.0f, 0.0f);
                }
            }
        }
    }
    EXPECT_GT(played, 0);
    EXPECT_EQ(factory()->getLiveCopyCount(), 0);
}

} // namespace
