#pragma once
// Effect: a particle effect scene object. Its owner adds it to a scene, which ticks and draws it
// and deletes it once its tick reports finished. It remembers the EffectTemplate it was made
// from (not owned, not used after construction).
#include "engine/scene/SceneObject.h"

class EffectTemplate;

class Effect : public Tesk::SceneObject {
public:
    Effect(const std::string& id, const EffectTemplate* source, float depth)
        : Tesk::SceneObject(id, depth), mTemplate(source) {}
    Effect(const Effect& other) = default;

    Effect* clone(TeskLib::CloneMap* map) override = 0;
    bool tick() override = 0;
    void draw(Tesk::Graphics* graphics, Tesk::Camera* camera) override = 0;

    const EffectTemplate* getTemplate() const { return mTemplate; }

private:
    const EffectTemplate* mTemplate;
};
