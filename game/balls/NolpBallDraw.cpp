#include "game/balls/NolpBall.h"

#include "engine/core/Graphics.h"
#include "engine/core/Image.h"
#include "engine/scene/Camera.h"
#include "game/balls/AnimTemplate.h"
#include "game/balls/Animation.h"
#include "game/balls/BallArt.h"
#include "game/balls/BallPart.h"
#include "game/balls/BallPartTemplate.h"
#include "game/balls/BallTemplate.h"
#include "game/core/GameServices.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Drawing a ball: its parts with scale, rotation, eyes, blinking, squash along the velocity and
// the translucent ghost.

namespace {

constexpr uint32_t GHOST_COLOR = 0x44FFFFFF;

// The states in which parts with a stretch squash along the velocity.
bool squashes(int state) {
    return state == NolpBall::FALLING || state == NolpBall::DRAGGING ||
           state == NolpBall::DETACHED || state == NolpBall::PIPE || state == NolpBall::TANK;
}

} // namespace

void NolpBall::draw(Tesk::Graphics* graphics, Tesk::Camera* camera, float dx, float dy) {
    if (mState == DYING) {
        return;
    }
    const TeskLib::Vector2 position = getPosition();
    const float size = static_cast<float>(std::max(mType->shapeWidth, mType->shapeHeight));
    if (camera != nullptr && !camera->isOnScreen(position, 0.0f, size)) {
        return;
    }
    TeskLib::Vector2 anchor = position;
    if (mShowGhost) {
        graphics->setColorizationEnabled(true);
        graphics->setColor(GHOST_COLOR);
        graphics->setDrawMode(Tesk::Graphics::DRAW_MODE_ADDITIVE);
        anchor = mGhostPosition;
    }
    const float now = GameServices::instance()->getGameTime();
    const float rotation = getRotation();
    const float s = (camera != nullptr ? camera->getScale() : 1.0f) * mScaleFactor * mSizeVariance *
                    mType->getStateScale(mState);
    const TeskLib::Vector2 velocity = getLinearVelocity();
    bool cursorRead = false;
    TeskLib::Vector2 cursor;

    // Parts are drawn in ascending layer; parts of one layer keep the type's order. Type files
    // list their parts by layer, so the list is normally used as it is.
    const std::vector<BallPart*>* order = &mParts;
    std::vector<BallPart*> sorted;
    auto byLayer = [](const BallPart* a, const BallPart* b) {
        return a->partTemplate->layer < b->partTemplate->layer;
    };
    if (!std::is_sorted(mParts.begin(), mParts.end(), byLayer)) {
        sorted = mParts;
        std::stable_sort(sorted.begin(), sorted.end(), byLayer);
        order = &sorted;
    }

    int eyeIndex = -1;
    for (BallPart* part : *order) {
        const BallPartTemplate* t = part->partTemplate;
        if (t->eye) {
            ++eyeIndex;
        }
        // A cursor near an eye opens it; an eye that has closed (openness below 0.05) is not
        // drawn and gives up its look point. Drawing thus changes the eye state on purpose.
        if (t->eye && mType->hideeyes) {
            if (!cursorRead) {
                cursor = findNearestCursor();
                cursorRead = true;
            }
            const float d = (anchor + part->drawPosition - cursor).length();
            if (d < 120.0f) {
                mEyeOpenness = std::max(mEyeOpenness, std::min(1.0f, 1.0f - (d - 50.0f) / 70.0f));
            }
            if (mEyeOpenness < 0.05f) {
                mEyeOpenness = 0.0f;
                if (mEyeMode == 4) {
                    setEyeMode(mPreviousEyeMode);
                }
            }
        }
        if (mDiscovered ? !t->showsInState(mState) : !t->sleeping) {
            continue;
        }

        TeskLib::Vector2 offset = part->drawPosition * mScaleFactor;
        if (t->rotate) {
            const float c = std::cos(rotation);
            const float sn = std::sin(rotation);
            offset = TeskLib::Vector2(offset.x * c - offset.y * sn, offset.x * sn + offset.y * c);
        }
        TeskLib::Vector2 point = anchor + offset;
        if (camera != nullptr) {
            point = camera->worldToScreen(point, 0.0f);
        } else {
            point.y = -point.y;
        }
        point.x += dx;
        point.y += dy;

        // An eye that is not fully open lies under its lids: the eyeball is squashed to the
        // opening, and a shut eye (openness 0) shows its lids alone.
        const float openness = t->eye ? std::min(1.0f, mEyeOpenness) : 1.0f;
        const bool lidded = t->eye && openness < 1.0f && part->image != nullptr;
        const float eyeRotation = t->rotate ? rotation : 0.0f;
        if (lidded) {
            drawEyelid(graphics, part, point, s * t->scale, eyeRotation);
            if (openness <= 0.0f) {
                drawLashes(graphics, part, point, s * t->scale, openness, eyeRotation);
                continue;
            }
        }

        graphics->pushTransform();
        // Ball art has BALL_ART_SCALE texels per screen pixel; the pupil inherits this.
        graphics->preScale(BallArt::screenSize(1.0f), BallArt::screenSize(1.0f));
        const float partScale = t->scale;
        if (partScale != 1.0f || openness != 1.0f) {
            graphics->preScale(partScale, partScale * openness);
        }
        for (Animation* animation : part->getAnimations()) {
            if (animation->getTemplate()->appliesToState(mState)) {
                animation->apply(graphics, now);
            }
        }
        const bool flashing = t->eye && isEyeFlashing(eyeIndex);
        if (flashing) {
            // The type's colour as it is, alpha byte included.
            graphics->setColorizationEnabled(true);
            graphics->setColor(mType->blinkcolor);
        }
        graphics->preScale(s, s);
        if (t->rotate) {
            graphics->preRotate(rotation);
        }
        const float stretchSpeed = part->getStretchSpeed();
        if (squashes(mState) && stretchSpeed > 0.0f) {
            const float f = std::min(1.0f, velocity.length() / stretchSpeed);
            const float a = velocity.x == 0.0f ? static_cast<float>(M_PI / 2.0)
                                               : std::atan(velocity.y / velocity.x);
            graphics->preRotate(-a);
            graphics->preScale((part->getStretchAlong() - 1.0f) * f + 1.0f,
                               (part->getStretchAcross() - 1.0f) * f + 1.0f);
            graphics->preRotate(a);
        }
        graphics->preTranslate(point.x, point.y);
        // A part whose image the resources lack draws nothing of that image.
        if (part->image != nullptr) {
            graphics->drawImage(part->image);
        }
        if (t->eye) {
            if (flashing) {
                // The ghost's later parts keep the ghost's tint.
                if (mShowGhost) {
                    graphics->setColor(GHOST_COLOR);
                } else {
                    graphics->setColorizationEnabled(false);
                }
            } else if (part->pupilImage != nullptr) {
                graphics->pushTransform();
                graphics->preTranslate(s * part->pupilOffset.x, -s * part->pupilOffset.y);
                graphics->drawImage(part->pupilImage);
                graphics->popTransform();
            }
        }
        graphics->popTransform();
        if (lidded) {
            drawLashes(graphics, part, point, s * t->scale, openness, eyeRotation);
        }
    }
    graphics->setColorizationEnabled(false);
    graphics->setDrawMode(Tesk::Graphics::DRAW_MODE_NORMAL);

    if (mShowGhost) {
        // The ghost lies under the ball: the ball itself is drawn after it.
        mShowGhost = false;
        draw(graphics, camera, dx, dy);
        mShowGhost = true;
    }
}

void NolpBall::drawEyelid(Tesk::Graphics* graphics, const BallPart* part,
                          const TeskLib::Vector2& point, float scale, float rotation) {
    // The eyeball's own picture in the lid colour: a shaded lid exactly over the eye. The
    // ghost's lids keep the ghost's tint.
    graphics->pushTransform();
    graphics->preScale(BallArt::screenSize(scale), BallArt::screenSize(scale));
    if (rotation != 0.0f) {
        graphics->preRotate(rotation);
    }
    graphics->preTranslate(point.x, point.y);
    const bool tinted = mShowGhost;
    graphics->setColorizationEnabled(true);
    graphics->setColor(tinted ? GHOST_COLOR : mType->lidcolor);
    graphics->drawImage(part->image);
    if (!tinted) {
        graphics->setColorizationEnabled(false);
    }
    graphics->setColor(tinted ? GHOST_COLOR : 0xFFFFFFFFu);
    graphics->popTransform();
}

void NolpBall::drawLashes(Tesk::Graphics* graphics, const BallPart* part,
                          const TeskLib::Vector2& point, float scale, float openness,
                          float rotation) {
    // The lid's edge is the top of the opening (an ellipse of the eye's width and `openness`
    // of its height); lashes stand up and out from it, and hang down from a shut lid. All in
    // screen pixels, turned with the eye.
    const float r = 0.5f * BallArt::screenSize(static_cast<float>(part->image->getWidth())) * scale;
    if (r < 2.0f) {
        return;
    }
    const float c = std::cos(rotation);
    const float sn = std::sin(rotation);
    // Local (x right, y down) to screen; positive rotation turns counter-clockwise on screen.
    auto toScreen = [&](float x, float y) {
        return TeskLib::Vector2(point.x + x * c + y * sn, point.y - x * sn + y * c);
    };
    auto line = [&](float x0, float y0, float x1, float y1) {
        const TeskLib::Vector2 a = toScreen(x0, y0);
        const TeskLib::Vector2 b = toScreen(x1, y1);
        graphics->drawLine(static_cast<int>(std::lround(a.x)), static_cast<int>(std::lround(a.y)),
                           static_cast<int>(std::lround(b.x)), static_cast<int>(std::lround(b.y)));
    };
    graphics->setColor(mShowGhost ? GHOST_COLOR : 0xFF1C1412u);
    const float edge = 0.92f * r;
    const float down = openness <= 0.0f ? 1.0f : -1.0f;
    // The lid's rim: a flat arc across the eye.
    const int segments = 6;
    for (int i = 0; i < segments; ++i) {
        const float a0 = static_cast<float>(M_PI) * i / segments;
        const float a1 = static_cast<float>(M_PI) * (i + 1) / segments;
        line(-edge * std::cos(a0), -r * openness * std::sin(a0), -edge * std::cos(a1),
             -r * openness * std::sin(a1));
    }
    const float angles[] = {0.30f, 0.45f, 0.55f, 0.70f};
    for (float f : angles) {
        const float a = static_cast<float>(M_PI) * f;
        const float x = -edge * std::cos(a);
        const float y = -r * openness * std::sin(a);
        const float out = 0.35f * r;
        line(x, y, x + out * 0.6f * (f - 0.5f) * 2.0f, y + down * out);
    }
    graphics->setColor(mShowGhost ? GHOST_COLOR : 0xFFFFFFFFu);
}
