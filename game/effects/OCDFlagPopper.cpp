/*
 * Scales a flag drawable by one table entry per tick(), with mFrame choosing the entry, marking
 * the first tick and ending the step.
 */
#include "game/effects/OCDFlagPopper.h"

#include "engine/core/Environment.h"
#include "game/effects/ImageDrawable.h"

namespace {
const float kScales[OCDFlagPopper::NUM_FRAMES] = {0.15f, 0.3f,  0.45f, 0.6f,  0.75f, 0.9f, 1.03f,
                                                  1.1f,  1.15f, 1.2f,  1.12f, 1.05f, 1.0f};
} // namespace

OCDFlagPopper::OCDFlagPopper(ImageDrawable* flag)
    : TeskLib::Tickable(true), mFlag(flag), mFrame(0) {
}

bool OCDFlagPopper::tick() {
    if (mFrame >= NUM_FRAMES) {
        return true;
    }
    if (mFrame == 0) {
        Tesk::Environment::playSound("SOUND_GLOBAL_OCD_FLAG", false, 1.0f);
    }
    if (mFlag != nullptr) {
        mFlag->setScale(kScales[mFrame], kScales[mFrame]);
    }
    ++mFrame;
    return false;
}

void OCDFlagPopper::cancel() {
    // The next tick() then returns true before it reaches the sound or the table, even if the step
    // had not started.
    mFrame = NUM_FRAMES;
    if (mFlag != nullptr) {
        mFlag->setScale(kScales[NUM_FRAMES - 1], kScales[NUM_FRAMES - 1]);
    }
}
