// Every ball type of the game directory loaded the way the game loads it: through the ball
// factory, the real resource loader and manager, with every image and sound it names found and
// decoded, every effect it names in the effects table, and the global ball art and sounds in the
// global manifest. Also draws a preview sheet of the types (build/<dir>/balltypes-preview.png)
// to look at after changing their art.
#include "engine/core/Crypto.h"
#include "engine/core/DataKey.h"
#include "engine/core/Image.h"
#include "engine/core/PngDecoder.h"
#include "engine/core/Resource.h"
#include "engine/core/ResourceManager.h"
#include "engine/core/Sound.h"
#include "engine/core/XmlText.h"
#include "engine/platform/LinuxResourceLoader.h"
#include "engine/platform/LinuxSoundPlayer.h"
#include "engine/platform/LinuxStorage.h"
#include "game/balls/BallArt.h"
#include "game/balls/BallFactory.h"
#include "game/balls/BallSoundEvents.h"

#include "tests/support/FakeEnvironment.h"
#include "tests/support/GameFolderTest.h"
#include "tests/support/PngWriter.h"

#include <SDL.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>
#include <tinyxml.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The fixture enters the game folder, opens sound and resources and creates the ball factory; the
// tests then take each folder name under res/balls as a type name and ask the factory for its
// template. From a template they follow the picture, sound and effect ids to the resource manager
// and the effects table. One test reads the art's descriptions in the checkout instead, and the
// preview decodes the PNG files itself and blends them into one sheet. The helpers use relative
// paths, so they work only after SetUp has run.
class BallTypeData : public GameFolderTest {
protected:
    void SetUp() override {
        // A fatal failure inside a helper only returns from that helper; the wrapper makes SetUp
        // return as well, so the factory is not created on top of a half-made set-up.
        ASSERT_NO_FATAL_FAILURE(enterGameFolder(ZV_GAME_DIR, "properties/resources.xml.bin"));
        ASSERT_NO_FATAL_FAILURE(openSound());
        openResources();
        BallFactory::create();
    }

    void TearDown() override {
        // Undoes SetUp in reverse, the factory before the base fixture's part. GoogleTest calls
        // TearDown even after a fatal failure in SetUp, so this can run without create() having
        // been reached.
        BallFactory::destroy();
        GameFolderTest::TearDown();
    }

    static std::vector<std::string> typeFolders() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator("res/balls"))
            if (entry.is_directory())
                names.push_back(entry.path().filename().string());
        // Directory iteration has no specified order; sorting keeps the order of the checks and
        // each type's cell on the preview sheet the same from run to run.
        std::sort(names.begin(), names.end());
        return names;
    }

    // The names of the effects table's entries.
    static std::set<std::string> effectNames() {
        std::set<std::string> names;
        char* text = nullptr;
        size_t size = 0;
        // An unreadable or rootless table gives an empty set rather than a failure here; it then
        // shows up in the caller, where each effect a type names is counted 0 times instead of
        // once.
        if (!Tesk::readFile(Tesk::getBuildDataKey(), "properties/fx.xml.bin", &text, &size))
            return names;
        TiXmlDocument document;
        Tesk::parseXmlText(document, text, size, TIXML_ENCODING_UTF8);
        // The caller owns the buffer that readFile fills. TinyXML keeps its own copies of the
        // strings, so the document stays usable after this.
        delete[] text;
        if (document.RootElement() == nullptr)
            return names;
        // Looks only at the root's direct children; an element without a name attribute is passed
        // over, and the set merges repeated names.
        for (const TiXmlElement* e = document.RootElement()->FirstChildElement(); e != nullptr;
             e = e->NextSiblingElement())
            if (e->Attribute("name") != nullptr)
                names.insert(e->Attribute("name"));
        return names;
    }

    // Every image id a type names (empty ids skipped).
    static std::vector<std::string> imageIds(const BallTemplate& t) {
        // Starts from a copy of the splat ids, then adds parts, pupils and the single pictures. An
        // id used in several places stays in the list as often as it is used.
        std::vector<std::string> ids = t.splatImages;
        for (const auto& part : t.parts) {
            ids.insert(ids.end(), part->images.begin(), part->images.end());
            ids.insert(ids.end(), part->pupils.begin(), part->pupils.end());
        }
        for (const std::string* id :
             {&t.shadowImage, &t.strandImage, &t.strandInactiveImage, &t.strandBurntImage,
              &t.detachStrandImage, &t.markerDragImage, &t.markerDetachImage})
            ids.push_back(*id);
        // An empty id stands for a picture the type does not have, so it must not reach the
        // manager's lookup.
        ids.erase(std::remove(ids.begin(), ids.end(), std::string()), ids.end());
        return ids;
    }
};

TEST_F(BallTypeData, EveryTypeLoadsWithAllItsImagesSoundsAndEffects) {
    const std::vector<std::string> names = typeFolders();
    // The types the game's rules name, and at least one of each kind of behaviour.
    for (const char* required : {"Beauty", "UndeletePill"})
        EXPECT_NE(std::find(names.begin(), names.end(), required), names.end()) << required;
    const std::set<std::string> effects = effectNames();
    // Gathered over all types: one type may set several flags, and each flag needs just one type
    // to set it.
    bool kinds[8] = {};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const BallTemplate* t = BallFactory::instance()->getBallTemplate(name);
        // ASSERT rather than EXPECT, because the template is dereferenced below; the first type
        // that fails to load ends the whole test.
        ASSERT_NE(t, nullptr) << env.logText();
        for (const std::string& id : imageIds(*t)) {
            Tesk::Image* image = manager->getImage(id);
            ASSERT_NE(image, nullptr) << id;
            EXPECT_TRUE(image->isLoaded()) << id;
            EXPECT_GT(image->getWidth(), 0) << id;
        }
        std::vector<std::string> sounds;
        for (int e = 0; e < BallSoundEvents::NUM_EVENTS; ++e)
            for (const std::string& id : t->getSoundIds(e))
                sounds.push_back(id);
        // The pop sound is a field of its own, apart from the per-event lists, and may be empty.
        if (!t->popsound.empty())
            sounds.push_back(t->popsound);
        EXPECT_FALSE(t->getSoundIds(BallSoundEvents::PICKUP).empty());
        for (const std::string& id : sounds) {
            Tesk::Sound* sound = manager->getSound(id);
            ASSERT_NE(sound, nullptr) << id;
            EXPECT_TRUE(sound->isLoaded()) << id;
        }
        // A copy, so that the three single effects can be added without touching the factory's
        // template. Only those three may be empty; an empty entry in particleIds would be looked
        // up and fail.
        std::vector<std::string> named = t->particleIds;
        for (const std::string* fx :
             {&t->popparticles, &t->explosionparticles, &t->strandFireParticles})
            if (!fx->empty())
                named.push_back(*fx);
        for (const std::string& fx : named)
            EXPECT_EQ(effects.count(fx), 1u) << "effect " << fx << " is not in fx.xml";

        kinds[0] |= !t->isStatic && t->strands > 0 && t->climber && t->hasStrand();
        kinds[1] |= t->isStatic;
        kinds[2] |= t->antigrav > 0.0f;
        kinds[3] |= t->strandType == BallTemplate::STRAND_RIGID;
        kinds[4] |= t->stickyunattached;
        kinds[5] |= t->burntime > 0.0f && t->hasStrand() && t->strandBurnSpeed > 0.0f;
        kinds[6] |= t->detonateforce > 0.0f && t->detonateradius > 0.0f;
        kinds[7] |= t->getContainedCount() > 0;
    }
    // The number in the message is the index used above: "no type of kind 3" means that no type
    // has a rigid strand.
    for (int k = 0; k < 8; ++k)
        EXPECT_TRUE(kinds[k]) << "no type of kind " << k;
    // Catches problems that were only logged while the templates and media still came back as
    // usable.
    EXPECT_FALSE(env.logContains("WARNING")) << env.logText();
    EXPECT_FALSE(env.logContains("ERROR")) << env.logText();
}

TEST_F(BallTypeData, GlobalBallArtAndSoundsAreInTheGlobalManifest) {
    ASSERT_TRUE(manager->parseResourceFile("properties/resources.xml", Tesk::getBuildDataKey()));
    std::vector<std::string> images = {"IMAGE_GLOBAL_CIRCLE_GEOM", "IMAGE_GLOBAL_RECTANGLE_GEOM",
                                       "IMAGE_NOLP_BALL"};
    std::vector<std::string> sounds = {"SOUND_GLOBAL_STRAND_BREAK"};
    for (int i = 0; i <= 9; ++i)
        sounds.push_back("SOUND_GLOBAL_FLING" + std::to_string(i));
    for (int i = 1; i <= 4; ++i)
        sounds.push_back("SOUND_GLOBAL_DISCOVERY" + std::to_string(i));
    // The animation balls play when they are discovered, in the layout of this build.
    const std::string discovery =
        std::string("res/anim/discovery.anim") + (sizeof(void*) == 8 ? ".binltl64" : ".binltl");
    // Checks only that the file is there, not its content. With 8-byte pointers the name is
    // res/anim/discovery.anim.binltl64.
    EXPECT_TRUE(fs::exists(discovery)) << discovery;
    // The font can share the image list because findById looks ids up without asking for a kind of
    // resource.
    images.push_back("FONT_INGAME36");
    // Registered, whichever group loads them.
    for (const std::string& id : images)
        EXPECT_NE(manager->findById(id), nullptr) << id;
    for (const std::string& id : sounds)
        EXPECT_NE(manager->findById(id), nullptr) << id;
}

// The renderers draw every picture a type draws on the ball (parts, pupils, shadow, markers) at
// 1 / BALL_ART_SCALE of its size, and strands fit theirs to the strand: each must be made at the
// ball art's scale ("scale ball" in its description), or a type (one brought by another piece of
// work, say) would show its balls at half or double their size. Splats are particles, drawn at
// their pictures' size.
TEST_F(BallTypeData, EveryBallPictureIsMadeAtTheBallArtScale) {
    for (const std::string& name : typeFolders()) {
        SCOPED_TRACE(name);
        const BallTemplate* t = BallFactory::instance()->getBallTemplate(name);
        ASSERT_NE(t, nullptr) << env.logText();
        std::vector<std::string> ids = imageIds(*t);
        // Removes by value, so each occurrence of a splat's id goes, not just the entries that
        // came from splatImages.
        for (const std::string& splat : t->splatImages)
            ids.erase(std::remove(ids.begin(), ids.end(), splat), ids.end());
        for (const std::string& id : ids) {
            Tesk::Resource* image = manager->findById(id);
            ASSERT_NE(image, nullptr) << id;
            // Resource paths carry no extension: res/balls/X/body becomes
            // data/res/balls/X/body.img under the checkout. Normalising drops parts such as "./"
            // first.
            const std::string source = std::string(ZV_SOURCE_DIR) + "/data/" +
                                       fs::path(image->getPath()).lexically_normal().string() +
                                       ".img";
            std::ifstream in(source);
            ASSERT_TRUE(in.good()) << id << ": no description " << source;
            std::string line;
            bool scaled = false;
            // rfind with position 0 is a starts-with test, so an indented line does not count,
            // while text after "scale ball" is allowed.
            while (std::getline(in, line))
                scaled = scaled || line.rfind("scale ball", 0) == 0;
            EXPECT_TRUE(scaled) << id << " (" << source << ") lacks \"scale ball\"";
        }
    }
}

// --- preview -------------------------------------------------------------------------------

struct Rgba {
    std::vector<uint32_t> pixels; // 0xRRGGBBAA
    int width = 0, height = 0;
};

// Takes a path without ".png". On failure `out` is left as it was, so callers may reuse one Rgba
// but must draw it only after a true result.
bool decode(const std::string& path, Rgba& out) {
    Tesk::PngDecoder::Picture picture;
    std::string error;
    if (Tesk::PngDecoder::decodeFile((path + ".png").c_str(), picture, error) !=
        Tesk::PngDecoder::PNG_OK)
        return false;
    out.width = picture.width;
    out.height = picture.height;
    out.pixels.resize(size_t(out.width) * out.height);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            // Source rows are texWidth pixels apart, which can be more than the width, while `out`
            // is packed. With width 100 and texWidth 128, pixel (3, 2) is read at byte (2 * 128 +
            // 3) * 4 = 1036 and stored at index 203.
            const unsigned char* p = picture.pixels + (size_t(y) * picture.texWidth + x) * 4;
            out.pixels[size_t(y) * out.width + x] =
                (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
        }
    free(picture.pixels);
    return true;
}

// Draws ball art `image` centred at (cx, cy) of `canvas`, its screen size scaled up by `zoom`
// (nearest texel), alpha over.
void blit(Rgba& canvas, const Rgba& image, float cx, float cy, int zoom) {
    // If k is 1.5, a picture 40 texels wide covers 60 canvas pixels, and canvas pixel 31 of it
    // reads texel 20.
    const float k = BallArt::screenSize(float(zoom)); // canvas pixels per texel
    const int w = int(image.width * k), h = int(image.height * k);
    const int left = int(cx - w / 2.0f), top = int(cy - h / 2.0f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int px = left + x, py = top + y;
            // Pictures may hang over the sheet's edge; the part outside is dropped.
            if (px < 0 || py < 0 || px >= canvas.width || py >= canvas.height)
                continue;
            const int sx = std::min(image.width - 1, int(x / k));
            const int sy = std::min(image.height - 1, int(y / k));
            const uint32_t s = image.pixels[size_t(sy) * image.width + sx];
            uint32_t& d = canvas.pixels[size_t(py) * canvas.width + px];
            const float a = (s & 0xff) / 255.0f;
            // The result is always opaque. For a colour of 200 with alpha 128 over 100, c is about
            // 150.2 and is stored as 150; the added 0.5 rounds to nearest.
            uint32_t result = 0xff;
            for (int shift = 24; shift >= 8; shift -= 8) {
                const float c = ((s >> shift) & 0xff) * a + ((d >> shift) & 0xff) * (1 - a);
                result |= uint32_t(c + 0.5f) << shift;
            }
            d = result;
        }
}

TEST_F(BallTypeData, PreviewSheetOfTheTypes) {
    const std::vector<std::string> names = typeFolders();
    const int zoom = 3, cell = 64 * zoom;
    Rgba sheet;
    sheet.width = cell * 5;
    // Rounds up to whole rows of five: 11 types need (11 + 4) / 5 = 3 rows.
    sheet.height = cell * int((names.size() + 4) / 5);
    sheet.pixels.assign(size_t(sheet.width) * sheet.height, 0x8fa8bcff);
    std::srand(1);
    for (size_t i = 0; i < names.size(); ++i) {
        const BallTemplate* t = BallFactory::instance()->getBallTemplate(names[i]);
        ASSERT_NE(t, nullptr) << names[i];
        // The centre of the type's cell. Cells are 192 pixels wide, so type 7 is in column 2, row
        // 1, centred at (480, 288).
        const float cx = cell * float(i % 5) + cell / 2.0f, cy = cell * float(i / 5) + cell / 2.0f;
        // An unknown id gives an empty path; a picture that cannot be decoded is left off the
        // sheet without failing the test.
        auto pathOf = [&](const std::string& id) {
            Tesk::Resource* r = manager->findById(id);
            return r != nullptr ? r->getPath() : std::string();
        };
        Rgba image;
        // Tiles the strand picture down the cell, a third of a cell left of the centre. If h is
        // 48, the tiles start at -96, -48, 0 and 48 from the centre. It comes first, so shadow and
        // parts paint over it.
        if (t->hasStrand() && decode(pathOf(t->strandImage), image))
            for (float y = -cell / 2.0f, h = BallArt::screenSize(float(image.height * zoom));
                 y < cell / 2.0f; y += h)
                blit(sheet, image, cx - cell / 3.0f, cy + y + h / 2.0f, zoom);
        if (decode(pathOf(t->shadowImage), image))
            blit(sheet, image, cx, cy, zoom);
        std::vector<const BallPartTemplate*> parts;
        for (const auto& p : t->parts)
            parts.push_back(p.get());
        // Lower layers are drawn first. The stable sort keeps parts of equal layer in the
        // template's order, and sorting pointers leaves the template itself unchanged.
        std::stable_sort(parts.begin(), parts.end(),
                         [](auto a, auto b) { return a->layer < b->layer; });
        for (const BallPartTemplate* p : parts) {
            // World y points up, the picture's down.
            const float px = cx + (p->x[0] + p->x[1]) / 2.0f * zoom;
            // Uses the middle of the part's range: y from 4 to 8 gives 6, which is 18 pixels above
            // the centre at zoom 3.
            const float py = cy - (p->y[0] + p->y[1]) / 2.0f * zoom;
            if (decode(pathOf(p->images[0]), image))
                blit(sheet, image, px, py, zoom);
            // Drawn straight after its eye, so it lies on top of it, and `zoom` pixels to the
            // right of the eye's centre.
            if (p->eye && !p->pupils.empty() && decode(pathOf(p->pupils[0]), image))
                blit(sheet, image, px + zoom, py, zoom);
        }
    }
    EXPECT_TRUE(PngWriter::writeRgba(std::string(ZV_BINARY_DIR) + "/balltypes-preview.png",
                                     sheet.width, sheet.height, sheet.pixels));
}

} // namespace
