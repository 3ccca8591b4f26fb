/*
 * Draws one mouse's cursor from a short history of its positions. update pushes in the newest
 * point, and draw asks the current level for the colour and the held ball, then picks the trail or
 * the line form. Both forms rewrite the stored points before drawing them, first as a coloured
 * layer and then as a black one on top. Since the line form overwrites the history, a trail drawn
 * after the ball is let go starts from the line's points until updates push them out.
 */
#include "game/flow/NolpCursor.h"

#include "engine/core/Environment.h"
#include "engine/core/Graphics.h"
#include "engine/core/Image.h"
#include "engine/core/Mouse.h"
#include "engine/core/ResourceManager.h"
#include "engine/lib/LogLine.h"
#include "engine/scene/Camera.h"
#include "game/balls/BallTemplate.h"
#include "game/balls/NolpBall.h"
#include "game/flow/Model.h"
#include "game/flow/Zav.h"
#include "game/levels/LevelModel.h"

#include <algorithm>
#include <cmath>

namespace {
const char* const IMAGE_ID = "IMAGE_GLOBAL_CURSOR_CIRCLE";
const uint32_t CORE_COLOR = 0xFF000000u;
const float PI = 3.14159265358979f;
// A non-controlling mouse's cursor is drawn at this fraction of the size.
const float GUEST_SIZE = 0.7f;

// One axis of the edge fade: the distance to the nearer edge over margin, 0 outside.
float edgeFactor(float v, float extent, float margin) {
    // With extent 1000 and margin 200, v = 50 gives 0.25, v = 500 gives 1 and v = 900 gives 0.5.
    if (v < margin) {
        return v < 0.0f ? 0.0f : v / margin;
    }
    if (v > extent - margin) {
        return v > extent ? 0.0f : (extent - v) / margin;
    }
    return 1.0f;
}

LevelModel* currentLevel() {
    if (!Zav::exists() || Zav::instance()->getModel() == nullptr) {
        return nullptr;
    }
    return Zav::instance()->getModel()->getCurrentLevelModel();
}
} // namespace

NolpCursor::NolpCursor(int index) : Tesk::Drawable(), mImage(nullptr), mIndex(index) {
    setDeleteWhenFinished(true);
    Tesk::ResourceManager* resources = Tesk::Environment::instance()->getResourceManager();
    // Looked up only here, so the image must be loaded before the cursor is made; one loaded later
    // is not picked up.
    mImage = resources != nullptr ? resources->findLoadedImage(IMAGE_ID) : nullptr;
    if (mImage == nullptr) {
        TeskLib::logLine("WARNING: NolpCursor: image %s is not loaded; cursor "
                         "%d is not drawn\n",
                         IMAGE_ID, index);
    }
}

void NolpCursor::update(const TeskLib::Vector2& position) {
    // Runs from the oldest place down so that each point is copied before it is overwritten;
    // counting up would spread point 0 over the whole trail.
    for (int k = TRAIL_LENGTH - 1; k > 0; --k) {
        mTrail[k] = mTrail[k - 1];
    }
    mTrail[0] = position;
}

void NolpCursor::draw(Tesk::Graphics* graphics, Tesk::Camera* camera, Tesk::SceneObject*, bool) {
    draw(graphics, camera);
}

void NolpCursor::draw(Tesk::Graphics* graphics, Tesk::Camera* camera) {
    if (mImage == nullptr) {
        return;
    }
    LevelModel* level = currentLevel();
    // Without a level the tint is white and no ball counts as held, which leads to the trail form.
    const uint32_t color = level != nullptr ? level->getCursorColor(mIndex) : 0xFFFFFFFFu;
    NolpBall* held = level != nullptr ? level->getHeldBall(mIndex) : nullptr;
    graphics->setColorizationEnabled(true);
    if (held != nullptr && held->getType() != nullptr && held->getType()->hingedrag &&
        camera != nullptr) {
        drawLine(graphics, camera, held, color);
    } else {
        drawTrail(graphics, color);
    }
    graphics->setColorizationEnabled(false);
}

void NolpCursor::drawTrail(Tesk::Graphics* graphics, uint32_t color) {
    Tesk::Environment* env = Tesk::Environment::instance();
    const bool controlling = Zav::exists() && Zav::instance()->getModel() != nullptr &&
                             Zav::instance()->getModel()->getControllingMouse() == mIndex;
    float alpha = 1.0f;
    float size = 1.0f;
    if (!controlling) {
        size = GUEST_SIZE;
        Tesk::Mouse* mouse = env->getMouse(mIndex);
        const TeskLib::Vector2 at = mouse != nullptr ? mouse->getPosition() : mTrail[0];
        alpha = edgeAlpha(at.x, at.y, float(graphics->getWidth()), float(graphics->getHeight()));
    }
    // Swings the scale between 0.95 and 1.05, at 0.45 cycles per unit of getTime.
    const float pulse = 1.0f + 0.05f * std::sin(2.0f * PI * 0.45f * env->getTime());
    const int firstMoved = smoothTrail(mTrail, size);

    graphics->setColor(color);
    graphics->setAlpha(alpha);
    // Oldest first, so the newest copy lies on top.
    for (int k = TRAIL_LENGTH - 1; k >= 0; --k) {
        drawCopy(graphics, mTrail[k], trailScale(k, firstMoved, size) * pulse);
    }
    // The black cores wait for a second pass: drawn along with the coloured copies, they would be
    // covered by the next copy, which lies only a few pixels away.
    graphics->setColor(CORE_COLOR);
    graphics->setAlpha(alpha);
    for (int k = TRAIL_LENGTH - 1; k >= 0; --k) {
        drawCopy(graphics, mTrail[k], coreScale(trailScale(k, firstMoved, size) * pulse));
    }
}

void NolpCursor::drawLine(Tesk::Graphics* graphics, Tesk::Camera* camera, NolpBall* ball,
                          uint32_t color) {
    Tesk::Mouse* mouse = Tesk::Environment::instance()->getMouse(mIndex);
    const TeskLib::Vector2 grab = camera->worldToScreen(grabPoint(ball), 0.0f);
    // With no mouse the line runs from the grab point to itself, and all copies fall on that one
    // spot.
    layLine(mTrail, grab, mouse != nullptr ? mouse->getPosition() : grab);
    graphics->setColor(color);
    // Here point 0 is the grab end, so counting up puts the larger copies near the mouse on top.
    for (int k = 0; k < TRAIL_LENGTH; ++k) {
        drawCopy(graphics, mTrail[k], lineScale(k));
    }
    graphics->setColor(CORE_COLOR);
    for (int k = 0; k < TRAIL_LENGTH; ++k) {
        drawCopy(graphics, mTrail[k], coreScale(lineScale(k)));
    }
}

void NolpCursor::drawCopy(Tesk::Graphics* graphics, const TeskLib::Vector2& point, float scale) {
    // Each copy's scale and offset live between this push and the pop, so they do not pile up over
    // the trail.
    graphics->pushTransform();
    graphics->preScale(scale, scale);
    graphics->preTranslate(point.x, point.y);
    graphics->drawImage(mImage);
    graphics->popTransform();
}

// --- the formulas ---

float NolpCursor::edgeAlpha(float x, float y, float width, float height) {
    const float margin = 0.7f * height;
    return std::min(edgeFactor(x, width, margin), edgeFactor(y, height, margin));
}

int NolpCursor::smoothTrail(TeskLib::Vector2* trail, float sizeFactor) {
    const float far = 5.0f * sizeFactor;
    const float near = 3.5f * sizeFactor;
    // If all points coincide, as with a mouse at rest, this last index stays and trailScale gives
    // every copy full size.
    int firstMoved = TRAIL_LENGTH - 1;
    bool found = false;
    for (int i = 1; i < TRAIL_LENGTH; ++i) {
        // The newer neighbour has already been pulled in. With sizeFactor 1 and points at x = 0,
        // 20 and 40, the second moves to 3.5 and the third, now 36.5 away, to 7. A gap of 5 or
        // less is left alone.
        const TeskLib::Vector2 step = trail[i] - trail[i - 1];
        const float d = step.length();
        if (d > far) {
            trail[i] = trail[i - 1] + step * (near / d);
        }
        if (!found && (trail[i].x != trail[0].x || trail[i].y != trail[0].y)) {
            firstMoved = i;
            found = true;
        }
    }
    return firstMoved;
}

float NolpCursor::trailScale(int k, int firstMoved, float sizeFactor) {
    const float base = 0.7f * sizeFactor;
    // Copies up to firstMoved keep the full base, so the taper starts where the trail leaves the
    // newest point. With firstMoved 3 and sizeFactor 1, copy 3 has 0.7 and copy 5 about 0.645.
    return base * static_cast<float>(std::pow(0.96, double(std::max(0, k - firstMoved))));
}

float NolpCursor::lineScale(int k) {
    // Grows toward the mouse: about 0.26 for copy 0 and 0.67 for copy 23.
    return 0.7f * static_cast<float>(std::pow(0.96, double(TRAIL_LENGTH - k)));
}

float NolpCursor::coreScale(float scale) {
    // The power shrinks small copies more, so the coloured rim is relatively wider at the thin
    // end: 0.7 gives about 0.55, while 0.26 gives about 0.15.
    return static_cast<float>(std::pow(double(0.9f * scale), 1.3));
}

void NolpCursor::layLine(TeskLib::Vector2* trail, const TeskLib::Vector2& grab,
                         const TeskLib::Vector2& mouse) {
    TeskLib::Vector2 d = mouse - grab;
    const float length = d.length();
    // A shorter line keeps its length, and a zero length never reaches the division. A mouse 250
    // pixels away has d scaled by 0.4.
    if (length > MAX_LINE_LENGTH) {
        d = d * (MAX_LINE_LENGTH / length);
    }
    for (int k = 0; k < TRAIL_LENGTH; ++k) {
        // The last copy sits at 23/24 of the way, short of the end: on a 100 pixel line the copies
        // are about 4.2 pixels apart and stop near 95.8.
        trail[k] = grab + d * (float(k) / float(TRAIL_LENGTH));
    }
}

TeskLib::Vector2 NolpCursor::grabPoint(NolpBall* ball) {
    return ball->getPosition() + ball->getDragOffset().rotated(ball->getRotation());
}
