#pragma once
// BallPart: one part of one ball, made from its BallPartTemplate when the ball is made. It fixes
// the ball's random choices (image, resting offset, pupil) and keeps the part's moving state
// (look direction and target, draw position, pupil offset, stretch override) and its running
// animations. Owned by its ball; the template must outlive it.
#include "engine/lib/Vector2.h"

#include <vector>

namespace Tesk {
class Image;
}
class Animation;
class BallPartTemplate;

class BallPart {
public:
    // Draws from the looks stream (ParticleRandom): the image, then y, then x of the offset; looks
    // up images through the environment; makes one animation per template that names the part.
    // Callers randomise the type's variances first.
    explicit BallPart(const BallPartTemplate* partTemplate);
    // Copies every field but the animations, which are made anew from the templates (with the
    // variance offsets current now).
    BallPart(const BallPart& other);
    BallPart& operator=(const BallPart&) = delete;
    virtual ~BallPart();

    void setLookDirection(const TeskLib::Vector2& direction);
    const TeskLib::Vector2& getLookTarget() const { return lookTarget; }
    // pupilOffset = pupilRadius * direction.
    void setPupilDirection(const TeskLib::Vector2& direction);

    // The override's values when its speed is above 0, else the template's.
    float getStretchSpeed() const;
    float getStretchAlong() const;
    float getStretchAcross() const;
    void setStretch(float speed, float along, float across);
    void clearStretch();

    // Takes ownership.
    void addAnimation(Animation* animation);
    const std::vector<Animation*>& getAnimations() const { return animations; }
    const BallPartTemplate* getTemplate() const { return partTemplate; }

    Tesk::Image* image = nullptr; // not owned; null when the id is unknown
    TeskLib::Vector2 offset;
    TeskLib::Vector2 pupilOffset;
    Tesk::Image* pupilImage = nullptr; // not owned
    float pupilRadius = 0.0f;
    const BallPartTemplate* partTemplate;
    bool movable = false;
    TeskLib::Vector2 lookDirection;
    TeskLib::Vector2 lookTarget;
    TeskLib::Vector2 drawPosition;
    float stretchOverride[3] = {-1.0f, -1.0f, -1.0f};

private:
    void makeAnimations();

    std::vector<Animation*> animations; // owned
};
