#pragma once
// SinAnimTemplate: a sine pulse of the scale (type 0) or the position (type 1) of the named parts
// along x or y, with frequency, amplitude and phase, optionally spread per ball by a variance.
#include "game/balls/AnimTemplate.h"

class SinVarianceTemplate;

class SinAnimTemplate : public AnimTemplate {
public:
    enum Type { SCALE = 0, TRANSLATE = 1 };

    Animation* createAnimation() const override;
    void randomizeVariance() const override;

    int type = SCALE;
    bool axisY = false;
    float freq = 0.0f;
    float amp = 0.0f;
    float shift = 0.0f;
    // Not owned (the factory owns every variance); null without one.
    SinVarianceTemplate* variance = nullptr;
};
