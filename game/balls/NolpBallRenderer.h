#pragma once
// NolpBallRenderer: draws a ball as one plain image of its nominal size, turned with the ball,
// for the physics view of a level (balls are normally drawn with their parts by NolpBall::draw).
// The image keeps the ball's nominal size whatever the camera's zoom: it is not scaled by the
// camera's scale. See BodyRenderer for the rules of use.
#include "game/balls/BodyRenderer.h"

namespace Tesk {
class Image;
}

class NolpBallRenderer : public BodyRenderer {
public:
    NolpBallRenderer() = default;
    NolpBallRenderer(const NolpBallRenderer&) = delete;
    NolpBallRenderer& operator=(const NolpBallRenderer&) = delete;

    // body must be a NolpBall.
    void draw(Tesk::Graphics* graphics, Tesk::Camera* camera, PhysTesk::Body* body) override;

private:
    Tesk::Image* mBallImage = nullptr;
    bool mFetched = false;
};
