// Animated layers, tiles, game labels and the Sunrise cut-scene drawn by the OpenGL renderer on
// a real window (Xvfb), checked by pixels. Each test also saves its last frame as a PNG in the
// build folder (anim-scene.png, anim-sunrise.png) for a look.
#include "AnimationTestKit.h"
#include "engine/core/DataKey.h"
#include "engine/core/Font.h"
#include "engine/core/ResourceManager.h"
#include "engine/platform/LinuxGraphics.h"
#include "engine/platform/LinuxGraphicsFixture.h"
#include "engine/platform/LinuxImageFixture.h"
#include "engine/platform/LinuxResourceLoader.h"
#include "engine/platform/LinuxStorage.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "game/effects/Actor.h"
#include "game/effects/ImageAnimation.h"
#include "game/effects/ImageDrawable.h"
#include "game/effects/LabelGizmo.h"
#include "game/effects/Movie.h"
#include "game/effects/MovieFactory.h"
#include "game/effects/MoviePlayer.h"
#include "support/FakeEnvironment.h"
#include "support/FakeGameServices.h"
#include "support/PngWriter.h"

#include <GL/gl.h>
#include <SDL/SDL.h>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#ifndef ZV_GAME_DIR
#error "the window tests play the cut-scene of the game directory (ZV_GAME_DIR)"
#endif

namespace fs = std::filesystem;

namespace {

using namespace animtest;

const uint32_t BLACK = 0xff000000;
const uint32_t RED = 0xffff0000;
const uint32_t BLUE = 0xff0000ff;
const uint32_t YELLOW = 0xffffff00;

int red(uint32_t p) {
    return int(p >> 16 & 0xff);
}
int green(uint32_t p) {
    return int(p >> 8 & 0xff);
}
int blue(uint32_t p) {
    return int(p & 0xff);
}

ImageAnimation* animation(const std::string& source) {
    const int w = AnimationRecord::nativeOffsetWidth();
    const CompiledForms& forms = compileSource(source);
    EXPECT_TRUE(forms.ok);
    return new ImageAnimation(parseForm(forms.form(w), w));
}

class AnimationWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(initTestVideo()) << "no X display (run under xvfb-run): " << SDL_GetError();
        graphics.reset(new Tesk::LinuxGraphics(800, 600, true, 0));
        env.setGraphics(graphics.get());
    }
    void TearDown() override {
        images.clear(); // textures go while the context still exists
        font.reset();
        graphics.reset();
    }

    Tesk::LinuxImage* solid(int width, int height, uint32_t rgba) {
        fixtureLoader.setPicture(width, height,
                                 std::vector<uint32_t>(size_t(width) * height, rgba));
        images.emplace_back(new Tesk::LinuxImage(&fixtureLoader, "pic"));
        EXPECT_TRUE(images.back()->load());
        return images.back().get();
    }
    // Every glyph a solid white block 10 by 20; the blank advances 5.
    void buildFont() {
        fixtureLoader.setPicture(16, 32, std::vector<uint32_t>(16 * 32, 0xffffffff));
        font.reset(new Tesk::Font(&fixtureLoader, "font"));
        for (int32_t ch = 32; ch < 127; ++ch) {
            font->addChar(ch);
            font->setWidth(ch, ch == ' ' ? 5 : 10);
            font->setSubrect(ch, ch == ' ' ? TeskLib::Rect() : TeskLib::Rect(false, 0, 0, 10, 20));
        }
        ASSERT_TRUE(font->load());
    }

    uint32_t pixel(int x, int y) { return readPixel(*graphics, x, y); }
    // The last frame, read back and written as a PNG.
    void saveFrame(const std::string& name) {
        const int w = graphics->getSurfaceWidth(), h = graphics->getSurfaceHeight();
        EXPECT_TRUE(::saveFrame(*graphics, std::string(ZV_BINARY_DIR) + "/" + name, w, h));
    }

    // Plays a cut-scene of the built game directory through the real storage, loader and
    // resource manager: `play` runs with the movie factory up; afterwards the movie's group must
    // be unloaded again.
    void withGameDirectoryMovie(const std::string& name, const std::function<void()>& play) {
        ASSERT_TRUE(fs::exists(fs::path(ZV_GAME_DIR) / "res" / "movie" / name /
                               (name + ".movie" + AnimationRecord::nativeSuffix())))
            << "the gamedata target has not made " << ZV_GAME_DIR;
        const fs::path previous = fs::current_path();
        fs::current_path(ZV_GAME_DIR);
        Tesk::LinuxStorage storage;
        env.setStorage(&storage);
        Tesk::Environment::installXmlFileHooks();
        {
            Tesk::LinuxResourceLoader loader("en", "");
            Tesk::ResourceManager resources(&loader, Tesk::getBuildDataKey(), "en", "");
            env.setResourceManager(&resources);
            MovieFactory::create();
            play();
            MovieFactory::destroy();
            EXPECT_EQ(resources.getGroupLoadCount("movie_" + name), 0);
            env.setResourceManager(nullptr);
        }
        fs::current_path(previous);
    }

    FakeEnvironment env;
    FakeGameServices game;
    LinuxImageFixtureLoader fixtureLoader;
    std::unique_ptr<Tesk::LinuxGraphics> graphics;
    std::vector<std::unique_ptr<Tesk::LinuxImage>> images;
    std::unique_ptr<Tesk::Font> font;
};

TEST_F(AnimationWindowTest, AnimatedLayerTiledLayerAndAnimatedLabel) {
    buildFont();
    Tesk::Scene scene("animation demo", false);

    // A band of blue tiles along the bottom, covering the width whatever the origin.
    auto* tiles = new Tesk::SceneObject("tiles", 1.0f);
    tiles->setUseCamera(0);
    tiles->setPosition(-1234.0f, 560.0f);
    auto* tileDrawable = new ImageDrawable(solid(40, 40, 0x0000ffff), 255, 0xFFFFFF, 0, 1, 1);
    tileDrawable->setTiling(true, false);
    tiles->setDrawable(tileDrawable, true);
    scene.addObject(tiles);

    // A red square sliding 200 to the right over 2 s of game time, starting at (200, 200).
    auto* slider = new Tesk::SceneObject("slider", 2.0f);
    slider->setUseCamera(0);
    slider->setPosition(200.0f, 200.0f);
    auto* slide = new ImageDrawable(solid(60, 60, 0xff0000ff), 255, 0xFFFFFF, 0, 1, 1);
    slide->setAnimation(animation("<animation><track type='translate'><key time='0' x='0' y='0'/>"
                                  "<key time='2' x='200' y='0'/></track></animation>"));
    slide->getAnimation()->setLoop(false);
    slider->setDrawable(slide, true);
    scene.addObject(slider);

    // A label that its animation tints yellow and lowers by 50, on the environment's clock.
    auto* label = new LabelGizmo("title", font.get(), 3.0f, 0.0f);
    label->setUseCamera(0);
    label->setPosition(600.0f, 100.0f);
    label->setColor(0xff00ff00);
    label->setText("ZV");
    env.setTimeMs(3000);
    label->setAnimation(animation("<animation><track type='translate'><key time='0' x='0' y='0'/>"
                                  "<key time='1' x='0' y='50'/></track><track type='color'>"
                                  "<key time='0' color='255,255,0'/></track></animation>"));
    label->getAnimation()->setLoop(false);
    scene.addObject(label);

    auto frame = [&]() {
        graphics->beginFrame();
        scene.draw(graphics.get(), true, -1e9f, 1e9f);
        EXPECT_EQ(graphics->getTransformDepth(), 0);
        graphics->endFrame();
    };
    game.setGameTime(10.0f); // the slider's animation starts at its first draw
    frame();
    EXPECT_EQ(pixel(200, 200), RED);
    game.setGameTime(11.0f);
    env.setTimeMs(5000);
    frame();
    saveFrame("anim-scene.png");

    // Halfway: the square is centred at 300.
    EXPECT_EQ(pixel(300, 200), RED);
    EXPECT_EQ(pixel(275, 200), RED);
    EXPECT_EQ(pixel(265, 200), BLACK);
    EXPECT_EQ(pixel(335, 200), BLACK);
    // Tiles from the left edge to the right edge.
    for (int x : {1, 100, 399, 640, 798}) {
        EXPECT_EQ(pixel(x, 560), BLUE) << x;
    }
    EXPECT_EQ(pixel(400, 500), BLACK);
    // "ZV" top-left aligned at (600, 150) in yellow: glyphs 600-610 and 610-620, 20 high
    // from 150 (one line, top alignment: its middle half the height below the origin).
    EXPECT_EQ(pixel(605, 160), YELLOW);
    EXPECT_EQ(pixel(615, 160), YELLOW);
    EXPECT_EQ(pixel(625, 160), BLACK);
    EXPECT_EQ(pixel(605, 120), BLACK);
}

TEST_F(AnimationWindowTest, SunriseCutScenePlays) {
    withGameDirectoryMovie("Sunrise", [&] {
        MoviePlayer player("Sunrise", nullptr, false, false, true);
        ASSERT_FALSE(player.tick());
        ASSERT_NE(player.getMovie(), nullptr);
        EXPECT_FLOAT_EQ(player.getMovie()->getLength(), 4.0f);
        // The 1095-wide design area centred on the 800-wide screen.
        const float x = (800.0f - 1095.0f) / 2.0f;
        auto frame = [&](float now) {
            graphics->beginFrame();
            player.draw(graphics.get(), now, 1.0f, x, 0.0f);
            EXPECT_EQ(graphics->getTransformDepth(), 0);
            graphics->endFrame();
        };
        frame(20.0f);
        // At 0 s the sky is still transparent and the sun low and orange.
        EXPECT_EQ(pixel(60, 40), BLACK);
        frame(23.0f);
        saveFrame("anim-sunrise.png");
        EXPECT_FALSE(player.hasEnded());

        // The sky: night blue above, warm below.
        const uint32_t top = pixel(60, 20), low = pixel(60, 360);
        EXPECT_GT(blue(top), red(top));
        EXPECT_GT(red(low), blue(low));
        // The sun at (400, 220), tinted gold: white disc times (255, 226, 110).
        const uint32_t sun = pixel(400, 220);
        EXPECT_NEAR(red(sun), 255, 8);
        EXPECT_NEAR(green(sun), 226, 12);
        EXPECT_NEAR(blue(sun), 110, 12);
        // The hill is green below it, the ball dark in front of the hill.
        const uint32_t hill = pixel(100, 590);
        EXPECT_GT(green(hill), red(hill) + 30);
        EXPECT_GT(green(hill), blue(hill) + 30);
        const uint32_t ball = pixel(400, 395);
        EXPECT_LT(red(ball) + green(ball) + blue(ball), 200);
        // The title's light glyphs somewhere on its line.
        int light = 0;
        for (int px = 150; px < 650; ++px) {
            const uint32_t p = pixel(px, 110);
            light += red(p) > 220 && green(p) > 220 && blue(p) > 190 ? 1 : 0;
        }
        EXPECT_GT(light, 20);

        frame(24.5f);
        EXPECT_TRUE(player.hasEnded());
        EXPECT_TRUE(player.tick());
        EXPECT_TRUE(game.moviePlayers().empty());
    });
}

} // namespace

// The closing credits that the last chapter's cut-scene keeps loaded: the lines rise over the
// night sky one after another.
TEST_F(AnimationWindowTest, CreditsCutScenePlays) {
    withGameDirectoryMovie("credits", [&] {
        MoviePlayer player("credits", nullptr, false, false, true);
        ASSERT_FALSE(player.tick());
        ASSERT_NE(player.getMovie(), nullptr);
        EXPECT_FLOAT_EQ(player.getMovie()->getLength(), 22.0f);
        const float x = (800.0f - 1095.0f) / 2.0f;
        // The first frame starts the clock; 5.5 s later two lines are on their way up.
        for (float now : {20.0f, 25.5f}) {
            graphics->beginFrame();
            player.draw(graphics.get(), now, 1.0f, x, 0.0f);
            graphics->endFrame();
        }
        saveFrame("anim-credits.png");
        // Night sky, and some light glyphs of the rising lines.
        const uint32_t sky = pixel(60, 20);
        EXPECT_GT(blue(sky), red(sky));
        int light = 0;
        for (int py = 60; py < 560; py += 2) {
            for (int px = 100; px < 700; px += 2) {
                const uint32_t p = pixel(px, py);
                light += red(p) > 200 && green(p) > 200 && blue(p) > 200 ? 1 : 0;
            }
        }
        EXPECT_GT(light, 20);
    });
}

namespace {

// The chapter cut-scenes' texts as the game's renderer draws them (the 1095-wide design area
// centred on the screen, cut at the sides of a narrower one), at 4:3 and 16:9: every text is
// whole on the screen at its full size whenever it shows, and a text written over a dark band
// lies inside the band. Each actor is drawn alone on a plain frame and measured by the pixels
// it paints.

// Window pixels, right and bottom exclusive; empty when nothing was painted.
struct Ink {
    int l = 0, t = 0, r = 0, b = 0;
    bool empty() const { return r <= l || b <= t; }
};

std::ostream& operator<<(std::ostream& out, const Ink& i) {
    return out << "(" << i.l << "," << i.t << ")-(" << i.r << "," << i.b << ")";
}

class ChapterTextsWindowTest : public AnimationWindowTest,
                               public ::testing::WithParamInterface<std::pair<int, int>> {
protected:
    void SetUp() override {
        ASSERT_TRUE(initTestVideo()) << "no X display (run under xvfb-run): " << SDL_GetError();
        graphics.reset(new Tesk::LinuxGraphics(GetParam().first, GetParam().second, true, 0));
        env.setGraphics(graphics.get());
    }

    // A frame with the actor alone at movie time t drawn on a magenta ground (no art of these
    // scenes is pure magenta), or nothing.
    std::vector<uint32_t> frameOf(Actor* actor, float t) {
        graphics->setClearColor(0xFFFF00FFu);
        graphics->beginFrame();
        if (actor != nullptr) {
            // As Zav::getScreenMapping places the design area.
            const float scale = float(graphics->getHeight()) / 600.0f;
            const float x = (float(graphics->getWidth()) - 1095.0f * scale) / 2.0f;
            const float y = (float(graphics->getHeight()) - 600.0f * scale) / 2.0f;
            actor->draw(graphics.get(), t, scale, x, y);
        }
        graphics->endFrame();
        return readFrame(*graphics, graphics->getSurfaceWidth(), graphics->getSurfaceHeight());
    }
    // What the actor alone paints at movie time t, in window pixels.
    Ink inkOf(Actor* actor, float t) {
        if (ground.empty()) {
            ground = frameOf(nullptr, 0.0f);
        }
        const std::vector<uint32_t> pixels = frameOf(actor, t);
        const int w = graphics->getSurfaceWidth(), h = graphics->getSurfaceHeight();
        Ink ink{w, h, 0, 0};
        for (int py = 0; py < h; ++py) {
            for (int px = 0; px < w; ++px) {
                const size_t at = size_t(py) * size_t(w) + size_t(px);
                if (pixels[at] != ground[at]) {
                    ink = Ink{std::min(ink.l, px), std::min(ink.t, py), std::max(ink.r, px + 1),
                              std::max(ink.b, py + 1)};
                }
            }
        }
        return ink.empty() ? Ink{} : ink;
    }

    std::vector<uint32_t> ground;
};

TEST_P(ChapterTextsWindowTest, EveryChapterTextIsWholeOnTheScreenAndInsideItsBand) {
    const int w = graphics->getSurfaceWidth(), h = graphics->getSurfaceHeight();
    const Tesk::LinuxGraphics::Viewport v = Tesk::LinuxGraphics::virtualViewport(w, h);
    const int left = v.extraWidth / 2, top = v.extraHeight / 2;
    const int right = w - (v.extraWidth - left), bottom = h - (v.extraHeight - top);
    int texts = 0, banded = 0;
    for (int chapter = 1; chapter <= 5; ++chapter) {
        for (const char* part : {"LeadIn", "End", "LeadOut"}) {
            const std::string name = "Chapter" + std::to_string(chapter) + part;
            SCOPED_TRACE(name);
            withGameDirectoryMovie(name, [&] {
                MoviePlayer player(name, nullptr, false, false, true);
                ASSERT_FALSE(player.tick());
                Movie* movie = player.getMovie();
                ASSERT_NE(movie, nullptr);
                for (int i = 0; i < movie->getActorCount(); ++i) {
                    Actor* text = movie->getActor(i);
                    if (text->getRecord()->type != 1) {
                        continue;
                    }
                    ++texts;
                    ASSERT_NE(text->getLabel(), nullptr) << text->getRecord()->text;
                    // A text too wide for its width limit would be drawn shrunk.
                    if (text->getRecord()->maxWidth > 0.0f) {
                        EXPECT_LE(text->getWidth(), text->getRecord()->maxWidth)
                            << text->getRecord()->text << " is drawn smaller than its font";
                    }
                    // Every half second the text is more than half opaque.
                    for (float t = 0.0f; t <= movie->getLength(); t += 0.5f) {
                        if (text->getAnimation()->getAlpha(t, 0.0f) < 128) {
                            continue;
                        }
                        const Ink ink = inkOf(text, t);
                        ASSERT_FALSE(ink.empty()) << text->getRecord()->text << " at " << t;
                        EXPECT_TRUE(ink.l > left && ink.t > top && ink.r < right &&
                                    ink.b < bottom)
                            << text->getRecord()->text << " at " << t << " s paints " << ink
                            << ", not inside the screen (" << left << "," << top << ")-("
                            << right << "," << bottom << ")";
                        // The bands behind it: dark images that show then and do not fill
                        // the screen's height.
                        for (int j = 0; j < movie->getActorCount(); ++j) {
                            Actor* band = movie->getActor(j);
                            const std::string& id = band->getRecord()->imageId;
                            if (band->getRecord()->type != 0 ||
                                id.size() < 6 || id.compare(id.size() - 6, 6, "_BLACK") != 0) {
                                continue;
                            }
                            const Ink dark = inkOf(band, t);
                            if (dark.empty() || (dark.t <= top && dark.b >= bottom)) {
                                continue;
                            }
                            ++banded;
                            EXPECT_TRUE(ink.t >= dark.t && ink.b <= dark.b)
                                << text->getRecord()->text << " at " << t << " s paints " << ink
                                << ", out of its band " << dark;
                        }
                    }
                }
            });
        }
    }
    EXPECT_GE(texts, 16) << "a lead-in, an end text and a lead-out in each chapter";
    EXPECT_GT(banded, 0) << "the end texts written over the picture have their bands";
}

INSTANTIATE_TEST_SUITE_P(Sizes, ChapterTextsWindowTest,
                         ::testing::Values(std::make_pair(800, 600), std::make_pair(1280, 720)),
                         [](const ::testing::TestParamInfo<std::pair<int, int>>& info) {
                             return std::to_string(info.param.first) + "x" +
                                    std::to_string(info.param.second);
                         });

} // namespace
