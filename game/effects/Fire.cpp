/*
 * Builds, copies, ticks and draws a scene object with a circular boundary and an optional particle
 * effect that it owns. The effect is not added to the scene, so the fire passes tick, draw and
 * remap on to it and deletes it itself.
 */
#include "game/effects/Fire.h"

#include "engine/core/Environment.h"
#include "engine/lib/Circle.h"
#include "engine/lib/LogLine.h"
#include "game/effects/EffectsFactory.h"
#include "game/effects/SimpleParticleEffect.h"

Fire::Fire(const std::string& id, const std::string& effectName, float radius, float depth)
    : Tesk::SceneObject(id, depth), mEffect(nullptr), mRadius(radius) {
    EffectsFactory* factory = EffectsFactory::exists() ? EffectsFactory::instance() : nullptr;
    // The name is checked first because createEffect answers an unknown name with an empty effect,
    // not null.
    if (!effectName.empty() && (factory == nullptr || !factory->hasTemplate(effectName))) {
        TeskLib::logLine("WARNING: Fire: no effect named \"%.64s\"\n", effectName.c_str());
    } else if (!effectName.empty()) {
        Effect* made = factory->createEffect(id, effectName, depth);
        mEffect = dynamic_cast<SimpleParticleEffect*>(made);
        if (mEffect == nullptr) {
            // Another effect kind fails the cast and would otherwise leak.
            delete made;
        } else {
            mEffect->setParent(this, true);
        }
    }
    setBoundary(new TeskLib::Circle(0.0f, 0.0f, radius));
}

Fire::Fire(const Fire& other) : Tesk::SceneObject(other), mEffect(nullptr), mRadius(other.mRadius) {
    if (other.mEffect != nullptr) {
        mEffect = other.mEffect->clone(nullptr);
    }
}

Fire::~Fire() {
    delete mEffect;
}

Fire* Fire::clone(TeskLib::CloneMap* map) {
    return recordCopy(map, new Fire(*this));
}

void Fire::remap(const TeskLib::CloneMap& map) {
    Tesk::SceneObject::remap(map);
    if (mEffect != nullptr) {
        // The scene does not hold the effect, so its references must be remapped from here.
        mEffect->remap(map);
    }
}

bool Fire::tick() {
    Tesk::SceneObject::tick();
    if (mEffect != nullptr) {
        // Its finished result is ignored; the fire keeps the effect.
        mEffect->tick();
    }
    return false;
}

void Fire::draw(Tesk::Graphics* graphics, Tesk::Camera* camera) {
    if (mEffect != nullptr && isVisible()) {
        mEffect->draw(graphics, camera);
    }
}
