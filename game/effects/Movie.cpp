/*
 * Owns a cut-scene's actors and makes copies of a template. Each copy has its own actors but
 * shares the file, and reports its deletion to the factory set on it.
 */
#include "game/effects/Movie.h"

#include "game/effects/ImageAnimation.h"
#include "game/effects/MovieFactory.h"

Movie::Movie(std::shared_ptr<const MovieFile> file, bool isTemplate)
    : mFile(std::move(file)), mIsTemplate(isTemplate) {
}

Movie::~Movie() {
    // The actors go first: releasing the last copy may unload the template.
    for (auto it = mActors.rbegin(); it != mActors.rend(); ++it) {
        delete *it;
    }
    mActors.clear();
    if (!mIsTemplate && mFactory != nullptr) {
        mFactory->releaseMovie(this);
    }
}

void Movie::addActor(Actor* actor) {
    mActors.push_back(actor);
    const ImageAnimation* animation = actor->getAnimation();
    // Measured only at this moment; an animation given to the actor later does not change the
    // length.
    if (animation != nullptr && animation->getLength() > mLength) {
        mLength = animation->getLength();
    }
}

std::unique_ptr<Movie> Movie::createCopy(const MovieSubstitutions* substitutions) const {
    std::unique_ptr<Movie> copy(new Movie(mFile, false));
    // The length is taken over, not measured again from the clones. The factory is not copied:
    // until setFactory is called, the copy's deletion is not reported.
    copy->mLength = mLength;
    for (const Actor* actor : mActors) {
        copy->mActors.push_back(actor->clone(substitutions));
    }
    return copy;
}

void Movie::unloadData() {
    for (Actor* actor : mActors) {
        actor->setAnimation(nullptr);
    }
    mFile.reset();
}
