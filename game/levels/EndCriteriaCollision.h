#pragma once
// EndCriteriaCollision: the level ends `delay` game seconds after the first contact between the
// two bodies of the given ids (either way round). init listens to the world of the current level's
// scene until the criterion is destroyed; a copy keeps the met time (so it keeps counting towards
// its delay) and listens to nothing.
#include "game/levels/EndCriteria.h"
#include "physics/CollisionListener.h"

#include <string>

class EndCriteriaCollision : public EndCriteria, public PhysTesk::CollisionListener {
public:
    EndCriteriaCollision(const std::string& id1, const std::string& id2, float delay);
    ~EndCriteriaCollision() override;
    void init() override;
    bool isMet() override;
    EndCriteria* clone() const override;
    bool collision(PhysTesk::World* world, PhysTesk::Body* body1, PhysTesk::Body* body2,
                   const TeskLib::Vector2& position, const TeskLib::Vector2& normal,
                   float depth) override;
    void postCollision(PhysTesk::World*) override {}
    const std::string& getId1() const { return mId1; }
    const std::string& getId2() const { return mId2; }
    float getDelay() const { return mDelay; }
    float getMetTime() const { return mMetTime; }

private:
    std::string mId1;
    std::string mId2;
    float mDelay;
    float mMetTime;
    PhysTesk::World* mWorld;
};
