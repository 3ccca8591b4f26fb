#pragma once
// ShatterParticleEffect: breaks an image into a grid of fragments, each cut to an irregular
// shard of its cell (the same image and grid always give the same shards), that fly apart,
// spin, shrink and fall, each with a puff of dust from the first particle template of the
// effects table's "geomExplosionDust". Every particle is made by the constructor; the effect
// finishes when the last one has died. It is not copied (clone gives null): its owner marks it
// transient, sets its first top-layer flag and adds it to the level's scene.
//
// The grid walk steps by W / columns and H / rows in floats; the ring holds two particles for
// every cell the walk really makes (a sliver row or column included). Without the dust entry
// the fragments fly alone.
#include "game/effects/BaseParticleEffect.h"

namespace Tesk {
class Image;
}

class ShatterParticleEffect : public BaseParticleEffect {
public:
    // `rotation` in radians; `scaleX` and `scaleY` stretch the image (a scaled drawable).
    // Columns and rows below 1 count as 1, and at most one per image pixel.
    ShatterParticleEffect(const std::string& id, Tesk::Image* image,
                          const TeskLib::Vector2& position, int columns, int rows, float depth,
                          float rotation, float scaleX = 1.0f, float scaleY = 1.0f);

    ShatterParticleEffect* clone(TeskLib::CloneMap*) override { return nullptr; }
    void remap(const TeskLib::CloneMap&) override {}
    void emit(int) override {}

    // The number of cells of the grid walk for an image size and grid.
    static int countCells(int width, int height, int columns, int rows);
};
