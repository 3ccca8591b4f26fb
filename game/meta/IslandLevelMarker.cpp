/*
 * Stores what an island file says about one level; a null dependency list stands for no
 * prerequisites, and the queries here rely on that.
 */
#include "game/meta/IslandLevelMarker.h"

#include "engine/lib/TeskAssert.h"

#include <algorithm>

IslandLevelMarker::IslandLevelMarker(const std::string& id, const Tesk::UString& name,
                                     const Tesk::UString& text,
                                     std::unique_ptr<std::vector<std::string>> dependencies,
                                     const std::string& oncomplete)
    : id(id), name(name), text(text), oncomplete(oncomplete) {
    // Dropping an empty list leaves one form for "none", so a non-null list has at least one id.
    if (dependencies != nullptr && !dependencies->empty()) {
        mDependencies = std::move(dependencies);
    }
}

IslandLevelMarker::~IslandLevelMarker() = default;

int IslandLevelMarker::getDependencyCount() const {
    return mDependencies == nullptr ? 0 : static_cast<int>(mDependencies->size());
}

const std::string& IslandLevelMarker::getDependency(int i) const {
    TESK_ASSERT(i >= 0 && i < getDependencyCount());
    // The reference points into the marker's own list and is valid as long as the marker lives.
    return (*mDependencies)[static_cast<size_t>(i)];
}

bool IslandLevelMarker::dependsOn(const std::string& levelId) const {
    // The null test guards the search; ids must match exactly, including case.
    return mDependencies != nullptr &&
           std::find(mDependencies->begin(), mDependencies->end(), levelId) != mDependencies->end();
}

void IslandLevelMarker::setCutscenes(const std::string& leadIn, const std::string& chapterEnd,
                                     const std::string& leadOut) {
    mCutsceneLeadIn = leadIn;
    mCutsceneChapterEnd = chapterEnd;
    mCutsceneLeadOut = leadOut;
}
