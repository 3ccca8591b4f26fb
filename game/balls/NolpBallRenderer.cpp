/*
 * Draws a ball's body as a single stretched image centred on the transform set up from its
 * position and rotation. The image is looked up on the first valid call and kept, so draw needs no
 * separate loading step.
 */
#include "game/balls/NolpBallRenderer.h"

#include "engine/core/Environment.h"
#include "engine/core/Graphics.h"
#include "engine/core/Image.h"
#include "engine/lib/TeskAssert.h"
#include "engine/scene/Camera.h"
#include "game/balls/NolpBall.h"

void NolpBallRenderer::draw(Tesk::Graphics* graphics, Tesk::Camera* camera, PhysTesk::Body* body) {
    NolpBall* ball = dynamic_cast<NolpBall*>(body);
    TESK_ASSERT(graphics != nullptr && camera != nullptr && ball != nullptr);
    if (graphics == nullptr || camera == nullptr || ball == nullptr) {
        return;
    }
    // Fetched once: a missing id would otherwise warn on every frame.
    if (!mFetched) {
        mFetched = true;
        mBallImage = Tesk::Environment::getImage("IMAGE_NOLP_BALL");
    }
    // The size check also protects the divisions below from zero.
    if (mBallImage == nullptr || mBallImage->getWidth() <= 0 || mBallImage->getHeight() <= 0) {
        return;
    }
    const float diameter = 2.0f * ball->getNominalRadius();
    const TeskLib::Vector2 screen = camera->worldToScreen(ball->getPosition(), 0.0f);
    graphics->pushTransform();
    graphics->preRotate(ball->getRotation());
    // Each axis has its own scale, so an image that is not square still fills the diameter both
    // ways: radius 16 and width 64 give 0.5.
    graphics->preScale(diameter / static_cast<float>(mBallImage->getWidth()),
                       diameter / static_cast<float>(mBallImage->getHeight()));
    graphics->preTranslate(screen.x, screen.y);
    graphics->drawImage(mBallImage);
    graphics->popTransform();
}
