// Cut-scene files: the input is one movie file, loaded by MovieFactory::getMovie (through a
// MoviePlayer's first tick) from storage in this build's form, beside a fixed manifest that
// gives the ids IMAGE_A, IMAGE_B, FONT_A, FONT_BROKEN (its descriptor is missing) and SOUND_A,
// and declares IMAGE_OTHER, FONT_OTHER and SOUND_OTHER in a group that is never loaded. A movie
// that loads is copied with substitutions and played frame by frame to past its end; the same
// bytes are also checked as the other form.
#include "FuzzSupport.h"

#include "engine/core/Environment.h"
#include "engine/core/ResourceManager.h"
#include "game/effects/Movie.h"
#include "game/effects/MovieFactory.h"
#include "game/effects/MovieFile.h"
#include "game/effects/MoviePlayer.h"
#include "support/FakeEnvironment.h"
#include "support/FakeGameServices.h"
#include "support/FakeStorage.h"
#include "support/RecordingGraphics.h"

#include <memory>
#include <string>

namespace {

const char* const kManifest =
    "<m><Resources id='movie_fuzz'><SetDefaults path='res/movie/fuzz/' idprefix=''/>"
    "<Image id='IMAGE_A' path='a'/><Image id='IMAGE_B' path='b'/>"
    "<Font id='FONT_A' path='font'/><Font id='FONT_BROKEN' path='broken'/>"
    "<Sound id='SOUND_A' path='pop'/></Resources>"
    "<Resources id='other'><SetDefaults path='res/other/' idprefix=''/>"
    "<Image id='IMAGE_OTHER' path='a'/><Font id='FONT_OTHER' path='font'/>"
    "<Sound id='SOUND_OTHER' path='pop'/></Resources></m>";
const char* const kFont = "Define CharList (' ', 'A', 'B', '$')\n"
                          "Define WidthList (5, 10, 10, 10)\n"
                          "Define RectList ((0,0,5,20), (5,0,10,20), (15,0,10,20), (25,0,10,20))\n"
                          "Define OffsetList ((0,0), (0,0), (0,0), (0,0))\n";

void play(MoviePlayer& player, Tesk::Graphics* graphics) {
    for (int frame = 0; frame < 40 && !player.tick(); ++frame) {
        player.draw(graphics, 100.0f + float(frame) * 0.25f, 1.0f, -147.5f, 0.0f);
        FUZZ_CHECK(graphics->getTransformDepth() == 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FakeEnvironment env;
    env.setEncryptionKey(nullptr);
    FakeStorage storage;
    env.setStorage(&storage);
    Tesk::Environment::installXmlFileHooks();
    RecordingGraphics graphics;
    env.setGraphics(&graphics);
    FuzzLoader loader;
    storage.addFile("res/movie/fuzz/fuzz.resrc", kManifest);
    storage.addFile("res/movie/fuzz/font.txt", kFont);
    storage.addFile(std::string("res/movie/fuzz/fuzz.movie") + AnimationRecord::nativeSuffix(),
                    std::string(reinterpret_cast<const char*>(data), size));
    {
        Tesk::ResourceManager resources(&loader, nullptr, "", "");
        env.setResourceManager(&resources);
        FakeGameServices game;
        MovieFactory::create();
        {
            MoviePlayer player("fuzz", nullptr, false, false, false);
            play(player, &graphics);
        }
        const MovieSubstitutions substitutions{{"NAME", "AB A"}, {"ICON", "IMAGE_B"}};
        if (std::unique_ptr<Movie> copy =
                MovieFactory::instance()->getMovie("fuzz", &substitutions)) {
            Movie* movie = copy.get();
            MoviePlayer player("", std::move(copy), true, false, false);
            player.setLoop(true);
            play(player, &graphics);
            // Only a movie without a positive length (no actors, or frame times at or below 0)
            // ends while looping.
            FUZZ_CHECK(!player.hasEnded() || !(movie->getLength() > 0.0f));
        }
        MovieFactory::destroy();
        FUZZ_CHECK(resources.getGroupLoadCount("movie_fuzz") == 0);
        env.setResourceManager(nullptr);
    }

    const int other = AnimationRecord::nativeOffsetWidth() == 8 ? 4 : 8;
    auto bytes = std::make_shared<const AnimationRecord::Bytes>(data, data + size);
    if (auto file = MovieFile::parse(bytes, other, nullptr)) {
        for (int i = 0; i < file->getActorCount(); ++i) {
            FUZZ_CHECK(file->getAnimation(i) != nullptr);
            FUZZ_CHECK(file->getAnimation(i)->getFrameCount() >= 1);
        }
    }
    return 0;
}
