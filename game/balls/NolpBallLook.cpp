#include "game/balls/NolpBall.h"

// Eyes, drawing and sounds of a ball. Being built: until then a ball is not drawn and is silent.

void NolpBall::setEyeMode(int mode) {
    mEyeMode = mode;
}
void NolpBall::lookAt(const TeskLib::Vector2& point) {
    mLookPoint = point;
}
void NolpBall::draw(Tesk::Graphics*, Tesk::Camera*, float, float) {}
void NolpBall::playSound(int, bool, float) {}
void NolpBall::updateEyeOpenness() {}
void NolpBall::updateLook() {}
void NolpBall::updateBlink() {}
TeskLib::Vector2 NolpBall::findNearestCursor() const {
    return TeskLib::Vector2(0.0f, 0.0f);
}
