#pragma once
// SinAnim: a running sine animation; its values are fixed when it is made (template values plus
// the variance offsets current at that moment).
#include "game/balls/Animation.h"

class SinAnim : public Animation {
public:
    SinAnim(const AnimTemplate* animTemplate, int type, bool axisY, float freq, float amp,
            float shift);
    // v = amp * sin(2 pi (t * freq + shift)); scale: preScale(1 + v) on the axis, translate:
    // preTranslate(v) on the axis, any other type: nothing.
    void apply(Tesk::Graphics* graphics, float time) override;
    // The v of apply at `time`.
    float value(float time) const;

    int type;
    bool axisY;
    float freq;
    float amp;
    float shift;
};
