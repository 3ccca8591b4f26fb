#pragma once
// What the ball and strand tests share: the factories a ball needs, a plain ball type and the
// level's order for taking balls and strands down (NolpStrand::destroy, then NolpBall::destroy).
#include "game/balls/BallFactory.h"
#include "game/balls/BallMotor.h"
#include "game/balls/BallTemplate.h"
#include "game/balls/NolpBall.h"
#include "game/balls/NolpStrand.h"
#include "game/balls/RendererFactory.h"
#include "physics/CollisionListener.h"
#include "physics/World.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace balltest {

// The factories every ball, strand and explosion is made with (the ball factory makes the balls
// a ball contains; the renderer factory gives each body its renderer), for a fixture's life:
// declare it before the bodies so that it goes after them.
class FactoryScope {
public:
    FactoryScope() {
        BallFactory::create();
        RendererFactory::create();
    }
    ~FactoryScope() {
        RendererFactory::destroy();
        BallFactory::destroy();
    }
    FactoryScope(const FactoryScope&) = delete;
    FactoryScope& operator=(const FactoryScope&) = delete;
};

// A ball type 30 units wide, mass 20 (5 in a tower, 60 dragged), two spring strands between
// lengths 30 and 130 (stiffness 9 to 3), maximum force 600, shrinking to 60, walkable, drawn
// with "IMAGE_STRAND".
inline std::unique_ptr<BallTemplate> springType(const char* name = "Blob") {
    auto t = std::make_unique<BallTemplate>();
    t->name = name;
    t->shapeWidth = 30;
    t->shapeHeight = 30;
    t->mass = 20;
    t->towermass = 5;
    t->dragmass = 60;
    t->strands = 2;
    t->dampening = 0.1f;
    t->strandType = BallTemplate::STRAND_SPRING;
    t->strandSpringConstMax = 9.0f;
    t->strandSpringConstMin = 3.0f;
    t->strandMinLen = 30;
    t->strandMaxLen2 = 130;
    t->strandShrinkLen = 60;
    t->strandMaxForce = 600.0f;
    t->strandDampFac = 0.1f;
    t->strandWalkable = true;
    t->strandImage = "IMAGE_STRAND";
    return t;
}

// A ball of the type at (x, y), kept in `balls`, and added to `world` when one is given.
inline NolpBall* newBall(std::vector<NolpBall*>& balls, const BallTemplate* type, float x, float y,
                         PhysTesk::World* world = nullptr) {
    NolpBall* b = new NolpBall("", type);
    b->setPosition(x, y);
    balls.push_back(b);
    if (world != nullptr) {
        EXPECT_TRUE(world->add(b));
    }
    return b;
}

// A strand of the type between a and b, kept in `strands`, and added to `world` when given.
inline NolpStrand* newStrand(std::vector<NolpStrand*>& strands, const BallTemplate* type,
                             NolpBall* a, NolpBall* b, PhysTesk::World* world = nullptr) {
    NolpStrand* s = new NolpStrand(type, a, b);
    strands.push_back(s);
    if (world != nullptr) {
        EXPECT_TRUE(world->add(s));
    }
    return s;
}

inline void deleteStrand(NolpStrand* strand) {
    NolpStrand::destroy(strand);
}

// Balls go as the level takes them down; other bodies (ground, geometry) leave their world first.
inline void deleteBody(PhysTesk::Body* body) {
    if (NolpBall* ball = dynamic_cast<NolpBall*>(body)) {
        NolpBall::destroy(ball);
        return;
    }
    if (body->isInWorld()) {
        body->getWorld()->remove(body);
    }
    delete body;
}

// Every strand, then every body; both lists end empty.
template <typename BodyType>
void deleteInLevelOrder(std::vector<NolpStrand*>& strands, std::vector<BodyType*>& bodies) {
    for (NolpStrand* s : strands) {
        deleteStrand(s);
    }
    strands.clear();
    for (BodyType* b : bodies) {
        deleteBody(b);
    }
    bodies.clear();
}

// Watches balls through every collision pass: what a ball looks like to the space (state, bits,
// position, geometry) and its walk motor must not change between the first contact of a pass
// and its end, because the ball hooks that run inside the pass may only record what they see.
// Every change found is a test failure and counts in `changes`.
class PassWatcher : public PhysTesk::CollisionListener {
public:
    explicit PassWatcher(std::vector<NolpBall*> balls) : mBalls(std::move(balls)) {}
    bool collision(PhysTesk::World*, PhysTesk::Body*, PhysTesk::Body*, const TeskLib::Vector2&,
                   const TeskLib::Vector2&, float) override {
        if (mSnapshot.empty()) {
            for (NolpBall* b : mBalls) {
                mSnapshot.push_back(look(b));
            }
        } else {
            compare();
        }
        return true;
    }
    void postCollision(PhysTesk::World*) override {
        if (mSnapshot.empty()) {
            return;
        }
        compare();
        mSnapshot.clear();
        ++passes;
    }

    // Passes in which at least one contact was reported.
    int passes = 0;
    int changes = 0;

private:
    static std::vector<double> look(NolpBall* b) {
        return {static_cast<double>(b->getState()),
                static_cast<double>(b->getCategoryBits()),
                static_cast<double>(b->getCollideBits()),
                b->getPosition().x,
                b->getPosition().y,
                static_cast<double>(b->getGeomCount()),
                b->getMotor() != nullptr ? b->getMotor()->getVelocity() : 0.0};
    }
    void compare() {
        for (size_t i = 0; i < mBalls.size(); ++i) {
            if (look(mBalls[i]) != mSnapshot[i]) {
                ++changes;
                ADD_FAILURE() << "ball " << i << " changed during collision pass " << passes + 1;
            }
        }
    }

    std::vector<NolpBall*> mBalls;
    std::vector<std::vector<double>> mSnapshot;
};

} // namespace balltest
