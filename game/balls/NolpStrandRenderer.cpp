/*
 * Draws a strand in two stages: draw turns away bodies that are not strands, strands missing a
 * ball and strands out of view, then drawStrand paints the picture and the fire goes over it.
 * drawStrand gathers the width and length factors into one scale, turns the image to the strand's
 * direction, and only then picks which rows to show and where their centre lies. It uses both
 * balls unchecked, so it relies on draw's test.
 */
#include "game/balls/NolpStrandRenderer.h"

#include "engine/core/Graphics.h"
#include "engine/core/Image.h"
#include "engine/lib/TeskAssert.h"
#include "engine/scene/Camera.h"
#include "game/balls/BallTemplate.h"
#include "game/balls/NolpBall.h"
#include "game/balls/NolpStrand.h"
#include "game/effects/SimpleParticleEffect.h"

#include <algorithm>
#include <cmath>

using TeskLib::Vector2;

namespace {

constexpr float DEGREES_PER_RADIAN = 57.29578f;

// The largest side of the ball's type times its size variance.
float ballWidth(NolpBall* ball) {
    const BallTemplate* type = ball->getType();
    return static_cast<float>(std::max(type->shapeWidth, type->shapeHeight)) *
           ball->getSizeVariance();
}

} // namespace

// The ratio from getLengthRatio is not clamped, so the ends are held here, and the line meets them
// without a jump: 0.25 gives 1.1, 0.5 gives 1.
float NolpStrandRenderer::widthFactor(float t) {
    if (t < 0.0f) {
        return 1.2f;
    }
    if (t > 1.0f) {
        return 0.8f;
    }
    return 1.0f + (0.5f - t) * 0.4f;
}

void NolpStrandRenderer::draw(Tesk::Graphics* graphics, Tesk::Camera* camera,
                              PhysTesk::Body* body) {
    NolpStrand* strand = dynamic_cast<NolpStrand*>(body);
    TESK_ASSERT(graphics != nullptr && camera != nullptr && strand != nullptr);
    if (graphics == nullptr || camera == nullptr || strand == nullptr) {
        return;
    }
    NolpBall* first = strand->getBall1();
    NolpBall* second = strand->getBall2();
    // A strand that lost an end rests disabled until the level takes it down, and has no second
    // point to draw to.
    if (first == nullptr || second == nullptr) {
        return;
    }
    const Vector2 p1 = first->getPosition();
    const Vector2 p2 = second->getPosition();
    const Vector2 mid = (p1 + p2) * 0.5f;
    const float length = (p2 - p1).length();
    // Half the length, taken as a radius around the midpoint, reaches both balls.
    if (!camera->isOnScreen(mid, 0.0f, length / 2)) {
        return;
    }
    drawStrand(graphics, camera, strand);
    if (SimpleParticleEffect* fire = strand->getFireEffect()) {
        fire->draw(graphics, camera);
    }
}

void NolpStrandRenderer::drawStrand(Tesk::Graphics* graphics, Tesk::Camera* camera,
                                    NolpStrand* strand) {
    Tesk::Image* image = strand->getCurrentImage();
    // No image, or one without pixels, would divide by zero below: nothing to draw.
    if (image == nullptr || image->getWidth() <= 0 || image->getHeight() <= 0) {
        return;
    }
    NolpBall* first = strand->getBall1();
    NolpBall* second = strand->getBall2();
    const Vector2 p1 = first->getPosition();
    const Vector2 e = second->getPosition() - p1;
    const Vector2 mid = p1 + e * 0.5f;
    const float length = e.length();

    // The image's vertical axis lies along the strand; its top row at the second ball.
    const float angle = std::atan2(e.y, e.x) * DEGREES_PER_RADIAN - 90.0f;
    // The narrower ball caps the base width: thickness 20 between balls 30 and 16 wide gives 16.
    const float width =
        std::min({strand->getDefinition()->strandThickness, ballWidth(first), ballWidth(second)});
    const float ramp = strand->getStrengthRamp();
    const bool enabled = strand->isEnabled();
    const float widthRamp = enabled ? ramp : ramp * 0.5f;
    const float u = static_cast<float>(image->getWidth());
    const float v = static_cast<float>(image->getHeight());
    const float scale = camera->getScale();
    float scaleX = scale * width / u * widthFactor(strand->getLengthRatio()) * widthRamp;
    const float stress = strand->getStress();
    // Negative stress narrows the picture further: -0.4 multiplies the width by 0.8, and from -1
    // down the factor stays at a half.
    if (stress < 0.0f) {
        scaleX *= std::fabs(stress) > 1.0f ? 0.5f : 1.0f - std::fabs(stress) * 0.5f;
    }
    const float scaleY = scale * length / v;

    graphics->pushTransform();
    graphics->preScale(scaleX, scaleY);
    graphics->preRotateDegrees(angle);

    Vector2 centre = mid;
    int top = 0;
    int height = image->getHeight();
    if (strand->isBurning() || strand->isBurnt()) {
        if (Tesk::Image* burnt = strand->getBurntImage()) {
            const Vector2 screen = camera->worldToScreen(mid, 0.0f);
            // This push and its pop discard the burnt image's translation, so the live part below
            // starts again from the scale and rotation alone.
            graphics->pushTransform();
            graphics->preTranslate(screen.x, screen.y);
            graphics->drawImage(burnt, 0, 0, image->getWidth(), image->getHeight());
            graphics->popTransform();
        }
        // Both branches cut the strand at p of its length from the first ball. With p 0.25 and 100
        // rows, a fire from the first ball leaves the top 75 rows, centred 0.625 along; one from
        // the second leaves the bottom 25, centred 0.125 along. Shifting the centre keeps the
        // remaining rows where they lay in the whole picture.
        const float p = strand->getBurnProgress();
        const float q = 1.0f - p;
        if (strand->isBurningFromSecond()) {
            top = static_cast<int>(v * q);
            height = static_cast<int>(v - v * q);
            centre = mid - e * (q / 2);
        } else {
            height = static_cast<int>(v * q);
            centre = mid + e * (p / 2);
        }
    }

    const Vector2 screen = camera->worldToScreen(centre, 0.0f);
    graphics->preTranslate(screen.x, screen.y);
    if (enabled) {
        graphics->drawImage(image, 0, top, image->getWidth(), height);
        if (strand->isHighlighted()) {
            graphics->setDrawMode(Tesk::Graphics::DRAW_MODE_ADDITIVE);
            graphics->setColorizationEnabled(true);
            graphics->setColor(HIGHLIGHT_COLOR);
            graphics->drawImage(image);
            graphics->setDrawMode(Tesk::Graphics::DRAW_MODE_NORMAL);
            graphics->setColorizationEnabled(false);
        }
    } else {
        // A faint glow that grows with the (undivided) strength ramp.
        const uint32_t alpha =
            static_cast<uint32_t>(std::max(0.0f, std::min(1.0f, ramp)) * 0.25f * 255.0f);
        graphics->setDrawMode(Tesk::Graphics::DRAW_MODE_ADDITIVE);
        graphics->setColorizationEnabled(true);
        // The alpha fills the top byte: a ramp of 0.5 gives 31, and the clamp holds a ramp of 1 or
        // more at 63.
        graphics->setColor((alpha << 24) | 0x00FFFFFFu);
        graphics->drawImage(image);
        graphics->setDrawMode(Tesk::Graphics::DRAW_MODE_NORMAL);
    }
    graphics->setColorizationEnabled(false);
    graphics->popTransform();
}
