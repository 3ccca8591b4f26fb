/*
 * Draws the arrow by pushing the image out along the x axis, turning it towards the exit and
 * moving it to the camera's screen point. The exit's position is read at each draw, so the arrow
 * follows a camera or an exit that moves.
 */
#include "game/levels/ExitPointer.h"

#include "engine/core/Environment.h"
#include "engine/core/Graphics.h"
#include "engine/core/Image.h"
#include "engine/lib/Cloneable.h"
#include "engine/scene/Camera.h"
#include "game/core/GameServices.h"
#include "game/core/LevelExit.h"
#include "game/core/LevelServices.h"

#include <algorithm>
#include <cmath>

namespace {
const float PI = 3.14159265358979f;
// Bobbing depth in pixels and speed in radians per second of real time.
const float BOB_DEPTH = 20.0f;
const float BOB_SPEED = 5.0f;
} // namespace

ExitPointer::ExitPointer(LevelServices* level)
    : Tesk::SceneObject("", 0.0f), mImage(nullptr), mLevel(level), mShown(true) {
}

ExitPointer* ExitPointer::clone(TeskLib::CloneMap* map) {
    return recordCopy(map, new ExitPointer(*this));
}

void ExitPointer::remap(const TeskLib::CloneMap& map) {
    Tesk::SceneObject::remap(map);
    // LevelServices is cast across to Cloneable for the map lookup; a level that is not cloneable
    // keeps the old pointer.
    if (TeskLib::Cloneable* level = dynamic_cast<TeskLib::Cloneable*>(mLevel)) {
        mLevel = dynamic_cast<LevelServices*>(TeskLib::Cloneable::remapped(map, level));
    }
}

float ExitPointer::angleTowards(const TeskLib::Vector2& camera, const TeskLib::Vector2& exit) {
    TeskLib::Vector2 d = exit - camera;
    // A vertical offset divides by zero on purpose (atan of an infinity); only the exit right at
    // the camera, where the pointer is never shown, has no direction.
    float angle = d.x == 0.0f && d.y == 0.0f ? 0.0f : std::atan(d.y / d.x);
    // atan covers only the right half of the circle. For an exit at (-10, 10) from the camera it
    // gives -45 degrees, and the half turn makes that 135.
    if (camera.x > exit.x) {
        angle += PI;
    }
    return angle;
}

void ExitPointer::draw(Tesk::Graphics* graphics, Tesk::Camera* camera) {
    if (!mShown || mLevel == nullptr || mLevel->getExit() == nullptr || camera == nullptr) {
        return;
    }
    if (mImage == nullptr) {
        // Fetched at the first draw and kept; while the image is missing, each draw tries again.
        mImage = Tesk::Environment::getImage("IMAGE_GLOBAL_EXIT_POINTER");
        if (mImage == nullptr) {
            return;
        }
    }
    const TeskLib::Vector2 cameraPosition = camera->getPosition();
    const float angle = angleTowards(cameraPosition, mLevel->getExit()->getPosition());
    // The absolute value keeps the bob between 0 and BOB_DEPTH, so the arrow moves only inwards
    // from its circle.
    const float bob =
        std::fabs(std::sin(GameServices::instance()->getRealTime() * BOB_SPEED)) * BOB_DEPTH;
    const float m = float(std::min(graphics->getWidth(), graphics->getHeight()));
    const TeskLib::Vector2 centre = camera->worldToScreen(cameraPosition, 0.0f);

    graphics->setColorizationEnabled(true);
    graphics->setColor(COLOR);
    graphics->pushTransform();
    // The order matters: the offset must come before the rotation to be turned with it, and the
    // centre after it. With a smaller screen side of 600 and a 60 pixel image, the offset runs
    // from 270 down to 250.
    graphics->preTranslate(m * 0.5f - float(mImage->getWidth()) * 0.5f - bob, 0.0f);
    graphics->preRotate(angle);
    graphics->preTranslate(centre.x, centre.y);
    graphics->drawImage(mImage);
    graphics->popTransform();
    graphics->setColorizationEnabled(false);
}
