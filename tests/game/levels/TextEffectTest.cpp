// TextEffect as a step: cancelled while it shows, it takes its label out of the scene at once
// and stays finished; a looping animation never ends it on its own.
#include "game/levels/TextEffect.h"
#include "engine/scene/Scene.h"
#include "game/effects/ImageAnimation.h"
#include "game/effects/LabelGizmo.h"
#include "support/FakeEnvironment.h"
#include "support/RecordingGraphics.h"

#include "game/effects/AnimationTestKit.h"

#include <gtest/gtest.h>

namespace {

TEST(TextEffect, CancelTakesTheLabelOutOnceAndALoopNeverEndsByItself) {
    FakeEnvironment env;
    RecordingGraphics graphics;
    env.setGraphics(&graphics);
    const animtest::CompiledForms& forms =
        animtest::compileSource("<animation><track type=\"alpha\"><key time=\"0\" alpha=\"255\"/>"
                                "<key time=\"1\" alpha=\"0\"/></track></animation>");
    ASSERT_TRUE(forms.ok);
    Tesk::Scene scene("level", false);
    for (bool loop : {false, true}) {
        auto record = animtest::parseForm(forms.form(AnimationRecord::nativeOffsetWidth()),
                                          AnimationRecord::nativeOffsetWidth());
        ASSERT_NE(nullptr, record);
        env.setTimeMs(1000);
        TextEffect text(&scene, nullptr, Tesk::UString("!"), new ImageAnimation(record), loop, 0, 0,
                        1.0f, -1.0f, 0.0f);
        EXPECT_TRUE(text.getDeleteWhenFinished());
        EXPECT_FALSE(text.tick());
        EXPECT_TRUE(scene.hasObject(text.getLabel()));
        env.setTimeMs(5000); // long past the animation's end
        if (loop) {
            EXPECT_FALSE(text.tick());
            text.cancel();
        } else {
            EXPECT_TRUE(text.tick());
        }
        EXPECT_TRUE(scene.getObjects().empty()) << "loop " << loop;
        EXPECT_TRUE(text.isDone());
        text.cancel(); // once only
        EXPECT_TRUE(text.tick());
    }
}

} // namespace
