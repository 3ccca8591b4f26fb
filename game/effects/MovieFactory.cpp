/*
 * Hands out copies of cut-scenes and keeps one template per name loaded while something still
 * counts on it. getMovie() loads the resource group and the movie file on first use, stores the
 * template, then copies it; a copy's deletion comes back through releaseMovie(), which lowers the
 * same count that addRef() and removeRef() change. When that count drops to 0, unloadMovie() drops
 * the group, the count and the template together. One recursive mutex guards the maps, since these
 * methods call one another with it held.
 */
#include "game/effects/MovieFactory.h"

#include "engine/core/DataName.h"
#include "engine/core/Environment.h"
#include "engine/core/ResourceManager.h"
#include "engine/lib/LogLine.h"
#include "engine/lib/TeskAssert.h"
#include "game/core/Story.h"
#include "game/effects/BinaryFile.h"
#include "game/effects/Movie.h"

namespace {

std::string groupOf(const std::string& name) {
    return "movie_" + name;
}

} // namespace

MovieFactory::MovieFactory() = default;

MovieFactory::~MovieFactory() {
    TeskLib::logLine("----- destroying movie factory: -----\n");
    std::unique_ptr<Movie> credits;
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        // Moving the hold out leaves the member null, so no copy is deleted during member
        // destruction, when releaseMovie() would work on maps already destroyed.
        credits = std::move(mCreditsHold);
        if (credits) {
            TeskLib::logLine("       releasing movie 'credits' refcount=%d\n",
                             int(mRefCounts["credits"]));
        }
    }
    credits.reset(); // releases it, and unloads the movie at a count of 0
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        // Copies that outlive the factory stay their owners'; they only stop reporting back.
        for (const auto& live : mLiveCopies) {
            TeskLib::logLine("       movie '%s' outlives the factory (refcount=%d)\n",
                             live.second.c_str(), int(mRefCounts[live.second]));
            // Without this the owner's later delete would call releaseMovie() on a factory that no
            // longer exists.
            live.first->setFactory(nullptr);
        }
        mLiveCopies.clear();
    }
    // Movies kept only by references (or by copies that outlive the factory) go too; the copies
    // hold their own share of the file and records.
    while (!mTemplates.empty()) {
        unloadMovie(mTemplates.begin()->first);
    }
    TeskLib::logLine("-------------------------------------\n");
}

Movie* MovieFactory::loadMovieFile(const std::string& name) {
    const std::string path =
        "res/movie/" + name + "/" + name + ".movie" + AnimationRecord::nativeSuffix();
    std::shared_ptr<const AnimationRecord::Bytes> bytes;
    if (!readBinaryFile(path, "MovieFactory", MAX_FILE_BYTES, &bytes, nullptr)) {
        return nullptr;
    }
    std::string error;
    std::shared_ptr<const MovieFile> file =
        MovieFile::parse(bytes, AnimationRecord::nativeOffsetWidth(), &error);
    if (!file) {
        TeskLib::logLine("ERROR: MovieFactory: bad movie %s: %s\n", path.c_str(), error.c_str());
        return nullptr;
    }
    Movie* movie = new Movie(file, true);
    for (int i = 0; i < file->getActorCount(); ++i) {
        Actor* actor = new Actor(&file->getActorRecord(i), file->getAnimation(i));
        actor->init();
        movie->addActor(actor);
    }
    return movie;
}

std::string MovieFactory::declareResources(const std::string& name) {
    Tesk::Environment* env = Tesk::Environment::instance();
    Tesk::ResourceManager* resources = env->getResourceManager();
    const std::string manifest = "res/movie/" + name + "/" + name + ".resrc";
    if (resources == nullptr || !resources->parseResourceFile(manifest, env->getEncryptionKey())) {
        TeskLib::logLine(
            "ERROR: MovieFactory: cannot read the manifest %s; movie '%s' not loaded\n",
            manifest.c_str(), name.c_str());
        return std::string();
    }
    if (!resources->hasGroup(groupOf(name))) {
        TeskLib::logLine(
            "ERROR: MovieFactory: the manifest %s does not declare the group %s; movie '%s' "
            "not loaded\n",
            manifest.c_str(), groupOf(name).c_str(), name.c_str());
        return std::string();
    }
    return groupOf(name);
}

bool MovieFactory::loadResources(const std::string& name) {
    const std::string group = declareResources(name);
    if (group.empty()) {
        return false;
    }
    Tesk::Environment::instance()->getResourceManager()->loadResourceGroup(group);
    return true;
}

std::unique_ptr<Movie> MovieFactory::getMovie(const std::string& name,
                                              const MovieSubstitutions* substitutions) {
    if (!Tesk::isSafeDataName(name)) {
        TeskLib::logLine("ERROR: MovieFactory: refused movie name \"%s\"\n", name.c_str());
        return nullptr;
    }
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    auto found = mTemplates.find(name);
    Movie* movieTemplate = found != mTemplates.end() ? found->second : nullptr;
    if (movieTemplate == nullptr) {
        if (!loadResources(name)) {
            return nullptr;
        }
        movieTemplate = loadMovieFile(name);
        if (movieTemplate == nullptr) {
            // The group is loaded but not yet entered in mGroupLoaded, so unloadMovie() would not
            // find it; it has to be released here directly.
            Tesk::Environment::instance()->getResourceManager()->unloadResourceGroup(groupOf(name));
            return nullptr;
        }
        mTemplates[name] = movieTemplate;
        mRefCounts[name] = 0;
        mGroupLoaded[name] = true;
        // The nested call locks the mutex again, which a recursive one allows. The hold is a
        // counted copy: with one more "credits" copy handed out the count is 2, and deleting that
        // copy brings it to 1, so the template stays. If "credits" cannot be loaded the hold stays
        // null, and the next fresh load of this movie tries again.
        if (name == Story::LAST_CHAPTER_END && !mCreditsHold) {
            mCreditsHold = getMovie("credits", nullptr);
        }
    }
    std::unique_ptr<Movie> copy = movieTemplate->createCopy(substitutions);
    copy->setFactory(this);
    mLiveCopies[copy.get()] = name;
    ++mRefCounts[name];
    return copy;
}

// Call it after getMovie() has loaded the name: loading a template sets the count to 0, so an
// earlier reference would be lost.
void MovieFactory::addRef(const std::string& name) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    ++mRefCounts[name];
}

void MovieFactory::removeRef(const std::string& name) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    auto found = mRefCounts.find(name);
    if (found == mRefCounts.end()) {
        return;
    }
    // With one copy and one reference the count is 2; deleting the copy leaves 1, and this call
    // then reaches 0 and unloads.
    if (--found->second <= 0) {
        unloadMovie(name);
    }
}

void MovieFactory::releaseMovie(Movie* copy) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    auto found = mLiveCopies.find(copy);
    if (found == mLiveCopies.end()) {
        return;
    }
    // The name is copied because erasing the entry destroys the string it refers to.
    const std::string name = found->second;
    mLiveCopies.erase(found);
    // A name whose count was already erased starts at 0 here and drops to -1, which the test still
    // treats as finished.
    if (--mRefCounts[name] <= 0) {
        unloadMovie(name);
    }
}

void MovieFactory::unloadMovie(const std::string& name) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    auto loaded = mGroupLoaded.find(name);
    if (loaded != mGroupLoaded.end()) {
        Tesk::ResourceManager* resources = Tesk::Environment::instance()->getResourceManager();
        if (loaded->second && resources != nullptr) {
            resources->unloadResourceGroup(groupOf(name));
        }
        mGroupLoaded.erase(loaded);
    }
    mRefCounts.erase(name);
    auto found = mTemplates.find(name);
    if (found != mTemplates.end()) {
        Movie* movieTemplate = found->second;
        // The name may be a reference to this entry's own key, as in the destructor, so nothing
        // may read it after the erase.
        mTemplates.erase(found);
        movieTemplate->unloadData();
        delete movieTemplate;
    }
}

int MovieFactory::getRefCount(const std::string& name) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    // find() rather than [] keeps a question about an unknown name from adding an entry.
    auto found = mRefCounts.find(name);
    return found == mRefCounts.end() ? 0 : found->second;
}

bool MovieFactory::isLoaded(const std::string& name) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mTemplates.count(name) != 0;
}

int MovieFactory::getLiveCopyCount() {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return int(mLiveCopies.size());
}
