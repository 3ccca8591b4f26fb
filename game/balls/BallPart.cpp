/*
 * Turns a part template into the part of one ball. The constructor makes the random draws, looks
 * up the images and builds the animations; the setters then place the look target and pupil from a
 * direction. The stretch getters all choose between override and template by the override's speed
 * alone, so the three values switch together.
 */
#include "game/balls/BallPart.h"

#include "engine/core/Environment.h"
#include "engine/core/Image.h"
#include "engine/core/ResourceManager.h"
#include "engine/lib/LogLine.h"
#include "game/balls/AnimTemplate.h"
#include "game/balls/Animation.h"
#include "game/balls/BallArt.h"
#include "game/balls/BallPartTemplate.h"
#include "game/effects/ParticleRandom.h"

#include <algorithm>
#include <cstdlib>

namespace {

// minimum + r modulo (maximum - minimum + 1), in 64 bits so that extreme ranges cannot overflow.
// The reader guarantees minimum <= maximum.
int drawInRange(const int range[2]) {
    // For {-3, 3} the span is 7, and a draw of 10 gives -3 + 10 % 7 = 0.
    const long long span = static_cast<long long>(range[1]) - range[0] + 1;
    const int r = ParticleRandom::next();
    // Only a reversed range gets here; without this exit a span of 0 would divide by zero.
    if (span <= 0) {
        return range[0];
    }
    return static_cast<int>(range[0] + r % span);
}

// Part and pupil ids come from the ball's data and may name anything, also an image whose
// group is not loaded: the part then goes without that image, with a WARNING. "" names none.
Tesk::Image* partImage(const std::string& id) {
    if (id.empty()) {
        return nullptr;
    }
    Tesk::Environment* env = Tesk::Environment::instance();
    Tesk::ResourceManager* resources = env->getResourceManager();
    // A missing resource manager counts as an image that is not loaded.
    Tesk::Image* image = resources != nullptr ? resources->findLoadedImage(id) : nullptr;
    if (image == nullptr) {
        TeskLib::logLine(
            "WARNING: BallPart: image \"%s\" is not loaded; the part goes without it\n",
            id.c_str());
    }
    return image;
}

} // namespace

BallPart::BallPart(const BallPartTemplate* t) : partTemplate(t) {
    if (!t->images.empty()) {
        image =
            partImage(t->images[static_cast<size_t>(ParticleRandom::next()) % t->images.size()]);
    }
    // Separate statements fix the draw order; swapping them would give each axis the other's draw.
    offset.y = static_cast<float>(drawInRange(t->y));
    offset.x = static_cast<float>(drawInRange(t->x));
    movable = t->xrange[1] != 0 || t->yrange[0] != 0 || t->yrange[1] != 0;
    makeAnimations();
    if (t->eye) {
        pupilImage = partImage(t->getRandomPupil());
        // The eye's size on the screen; the inset is in screen pixels too.
        float smaller = 0.0f;
        if (image != nullptr) {
            smaller = BallArt::screenSize(
                static_cast<float>(std::min(image->getWidth(), image->getHeight())));
        }
        // With a screen size of 40 and an inset of 4 the radius is 16; without an image it would
        // be -4 and is raised to 1.
        pupilRadius = std::max(1.0f, 0.5f * smaller - t->pupilinset);
    }
}

BallPart::BallPart(const BallPart& o)
    : image(o.image), offset(o.offset), pupilOffset(o.pupilOffset), pupilImage(o.pupilImage),
      pupilRadius(o.pupilRadius), partTemplate(o.partTemplate), movable(o.movable),
      lookDirection(o.lookDirection), lookTarget(o.lookTarget), drawPosition(o.drawPosition) {
    // Without this the copy of a ball with an override would fall back to the template's stretch.
    std::copy(o.stretchOverride, o.stretchOverride + 3, stretchOverride);
    // Each part deletes its own animations, so sharing the pointers would delete them twice.
    makeAnimations();
}

BallPart::~BallPart() {
    for (Animation* a : animations) {
        delete a;
    }
}

void BallPart::makeAnimations() {
    for (const AnimTemplate* a : partTemplate->animations) {
        if (a->appliesToPart(partTemplate->name)) {
            addAnimation(a->createAnimation());
        }
    }
}

// Moves from the resting offset towards the end of the range by the share d gives. With offset 2
// and xrange {-10, 12}, d.x = 0.5 gives 7 and d.x = -0.5 gives -4. Nothing is clamped: components
// outside -1..1 go past the range.
void BallPart::setLookDirection(const TeskLib::Vector2& d) {
    lookDirection = d;
    const BallPartTemplate* t = partTemplate;
    if (d.x >= 0.0f) {
        lookTarget.x = offset.x + (static_cast<float>(t->xrange[1]) - offset.x) * d.x;
    } else {
        lookTarget.x = offset.x - (static_cast<float>(t->xrange[0]) - offset.x) * d.x;
    }
    if (d.y >= 0.0f) {
        lookTarget.y = offset.y + (static_cast<float>(t->yrange[1]) - offset.y) * d.y;
    } else {
        lookTarget.y = offset.y - (static_cast<float>(t->yrange[0]) - offset.y) * d.y;
    }
}

void BallPart::setPupilDirection(const TeskLib::Vector2& d) {
    pupilOffset = d * pupilRadius;
}

float BallPart::getStretchSpeed() const {
    return stretchOverride[0] > 0.0f ? stretchOverride[0] : partTemplate->stretch[0];
}

float BallPart::getStretchAlong() const {
    return stretchOverride[0] > 0.0f ? stretchOverride[1] : partTemplate->stretch[1];
}

float BallPart::getStretchAcross() const {
    return stretchOverride[0] > 0.0f ? stretchOverride[2] : partTemplate->stretch[2];
}

void BallPart::setStretch(float speed, float along, float across) {
    // A speed of 0 or less switches the override off, whatever the other two values are.
    stretchOverride[0] = speed;
    stretchOverride[1] = along;
    stretchOverride[2] = across;
}

void BallPart::clearStretch() {
    setStretch(-1.0f, -1.0f, -1.0f);
}

void BallPart::addAnimation(Animation* animation) {
    animations.push_back(animation);
}
