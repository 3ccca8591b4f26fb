#include "game/effects/AmbientParticleEffect.h"

#include "engine/core/Environment.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "game/effects/AmbientParticleEffectTemplate.h"
#include "game/effects/Particle.h"
#include "game/effects/ParticleRandom.h"

#include <cmath>

namespace {
Tesk::Camera* sceneCamera(const Tesk::SceneObject& object) {
    Tesk::Scene* scene = object.getScene();
    return scene != nullptr ? scene->getCamera() : nullptr;
}
} // namespace

AmbientParticleEffect::AmbientParticleEffect(const std::string& id,
                                             const AmbientParticleEffectTemplate& source,
                                             float depth)
    : BaseParticleEffect(id, source, depth), mFirstFill(true), mMargin(source.getMargin()),
      mNextRefill(0) {
}

AmbientParticleEffect* AmbientParticleEffect::clone(TeskLib::CloneMap* map) {
    return recordCopy(map, new AmbientParticleEffect(*this));
}

bool AmbientParticleEffect::tick() {
    Tesk::SceneObject::tick();
    if (!isEnabled()) {
        return false;
    }
    Tesk::Camera* camera = sceneCamera(*this);
    if (camera == nullptr) {
        return false;
    }
    const float width = static_cast<float>(Tesk::Environment::getScreenWidth());
    const float height = static_cast<float>(Tesk::Environment::getScreenHeight());
    // One pass from the slot where the last tick ran out of new particles (the first slot
    // while none did): each particle ticks, and an empty slot is refilled while this tick may
    // still make one.
    const int capacity = getCapacity();
    const int start = mNextRefill;
    int made = 0;
    bool full = true;
    for (int visited = 0; visited < capacity; ++visited) {
        const int slot = (start + visited) % capacity;
        Particle* particle = getParticle(slot);
        if (particle != nullptr) {
            const bool dead = particle->tick();
            const bool visible = camera->isOnScreen(particle->getPosition(), getDepth(), mMargin);
            if (dead || !visible) {
                setSlot(slot, nullptr);
                particle = nullptr;
            }
        }
        if (particle != nullptr) {
            continue;
        }
        if (made == MAX_NEW_PER_TICK) {
            if (full) {
                full = false;
                mNextRefill = slot;
            }
            continue;
        }
        particle = newParticle();
        if (particle == nullptr) {
            continue;
        }
        ++made;
        if (mFirstFill) {
            const float r1 = ParticleRandom::unit();
            const float r2 = ParticleRandom::unit();
            particle->moveTo(
                camera->screenToWorld(TeskLib::Vector2(width * r2, height * r1), getDepth()));
        }
        setSlot(slot, particle);
    }
    if (full) {
        mFirstFill = false;
    }
    return false;
}

Particle* AmbientParticleEffect::newParticle() {
    Particle* particle = BaseParticleEffect::newParticle();
    Tesk::Camera* camera = sceneCamera(*this);
    if (particle == nullptr || camera == nullptr) {
        return particle;
    }
    const float width = static_cast<float>(Tesk::Environment::getScreenWidth());
    const float height = static_cast<float>(Tesk::Environment::getScreenHeight());
    const TeskLib::Vector2 v = particle->getVelocity();
    const float r = ParticleRandom::unit();
    // A point on the screen diagonal that runs across the motion (screen y grows downwards).
    const TeskLib::Vector2 s = v.x * v.y < 0.0f ? TeskLib::Vector2(width * r, height * (1.0f - r))
                                                : TeskLib::Vector2(width * r, height * r);
    // The upstream edges of the band.
    const float x0 = v.x > 0.0f ? -mMargin : width + mMargin;
    const float y0 = v.y >= 0.0f ? height + mMargin : -mMargin;
    // The path through s runs along (v.x, -v.y) on the screen.
    TeskLib::Vector2 entry = s; // at rest no edge meets the path: the particle stays on it
    float best = -1.0f;
    if (v.y != 0.0f) {
        const float t = (y0 - s.y) / -v.y;
        const TeskLib::Vector2 p1(s.x + t * v.x, y0);
        entry = p1;
        best = (p1 - s).length();
    }
    if (v.x != 0.0f) {
        const float t = (x0 - s.x) / v.x;
        const TeskLib::Vector2 p2(x0, s.y - t * v.y);
        const float d = (p2 - s).length();
        if (best < 0.0f || d <= best) {
            entry = p2;
        }
    }
    particle->moveTo(camera->screenToWorld(entry, getDepth()));
    return particle;
}
