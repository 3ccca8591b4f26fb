/*
 * Holds the settings particles are drawn from, owns a list of heap-allocated offset templates, and
 * looks image ids up at the moment they are asked for. Copying treats the state in two ways: the
 * offset templates are cloned, so each object deletes its own, while the set of ids already warned
 * about stays one shared object. A copy can therefore outlive its original.
 */
#include "game/effects/ParticleTemplate.h"

#include "engine/core/Environment.h"
#include "engine/core/ResourceManager.h"
#include "engine/lib/LogLine.h"
#include "game/effects/AxialOffsetTemplate.h"

ParticleTemplate::ParticleTemplate(const std::vector<std::string>& images, bool directed,
                                   bool additive, bool fade, float moveDir, float moveDirVar,
                                   float speedMin, float speedMax, float rotSpeedMin,
                                   float rotSpeedMax, float rotationMin, float rotationMax,
                                   float scaleMin, float scaleMax, float finalScale,
                                   float dampening, float accelerationX, float accelerationY,
                                   float lifespanMin, float lifespanMax)
    : mImages(images), mMoveDir(moveDir), mMoveDirVar(moveDirVar), mSpeedMin(speedMin),
      mSpeedMax(speedMax), mRotSpeedMin(rotSpeedMin), mRotSpeedMax(rotSpeedMax),
      mRotationMin(rotationMin), mRotationMax(rotationMax), mScaleMin(scaleMin),
      mScaleMax(scaleMax), mDirected(directed), mAdditive(additive), mFinalScale(finalScale),
      mFade(fade), mDampening(dampening), mAcceleration(accelerationX, accelerationY),
      mLifespanMin(lifespanMin), mLifespanMax(lifespanMax),
      mWarnedImages(std::make_shared<std::set<std::string>>()) {
}

// The member list leaves mOffsets empty and the body fills it with clones in the same order.
// Copying the raw pointers instead would make two destructors delete the same objects.
ParticleTemplate::ParticleTemplate(const ParticleTemplate& other)
    : mImages(other.mImages), mMoveDir(other.mMoveDir), mMoveDirVar(other.mMoveDirVar),
      mSpeedMin(other.mSpeedMin), mSpeedMax(other.mSpeedMax), mRotSpeedMin(other.mRotSpeedMin),
      mRotSpeedMax(other.mRotSpeedMax), mRotationMin(other.mRotationMin),
      mRotationMax(other.mRotationMax), mScaleMin(other.mScaleMin), mScaleMax(other.mScaleMax),
      mDirected(other.mDirected), mAdditive(other.mAdditive), mFinalScale(other.mFinalScale),
      mFade(other.mFade), mDampening(other.mDampening), mAcceleration(other.mAcceleration),
      mLifespanMin(other.mLifespanMin), mLifespanMax(other.mLifespanMax),
      mWarnedImages(other.mWarnedImages) {
    for (const OffsetFunctionTemplate* offset : other.mOffsets) {
        mOffsets.push_back(offset->clone());
    }
}

ParticleTemplate::~ParticleTemplate() {
    for (OffsetFunctionTemplate* offset : mOffsets) {
        delete offset;
    }
}

// The object allocated here belongs to this template until its destructor runs. Calls accumulate:
// each one appends another offset and replaces none.
void ParticleTemplate::addAxialSinOffset(bool yAxis, float amplitudeMin, float amplitudeMax,
                                         float frequencyMin, float frequencyMax, float phaseMin,
                                         float phaseMax) {
    mOffsets.push_back(new AxialOffsetTemplate(yAxis, amplitudeMin, amplitudeMax, frequencyMin,
                                               frequencyMax, phaseMin, phaseMax));
}

Tesk::Image* ParticleTemplate::findImage(const std::string& id) const {
    Tesk::Environment* env = Tesk::Environment::instance();
    Tesk::ResourceManager* resources = env->getResourceManager();
    Tesk::Image* image = resources != nullptr ? resources->findLoadedImage(id) : nullptr;
    // The set insertion reports true only for an id not yet present, so the first miss logs and
    // later ones stay quiet. It runs only after a failed lookup, so an id that is found now and
    // missing later still gets its warning. A missing resource manager takes this same path.
    if (image == nullptr && mWarnedImages->insert(id).second) {
        TeskLib::logLine(
            "WARNING: ParticleTemplate: image \"%s\" is not loaded; its particles are not "
            "drawn\n",
            id.c_str());
    }
    return image;
}
