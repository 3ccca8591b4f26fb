#pragma once
// BallMotor: the walk motor of a ball, an angular motor on the ball alone. While the ball is in
// a world the world holds the motor among its joints and may delete it (when the world itself
// goes); the motor then tells its ball, which must not touch or delete it afterwards.
#include "physics/Motor.h"

class NolpBall;

class BallMotor : public PhysTesk::Motor {
public:
    explicit BallMotor(NolpBall* ball);
    ~BallMotor() override;
    BallMotor* clone(TeskLib::CloneMap* map) override;

protected:
    BallMotor(const BallMotor& other) = default;
};
