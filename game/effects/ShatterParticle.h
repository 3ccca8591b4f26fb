#pragma once
// ShatterParticle: a fragment of a shattered image: a particle that draws one shard of its
// image. The shard is a convex polygon inside the fragment's source rectangle (in image pixels;
// the rectangle is truncated to whole pixels when drawn), shaded by how its face turns to the
// light as it spins. Fragments cannot be copied.
#include "engine/lib/Rect.h"
#include "game/effects/Particle.h"

#include <cstdint>

class ShatterParticle : public Particle {
public:
    // At most this many corners to a shard.
    static constexpr int MAX_CORNERS = 6;

    // Dies `lifespan` seconds of game time from now. `stretchX` and `stretchY` scale the drawn
    // rectangle along the image's axes. The shard's shape and face come from `shape` (any
    // number; equal numbers give equal shards); without setting one the whole rectangle flies.
    ShatterParticle(Tesk::Image* image, const TeskLib::Rect& source,
                    const TeskLib::Vector2& velocity, const TeskLib::Vector2& acceleration,
                    bool fade, float dampening, float lifespan, float finalScale,
                    float rotationSpeed, float rotation, float scale, float stretchX = 1.0f,
                    float stretchY = 1.0f);

    void draw(Tesk::Graphics* graphics, Tesk::Camera* camera, float depth) override;
    // Fragments are not copied: null.
    Particle* clone() override { return nullptr; }
    using Particle::clone;

    // Cuts the shard out of the source rectangle: 3 to MAX_CORNERS corners on the rectangle's
    // edges, in order around it (so the shard is convex), placed by `shape`.
    void cutShard(uint32_t shape);

    const TeskLib::Rect& getSource() const { return mSource; }
    int getCornerCount() const { return mCornerCount; }
    // Corner i's x and y in image pixels; i below getCornerCount().
    float getCornerX(int i) const { return mCorners[2 * i]; }
    float getCornerY(int i) const { return mCorners[2 * i + 1]; }
    // How bright the shard's face is at the particle's angle now: 0.6 (turned away) to 1.
    float getShade();

protected:
    void drawPicture(Tesk::Graphics* graphics, const TeskLib::Rect* source) override;

private:
    TeskLib::Rect mSource;
    float mCorners[2 * MAX_CORNERS] = {};
    int mCornerCount = 0;
    float mFacet = 0.0f; // the angle at which the face looks straight at the light
};
