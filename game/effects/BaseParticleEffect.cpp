/*
 * Runs the life of an effect's particles, from creation through movement to deletion. emit() gets
 * each one from newParticle(), shifts it to the effect's position and passes it to addParticle(),
 * which stores it at the head through setSlot(). tick() deletes finished particles and leaves null
 * slots without moving the head, so code that walks the ring must expect gaps. The ring and the
 * template list own their pointers, which is why copying clones both and the destructor deletes
 * both.
 */
#include "game/effects/BaseParticleEffect.h"

#include "engine/core/Graphics.h"
#include "game/effects/AbstractParticleEffectTemplate.h"
#include "game/effects/Particle.h"
#include "game/effects/ParticleRandom.h"
#include "game/effects/ParticleTemplate.h"

// A negative capacity becomes 0, since the cast to size_t would otherwise ask for an enormous
// ring.
BaseParticleEffect::BaseParticleEffect(const std::string& id, int capacity, float depth)
    : Effect(id, nullptr, depth), mHead(0), mCapacity(capacity > 0 ? capacity : 0), mEnabled(true),
      mColor(0xFFFFFFFF) {
    mRing.assign(static_cast<size_t>(mCapacity), nullptr);
}

BaseParticleEffect::BaseParticleEffect(const std::string& id,
                                       const AbstractParticleEffectTemplate& source, float depth)
    : Effect(id, &source, depth), mHead(0),
      mCapacity(source.getMaxParticles() > 0 ? source.getMaxParticles() : 0), mEnabled(true),
      mColor(0xFFFFFFFF) {
    mRing.assign(static_cast<size_t>(mCapacity), nullptr);
    for (const ParticleTemplate* particle : source.getParticleTemplates()) {
        mTemplates.push_back(new ParticleTemplate(*particle));
    }
}

// Everything owned is copied deeply, because both effects delete their own pointers. Empty slots
// stay empty, so the copied head still fits the ring.
BaseParticleEffect::BaseParticleEffect(const BaseParticleEffect& other)
    : Effect(other), mHead(other.mHead), mCapacity(other.mCapacity), mEnabled(other.mEnabled),
      mColor(other.mColor) {
    for (const ParticleTemplate* particle : other.mTemplates) {
        mTemplates.push_back(new ParticleTemplate(*particle));
    }
    mRing.assign(static_cast<size_t>(mCapacity), nullptr);
    for (int i = 0; i < mCapacity; ++i) {
        if (other.mRing[i] != nullptr) {
            mRing[i] = other.mRing[i]->clone();
        }
    }
}

BaseParticleEffect::~BaseParticleEffect() {
    for (Particle* particle : mRing) {
        delete particle;
    }
    for (ParticleTemplate* particle : mTemplates) {
        delete particle;
    }
}

Particle* BaseParticleEffect::newParticle() {
    if (mTemplates.empty()) {
        return nullptr;
    }
    // The remainder picks the template: with 3 templates a draw of 7 gives index 1.
    const int index = ParticleRandom::next() % static_cast<int>(mTemplates.size());
    return new Particle(*mTemplates[static_cast<size_t>(index)], getRotation());
}

void BaseParticleEffect::emit(int count) {
    // Also guards the remainder below, which would divide by zero.
    if (mCapacity == 0) {
        return;
    }
    for (int i = 0; i < count; ++i) {
        Particle* particle = newParticle();
        if (particle == nullptr) {
            return;
        }
        if (i == 0 && count > mCapacity) {
            // Of a burst larger than the ring only its last `capacity` particles would survive
            // it (a table's rate may ask for thousands a tick from a ring of four): the others
            // are never made, and the head passes over their slots so that the ring ends as it
            // would have, every slot new and the newest drawn last. The first particle is made
            // before that, so that an effect that cannot make one leaves its ring as it is.
            const int skipped = count - mCapacity;
            // With 4 slots, head 1 and a count of 10, 6 are skipped and the head becomes 7 % 4 =
            // 3. Slots 3, 0, 1 and 2 are then filled and the head ends at 3, the same as (1 + 10)
            // % 4. The sum is taken in long long so that a huge count cannot overflow it.
            mHead = static_cast<int>((static_cast<long long>(mHead) + skipped) % mCapacity);
            count = mCapacity;
        }
        // A new particle's position is still an offset from the effect, so the effect's position
        // is added once, before it enters the ring.
        particle->moveTo(particle->getPosition() + getPosition());
        addParticle(particle);
    }
}

void BaseParticleEffect::addParticle(Particle* particle) {
    if (mCapacity == 0) {
        delete particle;
        return;
    }
    setSlot(mHead, particle);
    mHead = (mHead + 1) % mCapacity;
}

// The caller must pass a slot within the ring; nothing is checked here. Deleting an empty slot's
// null is harmless.
void BaseParticleEffect::setSlot(int slot, Particle* particle) {
    delete mRing[static_cast<size_t>(slot)];
    mRing[static_cast<size_t>(slot)] = particle;
}

void BaseParticleEffect::addParticleTemplate(ParticleTemplate* source) {
    mTemplates.push_back(source);
}

ParticleTemplate* BaseParticleEffect::getParticleTemplate(int index) const {
    if (index < 0 || index >= static_cast<int>(mTemplates.size())) {
        return nullptr;
    }
    return mTemplates[static_cast<size_t>(index)];
}

Particle* BaseParticleEffect::getParticle(int slot) const {
    if (slot < 0 || slot >= mCapacity) {
        return nullptr;
    }
    return mRing[static_cast<size_t>(slot)];
}

int BaseParticleEffect::getParticleCount() const {
    int count = 0;
    for (const Particle* particle : mRing) {
        count += particle != nullptr ? 1 : 0;
    }
    return count;
}

bool BaseParticleEffect::tick() {
    Tesk::SceneObject::tick();
    // A disabled effect reports itself unfinished even when its ring is empty.
    if (!mEnabled) {
        return false;
    }
    bool finished = true;
    // Taken by reference so that clearing the pointer empties the slot itself; a copy would leave
    // a dangling pointer in the ring.
    for (Particle*& particle : mRing) {
        if (particle == nullptr) {
            continue;
        }
        if (particle->tick()) {
            delete particle;
            particle = nullptr;
        } else {
            finished = false;
        }
    }
    return finished;
}

void BaseParticleEffect::draw(Tesk::Graphics* graphics, Tesk::Camera* camera) {
    if (!mEnabled || !isVisible() || mCapacity == 0) {
        return;
    }
    // Both states are saved and put back after the loop, while colorization is simply switched off
    // at the end.
    const bool zEnabled = graphics->isZEnabled();
    const bool alphaTestEnabled = graphics->isAlphaTestEnabled();
    graphics->setZEnabled(false);
    graphics->setAlphaTestEnabled(false);
    graphics->setColorizationEnabled(true);
    graphics->setColor(mColor);
    // An effect in screen space has its particles in screen coordinates.
    Tesk::Camera* view = usesCamera() ? camera : nullptr;
    for (int i = 0; i < mCapacity; ++i) {
        // Starts at the head, where the next particle would go. With 4 slots and head 2 the order
        // is 2, 3, 0, 1, and slot 1 was filled last.
        Particle* particle = mRing[static_cast<size_t>((mHead + i) % mCapacity)];
        if (particle != nullptr) {
            particle->draw(graphics, view, getDepth());
        }
    }
    graphics->setColorizationEnabled(false);
    graphics->setZEnabled(zEnabled);
    graphics->setAlphaTestEnabled(alphaTestEnabled);
}
