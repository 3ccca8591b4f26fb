#pragma once
// OCDFlagPopper: a script step that pops a flag in: over 13 ticks it scales the flag's drawable
// through an overshooting table (0.15 up to 1.2, settling on 1.0) and finishes on the 14th.
// The first tick plays the flag sound once. Cancelling jumps to the end: full size, no sound.
// Flagged delete-when-finished.
//
// Rules of use: the drawable is not owned; it must outlive the step or see its script
// cancelled first.
#include "engine/lib/Tickable.h"

class ImageDrawable;

class OCDFlagPopper : public TeskLib::Tickable {
public:
    static const int NUM_FRAMES = 13;

    explicit OCDFlagPopper(ImageDrawable* flag);

    bool tick() override;
    void cancel() override;

    int getFrameIndex() const { return mFrame; }

private:
    ImageDrawable* mFlag;
    int mFrame;
};
