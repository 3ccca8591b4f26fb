// Ball type files: the input is the type file of type "A", loaded through the ball factory as
// the game loads it (encrypted file, manifest, resources, the types it contains or spawns). Two
// fixed types stand beside it: "B", which spawns "A" (so "A" containing "B" is a spawn cycle,
// which loads, and "A" containing "A" a containment cycle, which fails), and "C".
// A type that loads must keep every promise BallTemplate.h makes; one that fails must leave
// nothing cached and say so in exactly one ERROR line. Every part of a loaded type is made into
// a ball part and its animations and size curves are run, and one ball of it is made (with the
// balls it contains) and copied.
#include "FuzzSupport.h"

#include "engine/core/ResourceManager.h"
#include "game/balls/Animation.h"
#include "game/balls/BallFactory.h"
#include "game/balls/BallPart.h"
#include "game/balls/BallSoundEvents.h"
#include "game/balls/NolpBall.h"
#include "game/balls/RendererFactory.h"
#include "support/FakeEnvironment.h"
#include "support/FakeGameServices.h"
#include "support/RecordingGraphics.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

const char* const kTypes[] = {"A", "B", "C"};

std::string manifest(const std::string& type) {
    return "<ResourceManifest><Resources id=\"ball_" + type + "\"><SetDefaults path=\"res/balls/" +
           type +
           "\" idprefix=\"\"/><Image id=\"IMG\" path=\"img\"/><Sound id=\"SND\" path=\"snd\"/>"
           "</Resources></ResourceManifest>";
}

// The fixed files, written once per process (the input only replaces A's type file).
void prepare() {
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    for (const char* type : kTypes) {
        const std::string folder = scratchFolder() + "/res/balls/" + type;
        std::filesystem::create_directories(folder);
        writeEncryptedFile(folder + "/resources.xml.bin", manifest(type));
    }
    writeEncryptedFile(scratchFolder() + "/res/balls/B/balls.xml.bin",
                   "<b name=\"B\" shape=\"circle,20\" mass=\"5\" spawn=\"A\"/>");
    writeEncryptedFile(scratchFolder() + "/res/balls/C/balls.xml.bin",
                   "<b name=\"C\" shape=\"rectangle,20,10\" static=\"true\"/>");
    std::atexit(removeScratchRes);
}

void checkCurve(const AttenuationFunc* curve) {
    FUZZ_CHECK(curve != nullptr);
    FUZZ_CHECK(curve->getCount() >= 2 && curve->getDuration() > 0.0f);
    for (float t : {0.0f, curve->getDuration() * 0.5f, curve->getDuration(), 1e9f, -1.0f}) {
        const float v = curve->evaluate(t);
        (void)v;
    }
    curve->getEndValue();
}

// The promises of BallTemplate.h, and a ball's parts made and drawn once.
void checkLoaded(BallFactory& factory, const BallTemplate& t) {
    FUZZ_CHECK(t.shapeWidth > 0 && t.shapeHeight > 0);
    FUZZ_CHECK(t.shapeVariation >= 0.0f && t.shapeVariation < 1.0f);
    FUZZ_CHECK(t.isStatic || (t.mass > 0 && t.towermass > 0 && t.dragmass > 0));
    FUZZ_CHECK(t.popdelay[0] <= t.popdelay[1]);
    FUZZ_CHECK((t.lidcolor >> 24) == 0xFFu);
    FUZZ_CHECK(t.containedCounts.size() == t.containedTypes.size());
    for (size_t i = 0; i < t.containedTypes.size(); ++i) {
        FUZZ_CHECK(t.containedCounts[i] > 0);
        FUZZ_CHECK(factory.findLoaded(t.containedTypes[i]) != nullptr);
    }
    FUZZ_CHECK(t.spawn.empty() || factory.findLoaded(t.spawn) != nullptr);
    FUZZ_CHECK(t.getContainedCount() >= 0);
    for (float s : t.stateScales) {
        FUZZ_CHECK(s > 0.0f);
    }
    for (const auto& entry : t.sounds) {
        FUZZ_CHECK(entry.first >= 0 && entry.first < BallSoundEvents::NUM_EVENTS);
        FUZZ_CHECK(entry.second.size() <= size_t(BallSoundEvents::MAX_SOUNDS_PER_EVENT));
    }
    FUZZ_CHECK(t.particleFlags.size() == t.particleIds.size());
    FUZZ_CHECK(t.particleDepthOffsets.size() == t.particleIds.size());
    for (int i = 0; i < t.getParticleCount(); ++i) {
        for (int s = -1; s <= BallTemplate::NUM_STATES; ++s) {
            t.particleAppliesToState(i, s);
        }
        t.particleAppliesToState(i, BallTemplate::NO_STATE);
    }
    checkCurve(t.attenuationDeselect.get());
    checkCurve(t.attenuationSelect.get());
    checkCurve(t.attenuationDrop.get());
    checkCurve(t.attenuationDrag.get());

    for (const auto& anim : t.sinAnims) {
        anim->randomizeVariance();
    }
    RecordingGraphics graphics;
    for (const auto& partTemplate : t.parts) {
        FUZZ_CHECK(!partTemplate->images.empty());
        FUZZ_CHECK(partTemplate->x[0] <= partTemplate->x[1]);
        FUZZ_CHECK(partTemplate->y[0] <= partTemplate->y[1]);
        FUZZ_CHECK(partTemplate->xrange[0] <= partTemplate->xrange[1]);
        FUZZ_CHECK(partTemplate->yrange[0] <= partTemplate->yrange[1]);
        BallPart part(partTemplate.get());
        FUZZ_CHECK(part.offset.x >= float(partTemplate->x[0]) &&
                   part.offset.x <= float(partTemplate->x[1]));
        part.setLookDirection(TeskLib::Vector2(-1.0f, 1.0f));
        part.setPupilDirection(TeskLib::Vector2(0.5f, -0.5f));
        BallPart copy(part);
        for (Animation* animation : copy.getAnimations()) {
            animation->apply(&graphics, 1.25f);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    prepare();
    char* previous = getcwd(nullptr, 0);
    FUZZ_CHECK(previous != nullptr);
    FUZZ_CHECK(chdir(scratchFolder().c_str()) == 0);
    writeEncryptedFile("res/balls/A/balls.xml.bin",
                   std::string(reinterpret_cast<const char*>(data), size));
    {
        FakeEnvironment env;
        FuzzLoader loader;
        Tesk::ResourceManager manager(&loader, nullptr, "en", "");
        env.setResourceManager(&manager);
        FakeGameServices game;
        BallFactory::create();
        RendererFactory::create();
        BallFactory& factory = *BallFactory::instance();
        for (const char* type : kTypes) {
            const int errorsBefore =
                env.countLogLines(std::string("ERROR: ball type \"") + type + "\"");
            const BallTemplate* t = factory.getBallTemplate(type);
            const int errors =
                env.countLogLines(std::string("ERROR: ball type \"") + type + "\"") - errorsBefore;
            if (t != nullptr) {
                FUZZ_CHECK(factory.findLoaded(type) == t);
                FUZZ_CHECK(t->name == type);
                FUZZ_CHECK(errors == 0);
                checkLoaded(factory, *t);
                // The factory bounds the balls one ball makes; a ball and its copy, with their
                // contained balls, go again at once.
                std::unique_ptr<NolpBall> ball(factory.createBall(type));
                FUZZ_CHECK(ball != nullptr);
                FUZZ_CHECK(ball->getContainedBalls().size() ==
                           static_cast<size_t>(t->getContainedCount()));
                std::unique_ptr<NolpBall> copy(ball->clone(nullptr));
            } else {
                FUZZ_CHECK(factory.findLoaded(type) == nullptr);
                FUZZ_CHECK(factory.hasFailed(type));
                // One line; a type an earlier request failed is not tried again.
                FUZZ_CHECK(type == kTypes[0] ? errors == 1 : errors <= 1);
            }
        }
        FUZZ_CHECK(factory.getBallTemplate("C") != nullptr);
        RendererFactory::destroy();
        BallFactory::destroy();
    }
    FUZZ_CHECK(chdir(previous) == 0);
    free(previous);
    return 0;
}
