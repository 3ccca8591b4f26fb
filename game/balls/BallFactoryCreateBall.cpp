// The ball-making half of the factory, apart from the type loading so that it can grow with
// NolpBall without touching the loader.
#include "game/balls/BallFactory.h"

// Until NolpBall exists there is no ball to make: every request gives null, as for a type that
// cannot be supplied.
NolpBall* BallFactory::createBall(const std::string& name) {
    getBallTemplate(name);
    return nullptr;
}

NolpBall* BallFactory::createBall(const std::string& name, float, float, float, float) {
    return createBall(name);
}
