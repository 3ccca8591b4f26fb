#pragma once
// BaseParticleEffect: an effect that owns a fixed ring of particles, makes new ones from its own
// copies of particle templates, ticks and draws them, and finishes when none is left.
//
// The ring: capacity slots allocated once; addParticle stores at the head, deleting the particle
// it replaces (the oldest once the ring is full), and moves the head on. Drawing visits the
// slots from the head, so the oldest particle is drawn first and the newest on top.
//
// Rules of use:
// - An effect with capacity 0 or no template makes and holds nothing: emit does nothing.
// - While disabled (setEnabled(false)) it neither moves nor draws its particles; their death
//   times still run on the game clock.
// - Particles live in world coordinates; they start at the effect's absolute position plus
//   whatever offset the kind's newParticle gave them.
#include "game/effects/Effect.h"

#include <cstdint>
#include <vector>

class AbstractParticleEffectTemplate;
class Particle;
class ParticleTemplate;

class BaseParticleEffect : public Effect {
public:
    BaseParticleEffect(const std::string& id, int capacity, float depth);
    // Capacity from the template's maximum particle count, deep copies of its templates.
    BaseParticleEffect(const std::string& id, const AbstractParticleEffectTemplate& source,
                       float depth);
    // The same head, capacity, colour and enabled flag, copies of the templates, and a copy of
    // each particle in the same slot.
    BaseParticleEffect(const BaseParticleEffect& other);
    ~BaseParticleEffect() override;

    bool tick() override;
    void draw(Tesk::Graphics* graphics, Tesk::Camera* camera) override;

    // Makes `count` particles (newParticle) at the effect's position. Of more than the ring
    // holds, only the last `capacity` are made (the rest would be replaced within the call);
    // the head ends where `count` additions leave it.
    virtual void emit(int count);
    // A particle from a template chosen at random, turned by the effect's rotation; null when
    // the effect has no template.
    virtual Particle* newParticle();

    // Takes ownership. With capacity 0 the particle is deleted at once.
    void addParticle(Particle* particle);
    // Takes ownership.
    void addParticleTemplate(ParticleTemplate* source);
    // The effect's own copy (its owner may tune it), or null for an index out of range.
    ParticleTemplate* getParticleTemplate(int index) const;
    int getParticleTemplateCount() const { return static_cast<int>(mTemplates.size()); }

    void setEnabled(bool enabled) { mEnabled = enabled; }
    bool isEnabled() const { return mEnabled; }
    void setColor(uint32_t argb) { mColor = argb; }
    uint32_t getColor() const { return mColor; }

    int getCapacity() const { return mCapacity; }
    int getHead() const { return mHead; }
    // The particle in a slot (null when empty or out of range).
    Particle* getParticle(int slot) const;
    int getParticleCount() const;

protected:
    // Replaces the particle in a slot (deleting the old one) without moving the head.
    void setSlot(int slot, Particle* particle);

private:
    std::vector<Particle*> mRing;
    int mHead;
    int mCapacity;
    bool mEnabled;
    std::vector<ParticleTemplate*> mTemplates;
    uint32_t mColor;
};
