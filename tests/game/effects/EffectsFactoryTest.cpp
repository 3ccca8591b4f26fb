/*
 * Feeds small XML tables to the effects factory and checks what comes out: the entries it keeps,
 * the warnings it logs and the effects it makes by name. The first two tests go through create()
 * and a path; most later ones hand text to readTable() through the fixture's load(). Entries
 * become templates, and createEffect() or createEmitter() turns a template into an effect that the
 * test then ticks. The factory is one shared instance, so a test has to create it before use and
 * destroy it afterwards. The last test checks that life cycle for the animation and movie
 * factories too.
 */
#include "game/effects/EffectsFactory.h"
#include "ParticleTestKit.h"
#include "engine/core/Crypto.h"
#include "game/effects/AmbientParticleEffect.h"
#include "game/effects/AmbientParticleEffectTemplate.h"
#include "game/effects/AnimationFactory.h"
#include "game/effects/MovieFactory.h"
#include "game/effects/Particle.h"
#include "game/effects/ParticleRandom.h"
#include "game/effects/SimpleParticleEffect.h"
#include "game/effects/SimpleParticleEffectTemplate.h"
#include "support/FakeEnvironment.h"
#include "support/TempDir.h"
#include "support/TestAssert.h"

#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"

#include <algorithm>
#include <functional>

namespace {

using particletest::ParticleTest;

// Writes the text encrypted with the build's data key, as the data build stores it.
void writeEncrypted(const std::string& path, const std::string& text) {
    // aesEncrypt hands its result back through out and size, and the buffer is this function's to
    // free, hence the delete[] at the end.
    unsigned char* out = nullptr;
    size_t size = 0;
    Tesk::aesEncrypt(Tesk::Environment::instance()->getEncryptionKey(),
                     reinterpret_cast<const unsigned char*>(text.data()), text.size(), &out, &size);
    // The length is passed explicitly because encrypted bytes may include zeros, at which a string
    // built from the bare pointer would stop.
    writeFile(path, std::string(reinterpret_cast<char*>(out), size));
    delete[] out;
}

// Adds to the particle fixture a way to read a table from text and a shortcut to an entry's first
// particle. The tests share the one factory instance, so load() has to run before firstParticle()
// or a direct call on the instance.
class EffectsFactoryTest : public ParticleTest {
protected:
    // Runs even when a test stops at a failed ASSERT, so the next test starts without a factory. A
    // test that has already destroyed it is fine too, since destroy() does nothing without one.
    ~EffectsFactoryTest() override { EffectsFactory::destroy(); }
    // A factory that has read this table text.
    EffectsFactory* load(const std::string& text) {
        // This path does not exist, so create() logs an error and leaves an empty factory.
        // Clearing the log next keeps that error out of the checks, and only the messages of
        // readTable() remain.
        EffectsFactory::create("no/such/table");
        env.clearLog();
        EffectsFactory::instance()->readTable(text.c_str(), "test table");
        return EffectsFactory::instance();
    }
    // Gives nullptr when the entry is not a particle template or holds no particles; dynamic_cast
    // passes a null template through as null.
    const ParticleTemplate* firstParticle(const std::string& name) {
        auto* entry = dynamic_cast<const AbstractParticleEffectTemplate*>(
            EffectsFactory::instance()->getTemplate(name));
        return entry != nullptr && !entry->getParticleTemplates().empty()
                   ? entry->getParticleTemplates()[0]
                   : nullptr;
    }
};

// The factory is given "fx.xml" while the file on disk is "fx.xml.bin": it appends the suffix
// itself and decrypts what it reads. The table holds one entry of either kind, so the type of the
// effect made shows which element it came from.
TEST_F(EffectsFactoryTest, LoadsTheEncryptedTableFromItsPathWithBin) {
    TempDir dir("fx");
    ASSERT_TRUE(dir.made());
    writeEncrypted(dir.file("fx.xml.bin"), R"(<effects>
        <particleeffect name="splash" maxparticles="30" rate="0">
          <particle image="IMAGE_A,IMAGE_B" speed="2 4" lifespan="0.5,1" fade="true"/>
        </particleeffect>
        <ambientparticleeffect name="snow" maxparticles="40">
          <particle image="IMAGE_A" speed="0.5" movedir="-90">
            <axialsinoffset axis="x" amp="4,8" freq="1,2" phaseshift="0,1"/>
          </particle>
        </ambientparticleeffect>
      </effects>)");
    EffectsFactory::create(dir.file("fx.xml"));
    EffectsFactory* factory = EffectsFactory::instance();
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(factory->getTemplateCount(), 2);
    EXPECT_FALSE(env.logContains("WARNING"));
    EXPECT_FALSE(env.logContains("ERROR"));
    std::unique_ptr<Effect> splash(factory->createEffect("s1", "splash", 0.5f));
    SimpleParticleEffect* simple = dynamic_cast<SimpleParticleEffect*>(splash.get());
    ASSERT_NE(simple, nullptr);
    EXPECT_EQ(simple->getCapacity(), 30);
    // A rate of 0 means the effect emits nothing by itself; its owner asks for a burst with
    // setInitialCount().
    EXPECT_FALSE(simple->isEmitting());
    EXPECT_EQ(firstParticle("splash")->getImages(),
              (std::vector<std::string>{"IMAGE_A", "IMAGE_B"}));
    // A pair may be separated by a space, as in speed="2 4", or by a comma, as in
    // lifespan="0.5,1". The first number is the minimum and the second the maximum.
    EXPECT_FLOAT_EQ(firstParticle("splash")->getSpeedMax(), 4.0f);
    EXPECT_FLOAT_EQ(firstParticle("splash")->getLifespanMin(), 0.5f);
    std::unique_ptr<Effect> snow(factory->createEffect("", "snow", 0.0f));
    AmbientParticleEffect* ambient = dynamic_cast<AmbientParticleEffect*>(snow.get());
    ASSERT_NE(ambient, nullptr);
    // The entry has no margin attribute, so 50 is the default.
    EXPECT_FLOAT_EQ(ambient->getMargin(), 50.0f);
    EXPECT_EQ(firstParticle("snow")->getOffsetTemplates().size(), 1u);
}

// Three ways to fail: a missing file, XML cut off in the middle and an empty text. The factory
// still exists after a failed create(), only without entries, so callers can go on asking it for
// effects.
TEST_F(EffectsFactoryTest, AnUnreadableOrBrokenTableIsLoggedAndLeavesTheTableEmpty) {
    EffectsFactory::create("no/such/fx.xml");
    EXPECT_TRUE(env.logContains("ERROR: EffectsFactory: cannot read the effects table "
                                "no/such/fx.xml.bin"));
    EXPECT_EQ(EffectsFactory::instance()->getTemplateCount(), 0);
    env.clearLog();
    EXPECT_FALSE(EffectsFactory::instance()->readTable("<effects><particleeffect", "broken"));
    EXPECT_TRUE(env.logContains("ERROR: EffectsFactory: the effects table broken does not parse"));
    // An empty text counts as a failure, not as a table without entries.
    EXPECT_FALSE(EffectsFactory::instance()->readTable("", "empty"));
    EXPECT_EQ(EffectsFactory::instance()->getTemplateCount(), 0);
}

TEST_F(EffectsFactoryTest, BrokenEntriesAreRefusedWithAWarningAndTheRestLoads) {
    // One broken table entry and a part of the warning it must cause. The warning names the
    // element, the effect and the first reason for refusal, so a case should break just one rule.
    struct Case {
        const char* entry;
        const char* warning;
    };
    // The cases follow the parts of an entry: name, maxparticles, images, number lists, rate,
    // margin and offsets. A count too big for an int ("99999999999") and a word ("many") get the
    // same range message as 0 and -3. A list of blanks and commas counts as no images, and as
    // malformed where numbers are expected. "nan", "inf" and "1e99", which a float cannot hold,
    // are malformed as well, and so is a single number where acceleration or amp needs two.
    const std::vector<Case> cases = {
        {R"(<particleeffect maxparticles="5"><particle image="IMAGE_A"/></particleeffect>)",
         "refused: missing name"},
        {R"(<particleeffect name="bad"><particle image="IMAGE_A"/></particleeffect>)",
         "\"bad\" refused: missing maxparticles"},
        {R"(<particleeffect name="bad" maxparticles="0"><particle image="A"/></particleeffect>)",
         "\"bad\" refused: maxparticles not between 1 and 100000"},
        {R"(<particleeffect name="bad" maxparticles="-3"><particle image="A"/></particleeffect>)",
         "\"bad\" refused: maxparticles not between 1 and 100000"},
        {R"(<particleeffect name="bad" maxparticles="99999999999"><particle image="A"/>
            </particleeffect>)",
         "\"bad\" refused: maxparticles not between 1 and 100000"},
        {R"(<particleeffect name="bad" maxparticles="many"><particle image="A"/>
            </particleeffect>)",
         "\"bad\" refused: maxparticles not between 1 and 100000"},
        {R"(<particleeffect name="bad" maxparticles="5"/>)", "\"bad\" refused: no particle"},
        {R"(<particleeffect name="bad" maxparticles="5"><particle speed="1"/></particleeffect>)",
         "\"bad\" refused: a particle without images"},
        {R"(<particleeffect name="bad" maxparticles="5"><particle image=" , "/>
            </particleeffect>)",
         "\"bad\" refused: a particle without images"},
        {R"(<particleeffect name="bad" maxparticles="5"><particle image="A" speed=","/>
            </particleeffect>)",
         "\"bad\" refused: malformed speed"},
        {R"(<particleeffect name="bad" maxparticles="5"><particle image="A" scale="nan"/>
            </particleeffect>)",
         "\"bad\" refused: malformed scale"},
        {R"(<particleeffect name="bad" maxparticles="5"><particle image="A" lifespan="1e99"/>
            </particleeffect>)",
         "\"bad\" refused: malformed lifespan"},
        {R"(<particleeffect name="bad" maxparticles="5"><particle image="A"
             acceleration="0.5"/></particleeffect>)",
         "\"bad\" refused: malformed acceleration"},
        {R"(<particleeffect name="bad" maxparticles="5" rate="inf"><particle image="A"/>
            </particleeffect>)",
         "\"bad\" refused: malformed rate"},
        {R"(<particleeffect name="bad" maxparticles="5" rate="1e6"><particle image="A"/>
            </particleeffect>)",
         "\"bad\" refused: rate above 10000"},
        {R"(<ambientparticleeffect name="bad" maxparticles="5" margin=" , "><particle image="A"/>
            </ambientparticleeffect>)",
         "ambientparticleeffect \"bad\" refused: malformed margin"},
        {R"(<particleeffect name="bad" maxparticles="5"><particle image="A">
            <axialsinoffset axis="y" amp="1" freq="1,2" phaseshift="0,1"/></particle>
            </particleeffect>)",
         "\"bad\" refused: malformed amp"},
        {R"(<particleeffect name="bad" maxparticles="5"><particle image="A">
            <axialsinoffset axis="y" amp="1,2" freq="1,2"/></particle></particleeffect>)",
         "\"bad\" refused: missing phaseshift"},
        {R"(<particleeffect name="bad" maxparticles="5"><particle image="A">
            <axialsinoffset amp="1,2" freq="1,2" phaseshift="0,1"/></particle>
            </particleeffect>)",
         "\"bad\" refused: an axialsinoffset without axis"},
    };
    // The broken entry is put between "good" and "later". "good" shows that entries already read
    // are kept, "later" that reading goes on after a refusal.
    const std::string good = R"(<particleeffect name="good" maxparticles="2">
        <particle image="IMAGE_A"/></particleeffect>)";
    for (const Case& c : cases) {
        // A new factory for each case, so that "good" and "later" left by the case before cannot
        // satisfy the checks.
        EffectsFactory::destroy();
        load("<effects>" + good + c.entry +
             "<particleeffect name=\"later\" maxparticles=\"1\">"
             "<particle image=\"IMAGE_B\"/></particleeffect></effects>");
        // Exactly one line: the refused entry is reported once, and its two sound neighbours cause
        // no warning. load() has cleared the log, so the count belongs to this case alone.
        EXPECT_EQ(env.countLogLines("WARNING: EffectsFactory: "), 1) << c.entry;
        EXPECT_TRUE(env.logContains(c.warning)) << c.entry << "\n" << env.logText();
        EXPECT_TRUE(EffectsFactory::instance()->hasTemplate("good")) << c.entry;
        EXPECT_TRUE(EffectsFactory::instance()->hasTemplate("later")) << c.entry;
        EXPECT_FALSE(EffectsFactory::instance()->hasTemplate("bad")) << c.entry;
    }
}

// What the reader accepts without a warning. The root element may have another name than
// "effects", elements of an unknown kind are skipped, and a second entry with the same name
// replaces the first.
TEST_F(EffectsFactoryTest, ValueSyntax) {
    load(R"(<fx>
      <particleeffect name="twice" maxparticles="3"><particle image="IMAGE_A"/></particleeffect>
      <ambientparticleeffect name="twice" maxparticles="4"><particle image="IMAGE_A"/>
      </ambientparticleeffect>
      <particleeffect name="ranges" maxparticles="1">
        <particle image="IMAGE_A,IMAGE_B" scale="0.5" rotation="0.5,2" rotspeed="0.5, 2"
                  speed="0.5 2 9" lifespan="3,1" fade="TRUE" additive="true" directed="yes"
                  acceleration="0.25,-1" movedir="12abc" movedirvar="junk"/>
        <wrapper><particle image="IMAGE_B"/></wrapper>
      </particleeffect>
      <somethingelse name="ignored" maxparticles="9"><particle image="IMAGE_A"/></somethingelse>
    </fx>)");
    EXPECT_FALSE(env.logContains("WARNING"));
    // The names come sorted, not in table order: "twice" is written first but listed last. It
    // appears once although two entries carry it.
    EXPECT_EQ(EffectsFactory::instance()->getTemplateNames(),
              (std::vector<std::string>{"ranges", "twice"}));
    // Of the two entries called "twice" the later, ambient one has stayed, so a replacement may
    // even change the kind.
    EXPECT_NE(dynamic_cast<const AmbientParticleEffectTemplate*>(
                  EffectsFactory::instance()->getTemplate("twice")),
              nullptr);
    auto* ranges = dynamic_cast<const SimpleParticleEffectTemplate*>(
        EffectsFactory::instance()->getTemplate("ranges"));
    ASSERT_NE(ranges, nullptr);
    EXPECT_FLOAT_EQ(ranges->getRate(), 0.0f);
    ASSERT_EQ(ranges->getParticleTemplates().size(), 1u); // the wrapped one is not read
    const ParticleTemplate* p = ranges->getParticleTemplates()[0];
    EXPECT_EQ(p->getImages(), (std::vector<std::string>{"IMAGE_A", "IMAGE_B"}));
    // A single number sets both ends of the range.
    EXPECT_FLOAT_EQ(p->getScaleMin(), 0.5f);
    EXPECT_FLOAT_EQ(p->getScaleMax(), 0.5f);
    // "0.5,2", "0.5, 2" and "0.5 2 9" all give a maximum of 2: comma, space or both separate the
    // numbers, and a third number is ignored.
    for (float max : {p->getRotationMax(), p->getRotSpeedMax(), p->getSpeedMax()}) {
        EXPECT_FLOAT_EQ(max, 2.0f);
    }
    EXPECT_FLOAT_EQ(p->getLifespanMin(), 3.0f); // not reordered
    EXPECT_FLOAT_EQ(p->getLifespanMax(), 1.0f);
    // Flags are true only for the exact text "true"; fade="TRUE" and directed="yes" both read as
    // false.
    EXPECT_FALSE(p->isFade());
    EXPECT_TRUE(p->isAdditive());
    EXPECT_FALSE(p->isDirected());
    EXPECT_EQ(p->getAcceleration(), TeskLib::Vector2(0.25f, -1.0f));
    // The direction attributes are read leniently: "12abc" gives its leading number 12 and "junk"
    // gives 0, neither with a refusal. The ranges, such as speed, are strict and refuse the entry.
    EXPECT_FLOAT_EQ(p->getMoveDir(), 12.0f);
    EXPECT_FLOAT_EQ(p->getMoveDirVar(), 0.0f);
    // Neither attribute is in the entry; both default to 1, which as a factor changes nothing.
    EXPECT_FLOAT_EQ(p->getDampening(), 1.0f);
    EXPECT_FLOAT_EQ(p->getFinalScale(), 1.0f);
}

// createEffect() does not answer null for an unknown name. It logs a warning and gives a simple
// effect without particle templates, so an owner can configure and tick it like any other.
TEST_F(EffectsFactoryTest, AnUnknownNameGivesAnEmptyEffectThatFinishesAtOnce) {
    load("<fx/>");
    std::unique_ptr<Effect> made(EffectsFactory::instance()->createEffect("id", "nothing", 1.0f));
    SimpleParticleEffect* effect = dynamic_cast<SimpleParticleEffect*>(made.get());
    ASSERT_NE(effect, nullptr);
    EXPECT_TRUE(env.logContains(
        "WARNING: EffectsFactory::createEffect: no effect named \"nothing\"; an empty one"));
    effect->setInitialCount(20); // what the ball explosions do
    // A true result means the effect has finished. With no template to make particles from, the 20
    // asked for come to none and the first tick ends it.
    EXPECT_TRUE(effect->tick());
    EXPECT_EQ(effect->getParticleCount(), 0);
    EXPECT_EQ(effect->getId(), "id");
}

// createEmitter() answers null both for an ambient entry ("mist") and for a name that is not in
// the table, and logs neither. Callers can therefore use it to ask whether a name is an emitter,
// where createEffect() would warn and give an empty effect.
TEST_F(EffectsFactoryTest, CreateEmitterGivesOnlyEmittingEffectsAndNothingElse) {
    load(R"(<effects>
  <particleeffect name="sparks" maxparticles="10" rate="1"><particle image="IMAGE_A"/>
  </particleeffect>
  <ambientparticleeffect name="mist" maxparticles="5"><particle image="IMAGE_A"/>
  </ambientparticleeffect>
</effects>)");
    std::unique_ptr<SimpleParticleEffect> sparks(
        EffectsFactory::instance()->createEmitter("id", "sparks", 2.0f));
    ASSERT_NE(sparks, nullptr);
    EXPECT_EQ(sparks->getId(), "id");
    EXPECT_EQ(EffectsFactory::instance()->createEmitter("id", "mist", 0.0f), nullptr);
    EXPECT_EQ(EffectsFactory::instance()->createEmitter("id", "nothing", 0.0f), nullptr);
    EXPECT_FALSE(env.logContains("WARNING")) << "asking for an emitter is not an error";
}

// An effect must keep what it needs to make particles, because it may still be ticking when the
// factory goes.
TEST_F(EffectsFactoryTest, EffectsOutliveTheFactory) {
    load(R"(<fx><particleeffect name="puff" maxparticles="3" rate="1">
        <particle image="IMAGE_A" speed="1"/></particleeffect></fx>)");
    std::unique_ptr<Effect> made(EffectsFactory::instance()->createEffect("", "puff", 0.0f));
    // Destroyed before the first tick, so the particles are made without the factory. Tick 0 emits
    // none and the next four ask for one each; the ring of 3 keeps the last three.
    EffectsFactory::destroy();
    for (int i = 0; i < 5; ++i) {
        made->tick();
    }
    EXPECT_EQ(static_cast<SimpleParticleEffect*>(made.get())->getParticleCount(), 3);
}

// Counts the random draws since it was last zeroed. It lives outside the test because
// countedRand() takes no argument that could carry a counter.
int gDraws = 0;
int countedRand() {
    ++gDraws;
    return std::rand();
}

// A table's rate may ask for far more particles a tick than the entry's ring holds: only what
// the ring keeps is made (every particle made costs its draws), and the ring ends as a full
// burst would leave it: full, the head where that many additions put it.
TEST_F(EffectsFactoryTest, ARateAboveTheRingMakesOnlyWhatTheRingHolds) {
    // "drip" makes one particle a tick and so measures the price of one. "flood" has the highest
    // rate the table allows, 10000, on a ring of 4. "odd" asks for 5 on a ring of 3, which is not
    // a multiple, so its head has to move. The three particles are defined alike, so one costs the
    // same draws in each entry.
    load(R"(<fx>
  <particleeffect name="drip" maxparticles="4" rate="1"><particle image="IMAGE_A"/></particleeffect>
  <particleeffect name="flood" maxparticles="4" rate="1e4"><particle image="IMAGE_A"/></particleeffect>
  <particleeffect name="odd" maxparticles="3" rate="5"><particle image="IMAGE_A"/></particleeffect>
</fx>)");
    // Takes countedRand out again when the test ends, also when an ASSERT returns early, so that
    // later tests do not draw through it.
    struct SourceBack {
        ~SourceBack() { ParticleRandom::setSource(nullptr); }
    } sourceBack;
    ParticleRandom::setSource(countedRand);
    std::unique_ptr<Effect> drip(EffectsFactory::instance()->createEffect("", "drip", 0.0f));
    drip->tick(); // tick 0 emits nothing at a rate of 1
    gDraws = 0;
    drip->tick();
    const int drawsPerParticle = gDraws;
    // With a price of 0 the draw counts below would compare 0 with 0 and prove nothing.
    ASSERT_GT(drawsPerParticle, 0);

    struct Case {
        const char* name;
        int capacity;
        int perTick;
    };
    for (const Case& c : {Case{"flood", 4, 10000}, Case{"odd", 3, 5}}) {
        std::unique_ptr<Effect> made(EffectsFactory::instance()->createEffect("", c.name, 0.0f));
        auto* effect = dynamic_cast<SimpleParticleEffect*>(made.get());
        ASSERT_NE(effect, nullptr) << c.name;
        // This is tick 0, which emits nothing, so after pass n of the loop below exactly n times
        // perTick particles have been asked for.
        effect->tick();
        for (int tick = 1; tick <= 3; ++tick) {
            gDraws = 0;
            effect->tick();
            // "flood" pays for 4 particles, not for 10000.
            EXPECT_EQ(gDraws, c.capacity * drawsPerParticle) << c.name << " at tick " << tick;
            EXPECT_EQ(effect->getParticleCount(), c.capacity) << c.name;
            // The emitted count includes the particles that were skipped because the ring would
            // have overwritten them in the same tick.
            EXPECT_EQ(effect->getEmitted(), tick * c.perTick) << c.name;
            // For "odd" the head goes 5 % 3 = 2, 10 % 3 = 1, 15 % 3 = 0. For "flood" it stays at
            // 0, as 10000 is a multiple of 4.
            EXPECT_EQ(effect->getHead(), tick * c.perTick % c.capacity) << c.name;
        }
    }
}

// An ambient entry's ring of short-lived particles was remade whole every tick: within the
// table's limits, seconds of work a tick. A tick makes at most MAX_NEW_PER_TICK particles; the
// next ticks go on with the empty slots, and the first fill scatters until the ring was full.
TEST_F(EffectsFactoryTest, AnAmbientEffectMakesABoundedNumberOfParticlesATick) {
    // "swarm" has the largest ring the table allows, and its particles live 0.01 while the clock
    // moves 0.02 a tick, so they are dead by the next one. "motes" gives no lifespan, so its
    // particles stay and add up.
    load(R"(<fx>
  <ambientparticleeffect name="swarm" maxparticles="100000" margin="40">
    <particle image="IMAGE_A" lifespan="0.01"/></ambientparticleeffect>
  <ambientparticleeffect name="motes" maxparticles="2500" margin="40">
    <particle image="IMAGE_A"/></ambientparticleeffect>
</fx>)");
    const int most = AmbientParticleEffect::MAX_NEW_PER_TICK;
    Tesk::Scene scene("ambient", false);
    auto* swarm = dynamic_cast<AmbientParticleEffect*>(
        EffectsFactory::instance()->createEffect("", "swarm", 0.0f));
    auto* motes = dynamic_cast<AmbientParticleEffect*>(
        EffectsFactory::instance()->createEffect("", "motes", 0.0f));
    ASSERT_NE(swarm, nullptr);
    ASSERT_NE(motes, nullptr);
    scene.addObject(swarm);
    scene.addObject(motes);
    for (int tick = 1; tick <= 3; ++tick) {
        game.setGameTime(0.02f * static_cast<float>(tick)); // the last tick's swarm has died
        swarm->tick();
        motes->tick();
        // The earlier particles have died, so the count is what this one tick made: the limit, not
        // the 100000 slots.
        EXPECT_EQ(swarm->getParticleCount(), most) << "tick " << tick;
        EXPECT_EQ(motes->getParticleCount(), std::min(2500, tick * most)) << "tick " << tick;
        // The first fill ends in the tick that brings the ring to 2500 particles.
        EXPECT_EQ(motes->isFirstFill(), tick * most < 2500) << "tick " << tick;
    }
    // Looks at all 2500 slots, so three ticks must have filled the ring: MAX_NEW_PER_TICK has to
    // be at least 834. Particles from the second and third tick must be on screen as well, since
    // they still belong to the first fill.
    for (int slot = 0; slot < 2500; ++slot) {
        ASSERT_TRUE(scene.getCamera()->isOnScreen(motes->getParticle(slot)->getPosition(), 0.0f,
                                                  0.5f))
            << "slot " << slot;
    }
}

} // namespace

// The factories with explicit create and destroy: exists() tells whether there is one. Without
// one, the effects factory's instance() answers none (code that runs during the teardown asks
// it); for the animation and movie factories it is a programming error.
TEST(EffectsFactories, InstanceWithoutTheFactoryAndExistsTells) {
    // The death checks below depend on assertions being compiled in.
    ZV_REQUIRE_ASSERTS();
    FakeEnvironment env;
    // One row per factory, so that a single loop checks the same life cycle for the three. The
    // instances have unrelated types, hence the common const void*.
    struct Case {
        const char* name;
        std::function<void()> init;
        std::function<void()> destroy;
        std::function<bool()> exists;
        std::function<const void*()> instance;
        // True where instance() answers null without a factory, false where it stops the program.
        bool noneWithout;
    } cases[] = {
        {"effects", [] { EffectsFactory::create("no/such/table"); }, EffectsFactory::destroy,
         EffectsFactory::exists,
         [] { return static_cast<const void*>(EffectsFactory::instance()); }, true},
        {"animations", [] { AnimationFactory::create(); }, AnimationFactory::destroy,
         AnimationFactory::exists,
         [] { return static_cast<const void*>(AnimationFactory::instance()); }, false},
        {"movies", [] { MovieFactory::create(); }, MovieFactory::destroy, MovieFactory::exists,
         [] { return static_cast<const void*>(MovieFactory::instance()); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.exists());
        if (c.noneWithout) {
            EXPECT_EQ(nullptr, c.instance());
        } else {
            // gtest runs this call in a child process, so the failed assertion does not end the
            // test run; "instance" must appear in what the child prints.
            EXPECT_DEATH(c.instance(), "instance");
        }
        c.init();
        EXPECT_TRUE(c.exists());
        EXPECT_NE(nullptr, c.instance());
        c.destroy();
        EXPECT_FALSE(c.exists());
        if (c.noneWithout) {
            EXPECT_EQ(nullptr, c.instance());
        }
        c.destroy(); // nothing without one
    }
}
