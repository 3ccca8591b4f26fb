#pragma once
// NolpStrandRenderer: draws a strand as its image stretched from ball to ball, thinner as it
// stretches, growing in width with its strength ramp, faint and half as wide while disabled,
// with a highlight, with its burnt image under the part the fire has not reached, and with the
// fire itself. A strand more than half its length off screen is not drawn, fire included.
// A strand without a usable image (none, or no pixels) draws only its fire.
// A strand picture runs along its height (top row at the second ball, bottom row at the first)
// and across its width, as zvimage's `strand` shape draws it; it is stretched over the whole
// length, so its ends must be opaque where the rope is.
// See BodyRenderer for the rules of use.
#include "game/balls/BodyRenderer.h"

#include <cstdint>

class NolpStrand;

class NolpStrandRenderer : public BodyRenderer {
public:
    static constexpr uint32_t HIGHLIGHT_COLOR = 0x66FFFFFF;

    NolpStrandRenderer() = default;
    NolpStrandRenderer(const NolpStrandRenderer&) = delete;
    NolpStrandRenderer& operator=(const NolpStrandRenderer&) = delete;

    // body must be a NolpStrand.
    void draw(Tesk::Graphics* graphics, Tesk::Camera* camera, PhysTesk::Body* body) override;

    // The width factor for a length ratio: 1.2 at or below the minimum length, 0.8 at or beyond
    // the second maximum, linear between.
    static float widthFactor(float lengthRatio);

private:
    static void drawStrand(Tesk::Graphics* graphics, Tesk::Camera* camera, NolpStrand* strand);
};
