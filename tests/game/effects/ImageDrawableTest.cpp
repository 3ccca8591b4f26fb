// Image drawables: placement, tint, tiling, animation and sound cues, against the recording
// renderer.
#include "game/effects/ImageDrawable.h"
#include "AnimTestWorld.h"
#include "AnimationTestKit.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneObject.h"
#include "game/effects/ImageAnimation.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace animtest;

// Compiles and parses an animation for the native offset width and wraps it in a new player. The
// pointer comes back raw, and the tests here pass it straight to setAnimation. A compile failure
// is reported with the source text, but the helper still goes on to parse.
ImageAnimation* animation(const std::string& source) {
    const CompiledForms& forms = compileSource(source);
    EXPECT_TRUE(forms.ok) << source;
    return new ImageAnimation(parseForm(forms.form(AnimationRecord::nativeOffsetWidth()),
                                        AnimationRecord::nativeOffsetWidth()));
}

// Gives each test a world with one loaded group and a scene object that does not use the camera,
// so positions in these tests are plain screen pixels. Tests build their own ImageDrawable around
// the shared image, draw it through draw(), and then read the recorded calls.
class ImageDrawableTest : public ::testing::Test {
protected:
    void SetUp() override {
        world.loadGroup("res/test.resrc",
                        "<m><Resources id='test'><Image id='IMAGE_LAYER' path='layer'/>"
                        "<Sound id='SOUND_CHIME' path='chime'/></Resources></m>",
                        "test");
        image = world.resources->getImage("IMAGE_LAYER"); // 64 by 32
        object.setUseCamera(0);
        object.setPosition(100.0f, 50.0f);
    }
    // The image belongs to this group, so the pointer must not be used after the unload.
    void TearDown() override { world.resources->unloadResourceGroup("test"); }

    // Clears the recording first, so counts and named calls afterwards describe the latest draw
    // alone. The depth check proves that each transform pushed while drawing was popped again, on
    // the paths that draw nothing as well.
    void draw(ImageDrawable& d) {
        world.graphics.clear();
        d.draw(&world.graphics, nullptr, &object, true);
        EXPECT_EQ(world.graphics.getTransformDepth(), 0);
    }
    // Maps the image's local origin through the transform recorded with each drawImage. That
    // origin is the middle of the image, so the result is one screen centre per tile, in drawing
    // order.
    std::vector<std::pair<float, float>> centres() {
        std::vector<std::pair<float, float>> out;
        for (auto* call : world.graphics.named("drawImage")) {
            out.push_back(call->transform.apply(0.0f, 0.0f));
        }
        return out;
    }

    // Declared first, so it is destroyed last and outlives the object below.
    AnimTestWorld world;
    Tesk::Image* image = nullptr;
    Tesk::SceneObject object{"layer", 0.0f};
};

TEST_F(ImageDrawableTest, PlainLayerDrawsOnceWithoutTint) {
    // Opaque white is the neutral tint: the drawable leaves colorization off and never sets a
    // colour.
    ImageDrawable d(image, 255, 0xFFFFFF, 0.0f, 2.0f, 2.0f);
    draw(d);
    ASSERT_EQ(centres(), (std::vector<std::pair<float, float>>{{100.0f, 50.0f}}));
    EXPECT_EQ(world.graphics.count("setColor"), 0);
    EXPECT_FALSE(world.graphics.named("drawImage")[0]->colorization);
    // The layer scale applies to the image: its corner (32, 16) lands 64, 32 from the centre.
    EXPECT_EQ(world.graphics.named("drawImage")[0]->transform.apply(32.0f, 16.0f),
              std::make_pair(164.0f, 82.0f));

    d.setColor(0x00123456); // a zero top byte keeps the alpha
    EXPECT_EQ(d.getColor(), 0xFF123456u);
    // A top byte that is not zero replaces the alpha. White at alpha 0x80 is no longer neutral, so
    // the next draw has to turn colorization on.
    d.setColor(0x80FFFFFF);
    EXPECT_EQ(d.getColor(), 0x80FFFFFFu);
    draw(d);
    EXPECT_TRUE(world.graphics.named("drawImage")[0]->colorization);
    EXPECT_EQ(world.graphics.named("drawImage")[0]->color, 0x80FFFFFFu);
    // The tint must not leak into whatever is drawn next, so colorization is off again once draw
    // returns.
    EXPECT_FALSE(world.graphics.isColorizationEnabled());
}

TEST_F(ImageDrawableTest, UnanimatedLayerOffScreenIsSkippedAnimatedOneIsNot) {
    ImageDrawable d(image, 255, 0xFFFFFF, 0.0f, 1.0f, 1.0f);
    // The half diagonal is sqrt(32 * 32 + 16 * 16), about 35.8. At x = -40 a circle of that radius
    // ends near -4.2, left of the screen, so the layer is skipped.
    object.setPosition(-40.0f, 50.0f); // half diagonal about 35.8
    draw(d);
    EXPECT_EQ(world.graphics.count("drawImage"), 0);
    // Here the circle reaches about 0.8 and the layer is drawn, although the unrotated image
    // itself ends at -3. The test is on the circle, not on the exact rectangle.
    object.setPosition(-35.0f, 50.0f);
    draw(d);
    EXPECT_EQ(world.graphics.count("drawImage"), 1);
    // Position alone says nothing about where an animated layer ends up, since its tracks can move
    // or scale it. It is therefore drawn even from this far away.
    object.setPosition(-4000.0f, 50.0f);
    d.setAnimation(animation("<animation><track type='scale'><key time='0'/></track></animation>"));
    draw(d);
    EXPECT_EQ(world.graphics.count("drawImage"), 1);
}

TEST_F(ImageDrawableTest, TileCounts) {
    ImageDrawable d(image, 255, 0xFFFFFF, 0.0f, 1.0f, 1.0f);
    // A count of one is the same as no tiling.
    d.setTileCountX(1.0f);
    EXPECT_FALSE(d.isTiledX());
    // The fraction is dropped, so 3.9 gives three tiles. They start at the object's position and
    // step by the image width of 64: 100, 164, 228.
    d.setTileCountX(3.9f);
    EXPECT_TRUE(d.isTiledX());
    draw(d);
    EXPECT_EQ(centres(), (std::vector<std::pair<float, float>>{
                             {100.0f, 50.0f}, {164.0f, 50.0f}, {228.0f, 50.0f}}));
}

TEST_F(ImageDrawableTest, AutomaticTilingCoversTheScreenFromAnyOrigin) {
    // The origins lie far off either side, on the edge, and just below and above half a tile (32),
    // where the choice of the first tile changes.
    for (float x : {-12345.0f, 0.0f, 31.0f, 33.0f, 5000.5f}) {
        for (float y : {-777.0f, 590.0f}) {
            ImageDrawable d(image, 255, 0xFFFFFF, 0.0f, 1.0f, 1.0f);
            // No tile count is given, so the drawable works out the number of tiles from the
            // screen, and the object's position only shifts the pattern.
            d.setTiling(true, true);
            object.setPosition(x, y);
            draw(d);
            std::vector<std::pair<float, float>> c = centres();
            ASSERT_FALSE(c.empty());
            float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
            for (auto& p : c) {
                minX = std::min(minX, p.first), maxX = std::max(maxX, p.first);
                minY = std::min(minY, p.second), maxY = std::max(maxY, p.second);
            }
            SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
            EXPECT_LE(std::fabs(minX), 32.0f); // first tile within half a tile of the edge
            EXPECT_LE(std::fabs(minY), 16.0f);
            EXPECT_GE(maxX + 32.0f, 800.0f); // and the screen is covered
            EXPECT_GE(maxY + 16.0f, 600.0f);
            // The count depends on the screen and tile size, not on the origin: 800 / 64 is 12 and
            // 600 / 32 is 18 in whole numbers, plus 2 each, so 14 by 20 or 280 tiles. The two
            // spare tiles cover the remainder and the shift of the first tile.
            EXPECT_EQ(c.size(), size_t(int(800 / 64 + 2) * int(600 / 32 + 2)));
        }
    }
}

TEST_F(ImageDrawableTest, DegenerateTilesDrawNothingAndCountsAreCapped) {
    // A width of zero would never fill the screen, and a negative one would step the wrong way.
    // Both must end in no tiles instead of an endless or meaningless count.
    ImageDrawable flat(image, 255, 0xFFFFFF, 0.0f, 0.0f, 1.0f);
    flat.setTiling(true, false);
    draw(flat);
    EXPECT_EQ(world.graphics.count("drawImage"), 0);
    ImageDrawable negative(image, 255, 0xFFFFFF, 0.0f, -1.0f, 1.0f);
    negative.setTiling(true, false);
    draw(negative);
    EXPECT_EQ(world.graphics.count("drawImage"), 0);

    // Tiles this small would need millions per axis to cover the screen, so each axis stops at the
    // cap and the total is its square.
    ImageDrawable tiny(image, 255, 0xFFFFFF, 0.0f, 1e-6f, 1e-6f);
    tiny.setTiling(true, true);
    draw(tiny);
    EXPECT_EQ(world.graphics.count("drawImage"),
              ImageDrawable::MAX_TILES_PER_AXIS * ImageDrawable::MAX_TILES_PER_AXIS);
    // The cap holds for an explicit count too. Only x is tiled here, so a single row is drawn.
    ImageDrawable many(image, 255, 0xFFFFFF, 0.0f, 1.0f, 1.0f);
    many.setTileCountX(1e9f);
    draw(many);
    EXPECT_EQ(world.graphics.count("drawImage"), ImageDrawable::MAX_TILES_PER_AXIS);
}

TEST_F(ImageDrawableTest, AnimationTintsAndFadesWithoutTheLayerColour) {
    world.game.setGameTime(10.0f);
    // The layer's own green and its alpha of 200 should have no influence once an animation is
    // set. If they were mixed in, the colour checked below would not be white at alpha 100.
    ImageDrawable fading(image, 200, 0x00FF00, 0.0f, 1.0f, 1.0f);
    fading.setAnimation(animation("<animation><track type='alpha'><key time='0' alpha='0'/>"
                                  "<key time='1' alpha='200'/></track></animation>"));
    draw(fading); // starts the clock at 10
    // Half a second into a one second fade from 0 to 200 gives alpha 100, which is 0x64. Without a
    // colour track the player supplies white.
    world.game.setGameTime(10.5f);
    draw(fading);
    EXPECT_EQ(world.graphics.named("drawImage")[0]->color, 0x64FFFFFFu); // white, alpha 100

    ImageDrawable tinted(image, 255, 0xFFFFFF, 0.0f, 1.0f, 1.0f);
    tinted.setAnimation(animation("<animation><track type='color'><key time='0' color='255,0,0' "
                                  "interpolation='hold'/></track></animation>"));
    // One draw is enough because the red key is held from time 0. Without an alpha track the alpha
    // is 255, hence 0xFFFF0000.
    draw(tinted);
    EXPECT_EQ(world.graphics.named("drawImage")[0]->color, 0xFFFF0000u);
    // Each drawable keeps its own start time: 10.5 here, while the first layer began at 10.
    EXPECT_FLOAT_EQ(tinted.getAnimationStart(), 10.5f);
}

TEST_F(ImageDrawableTest, AnimationTransformsComeFirstAndSoundsPlayBetweenDraws) {
    world.game.setGameTime(2.0f);
    ImageDrawable d(image, 255, 0xFFFFFF, 0.0f, 2.0f, 2.0f);
    d.setAnimation(animation("<animation><track type='translate'><key time='0' x='10' y='0'/>"
                             "</track><track type='sound'><key time='0.5' sound='SOUND_CHIME'/>"
                             "</track><track type='alpha'><key time='1'/></track></animation>"));
    // Without looping the animation time runs straight on. The alpha key at 1 s only makes the
    // record last longer than the cue at 0.5 s.
    d.getAnimation()->setLoop(false);
    draw(d);
    // Moved by the animation, then scaled by the layer: 10 becomes 20.
    EXPECT_EQ(centres(), (std::vector<std::pair<float, float>>{{120.0f, 50.0f}}));
    // The animation began at 2.0, so the cue is due at 2.5. This draw covers 0 to 0.4 s of
    // animation time and must stay silent.
    world.game.setGameTime(2.4f);
    draw(d);
    EXPECT_TRUE(world.sounds.played.empty());
    // The window since the previous draw is now 0.4 to 0.6 s and contains the cue.
    world.game.setGameTime(2.6f);
    draw(d);
    EXPECT_EQ(world.sounds.played, (std::vector<std::string>{"chime"}));
    // The clock has not moved, so the window is empty and the cue is not repeated.
    draw(d);
    EXPECT_EQ(world.sounds.played.size(), 1u);
}

// A sound key names any id the animation file holds: one declared in a group that is not
// loaded reached the resource manager's assertion. Such cues are skipped with a WARNING.
TEST_F(ImageDrawableTest, RegressionCuesOfSoundsThatAreNotLoadedAreSkipped) {
    world.storage.addFile("res/other.resrc",
                          "<m><Resources id='other'><Sound id='SOUND_ELSEWHERE' path='e'/>"
                          "</Resources></m>");
    // Parsing only declares the group. It is deliberately never loaded, which leaves
    // SOUND_ELSEWHERE known but without a sound behind it.
    ASSERT_TRUE(world.resources->parseResourceFile("res/other.resrc", nullptr));
    // Three ways for a cue to have no sound: declared but not loaded, not declared at all, and
    // loaded but an image.
    for (const char* id : {"SOUND_ELSEWHERE", "SOUND_NOPE", "IMAGE_LAYER"}) {
        // The log is emptied for each id, so the count of one below belongs to this id alone.
        world.env.clearLog();
        world.game.setGameTime(2.0f);
        ImageDrawable d(image, 255, 0xFFFFFF, 0.0f, 1.0f, 1.0f);
        d.setAnimation(animation(std::string("<animation><track type='sound'><key time='0.5' "
                                             "sound='") +
                                 id +
                                 "'/></track><track type='alpha'><key time='1'/></track>"
                                 "</animation>"));
        d.getAnimation()->setLoop(false);
        draw(d);
        // Crosses the cue at 2.5, so the lookup happens in the second draw.
        world.game.setGameTime(2.6f);
        draw(d);
        EXPECT_TRUE(world.sounds.played.empty()) << id;
        EXPECT_EQ(world.env.countLogLines(std::string("WARNING: ImageDrawable: sound \"") + id +
                                          "\" is not loaded; cue skipped"),
                  1)
            << id;
    }
}

TEST_F(ImageDrawableTest, AnimatedLayerWithUnevenScaleWarnsOnceAndEvensIt) {
    // Scales of 1 and 3 are both replaced by their mean, 2. As the drawable keeps the new values,
    // the second draw finds an even scale and does not warn again.
    ImageDrawable d(image, 255, 0xFFFFFF, 0.0f, 1.0f, 3.0f);
    d.setAnimation(animation("<animation><track type='scale'><key time='0'/></track></animation>"));
    draw(d);
    draw(d);
    EXPECT_EQ(world.env.countLogLines("WARNING: non-uniform scaling for animated scene layer"), 1);
    EXPECT_EQ(d.getScaleX(), 2.0f);
    EXPECT_EQ(d.getScaleY(), 2.0f);
}

TEST_F(ImageDrawableTest, NullImageIsSkippedWithOneWarning) {
    // A missing image must leave the renderer untouched, without even a push or pop, and the
    // warning must not repeat on each frame.
    ImageDrawable d(nullptr, 255, 0xFFFFFF, 0.0f, 1.0f, 1.0f);
    draw(d);
    draw(d);
    EXPECT_EQ(world.graphics.calls().size(), 0u);
    EXPECT_EQ(world.env.countLogLines("WARNING: ImageDrawable: no image"), 1);
}

TEST_F(ImageDrawableTest, AdditiveModeIsSetWhileDrawing) {
    ImageDrawable d(image, 255, 0xFFFFFF, 0.0f, 1.0f, 1.0f);
    d.drawMode = 1;
    draw(d);
    EXPECT_EQ(world.graphics.named("drawImage")[0]->drawMode, Tesk::Graphics::DRAW_MODE_ADDITIVE);
    // The mode is put back after drawing, so later drawables are not blended additively by
    // accident.
    EXPECT_EQ(world.graphics.getDrawMode(), Tesk::Graphics::DRAW_MODE_NORMAL);
}

TEST_F(ImageDrawableTest, CloneContinuesTheAnimation) {
    world.game.setGameTime(4.0f);
    ImageDrawable d(image, 128, 0x112233, 0.5f, 1.0f, 1.0f);
    d.setTileCountX(3.0f);
    d.setAnimation(animation("<animation><track type='scale'><key time='0'/></track></animation>"));
    draw(d);
    // The caller owns the clone. It gets a player of its own, so changing one player's settings
    // does not affect the other, while both point to the same parsed record.
    std::unique_ptr<ImageDrawable> copy(d.clone());
    EXPECT_TRUE(static_cast<Tesk::Drawable*>(copy.get())->isImageDrawable());
    EXPECT_EQ(copy->getColor(), d.getColor());
    EXPECT_TRUE(copy->isTiledX());
    ASSERT_NE(copy->getAnimation(), nullptr);
    EXPECT_NE(copy->getAnimation(), d.getAnimation());
    EXPECT_EQ(copy->getAnimation()->getRecord(), d.getAnimation()->getRecord());
    // The start time is copied instead of being reset, so the clone shows the same moment of the
    // animation as its source.
    EXPECT_EQ(copy->getAnimationStart(), 4.0f);
}

TEST_F(ImageDrawableTest, WorldSpaceLayerIsScaledByTheCamera) {
    Tesk::Camera camera("camera");
    // The object now uses the camera, so the draw is made directly with one; the fixture's helper
    // passes a null camera.
    object.setUseCamera(1);
    object.setPosition(0.0f, 0.0f);
    ImageDrawable d(image, 255, 0xFFFFFF, 0.0f, 1.0f, 1.0f);
    world.graphics.clear();
    d.draw(&world.graphics, &camera, &object, false);
    ASSERT_EQ(world.graphics.count("drawImage"), 1);
    const float cs = camera.getScale();
    const auto centre = world.graphics.named("drawImage")[0]->transform.apply(0.0f, 0.0f);
    const auto corner = world.graphics.named("drawImage")[0]->transform.apply(32.0f, 0.0f);
    // The distance from centre to corner isolates the scale from the position: 32 image pixels
    // must become 32 times the camera scale.
    EXPECT_NEAR(corner.first - centre.first, 32.0f * cs, 1e-3);
    // The centre is compared with the camera's own projection of the object's position, so the
    // test holds no fixed screen coordinates.
    const TeskLib::Vector2 q = camera.worldToScreen(TeskLib::Vector2(0.0f, 0.0f), 0.0f);
    EXPECT_NEAR(centre.first, q.x, 1e-3);
    EXPECT_NEAR(centre.second, q.y, 1e-3);
}

} // namespace
