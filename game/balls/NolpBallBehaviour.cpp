#include "game/balls/NolpBall.h"

// The per-tick behaviour of a ball: walking, climbing, fire, pop, sleep and wake. Being built:
// until then a ball only runs its body's tick.

bool NolpBall::tick() {
    return Body::tick();
}
void NolpBall::addedToLevel(LevelServices*) {}
void NolpBall::removedFromLevel() {}
void NolpBall::setDiscovered(bool on) {
    mDiscovered = on;
}
bool NolpBall::setOnFire(bool) {
    return false;
}
bool NolpBall::canBurn() const {
    return false;
}
bool NolpBall::isSpreadingFire() const {
    return false;
}
bool NolpBall::isDetonating() const {
    return false;
}
bool NolpBall::pop(bool) {
    return false;
}
bool NolpBall::isReadyToAutoAttach() const {
    return false;
}
bool NolpBall::canFling() {
    return false;
}
bool NolpBall::canShowGhost() const {
    return false;
}
bool NolpBall::countsForAutoBounds() {
    return false;
}
void NolpBall::setThrustDirection(const TeskLib::Vector2& direction) {
    mThrustDirection = direction;
}
bool NolpBall::containsPoint(const TeskLib::Vector2&, float) {
    return false;
}
void NolpBall::updateGeometryScale() {}
