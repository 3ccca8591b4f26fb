#pragma once
// ShatterParticle: a fragment of a shattered image: a particle that draws one rectangle of its
// image (in image pixels, truncated to whole pixels when drawn). Fragments cannot be copied.
#include "engine/lib/Rect.h"
#include "game/effects/Particle.h"

class ShatterParticle : public Particle {
public:
    // Dies `lifespan` seconds of game time from now. `stretchX` and `stretchY` scale the drawn
    // rectangle along the image's axes.
    ShatterParticle(Tesk::Image* image, const TeskLib::Rect& source,
                    const TeskLib::Vector2& velocity, const TeskLib::Vector2& acceleration,
                    bool fade, float dampening, float lifespan, float finalScale,
                    float rotationSpeed, float rotation, float scale, float stretchX = 1.0f,
                    float stretchY = 1.0f);

    void draw(Tesk::Graphics* graphics, Tesk::Camera* camera, float depth) override;
    // Fragments are not copied: null.
    Particle* clone() override { return nullptr; }
    using Particle::clone;

    const TeskLib::Rect& getSource() const { return mSource; }

private:
    TeskLib::Rect mSource;
};
