// The ball-making half of the factory, apart from the type loading so that it can grow with
// NolpBall without touching the loader.
#include "game/balls/BallFactory.h"
#include "game/balls/NolpBall.h"

NolpBall* BallFactory::createBall(const std::string& name) {
    const BallTemplate* type = getBallTemplate(name);
    if (type == nullptr) {
        return nullptr;
    }
    return new NolpBall("", type);
}

NolpBall* BallFactory::createBall(const std::string& name, float x, float y, float vx, float vy) {
    NolpBall* ball = createBall(name);
    if (ball != nullptr) {
        ball->setPosition(x, y);
        ball->setLinearVelocity(vx, vy);
    }
    return ball;
}
