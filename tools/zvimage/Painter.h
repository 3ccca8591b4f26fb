#pragma once
// Draws the shapes of an image description onto a canvas, one command line at a time.
//
// Coordinates are pixels from the top-left corner, y downwards; the light comes from the top
// left. Every shape edge is anti-aliased from its signed distance (one pixel wide, or `soft=`
// pixels), so edges are clean at any size. With a scale other than 1 the canvas has `scale`
// texels per pixel of the description: the same picture sampled more finely (above 1) or more
// coarsely (below 1), every size (edges included) still in description pixels, so that drawn at
// 1 / scale it looks as the unscaled picture does. Shapes take `alpha=` (0..1) as a whole-shape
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
    // The canvas is `scale` times the description's size.
    Painter(Canvas& canvas, uint64_t seed, double scale = 1)
        : mCanvas(canvas), mSeed(seed), mScale(scale) {}

    // Draws one shape; throws DescriptionError for an unknown shape or a bad setting.
    void draw(const DescriptionLine& line);

private:
    Canvas& mCanvas;
    uint64_t mSeed;
    double mScale;
    int mShapeIndex = 0;
};
