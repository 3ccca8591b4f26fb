#pragma once
// Fire: a level object that burns in place. It carries a particle effect of the effects table
// (ticked and drawn by the fire, not by the scene, following the fire's position and rotation)
// and a circular hit boundary of its radius, with which the level finds the balls inside it.
// A fire never finishes. A fire without an effect name, or whose name is not a simple particle
// effect, has no effect and still burns balls.
#include "engine/scene/SceneObject.h"

class SimpleParticleEffect;

class Fire : public Tesk::SceneObject {
public:
    Fire(const std::string& id, const std::string& effectName, float radius, float depth);
    // The effect is copied with it; remap re-points the copy's effect at the copied fire.
    Fire(const Fire& other);
    ~Fire() override;

    Fire* clone(TeskLib::CloneMap* map) override;
    void remap(const TeskLib::CloneMap& map) override;
    bool tick() override;
    void draw(Tesk::Graphics* graphics, Tesk::Camera* camera) override;

    SimpleParticleEffect* getEffect() const { return mEffect; }
    float getRadius() const { return mRadius; }

private:
    SimpleParticleEffect* mEffect;
    float mRadius;
};
