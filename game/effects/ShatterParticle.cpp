#include "game/effects/ShatterParticle.h"

#include "game/core/GameServices.h"

ShatterParticle::ShatterParticle(Tesk::Image* image, const TeskLib::Rect& source,
                                 const TeskLib::Vector2& velocity,
                                 const TeskLib::Vector2& acceleration, bool fade, float dampening,
                                 float lifespan, float finalScale, float rotationSpeed,
                                 float rotation, float scale, float stretchX, float stretchY)
    : mSource(source) {
    mImage = image;
    mVelocity = velocity;
    mAcceleration = acceleration;
    mFade = fade;
    mDampening = dampening;
    mLifespan = lifespan;
    mDeathTime = GameServices::instance()->getGameTime() + lifespan;
    mFinalScale = finalScale;
    mRotationSpeed = rotationSpeed;
    mRotation = rotation;
    mScale = scale;
    mStretchX = stretchX;
    mStretchY = stretchY;
}

void ShatterParticle::draw(Tesk::Graphics* graphics, Tesk::Camera* camera, float depth) {
    drawRegion(graphics, camera, &mSource, depth);
}
