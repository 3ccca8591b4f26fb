// Keyframe animation files: the input is one animation file, loaded by
// AnimationFactory::loadAnimation from storage in this build's form; the same bytes are also
// checked as the other form (offset width 4 against 8). Every record that loads is played the
// way drawables, labels and cut-scenes play it: transforms, colour, alpha and sound cues over a
// range of clock values, looping and not, at odd speeds and offsets.
#include "FuzzSupport.h"

#include "game/effects/AnimationFactory.h"
#include "game/effects/AnimationRecord.h"
#include "game/effects/ImageAnimation.h"
#include "support/FakeEnvironment.h"
#include "support/FakeStorage.h"
#include "support/RecordingGraphics.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

void play(ImageAnimation& animation) {
    RecordingGraphics graphics;
    const float times[] = {-5.0f, -0.01f, 0.0f, 0.02f, 0.5f, 1.0f, 2.5f, 10.0f, 1e7f};
    for (bool loop : {true, false}) {
        animation.setLoop(loop);
        for (float speed : {1.0f, -2.0f}) {
            animation.setSpeed(speed);
            animation.setTimeOffset(speed < 0.0f ? 0.3f : 0.0f);
            float previous = times[0];
            for (float now : times) {
                graphics.clear();
                animation.applyTransforms(&graphics, now, 0.0f);
                animation.getColor(now, 0.0f);
                const int alpha = animation.getAlpha(now, 0.0f);
                FUZZ_CHECK(alpha >= 0 && alpha <= 255);
                const char* sound = animation.getSoundBetween(previous, now, 0.0f);
                FUZZ_CHECK(sound == nullptr || std::strlen(sound) > 0);
                const int frame = animation.getFrameIndex();
                FUZZ_CHECK(frame >= 0 && frame < animation.getRecord()->getFrameCount());
                animation.isFinished(now);
                animation.getLength();
                previous = now;
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FakeEnvironment env;
    FakeStorage storage;
    env.setStorage(&storage);
    storage.addFile(std::string("res/anim/fuzz.anim") + AnimationRecord::nativeSuffix(),
                    std::string(reinterpret_cast<const char*>(data), size));
    AnimationFactory::create();
    if (AnimationFactory::instance()->loadAnimation("fuzz", "nowhere", true)) {
        std::unique_ptr<ImageAnimation> animation(
            AnimationFactory::instance()->getAnimation("fuzz"));
        FUZZ_CHECK(animation != nullptr);
        play(*animation);
    }
    AnimationFactory::destroy();

    const int other = AnimationRecord::nativeOffsetWidth() == 8 ? 4 : 8;
    auto bytes = std::make_shared<const AnimationRecord::Bytes>(data, data + size);
    if (auto record = AnimationRecord::parse(bytes, 0, other, nullptr)) {
        ImageAnimation animation(record);
        play(animation);
    }
    return 0;
}
