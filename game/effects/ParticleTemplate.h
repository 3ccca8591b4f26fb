#pragma once
// ParticleTemplate: the ranges and settings a particle is made from: one `particle` element of
// the effects table, or built in code (the suck effect, the level's splats). Copies are deep:
// every effect works on copies of its own, which its owner may tune (setSpeedRange).
//
// Angles: movedir and movedirvar in degrees; rotation in radians, rotation speed in radians per
// second. Speeds and the acceleration are world units per tick at 50 updates per second; the
// lifespan is seconds of game time, 0 or less for no limit.
#include "engine/lib/Vector2.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

class OffsetFunctionTemplate;
namespace Tesk {
class Image;
} // namespace Tesk

class ParticleTemplate {
public:
    ParticleTemplate(const std::vector<std::string>& images, bool directed, bool additive,
                     bool fade, float moveDir, float moveDirVar, float speedMin, float speedMax,
                     float rotSpeedMin, float rotSpeedMax, float rotationMin, float rotationMax,
                     float scaleMin, float scaleMax, float finalScale, float dampening,
                     float accelerationX, float accelerationY, float lifespanMin,
                     float lifespanMax);
    ParticleTemplate(const ParticleTemplate& other);
    ParticleTemplate& operator=(const ParticleTemplate&) = delete;
    virtual ~ParticleTemplate();

    void addAxialSinOffset(bool yAxis, float amplitudeMin, float amplitudeMax, float frequencyMin,
                           float frequencyMax, float phaseMin, float phaseMax);
    void setSpeedRange(float minimum, float maximum) {
        mSpeedMin = minimum;
        mSpeedMax = maximum;
    }

    const std::vector<std::string>& getImages() const { return mImages; }
    // The loaded image of that id for a new particle, or null: the ids come from the effects
    // table and may name anything. A refused id is logged with one WARNING for this template
    // and all its copies, however many particles ask.
    Tesk::Image* findImage(const std::string& id) const;
    bool isDirected() const { return mDirected; }
    bool isAdditive() const { return mAdditive; }
    bool isFade() const { return mFade; }
    float getMoveDir() const { return mMoveDir; }
    float getMoveDirVar() const { return mMoveDirVar; }
    float getSpeedMin() const { return mSpeedMin; }
    float getSpeedMax() const { return mSpeedMax; }
    float getRotSpeedMin() const { return mRotSpeedMin; }
    float getRotSpeedMax() const { return mRotSpeedMax; }
    float getRotationMin() const { return mRotationMin; }
    float getRotationMax() const { return mRotationMax; }
    float getScaleMin() const { return mScaleMin; }
    float getScaleMax() const { return mScaleMax; }
    float getFinalScale() const { return mFinalScale; }
    float getDampening() const { return mDampening; }
    const TeskLib::Vector2& getAcceleration() const { return mAcceleration; }
    float getLifespanMin() const { return mLifespanMin; }
    float getLifespanMax() const { return mLifespanMax; }
    const std::vector<OffsetFunctionTemplate*>& getOffsetTemplates() const { return mOffsets; }

private:
    std::vector<std::string> mImages;
    float mMoveDir;
    float mMoveDirVar;
    float mSpeedMin, mSpeedMax;
    float mRotSpeedMin, mRotSpeedMax;
    float mRotationMin, mRotationMax;
    float mScaleMin, mScaleMax;
    bool mDirected;
    bool mAdditive;
    float mFinalScale;
    bool mFade;
    float mDampening;
    TeskLib::Vector2 mAcceleration;
    float mLifespanMin, mLifespanMax;
    std::vector<OffsetFunctionTemplate*> mOffsets;
    // Ids already warned about, shared with every copy.
    std::shared_ptr<std::set<std::string>> mWarnedImages;
};
