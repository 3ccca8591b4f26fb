/*
 * Starts the walk motor without speed or force, and tells its ball when it is deleted.
 */
#include "game/balls/BallMotor.h"

#include "game/balls/NolpBall.h"

BallMotor::BallMotor(NolpBall* ball) : Motor(ball) {
    setVelocity(0.0f);
    setMaxForce(0.0f);
}

BallMotor::~BallMotor() {
    NolpBall* ball = dynamic_cast<NolpBall*>(getBody0());
    // Null when body 0 is no NolpBall.
    if (ball != nullptr) {
        ball->motorDeleted(this);
    }
}

BallMotor* BallMotor::clone(TeskLib::CloneMap* map) {
    BallMotor* copy = new BallMotor(*this);
    return recordCopy(map, copy);
}
