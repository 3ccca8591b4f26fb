/*
 * Checks a sign post from its text to the dialogs that a click opens: splitting into pages, the
 * swelling of an unread sign, its attention effect, hover, copying and refused clicks.
 * SignPostTest supplies a scene and a small effects table, and its signs follow the game time that
 * the tests set on the fake game before each tick. SignPostClickTest adds a messenger with a
 * recorder and a mouse, then compares what was sent at once with what was queued for later. Signs
 * passed through add() are taken out of the scene and deleted in TearDown, while other signs
 * belong to the test that made them.
 */
#include "game/levels/SignPost.h"

#include "engine/core/Mouse.h"
#include "engine/core/ResourceManager.h"
#include "engine/lib/MessageListener.h"
#include "engine/lib/Messenger.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "game/core/ClickWaiter.h"
#include "game/core/MessageSender.h"
#include "game/effects/EffectsFactory.h"
#include "game/effects/ImageDrawable.h"
#include "game/effects/SimpleParticleEffect.h"

#include "LevelObjectTestKit.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace {

class SignPostTest : public levelobjtest::LevelObjectTest {
protected:
    void SetUp() override {
        LevelObjectTest::SetUp();
        EffectsFactory::create("no/such/table");
        // The signs' default effect is defined in this text, so its short particle lifespan of 0.1
        // is known to the tests. The attention test depends on it to see the effect run out.
        EffectsFactory::instance()->readTable(
            "<effects><particleeffect name='signpostAlert' maxparticles='10' rate='0.5'>"
            "<particle image='IMAGE_SIGN' speed='1' lifespan='0.1'/></particleeffect></effects>",
            "test table");
    }
    void TearDown() override {
        // The scene holds plain pointers, so each sign is removed from it before being deleted.
        // This happens while the effects factory still exists, as signs may still have an effect.
        for (SignPost* sign : added) {
            scene.removeObject(sign);
            delete sign;
        }
        EffectsFactory::destroy();
        LevelObjectTest::TearDown();
    }

    // The caller owns the result until it is given to add(). The picture's own scales are 0.5
    // across and 0.75 down, deliberately unequal values that the pulse and copy tests measure
    // against.
    SignPost* make(const char* text, bool pulse = true,
                   const std::string& particles = "signpostAlert") {
        return new SignPost("signpost7", world.resources->getImage("IMAGE_SIGN"), 255, 0xFFFFFF,
                            Tesk::UString(text), 2.0f, 0.0f, 0.5f, 0.75f, particles, pulse);
    }
    // Hands the sign over to the fixture, so a test must not delete it or keep it in a unique_ptr.
    SignPost* add(SignPost* sign) {
        scene.addObject(sign);
        added.push_back(sign);
        return sign;
    }
    static std::vector<std::string> pages(const SignPost& sign) {
        std::vector<std::string> out;
        for (const Tesk::UString& page : sign.getPages()) {
            out.push_back(page.toUtf8());
        }
        return out;
    }

    Tesk::Scene scene{"level", false};
    std::vector<SignPost*> added;
};

// Text such as "|One||Two|" breaks into five pieces, three of them empty, and two pages remain.
// Text without any page still makes a valid sign, and the area it answers to is the same in every
// case.
TEST_F(SignPostTest, TextSplitsIntoPagesAtBarsDroppingEmptyOnes) {
    struct Case {
        const char* text;
        std::vector<std::string> pages;
    } cases[] = {
        {"Drag a ball", {"Drag a ball"}},
        {"One|Two|Three", {"One", "Two", "Three"}},
        {"|One||Two|", {"One", "Two"}},
        {"", {}},
        {"||", {}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<SignPost> sign(make(c.text));
        EXPECT_EQ(pages(*sign), c.pages) << c.text;
        EXPECT_TRUE(sign->contains(TeskLib::Vector2(49, 0)));
        EXPECT_FALSE(sign->contains(TeskLib::Vector2(0, 51)));
    }
}

TEST_F(SignPostTest, UnreadPulsingSignSwellsUntilReadAndOthersKeepTheirScale) {
    struct Case {
        bool pulse, read;
    } cases[] = {{true, false}, {false, false}, {true, true}};
    for (const Case& c : cases) {
        SignPost* sign = add(make("Hi", c.pulse));
        if (c.read) {
            sign->markRead();
        }
        world.game.setGameTime(5.0f);
        // The first tick fixes the start time of the pulse at 5 seconds, and the samples below are
        // measured from there.
        sign->tick();
        EXPECT_FLOAT_EQ(sign->getStartTime(), 5.0f);
        float biggest = 0.0f, smallest = 9.0f;
        for (int i = 0; i <= 100; ++i) {
            float t = 5.0f + i * 0.004f; // over one period, pi / 8 seconds
            world.game.setGameTime(t);
            EXPECT_FALSE(sign->tick());
            // Dividing by the sign's own scale leaves the pulse factor: 0.65 / 0.5 is 1.3. Both
            // axes must give the same factor, so the picture keeps its proportions while it
            // swells.
            float k = sign->getPicture()->getScaleX() / 0.5f;
            EXPECT_NEAR(sign->getPicture()->getScaleY() / 0.75f, k, 1e-5);
            if (c.pulse && !c.read) {
                // The factor is largest, 1.3, at the start, when the sine is 0. It falls to 1.0
                // after pi / 16 seconds, about 0.196, and then rises again.
                EXPECT_NEAR(k, 1.0f + 0.3f * (1.0f - std::fabs(std::sin((t - 5.0f) * 8.0f))), 1e-5);
            }
            biggest = std::max(biggest, k);
            smallest = std::min(smallest, k);
        }
        if (c.pulse && !c.read) {
            EXPECT_FLOAT_EQ(biggest, 1.3f);
            // The samples are 0.004 seconds apart and need not hit the lowest point exactly, hence
            // the wider tolerance.
            EXPECT_NEAR(smallest, 1.0f, 2e-3);
        } else {
            EXPECT_FLOAT_EQ(biggest, 1.0f);
            EXPECT_FLOAT_EQ(smallest, 1.0f);
        }
    }
}

TEST_F(SignPostTest, AttentionEffectTakesTheLevelTextColourAndEndsAfterReading) {
    level.textColor = 0xFF20C040;
    SignPost* sign = add(make("Hi"));
    ASSERT_NE(sign->getEffect(), nullptr);
    EXPECT_TRUE(sign->getEffect()->isTransient());
    EXPECT_EQ(sign->getEffect()->getParent(), sign);
    // The effect is not an object of the scene. The sign's own tick moves it on, which is why
    // ticking the sign alone is enough below.
    EXPECT_FALSE(scene.hasObject(sign->getEffect()));
    sign->tick();
    EXPECT_EQ(sign->getEffect()->getColor(), 0xFF20C040u);
    sign->markRead();
    EXPECT_TRUE(sign->isRead());
    // Reading stops new particles but does not remove the effect at once. It stays until it has
    // run out, and only then does the sign drop it.
    EXPECT_FALSE(sign->getEffect()->isEmitting());
    // The limit ends the loop even if the effect never goes away, and the check after it then
    // fails.
    for (int i = 0; i < 200 && sign->getEffect() != nullptr; ++i) {
        sign->tick();
    }
    EXPECT_EQ(sign->getEffect(), nullptr);

    // An empty effect name and a name missing from the table both give a sign without an effect.
    EXPECT_EQ(add(make("Hi", true, ""))->getEffect(), nullptr);
    EXPECT_EQ(add(make("Hi", true, "noSuchEffect"))->getEffect(), nullptr);
}

TEST_F(SignPostTest, HoveredSignDrawsItsPictureAgainAdditively) {
    // Without particles, every drawImage call recorded here comes from the sign's picture.
    SignPost* sign = add(make("Hi", true, ""));
    Tesk::Camera* camera = scene.getCamera();
    sign->draw(&world.graphics, camera);
    ASSERT_EQ(world.graphics.count("drawImage"), 1);
    sign->setHovered(true);
    world.graphics.clear();
    sign->draw(&world.graphics, camera);
    std::vector<const RecordingGraphics::Call*> draws = world.graphics.named("drawImage");
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0]->drawMode, Tesk::Graphics::DRAW_MODE_NORMAL);
    EXPECT_EQ(draws[1]->drawMode, Tesk::Graphics::DRAW_MODE_ADDITIVE);
    // The sign has to put the normal mode back, or whatever is drawn after it would be added to
    // the screen as well.
    EXPECT_EQ(world.graphics.getDrawMode(), Tesk::Graphics::DRAW_MODE_NORMAL);
}

TEST_F(SignPostTest, CopyKeepsPagesStateAndScalesButNoEffectOrHover) {
    // Pulse is off here, unlike the default of make(), so the copy's value has to come from the
    // original.
    SignPost* sign = add(make("A|B", false));
    world.game.setGameTime(2.0f);
    sign->tick();
    sign->markRead();
    sign->setHovered(true);
    TeskLib::CloneMap map;
    std::unique_ptr<SignPost> copy(sign->clone(&map));
    // The map leads from the original to its copy, so that other cloned objects can find the new
    // sign.
    EXPECT_EQ(map[sign], copy.get());
    EXPECT_EQ(pages(*copy), (std::vector<std::string>{"A", "B"}));
    EXPECT_TRUE(copy->isRead());
    EXPECT_FLOAT_EQ(copy->getStartTime(), 2.0f);
    EXPECT_FALSE(copy->getPulse());
    // The effect's name is copied although the effect itself is not.
    EXPECT_EQ(copy->getParticles(), "signpostAlert");
    EXPECT_EQ(copy->getEffect(), nullptr);
    EXPECT_FALSE(copy->isHovered());
    EXPECT_EQ(copy->getId(), "signpost7");
    ASSERT_NE(copy->getPicture(), nullptr);
    // The copy needs a picture of its own, because pulsing changes the picture's scale and would
    // otherwise show on both signs.
    EXPECT_NE(copy->getPicture(), sign->getPicture());
    EXPECT_FLOAT_EQ(copy->getPicture()->getScaleX(), 0.5f);
}

// The messages a click sends, and the steps it queues after the cut-scenes.
class SignPostClickTest : public SignPostTest {
protected:
    class Recorder : public TeskLib::MessageListener {
    public:
        void handleMessage(const std::string& message, TeskLib::MessageSource*, void*) override {
            messages.push_back(message);
        }
        std::vector<std::string> messages;
    };
    void SetUp() override {
        SignPostTest::SetUp();
        TeskLib::Messenger::create();
        TeskLib::Messenger::instance()->addListener(&recorder);
    }
    void TearDown() override {
        // The messenger goes while the recorder, a member of the fixture, is still alive, so it
        // never holds a dead listener.
        TeskLib::Messenger::destroy();
        SignPostTest::TearDown();
    }
    // Only a press is sent. The sign acts on it without waiting for the release.
    void click(SignPost* sign) { sign->mouseDown(&mouse, TeskLib::Vector2(0.0f, 0.0f), 0); }
    // The click waiters and messages queued from the step `from` on.
    std::vector<std::string> steps(size_t from = 0) const {
        std::vector<std::string> out;
        const std::vector<TeskLib::Tickable*>& queued = world.game.enqueued();
        // Queued steps of any other type are left out of the result.
        for (size_t i = from; i < queued.size(); ++i) {
            TeskLib::Tickable* step = queued[i];
            if (auto* sender = dynamic_cast<MessageSender*>(step)) {
                out.push_back(sender->getMessage());
            } else if (dynamic_cast<ClickWaiter*>(step) != nullptr) {
                out.push_back("click");
            }
        }
        return out;
    }

    Recorder recorder;
    Tesk::Mouse mouse{0};
};

TEST_F(SignPostClickTest, AClickPausesAndQueuesOneDialogPerPageThenResumes) {
    struct Case {
        const char* text;
        bool alternate;
        std::vector<std::string> movies;
        std::vector<std::string> steps;
    };
    // The first page opens with "in" and the last closes with "out". Between pages, "flipin" ends
    // one and "flipout" starts the next, so three pages make nine movies and three clicks. Text
    // without pages still pauses, and then only queues the resume. The alternate style changes
    // just the movie names.
    const std::vector<Case> cases = {
        {"||", false, {}, {"resume"}},
        {"Only",
         false,
         {"signpostDlg_in Only", "loop signpostDlg_loop Only", "signpostDlg_out Only"},
         {"click", "resume"}},
        {"A|B|C",
         false,
         {"signpostDlg_in A", "loop signpostDlg_loop A", "signpostDlg_flipin A",
          "signpostDlg_flipout B", "loop signpostDlg_loop B", "signpostDlg_flipin B",
          "signpostDlg_flipout C", "loop signpostDlg_loop C", "signpostDlg_out C"},
         {"click", "click", "click", "resume"}},
        {"Ish",
         true,
         {"signpostDlgIsh_in Ish", "loop signpostDlgIsh_loop Ish", "signpostDlgIsh_out Ish"},
         {"click", "resume"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        world.game.setAlternateSignStyle(c.alternate);
        recorder.messages.clear();
        // The fake game keeps its lists from case to case, so the sizes before the click mark
        // where this case's entries begin.
        const size_t movies = world.game.movies().size();
        const size_t queued = world.game.enqueued().size();
        SignPost* sign = add(make(c.text));
        click(sign);
        EXPECT_TRUE(sign->isRead());
        // Only "pause" is sent during the click. "resume" waits as the last queued step, after the
        // clicks for all pages.
        EXPECT_EQ(recorder.messages, std::vector<std::string>{"pause"});
        EXPECT_EQ(std::vector<std::string>(world.game.movies().begin() + movies,
                                           world.game.movies().end()),
                  c.movies);
        EXPECT_EQ(steps(queued), c.steps);
    }
}

TEST_F(SignPostClickTest, ARefusedClickOpensNothingAndLeavesTheSignUnread) {
    struct Case {
        const char* what;
        bool allowed;
        bool ending;
        bool inputDisabled;
        bool letsGo; // the clicking cursor still drops its ball
    };
    for (const Case& c : {Case{"game forbids it", false, false, false, false},
                          Case{"level ending", true, true, false, true},
                          Case{"input disabled", true, false, true, true}}) {
        SCOPED_TRACE(c.what);
        // All three conditions are set in every round, so nothing carries over from the case
        // before.
        world.game.setSignPostsAllowed(c.allowed);
        world.game.setInputDisabled(c.inputDisabled);
        level.ending = c.ending;
        level.released.clear();
        SignPost* sign = add(make("A|B"));
        click(sign);
        // When the game forbids sign posts, the click does not even release the ball. In the other
        // two cases the ball is let go although the sign stays shut.
        EXPECT_EQ(level.released, c.letsGo ? std::vector<int>{0} : std::vector<int>{});
        EXPECT_FALSE(sign->isRead());
        EXPECT_TRUE(recorder.messages.empty());
        // No case here may open anything, so the whole lists must be empty and no starting sizes
        // are needed.
        EXPECT_TRUE(world.game.movies().empty());
        EXPECT_TRUE(steps().empty());
    }
}

TEST_F(SignPostClickTest, HoverLightsOnlyForAnActiveMouseOfARunningLevel) {
    SignPost* sign = add(make("A"));
    mouse.setConnected(true);
    sign->mouseEnter(&mouse);
    EXPECT_TRUE(sign->isHovered());
    sign->mouseLeave(&mouse);
    EXPECT_FALSE(sign->isHovered());
    // The sign is not hovered at this point, so a false result after mouseEnter means that the
    // call was ignored. The buttons are enabled again before the level is set to ending, so that
    // each refusal has one cause.
    mouse.setButtonsEnabled(false);
    sign->mouseEnter(&mouse);
    EXPECT_FALSE(sign->isHovered());
    mouse.setButtonsEnabled(true);
    level.ending = true;
    sign->mouseEnter(&mouse);
    EXPECT_FALSE(sign->isHovered());
}

} // namespace
