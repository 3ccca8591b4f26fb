// Cut-scene files and the movie factory: counting, substitutions, unloading, damaged files.
#include "game/effects/MovieFactory.h"
#include "MovieTestKit.h"
#include "engine/core/Image.h"
#include "game/effects/ImageAnimation.h"
#include "game/effects/LabelGizmo.h"
#include "game/effects/Movie.h"
#include "game/effects/MoviePlayer.h"

#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

namespace {

using namespace animtest;

// Checks the movie factory end to end, from a file put in the test storage through getMovie to
// drawing, and the binary parser beneath it on its own. The fixture's tests install a movie, ask
// the factory for copies, and then read its counts, the group load counts, the recorded graphics
// calls and the log. The MovieFile tests skip the factory and hand byte arrays straight to the
// parser, in a form with 8-byte offsets and one with 4-byte offsets. Log and graphics records
// build up within a test, so a test that counts only part of its calls clears them first.
class MovieFactoryTest : public ::testing::Test {
protected:
    void SetUp() override { MovieFactory::create(); }
    void TearDown() override {
        // Some tests destroy the factory themselves to look at what its shutdown logs, so it may
        // already be gone here.
        if (MovieFactory::exists()) {
            MovieFactory::destroy();
        }
    }
    MovieFactory* factory() { return MovieFactory::instance(); }
    // Each movie owns a resource group named "movie_" plus its name. The result is that group's
    // load count, so 0 means unloaded and 1 means loaded once, however many copies are alive.
    int groupLoads(const std::string& name) {
        return world.resources->getGroupLoadCount("movie_" + name);
    }

    // As a member it is built before SetUp and destroyed after TearDown, so the storage, resources
    // and log outlive the factory that uses them.
    AnimTestWorld world;
};

// The reference count follows the copies while the group is loaded once for all of them: two
// copies give a count of 2 but a group load count of 1. Deleting a copy is what gives its
// reference back; the test never calls removeRef.
TEST_F(MovieFactoryTest, CopiesAreCountedAndTheLastOneUnloads) {
    installMovie(world, "Intro", twoActorMovie("Intro", "HELLO"));
    std::unique_ptr<Movie> a(factory()->getMovie("Intro", nullptr));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(groupLoads("Intro"), 1);
    // Taken after the first load, so an unchanged count below proves that the second copy opened
    // no file, and a higher one at the end proves that the unloaded movie was read afresh.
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

// addRef holds a movie without a copy of it. The count goes 1 for the copy, 2 with addRef, 1 after
// the copy is deleted and 0 after removeRef, and only that last step unloads the group.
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

// Asking for this one movie makes a second live copy, of the credits, which the caller never
// receives. It stays when the caller's copy is deleted and is released when the factory is
// destroyed, so it must not be reported as a copy that outlives the factory.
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
    // Cleared so that the checks below see only what destroying the factory logs.
    world.env.clearLog();
    MovieFactory::destroy();
    EXPECT_TRUE(world.env.logContains("----- destroying movie factory: -----"));
    EXPECT_TRUE(world.env.logContains("       releasing movie 'credits' refcount=1"));
    EXPECT_FALSE(world.env.logContains("outlives"));
    EXPECT_EQ(groupLoads("credits"), 0);
}

// A movie without actors is valid and still loads. Its length is -1, which keeps it apart from a
// movie whose only keys are at time 0 and whose length is 0.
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
    // The string table was added after the world had been built, so the resources must be read
    // again before $SEASON_TEXT can be found.
    world.reloadResources();
    installMovie(world, "Sub", twoActorMovie("Sub", "$LEVEL_NAME"));
    installMovie(world, "Table", twoActorMovie("Table", "$SEASON_TEXT"));
    MovieSubstitutions subs{{"LEVEL_NAME", "HILL"}};
    // Actor 1 is the text actor of the two-actor movie; only such an actor has a label to read.
    auto text = [](Movie* m) {
        return std::string(m->getActor(1)->getLabel()->getText().toUtf8());
    };
    std::unique_ptr<Movie> given(factory()->getMovie("Sub", &subs));
    EXPECT_EQ(text(given.get()), "HILL");
    // With no substitutions and no such entry in the string table, the text stays as written,
    // dollar sign included. The next movie does get substitutions, but none for its variable, so
    // its text falls through to the table.
    std::unique_ptr<Movie> unsubstituted(factory()->getMovie("Sub", nullptr));
    EXPECT_EQ(text(unsubstituted.get()), "$LEVEL_NAME");
    std::unique_ptr<Movie> table(factory()->getMovie("Table", &subs));
    EXPECT_EQ(text(table.get()), "WINTER");
}

// An image variable is replaced by a resource id, which is then looked up like an id written in
// the file. Without a matching substitution the actor is still created, but it has no image and
// draws nothing.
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

    // Drops the drawImage recorded above, so that the empty call list after the loop speaks only
    // for the actors without an image.
    world.graphics.clear();
    const MovieSubstitutions other{{"LEVEL_NAME", "X"}};
    // Covers both ways a variable can stay open: no substitutions at all, and a map that lacks
    // this name.
    for (const MovieSubstitutions* s : {static_cast<const MovieSubstitutions*>(nullptr), &other}) {
        std::unique_ptr<Movie> missing(factory()->getMovie("Icon", s));
        EXPECT_EQ(missing->getActor(0)->getImage(), nullptr);
        missing->getActor(0)->draw(&world.graphics, 0.0f, 1.0f, 0.0f, 0.0f);
        // The second draw shows that the warning comes once for each copy and not once for each
        // frame: two copies drawn twice give 2 log lines, not 4.
        missing->getActor(0)->draw(&world.graphics, 0.1f, 1.0f, 0.0f, 0.0f);
    }
    EXPECT_EQ(world.graphics.calls().size(), 0u);
    EXPECT_EQ(world.env.countLogLines("WARNING: Actor: image \"$ISLAND_ICON\" missing"), 2);
}

// maxwidth shrinks an image that is too wide and leaves a narrower one alone, never enlarging it.
// The factor 0.5 is what a limit of 200 gives for an image 400 wide.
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
        // The expected order is the fit if there is one, then the actor's own translate by 10,
        // then the scale and position passed to draw. A change of order would put the image
        // elsewhere, so the whole sequence is compared and not just the presence of each call.
        std::vector<std::string> expected;
        if (i == 0) {
            expected.push_back("preScale(0.5, 0.5)");
        }
        expected.insert(expected.end(),
                        {"preTranslate(10, 0)", "preScale(2, 2)", "preTranslate(100, 50)"});
        std::vector<std::string> pre;
        // Keeps only the transform calls, since the recorder also notes others such as drawImage.
        for (const std::string& t : world.graphics.texts()) {
            if (t.compare(0, 3, "pre") == 0) {
                pre.push_back(t);
            }
        }
        EXPECT_EQ(pre, expected) << "actor " << i;
    }
}

// At alpha 0 the actor makes no graphics call at all, not even a transform. At 1.25 s the colour
// is white with alpha 0x7F, 127 of 255, so about half faded in. Colorization must be off again
// afterwards, or the tint would carry over to whatever is drawn next.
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
    // A movie file that does not exist is not logged as an error when its manifest is fine. This
    // check has to come before the next request, which does log one.
    EXPECT_FALSE(world.env.logContains("ERROR"));

    // Neither file nor manifest: nothing to unload, no warning about a group never loaded.
    EXPECT_EQ(factory()->getMovie("Nothing", nullptr), nullptr);
    EXPECT_FALSE(world.env.logContains("no resource group"));

    installMovie(world, "Broken", twoActorMovie("Broken", "X"));
    // The native suffix picks the compiled form that the factory reads on this platform; changing
    // the other form would leave the load untouched.
    std::string bytes = world.storage.fileBytes("res/movie/Broken/Broken.movie" +
                                                std::string(AnimationRecord::nativeSuffix()));
    // Offset 4 holds the actor count. The manifest is intact, so the group is already loaded when
    // the parser refuses the file, and the factory has to unload it again.
    bytes[4] = 9; // more actors than there are
    world.storage.addFile(
        "res/movie/Broken/Broken.movie" + std::string(AnimationRecord::nativeSuffix()), bytes);
    EXPECT_EQ(factory()->getMovie("Broken", nullptr), nullptr);
    EXPECT_TRUE(world.env.logContains("ERROR: MovieFactory: bad movie res/movie/Broken/"));
    EXPECT_EQ(groupLoads("Broken"), 0);

    // Belongs to the request for "Nothing" above; the log has not been cleared since.
    EXPECT_TRUE(world.env.logContains(
        "ERROR: MovieFactory: cannot read the manifest res/movie/Nothing/Nothing.resrc"));
}

// A cut-scene whose manifest could not be read, or declared another group, still loaded: its
// actors then named resources of no loaded group and reached the resource manager's assertions.
TEST_F(MovieFactoryTest, RegressionAMovieWithoutItsOwnGroupIsRefused) {
    // The cases are a manifest that is absent, one cut off before its closing tags, and one that
    // parses but declares a different group. For the last, the movie's image id does exist, just
    // not in the group named after the movie.
    const struct {
        const char* name;
        const char* manifest; // null: none
        const char* line;
    } cases[] = {
        {"Bare", nullptr, "cannot read the manifest res/movie/Bare/Bare.resrc"},
        {"Torn", "<m><Resources id='movie_Torn'>", "cannot read the manifest"},
        {"Other",
         "<m><Resources id='movie_Elsewhere'><Image id='IMAGE_Other_A' path='a'/>"
         "</Resources></m>",
         "the manifest res/movie/Other/Other.resrc does not declare the group movie_Other"},
    };
    for (const auto& c : cases) {
        world.env.clearLog();
        // The last argument leaves out the manifest that installMovie would otherwise write, so
        // that the loop can supply its own or none.
        installMovie(world, c.name, twoActorMovie(c.name, "X"), false);
        if (c.manifest != nullptr) {
            world.storage.addFile("res/movie/" + std::string(c.name) + "/" + c.name + ".resrc",
                                  c.manifest);
        }
        EXPECT_EQ(factory()->getMovie(c.name, nullptr), nullptr) << c.name;
        EXPECT_TRUE(world.env.logContains(std::string("ERROR: MovieFactory: ") + c.line)) << c.name;
        EXPECT_FALSE(factory()->isLoaded(c.name));
        EXPECT_EQ(groupLoads(c.name), 0);
    }
}

// The actors' ids come from the file: an image or sound declared in a group that is not loaded,
// or a font whose descriptor was refused, reached the resource manager's assertions (the font
// its height assertion, past getFont's refusal). Each such actor is skipped, with one WARNING.
TEST_F(MovieFactoryTest, RegressionActorsWhoseResourcesAreNotLoadedAreSkipped) {
    world.storage.addFile("res/other.xml",
                          "<m><Resources id='other'><Image id='IMAGE_ELSEWHERE' path='e'/>"
                          "<Font id='FONT_ELSEWHERE' path='ef'/><Sound id='SOUND_ELSEWHERE' "
                          "path='es'/></Resources></m>");
    world.addFont("ef");
    // Parsing makes the ids known but does not load their group. This is the state under test: the
    // ids can be found while nothing stands behind them.
    ASSERT_TRUE(world.resources->parseResourceFile("res/other.xml", nullptr));
    // Two keys 2 s apart keep the movie running through the draws below, so that the actors are
    // skipped for their resources and not because the movie is over.
    const std::string still = "<track type='scale'><key time='0'/><key time='2'/></track>";
    const std::string source =
        "<movie><actor type='image' image='IMAGE_ELSEWHERE'>" + still +
        "<track type='sound'><key time='0' sound='SOUND_ELSEWHERE'/></track></actor>"
        "<actor type='text' font='FONT_ELSEWHERE' text='A'>" +
        still + "</actor><actor type='text' font='FONT_Cast' text='B'>" + still +
        "</actor><actor type='text' font='IMAGE_Cast_A' text='C'>" + still + "</actor></movie>";
    installMovie(world, "Cast", source);
    // FONT_Cast: its descriptor is refused.
    world.storage.addFile("res/movie/Cast/font.txt", "LayerSetCharWidths Main (' ') (5);\n");
    MoviePlayer player("Cast", nullptr, false, false, false);
    player.tick();
    ASSERT_NE(player.getMovie(), nullptr);
    // The first draw only starts the clock, and a sound at time 0 comes due at the second. With a
    // single draw, the check that no sound played would prove nothing.
    for (float t : {0.0f, 0.5f, 1.0f}) {
        player.draw(&world.graphics, t, 1.0f, 0.0f, 0.0f);
    }
    EXPECT_EQ(world.graphics.count("drawImage"), 0);
    EXPECT_TRUE(world.sounds.played.empty());
    // One warning for each of the four actors despite three draws. The fourth names an image where
    // a font is expected, which counts as missing too. The sound's warning has the prefix of
    // MoviePlayer and so is not among the four.
    EXPECT_EQ(world.env.countLogLines("WARNING: Actor: "), 4);
    for (const char* id : {"IMAGE_ELSEWHERE", "FONT_ELSEWHERE", "FONT_Cast", "IMAGE_Cast_A"}) {
        EXPECT_EQ(world.env.countLogLines(std::string("\"") + id + "\" missing; not drawn"), 1)
            << id;
    }
    EXPECT_TRUE(world.env.logContains(
        "WARNING: MoviePlayer: sound \"SOUND_ELSEWHERE\" is not loaded; cue skipped"));
}

// The factory deleted the copies it had handed out: a player outliving it deleted its movie a
// second time, through a factory already gone.
TEST_F(MovieFactoryTest, RegressionACopyMayOutliveTheFactory) {
    installMovie(world, "Intro", twoActorMovie("Intro", "HELLO"));
    std::unique_ptr<Movie> kept = factory()->getMovie("Intro", nullptr);
    ASSERT_NE(kept, nullptr);
    MovieFactory::destroy();
    EXPECT_TRUE(world.env.logContains("movie 'Intro' outlives the factory (refcount=1)"));
    EXPECT_EQ(groupLoads("Intro"), 0);
    EXPECT_FLOAT_EQ(kept->getLength(), 4.0f); // its file and records are its own share
    // Deleting the copy now must not reach for the factory, as there is none to give the reference
    // back to.
    kept.reset();
}

// Names become paths: "../x" read a movie from outside the game folder.
TEST_F(MovieFactoryTest, RegressionUnsafeNamesAreRefusedBeforeAnyPath) {
    installMovie(world, "Intro", twoActorMovie("Intro", "HELLO"));
    const int opens = world.storage.openCount();
    // The names cover a path leading upwards at the start and in the middle, a leading dot, the
    // empty name, a backslash, a control character and a name of 65 characters.
    for (const std::string& name :
         {std::string("../movie/Intro"), std::string("Intro/../Intro"), std::string(".Intro"),
          std::string(""), std::string("a\\b"), std::string("In\ntro"), std::string(65, 'm')}) {
        world.env.clearLog();
        EXPECT_EQ(factory()->getMovie(name, nullptr), nullptr) << name;
        EXPECT_EQ(world.env.countLogLines("ERROR: MovieFactory: refused movie name"), 1) << name;
    }
    // An unchanged open count shows that the names were turned down before the storage was asked
    // for a movie or a manifest.
    EXPECT_EQ(world.storage.openCount(), opens);
    EXPECT_EQ(factory()->getLiveCopyCount(), 0);
}

// --- damaged files, both forms ---

const char* const kMovieSource =
    "<movie><actor type='image' image='IMAGE_A' maxwidth='20'><track type='alpha'>"
    "<key time='0' alpha='0'/><key time='1' alpha='255'/></track></actor>"
    "<actor type='text' font='FONT_A' text='$NAME' wrap='100' align='2'><track type='translate'>"
    "<key time='0' x='1' y='2'/><key time='2' x='3' y='4'/></track>"
    "<track type='sound'><key time='1' sound='SOUND_A'/></track></actor></movie>";

// Copies the bytes into a shared buffer that the parsed movie can hold on to, so callers may pass
// a temporary. w is the width of the offsets in the file, 8 or 4, and has to match the form the
// bytes were compiled in.
std::shared_ptr<const MovieFile> parseMovie(const Bytes& b, int w, std::string* error = nullptr) {
    return MovieFile::parse(std::make_shared<const Bytes>(b), w, error);
}

// One way to spoil a valid file. The function gets the bytes and their offset width and changes
// them in place.
struct MovieDamage {
    const char* name;
    std::function<void(Bytes&, int)> damage;
    // A part of the expected error text. An empty one matches any message, for damage that more
    // than one check may catch first.
    const char* reason;
};

// The three offsets follow 8 bytes of fixed fields, so the string table's offset lies at 8 + 2 x 8
// = 24 in the 8-byte form and at 8 + 2 x 4 = 16 in the other.
size_t movieField(int k, int w) { // 0 actors, 1 animation table, 2 strings
    return 8 + size_t(k) * w;
}

// Each entry starts from the same valid movie. Actor records are 32 bytes, so "+ 32" steps from
// the image actor to the text actor; within a record the type is at 0, the image id at 4, the text
// at 8, the maximum width at 16 and the wrap width at 20. The wrap-around entry picks an offset
// whose end overflows: with 8-byte offsets, two table entries take 16 bytes, and 2^64 - 4 + 16
// comes out as 12, which a check on the end alone would accept.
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
         // The size is read before the byte is added, so the table starts exactly at the 'X', the
         // last byte of the file, with no terminating zero after it.
         poke(b, movieField(2, w), b.size(), w);
         b.push_back('X');
     },
     "string outside"},
    {"string longer than the limit",
     [](Bytes& b, int w) {
         poke(b, movieField(2, w), b.size(), w);
         // Read from the start of the table, this string is one byte over the limit, yet its
         // terminator lies inside the file. Looking for the terminator alone would let it through.
         b.insert(b.end(), MovieFile::MAX_STRING_BYTES + 1, 'X');
         b.push_back(0);
     },
     "string outside"},
    {"wrap width not a number",
     [](Bytes& b, int w) {
         // Not-a-number compares false with every bound, so a test for "too large" or "negative"
         // alone would not catch it.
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
    // Both forms are parsed on every platform, as the width is an argument; the factory itself
    // reads only the native one.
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
        // Frames are the actor's distinct key times in order. This actor has keys at 0, 1 and 2 s,
        // so frame 1 is the 1 s of its sound key.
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
            // A fresh copy for every entry, so that damage never adds up and the message belongs
            // to one change.
            Bytes b = forms.form(w);
            d.damage(b, w);
            std::string error;
            EXPECT_FALSE(parseMovie(b, w, &error));
            EXPECT_NE(error.find(d.reason), std::string::npos) << error;
        }
        const Bytes& whole = forms.form(w);
        // Cuts the file at every length from 0 to one byte short. Each must be refused, so even
        // the last byte counts.
        for (size_t size = 0; size < whole.size(); ++size) {
            EXPECT_FALSE(parseMovie(Bytes(whole.begin(), whole.begin() + size), w))
                << size << " of " << whole.size();
        }
    }
}

// A movie of `actors` image actors whose animation table points to `records` record headers
// (actor i to record i % records), all of them using one frame-time array and one set of three
// empty key rows of `frames` frames after the headers: no transforms, no keys.
Bytes sharedRowsMovie(int w, int actors, int records, int frames) {
    Bytes b(size_t(MovieFile::headerSize(w)), 0);
    // Appends n zero bytes at the next multiple of 8 and returns where they start; a buffer of 41
    // bytes gives (41 + 7) & ~7 = 48. It returns an offset and not a pointer because a later
    // resize may move the buffer.
    auto reserve = [&b](size_t n) {
        const size_t at = (b.size() + 7) & ~size_t(7);
        b.resize(at + n, 0);
        return at;
    };
    // The records stay zero, which makes each an image actor whose strings all start at offset 0
    // of the string table, the single zero byte reserved below.
    const size_t actorsAt = reserve(size_t(actors) * MovieFile::ACTOR_SIZE);
    const size_t tableAt = reserve(size_t(actors) * w);
    const size_t stringsAt = reserve(1);
    std::vector<size_t> headers;
    for (int r = 0; r < records; ++r) {
        headers.push_back(reserve(size_t(AnimationRecord::headerSize(w))));
    }
    const size_t timesAt = reserve(size_t(frames) * 4);
    size_t rows[3];
    for (size_t& row : rows) {
        row = reserve(size_t(frames) * w);
    }
    poke(b, 4, uint64_t(actors), 4);
    poke(b, movieField(0, w), actorsAt, w);
    poke(b, movieField(1, w), tableAt, w);
    poke(b, movieField(2, w), stringsAt, w);
    for (int i = 0; i < actors; ++i) {
        // Table entries count from the start of the file, while the offsets inside a record,
        // written below, count from that record's header. With one record every actor gets header
        // 0; with as many records as actors each gets its own.
        poke(b, tableAt + size_t(i) * w, headers[size_t(i % records)], w);
    }
    for (size_t h : headers) {
        poke(b, h + 20, uint64_t(frames), 4);
        // A record's offsets start 24 bytes into its header. Slot 1 is the frame times and slots 3
        // to 5 are the key rows, so with 8-byte offsets they lie at 32 and at 48, 56 and 64. The
        // slots left at zero are for what these records do not have.
        poke(b, h + 24 + 1 * size_t(w), timesAt - h, w);
        for (int k = 0; k < 3; ++k) {
            poke(b, h + 24 + size_t(3 + k) * w, rows[k] - h, w);
        }
    }
    return b;
}

// Every actor checked its animation record again, each check building a key table of its own:
// a file whose actors all share one record cost (transforms + 3) x frames x 8 bytes per actor.
TEST(MovieFile, RegressionActorsSharingARecordShareOneCheck) {
    for (int w : {8, 4}) {
        std::string error;
        // With a table for each actor, this file would cost 3 x 512 x 8 = 12,288 bytes a hundred
        // times over, about 1.2 MB from a file of some 18 KB in the 8-byte form.
        auto movie = parseMovie(sharedRowsMovie(w, 100, 1, 512), w, &error);
        ASSERT_TRUE(movie) << error;
        ASSERT_EQ(movie->getActorCount(), 100);
        for (int i = 1; i < 100; ++i) {
            // Equal pointers prove that the actors share one checked record, not merely equal
            // ones.
            EXPECT_EQ(movie->getAnimation(i), movie->getAnimation(0)) << i;
        }
    }
}

// Distinct records may all name the same key rows: the rows a load builds tables for are then
// no longer bounded by the file's size, and such a file is refused.
TEST(MovieFile, RegressionRecordsReusingKeyRowsAreRefused) {
    for (int w : {8, 4}) {
        std::string error;
        // Sharing a record stays allowed, and its rows count once however many actors use it.
        EXPECT_TRUE(parseMovie(sharedRowsMovie(w, 2, 1, 512), w, &error)) << error;
        EXPECT_TRUE(parseMovie(sharedRowsMovie(w, 1, 1, 512), w, &error)) << error;
        // 64 records times 12,288 bytes of rows make 786,432, while the file with 8-byte offsets
        // stores those rows only once.
        EXPECT_FALSE(parseMovie(sharedRowsMovie(w, 64, 64, 512), w, &error));
        EXPECT_NE(error.find("key tables together exceed the file"), std::string::npos) << error;
    }
}

// Sets each byte of a valid movie in turn to three values and plays whatever still loads. A
// changed byte may well give a valid movie, so the test asks only that drawing copes with what the
// parser accepted.
TEST_F(MovieFactoryTest, DamagedBytesNeverLeadPlayingAstray) {
    const CompiledForms& forms = compileSource(kMovieSource);
    ASSERT_TRUE(forms.ok);
    const int w = AnimationRecord::nativeOffsetWidth();
    const Bytes& whole = forms.form(w);
    const std::string path = "res/movie/M/M.movie" + std::string(AnimationRecord::nativeSuffix());
    // Without a manifest declaring the movie's own group the factory would refuse every variant,
    // and nothing would be played.
    world.storage.addFile("res/movie/M/M.resrc", movieManifest("M"));
    int played = 0;
    for (size_t at = 0; at < whole.size(); ++at) {
        for (uint8_t value : {0x00, 0x80, 0xff}) {
            Bytes b = whole;
            b[at] = value;
            world.storage.addFile(path, std::string(b.begin(), b.end()));
            // The copy must die at the end of each round. While one is alive, the factory hands
            // out its already parsed file and would not read the bytes just stored.
            std::unique_ptr<Movie> movie(factory()->getMovie("M", nullptr));
            if (!movie) {
                continue;
            }
            ++played;
            for (int i = 0; i < movie->getActorCount(); ++i) {
                // The movie's keys end at 2 s, so 9 s also draws past the end of the animation.
                for (float t : {0.0f, 0.5f, 1.5f, 9.0f}) {
                    movie->getActor(i)->draw(&world.graphics, t, 1.0f, 0.0f, 0.0f);
                }
            }
        }
    }
    // Guards against a test that passes because every variant was refused and none was drawn.
    EXPECT_GT(played, 0);
    EXPECT_EQ(factory()->getLiveCopyCount(), 0);
}

} // namespace
