#pragma once
// Draws the shapes of an image description onto a canvas, one command line at a time.
//
// Coordinates are pixels from the top-left corner, y downwards; the light comes from the top
// left. Every shape edge is anti-aliased from its signed distance (one pixel wide, or `soft=`
// pixels), so edges are clean at any size. Shapes take `alpha=` (0..1) as a whole-shape
// opacity. Random details (splat outlines, dust lumps, noise) come from a seeded generator:
// the same description always gives the same picture.
//
// Shapes: ball, disc, ellipse, ring, eye, pupil, glow, rays, puff, splat, rect, strand,
// polygon, line, noise. See data/README.md for their settings.
#include "Canvas.h"
#include "DescriptionLine.h"

#include <cstdint>

class Painter {
public:
    Painter(Canvas& canvas, uint64_t seed) : mCanvas(canvas), mSeed(seed) {}

    // Draws one shape; throws DescriptionError for an unknown shape or a bad setting.
    void draw(const DescriptionLine& line);

private:
    Canvas& mCanvas;
    uint64_t mSeed;
    int mShapeIndex = 0;
};
