#include "game/balls/NolpBall.h"

#include "engine/core/Graphics.h"
#include "engine/scene/Camera.h"
#include "game/balls/AnimTemplate.h"
#include "game/balls/Animation.h"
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
                continue;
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

        graphics->pushTransform();
        float partScale = t->scale;
        if (t->eye) {
            partScale *= std::min(1.0f, mEyeOpenness);
        }
        if (partScale != 1.0f) {
            graphics->preScale(partScale, partScale);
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
